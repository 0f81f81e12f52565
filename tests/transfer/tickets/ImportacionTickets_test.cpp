// links: tramexa_sitiodemo tramexa_shell_upgrade
#include "PaquetesTickets.h"
#include "TestSupport.h"
#include "components/controls/qvDBGrid.h"
#include "services/dialogs/DialogosPrueba.h"
#include "transfer/engine/Avisos.h"
#include "services/zip/UnZip.h"
#include "transfer/tickets/ImportacionTickets.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

qint64 entero(const QString& bd, const char* sql)
{
    fb::Database db;
    db.attach(bd);
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare(QString::fromLatin1(sql));
    st.execute();
    const qint64 v = st.fetch() ? st.value(0).toLongLong() : -1;
    st.closeCursor();
    tr.commit();
    db.detach();
    return v;
}

class ImportacionTicketsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        sitios_ = new paquetes::Sitios(paquetes::crearSitios(dir_->path()));
        TDatosTraspasos dt;
        DatosTraspasos = &dt;
        dt.Desatendido = true;
        paquetes::escribirPaquete(dt, *sitios_, paquetes::kUltimoDia, paquetes::kUltimoDia,
                                  dir_->filePath(QStringLiteral("dia.zip")));
        DatosTraspasos = nullptr;
    }
    static void TearDownTestSuite()
    {
        delete sitios_;
        delete dir_;
    }
    void SetUp() override
    {
        DatosTraspasos = &dt;
        dt.Desatendido = true;
        paquetes::ajustesCentral(*sitios_);
        ParametrosEnvio.NombreFicheroZIP = QStringLiteral("/envios/Envio_TPV.zip");
        QDir().mkpath(home.file(QStringLiteral("in")));
        paquete = home.file(QStringLiteral("in/dia.zip"));
        QFile::copy(dir_->filePath(QStringLiteral("dia.zip")), paquete);
    }
    void TearDown() override
    {
        dt.ConectarBDV7(QString(), false);
        dt.ConectarBDHistorico(QString());
        DatosTraspasos = nullptr;
        ModoCentral = false;
    }
    qint64 ticketsCentral() const
    {
        return entero(sitios_->central.historico, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
    }

    static QTemporaryDir* dir_;
    static paquetes::Sitios* sitios_;
    testsupport::ProgramHome home;
    TDatosTraspasos dt;
    traspasos::TAvisosRegistrados avisos;
    traspasos::TAvisosInstalados instalado{avisos};
    QString paquete;
};
QTemporaryDir* ImportacionTicketsTest::dir_ = nullptr;
paquetes::Sitios* ImportacionTicketsTest::sitios_ = nullptr;

} // namespace

TEST_F(ImportacionTicketsTest, QuotesAroundThePathAreDroppedAndTheRunSettingComesBack)
{
    struct Caso {
        QString escrito, queda;
    };
    for (const Caso& c : {Caso{"\"/a/b c.zip\"", "/a/b c.zip"}, Caso{"\"", ""}, Caso{"/x.zip\"", "/x.zip"},
                          Caso{"\"\"x\"\"", "x"}}) {
        TFormImportacionTickets v;
        v.FilenameEditFicheroZIP->setText(c.escrito);
        EXPECT_EQ(v.FilenameEditFicheroZIP->text(), c.queda) << c.escrito.toStdString();
        EXPECT_EQ(ParametrosEnvio.NombreFicheroZIP, c.queda);
    }
    // The store's package name of the run is not changed by an import window.
    EXPECT_EQ(ParametrosEnvio.NombreFicheroZIP, QStringLiteral("/envios/Envio_TPV.zip"));
}

TEST_F(ImportacionTicketsTest, WithoutAPackageNothingIsImported)
{
    const qint64 antes = ticketsCentral();
    TFormImportacionTickets v;
    int buscado = 0;
    v.BuscarFichero = [&](QWidget*, const QString&) {
        ++buscado;
        return QString();
    };
    GuionDialogos guion;
    guion.aceptar();
    v.BitBtnImportarTickets->click();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.mostrados()[0].texto, QStringLiteral("Debe seleccionar el fichero zip de traspaso."));
    EXPECT_EQ(buscado, 1);
    EXPECT_FALSE(v.Resultado().Importado);
    EXPECT_TRUE(v.BitBtnImportarTickets->isEnabled());
    EXPECT_EQ(ticketsCentral(), antes);
}

TEST_F(ImportacionTicketsTest, PreviewShowsThePackageAndTheImportWritesIt)
{
    const qint64 antes = ticketsCentral();
    {
        TFormImportacionTickets v;
        v.show();
        v.FilenameEditFicheroZIP->setText(paquete);
        ASSERT_TRUE(v.Previsualizar()) << avisos.Todo().toStdString();
        EXPECT_EQ(v.LabelTotalTicketsImportacion->text(), QStringLiteral("Nº Tickets: 12"));
        EXPECT_EQ(v.IBCDSCabecerasVista.recordCount(), 12);
        EXPECT_EQ(v.CodigoTiendaCabecera, QStringLiteral("0001"));
        EXPECT_EQ(v.FechaPrimeraCabecera.date(), paquetes::kUltimoDia);
        EXPECT_TRUE(v.PieTotales->text().contains(QStringLiteral("Total Ticket: ")));
        v.wwEBLineas->setChecked(true);
        EXPECT_TRUE(v.qvDBGridLineas->isVisible());
        EXPECT_GT(v.IBCDSVisualizacionLineasTicket.recordCount(), 0);
        v.qvDBGridTitleButtonClick(QStringLiteral("NUMEROTICKET"));
        EXPECT_EQ(v.IBCDSCabecerasVista.indexName(), QStringLiteral("Indice_NUMEROTICKET"));

        const QString png = qEnvironmentVariable("TRAMEXA_BUILD_DIR") +
            "/screenshots/TFormImportacionTickets.png";
        QDir().mkpath(QFileInfo(png).path());
        v.grab().save(png);

        v.BitBtnImportarTickets->click(); // loaded already: imported without unpacking again
        EXPECT_TRUE(v.Resultado().Completo()) << avisos.Todo().toStdString();
        EXPECT_EQ(v.Resultado().Tickets.TicketsProcesados, 12);
        EXPECT_FALSE(v.isVisible());
        EXPECT_FALSE(dt.IBCDSImportacionTickets.has_value());
        EXPECT_FALSE(dt.IBCDSImportacionMovCaja.has_value());
    }
    EXPECT_EQ(ticketsCentral(), antes + 12);
    EXPECT_TRUE(QFile::exists(paquete));
    EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
}

TEST_F(ImportacionTicketsTest, APackageWithoutItsTotalsIsAClearMessage)
{
    // The same package without Totales_Ticket.QV.
    const QString carpeta = home.file(QStringLiteral("roto"));
    QDir().mkpath(carpeta);
    {
        TUnZip u;
        u.setArcName(paquete);
        u.setExtrPath(carpeta);
        ASSERT_TRUE(u.Execute());
    }
    TZip zip;
    zip.setArcName(home.file(QStringLiteral("in/sintotales.zip")));
    for (const QString& f : QDir(carpeta).entryList({"*.QV"}, QDir::Files))
        if (f.compare(QLatin1String("Totales_Ticket.QV"), Qt::CaseInsensitive) != 0)
            zip.Files() << QDir(carpeta).filePath(f);
    ASSERT_TRUE(zip.Execute());

    const qint64 antes = ticketsCentral();
    TFormImportacionTickets v;
    v.FilenameEditFicheroZIP->setText(home.file(QStringLiteral("in/sintotales.zip")));
    GuionDialogos guion;
    guion.aceptar();
    v.BitBtnImportarTickets->click();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.mostrados()[0].texto.contains(QStringLiteral("le falta Totales_Ticket.QV")))
        << guion.mostrados()[0].texto.toStdString();
    EXPECT_FALSE(v.Resultado().Importado);
    EXPECT_EQ(ticketsCentral(), antes);
}
