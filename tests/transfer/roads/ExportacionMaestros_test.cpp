// main: core
// links: tramexa_transfer_roads tramexa_sitiodemo
// The master-data export road with no window: what it writes and packs, and what keeps a
// package from being made, told through the notices alone.
#include "FbServer.h"
#include "SitioPrueba.h"
#include "platform/data/DataPacket.h"
#include "TestSupport.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "services/zip/UnZip.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/FicherosTabla.h"
#include "transfer/roads/ExportacionMaestros.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QStringList miembros(const QString& zip)
{
    QStringList lista;
    TUnZip().GetFileList(zip, lista);
    for (QString& m : lista)
        m = m.section(QLatin1Char('\t'), 0, 0);
    return lista;
}

class ExportacionMaestros : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        r = sitiodemo::crearBasesSitio(home.file(QStringLiteral("sitio")), o);
        carpeta = home.file(QStringLiteral("XML"));
        QDir().mkpath(carpeta);
        sitiodemo::escribirEnvioTPV(home.path(), r, sitiodemo::TipoSitio::Central, carpeta);
        parametros.Enviar_FTP = false;
        parametros.Generar_Fichero_CSV_DIBAL = false;
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(r.gestion));
    }
    TOpcionesExportacionMaestros clientes()
    {
        TOpcionesExportacionMaestros o;
        o.Clientes = true;
        o.Carpeta = carpeta;
        o.TablaExportada = [this](const QString& t) { tablas << t; };
        o.Avisos = &avisos;
        return o;
    }
    // An export of the articles changed since the last send: the codes its package holds.
    QStringList codigosExportados()
    {
        TOpcionesExportacionMaestros o;
        o.Carpeta = carpeta;
        o.RangosArticulos.fechaUltimoEnvio = parametros.FechaUltimoEnvio;
        o.Avisos = &avisos;
        const TResultadoExportacionMaestros e = TExportacionMaestros(datos.Contexto, o).Ejecutar();
        EXPECT_TRUE(e.Completo) << avisos.Todo().toStdString();
        const QString tablas = home.file(QStringLiteral("tablas"));
        QDir(tablas).removeRecursively();
        TUnZip u;
        u.setArcName(QDir(carpeta).filePath(QStringLiteral("Articulos_y_Precios.zip")));
        u.setExtrPath(tablas);
        EXPECT_TRUE(u.Execute());
        const data::Packet p = data::readPacketFile(
            TFicherosTabla::BuscarFicheroTabla(tablas, QStringLiteral("ARTICULOS")));
        QStringList codigos;
        for (size_t c = 0; c < p.fields.size(); ++c)
            if (p.fields[c].name == QLatin1String("CODIGO"))
                for (const data::Row& f : p.rows)
                    codigos << f[c].toString();
        return codigos;
    }
    testsupport::ProgramHome home;
    sitiodemo::RutasSitio r;
    TParametrosEnvio parametros;
    TSitioPrueba datos{parametros};
    traspasos::TAvisosRegistrados avisos;
    dialogos_prueba::GuionDialogos guion; // the road opens no box
    QString carpeta;
    QStringList tablas;
};

TEST_F(ExportacionMaestros, AWholeCustomerPackage)
{
    const TResultadoExportacionMaestros r = TExportacionMaestros(datos.Contexto, clientes()).Ejecutar();
    EXPECT_TRUE(r.Completo) << avisos.Todo().toStdString();
    EXPECT_TRUE(r.Empaquetado);
    EXPECT_FALSE(r.PorFTP);
    EXPECT_TRUE(r.TablasFallidas.isEmpty());
    EXPECT_EQ(r.Archivo, QDir(carpeta).filePath(QStringLiteral("Clientes.zip")));
    QStringList esperados, titulos;
    for (int p = 1; p <= int(TablasClientes.size()); ++p) {
        esperados << TablaDeTipo(TablasClientes, p) + QStringLiteral(".QV");
        titulos << TablaDeTipo(TitulosClientes, p);
    }
    esperados.sort();
    EXPECT_EQ(miembros(r.Archivo), esperados);
    EXPECT_EQ(tablas, titulos);
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 0);
    EXPECT_EQ(avisos.esperas, 0);
}

// A table that cannot be written: the run goes on with the others, but no package is made
// (the old one stays as it was), the table is named in the result and its error was told once.
// A table file of an earlier run never stands in for it.
TEST_F(ExportacionMaestros, AFailedTableKeepsThePackageFromBeingMade)
{
    const QString zip = QDir(carpeta).filePath(QStringLiteral("Clientes.zip"));
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
        QFile viejo(QDir(carpeta).filePath(QStringLiteral("TARIFAS.QV")));
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("<DATAPACKET/>viejo");
    }
    // Where BANCOS.QV goes there is a folder: its file cannot be written.
    ASSERT_TRUE(QDir(carpeta).mkdir(QStringLiteral("BANCOS.QV")));
    const TResultadoExportacionMaestros r = TExportacionMaestros(datos.Contexto, clientes()).Ejecutar();
    EXPECT_FALSE(r.Completo);
    EXPECT_FALSE(r.Empaquetado);
    EXPECT_EQ(r.TablasFallidas, QStringList{QStringLiteral("Bancos")});
    EXPECT_EQ(tablas.size(), 5); // the others were written
    EXPECT_FALSE(tablas.contains(QStringLiteral("Bancos")));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("anterior"));
    QFile tarifas(QDir(carpeta).filePath(QStringLiteral("TARIFAS.QV")));
    ASSERT_TRUE(tarifas.open(QIODevice::ReadOnly));
    EXPECT_FALSE(tarifas.readAll().contains("viejo"));
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1) << avisos.Todo().toStdString();
    EXPECT_EQ(avisos.esperas, 0);
}

// What keeps a run from starting is told, and nothing is written.
TEST_F(ExportacionMaestros, NoFolderOrNoDatabase)
{
    TOpcionesExportacionMaestros o = clientes();
    o.Carpeta.clear();
    EXPECT_TRUE(TExportacionMaestros(datos.Contexto, o).Ejecutar().Archivo.isEmpty());
    ASSERT_EQ(avisos.registros.size(), 1u);
    EXPECT_EQ(avisos.registros[0].tipo, traspasos::TAvisosRegistrados::tAdvertencia);
    datos.Conexiones.ConectarBDV7(QString());
    const TResultadoExportacionMaestros r = TExportacionMaestros(datos.Contexto, clientes()).Ejecutar();
    EXPECT_FALSE(r.Completo);
    EXPECT_TRUE(r.Archivo.isEmpty());
    ASSERT_EQ(avisos.registros.size(), 2u);
    EXPECT_TRUE(avisos.registros[1].texto.contains(QStringLiteral("Vorlan7 SQL")));
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files).isEmpty());
}

} // namespace

// The management database on a server whose clock runs ten hours behind this program's: the
// last-send date is the server's time at the start, the one FECHAMODIFICACION is stamped by, so
// an article changed after the first export is in the second.
TEST_F(ExportacionMaestros, TheLastSendDateIsTheDatabaseServersTime)
{
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    testsupport::FbServer servidor({QStringLiteral("TZ=ATR+10")});
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    datos.Conexiones.UsuarioBD = servidor.user();
    datos.Conexiones.ClaveBD = servidor.password();
    datos.Conexiones.ConectarBDV7(QString());
    const QString gestion = servidor.path(r.gestion);
    ASSERT_TRUE(datos.Conexiones.ConectarBDV7(gestion));
    // The articles last changed yesterday by the server's clock (the demo stamped them by this
    // program's, ten hours ahead).
    datos.Conexiones.ActivarTriggers(1);
    {
        fb::Transaction tr(datos.Conexiones.IBDBVorlan7SQL);
        fb::Statement st(tr);
        st.prepare(QStringLiteral("UPDATE ARTICULOS SET FECHAMODIFICACION = CAST(\"NOW\" AS DATE) - 1"));
        st.execute();
        tr.commit();
    }
    datos.Conexiones.ActivarTriggers(0);
    parametros.FechaUltimoEnvio = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1));
    EXPECT_GT(codigosExportados().size(), 100);
    const QDateTime envio = parametros.FechaUltimoEnvio;
    // The server's clock, not this program's: ten hours behind it.
    EXPECT_LT(std::abs(envio.secsTo(QDateTime::currentDateTime().addSecs(-10 * 3600))), 120)
        << envio.toString(Qt::ISODate).toStdString();

    {
        fb::Transaction tr(datos.Conexiones.IBDBVorlan7SQL);
        fb::Statement st(tr);
        st.prepare(QStringLiteral("UPDATE ARTICULOS SET NOMBRE = \"Cambiado\" WHERE CODIGO = \"100001\""));
        st.execute();
        tr.commit();
    }
    EXPECT_EQ(codigosExportados().join(QLatin1Char(' ')).toStdString(), "100001");
    datos.Conexiones.ConectarBDV7(QString());
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    tzset();
}

// The server's clock steps back an hour between two exports (libfaketime), or the server is
// restarted in a zone two hours further west: an article changed after that carries a time
// before the last send's date, and is in the next package all the same, the step said.
TEST_F(ExportacionMaestros, AChangeAfterTheServersClockWentBackIsInTheNextPackage)
{
    const QString libreria = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    ASSERT_TRUE(QFile::exists(libreria)) << "libfaketime (scripts/deps.sh)";
    const QString reloj = home.file(QStringLiteral("reloj"));
    const auto escribirReloj = [&](const QByteArray& desfase) {
        QFile f(reloj);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(desfase + "\n");
    };
    struct Caso {
        const char* nombre;
        QStringList entorno;
        std::function<bool(testsupport::FbServer&)> retroceder;
    };
    const Caso casos[] = {
        {"the clock steps back an hour",
         {QStringLiteral("TZ=CET-1"), QStringLiteral("LD_PRELOAD=") + libreria,
          QStringLiteral("FAKETIME_TIMESTAMP_FILE=") + reloj, QStringLiteral("FAKETIME_NO_CACHE=1"),
          QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1")},
         [&](testsupport::FbServer&) {
             escribirReloj("-1h");
             return true;
         }},
        {"restarted two zones further west",
         {QStringLiteral("TZ=CET-1")},
         [](testsupport::FbServer& s) {
             s.stop();
             return s.restart({QStringLiteral("TZ=AZOT1")});
         }},
    };
    const auto ejecutar = [&](const QString& sql) {
        fb::Transaction tr(datos.Conexiones.IBDBVorlan7SQL);
        fb::Statement st(tr);
        st.prepare(sql);
        st.execute();
        tr.commit();
    };
    datos.Conexiones.ConectarBDV7(QString());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        escribirReloj("+0");
        testsupport::FbServer servidor(c.entorno);
        ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
        datos.Conexiones.UsuarioBD = servidor.user();
        datos.Conexiones.ClaveBD = servidor.password();
        const QString gestion = servidor.path(r.gestion);
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(gestion));
        // Every article last changed yesterday by the server's clock; the first export takes all.
        datos.Conexiones.ActivarTriggers(1);
        ejecutar(QStringLiteral("UPDATE ARTICULOS SET FECHAMODIFICACION = CAST(\"NOW\" AS DATE) - 1"));
        datos.Conexiones.ActivarTriggers(0);
        parametros.FechaUltimoEnvio = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1));
        EXPECT_GT(codigosExportados().size(), 100);
        const QDateTime envio = parametros.FechaUltimoEnvio;

        ASSERT_TRUE(c.retroceder(servidor));
        datos.Conexiones.ConectarBDV7(QString());
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(gestion));
        EXPECT_LT(HoraServidor(datos.Conexiones.IBDBVorlan7SQL), envio); // the step is real
        ejecutar(QStringLiteral("UPDATE ARTICULOS SET NOMBRE = \"Cambiado\" WHERE CODIGO = \"100001\""));
        avisos.registros.clear();
        EXPECT_EQ(codigosExportados().join(QLatin1Char(' ')).toStdString(), "100001");
        EXPECT_TRUE(avisos.Todo().contains(QStringLiteral("su reloj ha retrocedido")))
            << avisos.Todo().toStdString();
        datos.Conexiones.ConectarBDV7(QString());
    }
}
