// links: tramexa_sitiodemo
// The master-data windows end to end on the demo sites: the head office's article export
// uploaded to a local FTP server's store folders, then the store's import of that package, run
// through the windows' own start routines with the dialogs answered.
#include "ConsultaPrueba.h"
#include "../../support/EntornoAjustes.h"
#include "../../support/NetServers.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "transfer/roads/ImportacionMaestros.h"
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include "transfer/engine/FicherosTabla.h"
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <map>

// Catches what the program hands to the desktop to open, for its lifetime.
class AbiertoPorEscritorio : public QObject {
    Q_OBJECT
public:
    AbiertoPorEscritorio() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir"); }
    ~AbiertoPorEscritorio() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void abrir(const QUrl& url) { urls << url; }
};

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using dialogos_prueba::GuionDialogos;

// Rows of tables read through a connection of the test's own.
class Lector {
public:
    explicit Lector(const QString& ruta) { db.attach(ruta); }
    QStringList filas(const QString& sql)
    {
        fb::Transaction tr(db);
        const QStringList r = testsupport::filas(tr, sql);
        tr.commit();
        return r;
    }
    qint64 entero(const QString& sql) { return filas(sql).value(0).toLongLong(); }
    fb::Database db;
};

// Article code with its masters' codes and its first price in each rate.
const QString kArticulos = QStringLiteral(
    "SELECT A.CODIGO, A.NOMBRE, F.CODIGO, G.CODIGO, M.CODIGO, I.CODIGO, T.CODIGO, ITA.DESDE, "
    "ITA.IMPORTEVENTACONIVA "
    "FROM ARTICULOS A LEFT JOIN FAMILIASARTICULOS F ON F.IDFAMILIASARTICULOS = A.FAMILIA "
    "LEFT JOIN GAMAS G ON G.IDGAMAS = A.GAMA LEFT JOIN MARCAS M ON M.IDMARCAS = A.MARCA "
    "LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA "
    "LEFT JOIN TARIFASARTICULOS TA ON TA.ARTICULO = A.IDARTICULOS LEFT JOIN TARIFAS T ON T.IDTARIFAS = "
    "TA.TARIFA "
    "LEFT JOIN INTERVALOSTARIFASARTICULOS ITA ON ITA.TARIFAARTICULO = TA.IDTARIFASARTICULOS "
    "ORDER BY 1, 7, 8");
const QString kInactivos = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");

QStringList foto(Lector& l)
{
    QStringList r;
    for (QStringView t : TablasArticulos) {
        QStringList filas = l.filas(QStringLiteral("SELECT * FROM %1").arg(t.toString()));
        filas.sort();
        r << t.toString() << filas;
    }
    return r;
}

bool hayTablas(const QString& carpeta)
{
    for (QStringView t : TablasArticulosZIP)
        if (!TFicherosTabla::BuscarFicheroTabla(carpeta, t.toString()).isEmpty())
            return true;
    return false;
}

class RutaVentanas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ftp.ok()) << ftp.log().toStdString();
        const QDir d(entorno.carpetaPrograma());
        intercambioCentral = d.filePath(QStringLiteral("central/XML"));
        intercambioTienda = d.filePath(QStringLiteral("tienda/XML"));
        basculaCentral = d.filePath(QStringLiteral("central/Bascula"));
        basculaTienda = d.filePath(QStringLiteral("tienda/Bascula"));
        for (const QString& c : {intercambioCentral, intercambioTienda, basculaCentral, basculaTienda})
            QDir().mkpath(c);
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        central = sitiodemo::crearBasesSitio(d.filePath(QStringLiteral("central")), o);
        o.tipo = sitiodemo::TipoSitio::Tienda;
        tienda = sitiodemo::crearBasesSitio(d.filePath(QStringLiteral("tienda")), o);
        ftp.makeFolder(QStringLiteral("Tienda0001"));
        ftp.makeFolder(QStringLiteral("Tienda0002"));
    }

    // The program's settings for one site, scale file on, FTP to the store folders.
    void sitio(sitiodemo::TipoSitio tipo, const QStringList& carpetasFtp)
    {
        const bool esTienda = tipo == sitiodemo::TipoSitio::Tienda;
        const QString ini = FicheroConfiguracionEnvios();
        QFile::remove(ini);
        sitiodemo::escribirEnvioTPV(entorno.carpetaPrograma(), esTienda ? tienda : central, tipo,
                                    esTienda ? intercambioTienda : intercambioCentral);
        ini::IniFile f(ini);
        for (int i = 0; i < carpetasFtp.size(); ++i)
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta%1").arg(i), carpetasFtp[i]);
        f.writeString(QStringLiteral("Bascula_Dibal"), QStringLiteral("Generar_Fichero_CSV_DIBAL"),
                      QStringLiteral("1"));
        f.writeString(QStringLiteral("Bascula_Dibal"), QStringLiteral("RutaFicheroCSVDIVBAL"),
                      esTienda ? basculaTienda : basculaCentral);
        const char* columnas[] = {"PVP", "IdArticulos", "Nombre"};
        for (int i = 0; i < 3; ++i)
            f.writeString(QStringLiteral("Bascula_Dibal_ListBoxSeleccionados"), QString::number(i),
                          QLatin1String(columnas[i]));
        f.save();
        parametros = TParametrosEnvio();
        LeerConfiguracionEnviosInicio(parametros);
        parametros.Enviar_FTP = !carpetasFtp.isEmpty();
        parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(ftp.port());
        parametros.FTP_Usuario = ftp.account().usuario;
        parametros.FTP_Clave = ftp.account().clave;
    }

    QString fechaGuardada() const
    {
        return ini::IniFile(FicheroConfiguracionEnvios())
            .readString(QStringLiteral("Conexion"), QStringLiteral("FechaUltimoEnvio"));
    }

    // The head office's full article package, exported for store 0001 and put in the store's
    // transfer folder as the jobs find it; the site is the store after.
    void articulosEnLaTienda()
    {
        sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001")});
        {
            GuionDialogos guion;
            guion.siempre(mrOk);
            ASSERT_TRUE(exportarArticulos(guion));
        }
        sitio(sitiodemo::TipoSitio::Tienda, {});
        ASSERT_TRUE(
            QFile::copy(QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Articulos_y_Precios.zip")),
                        QDir(intercambioTienda).filePath(QStringLiteral("Articulos_y_Precios.zip"))));
    }

    // A full article export at the head office (" Todo" ticked).
    bool exportarArticulos(GuionDialogos& guion, QString* etiqueta = nullptr, const QString& carpeta = {})
    {
        TFormExportacionArticulosV7SQL v(datos.Contexto);
        v.CheckBox1->setChecked(true);
        if (!carpeta.isEmpty())
            v.DirectorioEnlace->setText(carpeta);
        const bool r = v.BitBtnIniciarTraspasoClick();
        if (etiqueta)
            *etiqueta = v.LabelNombreFicheroGenerado->text();
        return r;
    }

    bool importar(int tipo)
    {
        TFormImportacionDatosV7SQL v(datos.Contexto);
        v.TipoImportacion = tipo;
        return v.BitBtnIniciarTraspasoClick();
    }

    EntornoAjustes entorno;
    testsupport::FtpServer ftp;
    TParametrosEnvio parametros;
    TSitioPrueba datos{parametros};
    sitiodemo::RutasSitio central, tienda;
    QString intercambioCentral, intercambioTienda, basculaCentral, basculaTienda;
};

TEST_F(RutaVentanas, HeadOfficeExportReachesTheStoresAndTheStoreImportsIt)
{
    sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001"), QStringLiteral("Tienda0002")});
    // A table file left by an earlier run must not travel.
    QFile viejo(QDir(intercambioCentral).filePath(QStringLiteral("MARCAS.QV")));
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("viejo");
    viejo.close();
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        QString etiqueta;
        ASSERT_TRUE(exportarArticulos(guion, &etiqueta));
        EXPECT_EQ(etiqueta, "Fichero ENVIADO al FTP de todas las Tiendas");
        QStringList textos;
        for (const auto& m : guion.mostrados())
            textos << m.ventana + QLatin1Char(':') + m.texto.left(40);
        // The article preview, the notice of the package and the upload's result, read before
        // the window closes itself; nothing failed.
        ASSERT_EQ(guion.mostrados().size(), 3u) << textos.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(guion.mostrados()[1].texto,
                  QStringLiteral("Fichero de Traspaso generado: \r\n") +
                      QDir(intercambioCentral).filePath(QStringLiteral("Articulos_y_Precios.zip")));
        EXPECT_EQ(guion.mostrados()[2].texto, QStringLiteral("Fichero ENVIADO al FTP de 2 tiendas"));
    }
    const QDateTime guardada = QDateTime::fromString(fechaGuardada(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    EXPECT_GE(guardada, antes);
    EXPECT_LE(guardada, QDateTime::currentDateTime());
    // The run's own date moves on too: a second export sends only what changed since.
    EXPECT_EQ(parametros.FechaUltimoEnvio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), fechaGuardada());
    {
        TFormExportacionArticulosV7SQL otra(datos.Contexto);
        EXPECT_EQ(otra.DateTimeUltimaFecha->dateTime().toSecsSinceEpoch() / 60,
                  parametros.FechaUltimoEnvio.toSecsSinceEpoch() / 60);
    }
    EXPECT_FALSE(hayTablas(intercambioCentral)); // packed and removed
    const QString subido = QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Articulos_y_Precios.zip"));
    ASSERT_TRUE(QFile::exists(subido));
    ASSERT_TRUE(
        QFile::exists(QDir(ftp.root()).filePath(QStringLiteral("Tienda0002/Articulos_y_Precios.zip"))));
    // The head office's own scale file: a blank first line, then price, id and name per article.
    QFile csv(QDir(basculaCentral).filePath(QStringLiteral("DatosDibal.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray escala = csv.readAll();
    csv.close();
    ASSERT_TRUE(escala.startsWith("\r\n"));
    const QList<QByteArray> lineas = escala.mid(2).split('\n');
    ASSERT_GT(lineas.size(), 10);
    EXPECT_TRUE(lineas[0].endsWith(";\r")) << lineas[0].toStdString();
    EXPECT_EQ(lineas[0].count(';'), 3);

    // The store, from the package the server holds for it.
    sitio(sitiodemo::TipoSitio::Tienda, {});
    const QString paquete = QDir(intercambioTienda).filePath(QStringLiteral("Articulos_y_Precios.zip"));
    ASSERT_TRUE(QFile::copy(subido, paquete));
    // The scale file of an earlier import is replaced by the new one.
    QFile anterior(QDir(basculaTienda).filePath(QStringLiteral("DatosDibal.CSV")));
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("anterior\r\n");
    anterior.close();
    {
        GuionDialogos guion;
        guion.aceptar();
        ASSERT_TRUE(importar(1));
        ASSERT_EQ(guion.mostrados().size(), 1u) << guion.ultimo().texto.toStdString();
        // The end notice lists each table with its rows.
        const QString fin = guion.ultimo().texto;
        EXPECT_TRUE(fin.startsWith(QStringLiteral("¡¡ Actualización completada !!\r\n\r\n")))
            << fin.toStdString();
        const qint64 articulos =
            Lector(central.gestion).entero(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS"));
        const QRegularExpressionMatch m =
            QRegularExpression(TablaDeTipo(TitulosArticulos, 8) +
                               QStringLiteral(": (\\d+) insertados, (\\d+) actualizados, 0 rechazados\r\n"))
                .match(fin);
        ASSERT_TRUE(m.hasMatch()) << fin.toStdString();
        EXPECT_GT(m.captured(1).toInt(), 0);
        // An article the store had as it comes is neither.
        EXPECT_LE(m.captured(1).toInt() + m.captured(2).toInt(), articulos) << fin.toStdString();
        EXPECT_EQ(Lector(tienda.gestion).entero(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), articulos);
        // "Resúmen de la Importación" opens that summary.
        AbiertoPorEscritorio abierto;
        TFormImportacionDatosV7SQL v(datos.Contexto);
        v.TipoImportacion = 1;
        v.LabelVerFicheroLogClick();
        ASSERT_EQ(abierto.urls.size(), 1);
        QFile resumen(abierto.urls.first().toLocalFile());
        ASSERT_TRUE(resumen.open(QIODevice::ReadOnly)) << resumen.fileName().toStdString();
        EXPECT_TRUE(QString::fromUtf8(resumen.readAll()).contains(fin)) << resumen.fileName().toStdString();
    }
    {
        Lector c(central.gestion), t(tienda.gestion);
        EXPECT_EQ(t.filas(kArticulos), c.filas(kArticulos));
        EXPECT_EQ(t.entero(kInactivos), 0);
        EXPECT_EQ(
            t.entero(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODIGO FROM ARTICULOS GROUP BY CODIGO "
                                    "HAVING COUNT(*) > 1)")),
            0);
    }
    EXPECT_FALSE(hayTablas(intercambioTienda)); // unpacked files gone, the archive stays
    EXPECT_TRUE(QFile::exists(paquete));
    QFile csvTienda(QDir(basculaTienda).filePath(QStringLiteral("DatosDibal.CSV")));
    ASSERT_TRUE(csvTienda.open(QIODevice::ReadOnly));
    EXPECT_EQ(csvTienda.readAll(), escala);
    csvTienda.close();

    // The same package again, as job "3" runs it: no box, nothing changes.
    QStringList antesFoto;
    {
        Lector t(tienda.gestion);
        antesFoto = foto(t);
    }
    {
        QStringList diario;
        TDialogosDesatendidos desatendido([&](const QString& l) { diario << l; });
        EXPECT_TRUE(importar(1));
        EXPECT_EQ(desatendido.errores(), 0) << diario.join(QLatin1Char('\n')).toStdString();
    }
    {
        Lector t(tienda.gestion);
        EXPECT_EQ(foto(t), antesFoto);
    }

    // A damaged archive imports nothing, also not the table files lying in the folder.
    QFile roto(paquete);
    ASSERT_TRUE(roto.open(QIODevice::ReadWrite));
    roto.seek(roto.size() / 2);
    roto.write(QByteArray(4096, 'x'));
    roto.resize(roto.size() - 100);
    roto.close();
    const QString suelto = QDir(intercambioTienda).filePath(QStringLiteral("ARTICULOS.QV"));
    QFile::copy(QDir(intercambioCentral).filePath(QStringLiteral("Articulos_y_Precios.zip")), suelto);
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        EXPECT_FALSE(importar(1));
        ASSERT_FALSE(guion.mostrados().empty());
        EXPECT_TRUE(guion.ultimo().texto.startsWith(QStringLiteral("No se ha podido descomprimir")))
            << guion.ultimo().texto.toStdString();
    }
    Lector t(tienda.gestion);
    EXPECT_EQ(foto(t), antesFoto);
    EXPECT_EQ(t.entero(kInactivos), 0);
    EXPECT_TRUE(QFile::exists(suelto)); // not this run's file: left alone, and not read
}

TEST_F(RutaVentanas, FailedUploadKeepsTheLastSendDateAndSaysWhere)
{
    sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001"), QStringLiteral("NoExiste")});
    const QString fecha = fechaGuardada();
    GuionDialogos guion;
    guion.siempre(mrOk);
    QString etiqueta;
    EXPECT_FALSE(exportarArticulos(guion, &etiqueta));
    EXPECT_FALSE(etiqueta.contains(QStringLiteral("ENVIADO"))) << etiqueta.toStdString();
    EXPECT_TRUE(etiqueta.contains(QStringLiteral("NoExiste"))) << etiqueta.toStdString();
    EXPECT_EQ(fechaGuardada(), fecha);
    bool avisado = false;
    for (const auto& m : guion.mostrados())
        avisado = avisado || m.texto.contains(QStringLiteral("NoExiste"));
    EXPECT_TRUE(avisado);
    // The store that could be reached has its package all the same.
    EXPECT_TRUE(
        QFile::exists(QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Articulos_y_Precios.zip"))));
}

// A second export while the stores have not fetched the first package: the server keeps the
// first one (the second would lack the rows changed before its own date), each folder is named,
// and the date stays, so the next export still holds those rows. The package folder lies deep
// in the disk (more than 127 characters).
TEST_F(RutaVentanas, ASecondExportLeavesAnUnfetchedPackageAlone)
{
    sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001"), QStringLiteral("Tienda0002")});
    const QString honda =
        QDir(intercambioCentral).filePath(QString(130, QLatin1Char('p')) + QStringLiteral("/XML"));
    ASSERT_TRUE(QDir().mkpath(honda));
    ASSERT_GE(honda.size(), 128);
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        ASSERT_TRUE(exportarArticulos(guion, nullptr, honda));
    }
    const QString subido = QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Articulos_y_Precios.zip"));
    QFile primero(subido);
    ASSERT_TRUE(primero.open(QIODevice::ReadOnly));
    const QByteArray bytes = primero.readAll();
    primero.close();
    const QString fecha = fechaGuardada();
    const QDateTime enMemoria = parametros.FechaUltimoEnvio;

    GuionDialogos guion;
    guion.siempre(mrOk);
    QString etiqueta;
    EXPECT_FALSE(exportarArticulos(guion, &etiqueta, honda));
    EXPECT_EQ(etiqueta, QStringLiteral("No se ha podido enviar el fichero a: Tienda0001, Tienda0002"));
    ASSERT_TRUE(primero.open(QIODevice::ReadOnly));
    EXPECT_EQ(primero.readAll(), bytes);
    EXPECT_EQ(fechaGuardada(), fecha);
    EXPECT_EQ(parametros.FechaUltimoEnvio, enMemoria);
    bool dicho = false;
    for (const auto& m : guion.mostrados())
        dicho = dicho || m.texto.contains(QStringLiteral("aún no ha recogido"));
    EXPECT_TRUE(dicho);
}

// A table whose file cannot be written: no package is packed or sent, the window names the
// table, and the date stays. One box says it, the system's words on its last line; the article
// rows are not previewed for a file that cannot take them.
TEST_F(RutaVentanas, AFailedTableSendsNothingAndTheWindowSaysWhich)
{
    sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001")});
    const QString fecha = fechaGuardada();
    for (const char* tabla : {"GAMAS", "ARTICULOS"}) {
        SCOPED_TRACE(tabla);
        const QString fichero = QString::fromLatin1(tabla) + QStringLiteral(".QV");
        const QString titulo = QString::fromLatin1(tabla) == QLatin1String("GAMAS")
            ? QStringLiteral("Gamas")
            : QStringLiteral("Artículos");
        QFile::remove(QDir(intercambioCentral).filePath(fichero)); // the other run's table
        ASSERT_TRUE(QDir(intercambioCentral).mkdir(fichero));
        GuionDialogos guion;
        guion.siempre(mrOk);
        TFormExportacionArticulosV7SQL v(datos.Contexto);
        v.CheckBox1->setChecked(true);
        EXPECT_FALSE(v.BitBtnIniciarTraspasoClick());
        EXPECT_EQ(v.TablasFallidas, QStringList{titulo});
        EXPECT_EQ(v.LabelNombreFicheroGenerado->text(),
                  QStringLiteral("No se ha generado el fichero: fallaron ") + titulo);
        // The rows of a table the file can take are previewed before they are written.
        std::vector<dialogos_prueba::DialogoMostrado> cuadros;
        for (const auto& m : guion.mostrados())
            if (m.ventana != QLatin1String("TFormSQL"))
                cuadros.push_back(m);
            else
                EXPECT_NE(QString::fromLatin1(tabla), QLatin1String("ARTICULOS"));
        ASSERT_EQ(cuadros.size(), 1u) << cuadros.front().texto.toStdString();
        const QStringList lineas = guion.ultimo().texto.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lineas.mid(0, 2).join(QStringLiteral("\r\n")),
                  QStringLiteral("No se han podido exportar: ") + titulo +
                      QStringLiteral(".\r\nNo se ha empaquetado ni enviado nada."));
        EXPECT_TRUE(lineas.join(QLatin1Char(' ')).contains(fichero)) << guion.ultimo().texto.toStdString();
        EXPECT_EQ(lineas.last(), QStringLiteral("Is a directory")) << guion.ultimo().texto.toStdString();
        EXPECT_FALSE(
            QFile::exists(QDir(intercambioCentral).filePath(QStringLiteral("Articulos_y_Precios.zip"))));
        EXPECT_FALSE(
            QFile::exists(QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Articulos_y_Precios.zip"))));
        EXPECT_EQ(fechaGuardada(), fecha);
        ASSERT_TRUE(QDir(intercambioCentral).rmdir(fichero));
    }
}

TEST_F(RutaVentanas, AScaleFileThatCannotBeMadeStopsThePackageBeforeItLeaves)
{
    struct Caso {
        const char* nombre;
        const char* clave;
        QString valor;
        const char* motivo;
    };
    const Caso casos[] = {
        {"bad first line", "LineaInicioFichero", QStringLiteral("x"), "no es un número"},
        {"no scale folder", "RutaFicheroCSVDIVBAL", QStringLiteral("/no/existe/bascula"),
         "No existe la carpeta"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001")});
        {
            ini::IniFile f(FicheroConfiguracionEnvios());
            f.writeString(QStringLiteral("Bascula_Dibal"), QLatin1String(c.clave), c.valor);
            f.save();
        }
        const QString fecha = fechaGuardada();
        const QDateTime enMemoria = parametros.FechaUltimoEnvio;
        GuionDialogos guion;
        guion.siempre(mrOk);
        EXPECT_FALSE(exportarArticulos(guion));
        bool dicho = false;
        for (const auto& m : guion.mostrados())
            dicho = dicho || m.texto.contains(QString::fromUtf8(c.motivo));
        EXPECT_TRUE(dicho) << guion.ultimo().texto.toStdString();
        EXPECT_FALSE(
            QFile::exists(QDir(intercambioCentral).filePath(QStringLiteral("Articulos_y_Precios.zip"))));
        EXPECT_FALSE(
            QFile::exists(QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Articulos_y_Precios.zip"))));
        EXPECT_EQ(fechaGuardada(), fecha);
        EXPECT_EQ(parametros.FechaUltimoEnvio, enMemoria);
    }
}

TEST_F(RutaVentanas, WithoutAPackageNameTheExportGoesToTheProgramsXmlFolder)
{
    sitio(sitiodemo::TipoSitio::Central, {});
    parametros.NombreFicheroZIP.clear();
    TFormExportacionArticulosV7SQL v(datos.Contexto);
    EXPECT_EQ(v.CarpetaTraspaso(), sys::programFile(QStringLiteral("XML")));
}

TEST_F(RutaVentanas, CustomersTravelTheSameRoad)
{
    sitio(sitiodemo::TipoSitio::Central, {QStringLiteral("Tienda0001")});
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        TFormExportacionClientesV7SQL v(datos.Contexto);
        EXPECT_TRUE(v.BitBtnIniciarTraspasoClick());
        EXPECT_EQ(v.LabelNombreFicheroGenerado->text(), "Fichero ENVIADO al FTP de todas las Tiendas");
        EXPECT_EQ(guion.ultimo().texto, QStringLiteral("Fichero ENVIADO al FTP de 1 tienda"));
    }
    const QString subido = QDir(ftp.root()).filePath(QStringLiteral("Tienda0001/Clientes.zip"));
    ASSERT_TRUE(QFile::exists(subido));
    sitio(sitiodemo::TipoSitio::Tienda, {});
    ASSERT_TRUE(QFile::copy(subido, QDir(intercambioTienda).filePath(QStringLiteral("Clientes.zip"))));
    {
        GuionDialogos guion;
        guion.aceptar();
        EXPECT_TRUE(importar(2));
        EXPECT_TRUE(guion.ultimo().texto.startsWith(QStringLiteral("¡¡ Actualización completada !!")));
    }
    const QString sql = QStringLiteral("SELECT C.CODIGO, C.NOMBRE, T.CODIGO, F.CODIGO FROM CLIENTES C "
                                       "LEFT JOIN TARIFAS T ON T.IDTARIFAS = C.TARIFA "
                                       "LEFT JOIN FORMASPAGO F ON F.IDFORMASPAGO = C.FORMAPAGO "
                                       "WHERE C.CODIGO <= '0000040' ORDER BY 1");
    Lector c(central.gestion), t(tienda.gestion);
    EXPECT_EQ(t.filas(sql), c.filas(sql));
}

// The jobs' way in: the road alone, its folder from the settings, no window. Without prices the
// store keeps its own rates and prices, and the tables it did import are named one by one.
TEST_F(RutaVentanas, TheImportRoadRunsWithoutAWindowAndLeavesPricesAloneWhenAsked)
{
    ASSERT_NO_FATAL_FAILURE(articulosEnLaTienda());
    const QString precios = QStringLiteral("SELECT COUNT(*) FROM %1").arg(TablaDeTipo(TablasArticulos, 11));
    const qint64 preciosAntes = Lector(tienda.gestion).entero(precios);

    TOpcionesImportacionMaestros o;
    o.TipoImportacion = 1;
    o.Avisos = &datos.Avisos;
    o.Precios = false;
    QStringList hechas;
    o.TablaImportada = [&hechas](const QString& titulo) { hechas << titulo; };
    TResultadoImportacionMaestros r;
    {
        GuionDialogos guion; // the road shows no box: its closing text is the caller's
        r = TImportacionMaestros(datos.Contexto, o).Ejecutar();
        EXPECT_TRUE(guion.mostrados().empty());
        EXPECT_TRUE(r.Fin.startsWith(QStringLiteral("¡¡ Actualización completada !!")))
            << r.Fin.toStdString();
    }
    EXPECT_TRUE(r.Completo);
    EXPECT_TRUE(r.TablasFallidas.isEmpty()) << r.TablasFallidas.join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(hechas.size(), 10);
    EXPECT_EQ(hechas.first(), TablaDeTipo(TitulosArticulos, 1));
    EXPECT_EQ(hechas.last(), TablaDeTipo(TitulosArticulos, 10));
    EXPECT_FALSE(hayTablas(intercambioTienda)); // unpacked, imported and removed
    Lector c(central.gestion), t(tienda.gestion);
    const QString articulos = QStringLiteral("SELECT CODIGO, NOMBRE FROM ARTICULOS ORDER BY 1");
    EXPECT_EQ(t.filas(articulos), c.filas(articulos));
    EXPECT_EQ(t.entero(precios), preciosAntes);
    EXPECT_EQ(t.entero(kInactivos), 0); // the price triggers are back on
}

// A table whose rows the store's database refuses: the road names it, its closing text says the
// update is not complete, and the summary holds every failure that was told.
TEST_F(RutaVentanas, TheImportRoadNamesATableThatFailedAndKeepsWhatWasToldInItsSummary)
{
    ASSERT_NO_FATAL_FAILURE(articulosEnLaTienda());
    {
        Lector t(tienda.gestion);
        // Brands that differ here, so that the import writes them.
        t.db.executeImmediate(QStringLiteral("UPDATE MARCAS SET NOMBRE = 'Cambiada'"));
        t.db.executeImmediate(QStringLiteral("CREATE EXCEPTION MARCA_MALA 'Marca rechazada'"));
        t.db.executeImmediate(QStringLiteral("CREATE TRIGGER TRPRUEBA FOR MARCAS BEFORE INSERT OR UPDATE AS "
                                             "BEGIN EXCEPTION MARCA_MALA; END"));
    }
    TOpcionesImportacionMaestros o;
    o.TipoImportacion = 1;
    o.Avisos = &datos.Avisos;
    GuionDialogos guion;
    guion.siempre(mrOk);
    const TResultadoImportacionMaestros r = TImportacionMaestros(datos.Contexto, o).Ejecutar();
    const QString marcas = TablaDeTipo(TitulosArticulos, taMarcas);
    EXPECT_FALSE(r.Completo);
    EXPECT_TRUE(r.TablasFallidas.contains(marcas)) << r.TablasFallidas.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(
        r.Fin.startsWith(QStringLiteral("La actualización no se ha completado.\r\nTablas con errores: ")))
        << r.Fin.toStdString();
    QFile resumen(FicheroResumenImportacion(intercambioTienda));
    ASSERT_TRUE(resumen.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(resumen.readAll());
    EXPECT_TRUE(texto.contains(r.Fin + QStringLiteral("\r\n\r\nErrores:\r\n"))) << texto.toStdString();
    ASSERT_FALSE(guion.mostrados().empty());
    for (const auto& m : guion.mostrados())
        EXPECT_TRUE(texto.contains(m.texto)) << m.texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Marca rechazada"))) << texto.toStdString();
}

} // namespace

// A table file the store refuses whole (a DOCTYPE among the rows of ARTICULOS.QV): the window
// shows one box, naming the package and its table, why, that nothing was imported and what to
// do; never the run's work folder. Its screenshot: screenshots/CajaPaqueteRechazado.png.
TEST_F(RutaVentanas, ARefusedTableFileIsOneBoxNamingThePackage)
{
    ASSERT_NO_FATAL_FAILURE(articulosEnLaTienda());
    const QString zip = QDir(intercambioTienda).filePath(QStringLiteral("Articulos_y_Precios.zip"));
    const QString tablas = QDir(intercambioTienda).filePath(QStringLiteral("tablas"));
    {
        TUnZip u;
        u.setArcName(zip);
        u.setExtrPath(tablas);
        ASSERT_TRUE(u.Execute());
    }
    const QString articulos = TFicherosTabla::BuscarFicheroTabla(tablas, QStringLiteral("ARTICULOS"));
    QFile f(articulos);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray texto = f.readAll();
    f.close();
    texto.replace("<ROWDATA>", "<ROWDATA><!DOCTYPE x [<!ENTITY a \"b\">]>");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
    f.close();
    QStringList miembros;
    for (const QFileInfo& i : QDir(tablas).entryInfoList(QDir::Files))
        miembros << i.filePath();
    ASSERT_TRUE(QFile::remove(zip));
    TZip z;
    z.setArcName(zip);
    z.Files() << miembros;
    ASSERT_TRUE(z.Execute());
    const qint64 antes = Lector(tienda.gestion).entero(QStringLiteral("SELECT COUNT(*) FROM MARCAS"));

    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(carpeta);
    QStringList cajas;
    TFormImportacionDatosV7SQL v(datos.Contexto);
    v.TipoImportacion = 1;
    v.resize(v.size().boundedTo(QSize(1024, 768)));
    v.show();
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja || !caja->isVisible())
            return;
        cajas << caja->text();
        // What a person sees on a 1024x768 screen: the window, the box over it, centred.
        caja->adjustSize();
        caja->move((1024 - caja->width()) / 2, (768 - caja->height()) / 2);
        QImage pantalla(1024, 768, QImage::Format_RGB32);
        pantalla.fill(Qt::darkCyan);
        QPainter p(&pantalla);
        p.drawPixmap(v.geometry().topLeft(), v.grab());
        p.drawPixmap(caja->geometry().topLeft(), caja->grab());
        p.end();
        EXPECT_LE(caja->width(), 1024);
        EXPECT_TRUE(pantalla.save(carpeta + QStringLiteral("/CajaPaqueteRechazado.png")));
        caja->buttons().front()->click();
    });
    vigia.start();
    EXPECT_FALSE(v.BitBtnIniciarTraspasoClick());
    vigia.stop();
    ASSERT_EQ(cajas.size(), 1) << cajas.join(QStringLiteral("\n---\n")).toStdString();
    const QString& caja = cajas.front();
    EXPECT_TRUE(caja.startsWith(QStringLiteral("No se ha importado el paquete Articulos_y_Precios.zip: su tabla ") +
                                TablaDeTipo(TitulosArticulos, taArticulos)))
        << caja.toStdString();
    EXPECT_TRUE(caja.contains(QStringLiteral("No se ha importado ningún dato. Pida a la central que envíe el "
                                             "paquete de nuevo.")));
    EXPECT_TRUE(caja.contains(QStringLiteral("ARTICULOS.QV")));
    EXPECT_FALSE(caja.contains(QStringLiteral(".importacion-"))) << caja.toStdString();
    EXPECT_FALSE(caja.contains(intercambioTienda)) << caja.toStdString();
    EXPECT_EQ(Lector(tienda.gestion).entero(QStringLiteral("SELECT COUNT(*) FROM MARCAS")), antes);
}

#include "RutaVentanas_test.moc"
