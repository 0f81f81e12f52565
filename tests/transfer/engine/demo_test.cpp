// main: core
// links: tramexa_transfer_engine tramexa_sitiodemo
// The demo installation: a head office and store "0001" whose shared codes sit under other
// ids, and a command that never overwrites what exists.
#include "FbTestDb.h"
#include "FilaPrueba.h"
#include "TestSupport.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sitiodemo;

namespace {

using fila_prueba::fila;

// Reads the first column of the first row as an integer. An invalid QVariant converts to 0, so a
// query that returns no row reads as 0.
qint64 entero(fb::Database& db, const QString& sql)
{
    return fila(db, sql).value(0).toLongLong();
}

// A summary of a database's content that does not depend on when it was made.
QString resumen(const QString& ruta, const QStringList& consultas)
{
    // Each query contributes its first row, joined with commas, and the queries are joined with
    // "|". Two summaries match only when every aggregate of every query matches.
    fb::Database db;
    db.attach(ruta);
    QStringList partes;
    for (const QString& c : consultas) {
        QStringList valores;
        for (const QVariant& v : fila(db, c))
            valores << v.toString();
        partes << valores.join(",");
    }
    return partes.join("|");
}

// Sums of ids and the current generator values are included along with counts, so a recreated
// database must reuse the same ids, not just the same number of rows. GRUPOSEMPRESAS serves as a
// one-row table for GEN_ID; the empty-site test checks that it has exactly one row.
const QStringList kResumenGestion = {
    "SELECT COUNT(*), SUM(IDARTICULOS), MIN(CODIGO), MAX(NOMBRE) FROM ARTICULOS",
    "SELECT COUNT(*), SUM(IMPORTEVENTACONIVA), SUM(TARIFAARTICULO) FROM INTERVALOSTARIFASARTICULOS",
    "SELECT COUNT(*), SUM(IDCLIENTES), MAX(NOMBRE) FROM CLIENTES",
    "SELECT GEN_ID(GENIDARTICULOS, 0), GEN_ID(GENIDCLIENTES, 0), GEN_ID(GENIDTARIFASARTICULOS, 0) FROM "
    "GRUPOSEMPRESAS"};
// Minimum and maximum FECHAALTA are part of the summary, so the ticket dates must also repeat when
// the same base date is given.
const QStringList kResumenHistorico = {
    "SELECT COUNT(*), SUM(TOTALTICKET), MIN(FECHAALTA), MAX(FECHAALTA), SUM(CLIENTE) FROM "
    "HISTORICOCABECERASTICKET",
    "SELECT COUNT(*), SUM(TOTALLINEA), SUM(ARTICULO) FROM HISTORICOLINEASTICKET",
    "SELECT COUNT(*), SUM(IMPORTEMOVIMIENTO) FROM HISTORICOMOVIMIENTOSCAJA",
    "SELECT COUNT(*) FROM TPV_HISTORICOVALES", "SELECT GEN_ID(GENIDHISTORICOTICKET, 0) FROM RDB$DATABASE"};

// Returns the SHA-1 of the whole file, or an empty array when the file cannot be opened. The first
// run treats an empty result as a missing file.
QByteArray huella(const QString& fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

struct Salida {
    int codigo;
    QString texto;
};

// Runs the tool from the directory in TRAMEXA_BUILD_DIR, waiting at most 120 seconds. A crash
// gives code -1; stdout is followed by stderr in one text.
Salida demo(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/tramexa_demo", args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

} // namespace

// Head office and store are built with the same options except the site type, so their differences
// come only from that type.
TEST(SitioDemo, StoreSharesCodesUnderOtherIdsAndHoldsConsistentTickets)
{
    QTemporaryDir dir;
    OpcionesSitio o;
    o.escriturasForzadas = false;
    o.fechaBase = QDate(2026, 3, 2);
    // The head office is created first. o.tipo is then switched to Tienda, with o.fechaBase
    // unchanged, for the store.
    const RutasSitio central = crearBasesSitio(dir.filePath("central"), o);
    o.tipo = TipoSitio::Tienda;
    const RutasSitio tienda = crearBasesSitio(dir.filePath("tienda"), o);

    fb::Database gc, gt, ht, hc;
    gc.attach(central.gestion);
    gt.attach(tienda.gestion);
    ht.attach(tienda.historico);
    hc.attach(central.historico);
    // A few hundred articles, every one with its first-interval price of tariff "00".
    EXPECT_EQ(entero(gc, "SELECT COUNT(*) FROM ARTICULOS"), 300);
    EXPECT_EQ(
        entero(gc,
               "SELECT COUNT(*) FROM ARTICULOS A JOIN TARIFASARTICULOS TA ON A.IDARTICULOS = TA.ARTICULO "
               "JOIN INTERVALOSTARIFASARTICULOS ITA ON (TA.IDTARIFASARTICULOS = ITA.TARIFAARTICULO "
               "AND ITA.DESDE = 1) JOIN TARIFAS T ON T.IDTARIFAS = TA.TARIFA AND T.CODIGO = \"00\" "
               "JOIN TABLAIVA TI ON A.IVA = TI.IDTABLAIVA"),
        300);
    EXPECT_GT(entero(gc, "SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE DESDE > 1"), 0);
    // Same codes, other ids.
    EXPECT_EQ(entero(gc, "SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = \"100001\""), 1);
    EXPECT_EQ(entero(gt, "SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = \"100001\""), kBaseIdsTienda + 1);
    EXPECT_EQ(entero(gc, "SELECT IDFAMILIASARTICULOS FROM FAMILIASARTICULOS WHERE CODIGO = \"LAC\""), 3);
    EXPECT_EQ(entero(gt, "SELECT IDFAMILIASARTICULOS FROM FAMILIASARTICULOS WHERE CODIGO = \"LAC\""),
              kBaseIdsTienda + 3);
    EXPECT_EQ(entero(gc, "SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = \"0000035\""), 35);
    EXPECT_EQ(entero(gt, "SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = \"0000035\""), kBaseIdsTienda + 4);
    EXPECT_EQ(entero(hc, "SELECT IDCAJAS FROM CAJAS WHERE CODIGOCAJA = \"02\""), 2);
    EXPECT_EQ(entero(ht, "SELECT IDCAJAS FROM CAJAS WHERE CODIGOCAJA = \"02\""), kBaseIdsTienda + 2);
    // The store's generators run above its base, the head office's from its last id.
    EXPECT_EQ(entero(gt, "SELECT GEN_ID(GENIDBANCOS, 0) FROM GRUPOSEMPRESAS"), kBaseIdsTienda);
    EXPECT_EQ(entero(gt, "SELECT GEN_ID(GENIDARTICULOS, 0) FROM GRUPOSEMPRESAS"), kBaseIdsTienda + 200);
    EXPECT_EQ(entero(gc, "SELECT GEN_ID(GENIDCLIENTES, 0) FROM GRUPOSEMPRESAS"), 40);
    // The history generator equals the highest ticket id, so the next ticket the store makes gets
    // an unused id.
    EXPECT_EQ(entero(ht, "SELECT GEN_ID(GENIDHISTORICOTICKET, 0) FROM RDB$DATABASE"),
              entero(ht, "SELECT MAX(IDTICKET) FROM HISTORICOCABECERASTICKET"));
    // Five days of tickets at the store, none at the head office; cash movements each day.
    EXPECT_EQ(entero(ht, "SELECT COUNT(DISTINCT F_STRIPTIME(FECHAALTA)) FROM HISTORICOCABECERASTICKET"), 5);
    EXPECT_EQ(fila(ht, "SELECT MAX(FECHAALTA) FROM HISTORICOCABECERASTICKET").value(0).toDateTime().date(),
              o.fechaBase);
    EXPECT_EQ(entero(hc, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"), 0);
    EXPECT_EQ(entero(ht, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE TIPOMOVIMIENTO = \"AP\""), 10);
    EXPECT_GT(entero(ht, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE ESTADOTICKET = \"F\""), 0);
    EXPECT_GT(entero(ht, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET WHERE NUMEROSERIE IS NOT NULL"), 0);
    // Every ticket total is the sum of its lines; every header's series belongs to its till.
    EXPECT_EQ(
        entero(
            ht,
            "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET H WHERE ABS(H.TOTALTICKET - "
            "(SELECT SUM(L.TOTALLINEA) FROM HISTORICOLINEASTICKET L WHERE L.TICKET = H.IDTICKET)) > 0.005"),
        0);
    EXPECT_EQ(entero(ht,
                     "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET H JOIN CAJAS C ON C.IDCAJAS = H.CAJA "
                     "WHERE H.SERIETICKET NOT IN (C.SERIEOFICIAL, C.SERIEPRIVADO)"),
              0);
    // Ticket customers, articles and VAT types are the store's own rows.
    fb::Transaction tr(ht);
    // For every distinct customer on the store's tickets, the customer's id is looked up in the
    // store's management database and its code must equal the code stored on the ticket.
    fb::Statement st(tr);
    st.prepare("SELECT DISTINCT CLIENTE, CODIGOCLIENTE FROM HISTORICOCABECERASTICKET");
    st.execute();
    int clientes = 0;
    while (st.fetch()) {
        ++clientes;
        EXPECT_EQ(
            fila(gt,
                 QString("SELECT CODIGO FROM CLIENTES WHERE IDCLIENTES = %1").arg(st.value(0).toLongLong()))
                .value(0)
                .toString(),
            st.value(1).toString());
    }
    // More than five distinct customer and code pairs must appear, so the check above covers more
    // than one or two rows.
    EXPECT_GT(clientes, 5);
    fb::Statement ls(tr);
    ls.prepare("SELECT DISTINCT ARTICULO, CODIGOARTICULO, IVA, PORCENTAJEIVA FROM HISTORICOLINEASTICKET");
    ls.execute();
    while (ls.fetch()) {
        // Each distinct article line must resolve in the store's management database with the same
        // code, VAT id and VAT percentage. The size assertion fails when the article id is not
        // found there.
        const QVariantList a = fila(gt,
                                    QString("SELECT A.CODIGO, A.IVA, TI.PORCENTAJEIVA FROM ARTICULOS A JOIN "
                                            "TABLAIVA TI ON TI.IDTABLAIVA = A.IVA WHERE A.IDARTICULOS = %1")
                                        .arg(ls.value(0).toLongLong()));
        ASSERT_EQ(a.size(), 3);
        EXPECT_EQ(a[0].toString(), ls.value(1).toString());
        EXPECT_EQ(a[1].toLongLong(), ls.value(2).toLongLong());
        EXPECT_DOUBLE_EQ(a[2].toDouble(), ls.value(3).toDouble());
    }
}

TEST(SitioDemo, CommandIsRepeatableAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString raiz = dir.filePath("demo");
    // The first run creates the whole layout with settings files and a fixed base date. Everything
    // after it compares against this run.
    Salida s = demo({raiz, "--ini", "--fecha", "2026-03-02"});
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();
    const QStringList ficheros = {"central/VORLAN7.FDB",      "central/HISTORICO.FDB",
                                  "central/Envio_TPV.ini",    "tienda0001/VORLAN7.FDB",
                                  "tienda0001/HISTORICO.FDB", "tienda0001/Envio_TPV.ini"};
    // Fingerprints of all six files are taken before any database is attached, because attaching
    // changes the file.
    std::map<QString, QByteArray> antes;
    for (const QString& f : ficheros) {
        antes[f] = huella(raiz + "/" + f);
        EXPECT_FALSE(antes[f].isEmpty()) << f.toStdString();
    }
    QFile ini(raiz + "/tienda0001/Envio_TPV.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString textoIni = QString::fromUtf8(ini.readAll());
    ini.close();
    // The store's settings file uses CRLF line ends and begins with [Conexion] and the absolute
    // path of the store's management database.
    EXPECT_TRUE(textoIni.startsWith("[Conexion]\r\nRutaBDV7=" + QDir(raiz).absolutePath() +
                                    "/tienda0001/VORLAN7.FDB\r\n"));
    EXPECT_TRUE(textoIni.contains("\r\nCodigoTienda=0001\r\n"));
    EXPECT_TRUE(QDir(raiz + "/intercambio").exists());
    // The store sends into its own FTP folder, the one the head office polls.
    EXPECT_TRUE(textoIni.contains("\r\nFTP_Carpeta=TIENDA0001\r\n"));
    // The head office's Carpeta0 names the same folder the store sends into, which is how the two
    // are paired.
    EXPECT_EQ(ini::IniFile(raiz + "/central/Envio_TPV.ini").readString("Conexion", "Carpeta0"), "TIENDA0001");

    // A second run leaves everything as it is.
    s = demo({raiz, "--ini"});
    // A second run, even without the date option, must leave every file byte for byte as it was.
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    for (const QString& f : ficheros)
        EXPECT_EQ(huella(raiz + "/" + f), antes[f]) << f.toStdString();

    // (Reading a database changes its file: after the comparison.)
    const QString gestionAntes = resumen(raiz + "/tienda0001/VORLAN7.FDB", kResumenGestion);
    // Summaries are read only now, after the fingerprint comparisons, because reading alters the
    // files.
    const QString historicoAntes = resumen(raiz + "/tienda0001/HISTORICO.FDB", kResumenHistorico);

    // A user's own settings file is never replaced.
    QFile::remove(raiz + "/central/Envio_TPV.ini");
    // The head office's settings file is replaced with a user's own short file. A later run for
    // the central site must keep it untouched.
    QFile propio(raiz + "/central/Envio_TPV.ini");
    ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
    propio.write("[Conexion]\r\nRutaBDV7=/otra/ruta.fdb\r\n");
    propio.close();
    const QByteArray huellaPropia = huella(raiz + "/central/Envio_TPV.ini");
    EXPECT_EQ(demo({raiz, "--ini", "--sitio", "central"}).codigo, 0);
    EXPECT_EQ(huella(raiz + "/central/Envio_TPV.ini"), huellaPropia);

    // A real store's folder, written into its existing settings; nothing else changes there.
    const QString tiendaIni = raiz + "/tienda0001/Envio_TPV.ini";
    // RutaBDV7 is read first to confirm that the folder option rewrites only FTP_Carpeta in the
    // existing file.
    const QString codigoAntes = ini::IniFile(tiendaIni).readString("Conexion", "RutaBDV7");
    s = demo({raiz, "--sitio", "tienda", "--ini", "--carpeta-ftp", "TIENDA0007"});
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_EQ(ini::IniFile(tiendaIni).readString("Conexion", "FTP_Carpeta"), "TIENDA0007");
    EXPECT_EQ(ini::IniFile(tiendaIni).readString("Conexion", "RutaBDV7"), codigoAntes);
    // A parent reference, a path with a slash and an empty name are all rejected with exit code 2,
    // the same code given for bad arguments at the end of the test.
    for (const char* malo : {"../otra", "a/b", ""})
        EXPECT_EQ(demo({raiz, "--ini", "--carpeta-ftp", malo}).codigo, 2) << malo;

    // Half an installation is reported and left alone.
    QFile::remove(raiz + "/tienda0001/HISTORICO.FDB");
    // A store left with only one of its two databases gives exit code 1 and a message naming
    // --recrear. The remaining file is not deleted and the missing one is not rebuilt.
    s = demo({raiz, "--sitio", "tienda"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.texto.contains("--recrear")) << s.texto.toStdString();
    EXPECT_TRUE(QFile::exists(raiz + "/tienda0001/VORLAN7.FDB"));
    EXPECT_FALSE(QFile::exists(raiz + "/tienda0001/HISTORICO.FDB"));

    // Recreating on request gives the same content again.
    s = demo({raiz, "--sitio", "tienda", "--recrear", "--fecha", "2026-03-02"});
    // Recreating with the same base date must reproduce both summaries, so the generated content
    // depends only on that date.
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_EQ(resumen(raiz + "/tienda0001/HISTORICO.FDB", kResumenHistorico), historicoAntes);
    EXPECT_EQ(resumen(raiz + "/tienda0001/VORLAN7.FDB", kResumenGestion), gestionAntes);

    // An unknown site value and a call with no arguments both exit with code 2.
    EXPECT_EQ(demo({raiz, "--sitio", "las dos"}).codigo, 2);
    EXPECT_EQ(demo({}).codigo, 2);
}

TEST(SitioDemo, EmptySiteHasOnlyTheLayoutsSeedRows)
{
    QTemporaryDir dir;
    OpcionesSitio o;
    // Without data, only the rows the database scripts seed themselves should be present.
    o.conDatos = false;
    o.escriturasForzadas = false;
    const RutasSitio r = crearBasesSitio(dir.path(), o);
    fb::Database db;
    db.attach(r.gestion);
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM ARTICULOS"), 0);
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM GRUPOSEMPRESAS"), 1);
    // The database is detached before the second creation, which must throw on the existing path
    // and leave the existing file in place.
    db.detach();
    EXPECT_THROW(crearBasesSitio(dir.path(), o), std::exception);
    EXPECT_TRUE(QFile::exists(r.gestion));
}

TEST(SitioDemo, SettingsFilePointsTheProgramAtTheSite)
{
    testsupport::ProgramHome home;
    const RutasSitio r = rutasSitio(home.file("bd"));
    // The first write, for a store, succeeds. A second write for the central site into the same
    // home must throw instead of replacing it.
    escribirEnvioTPV(home.path(), r, TipoSitio::Tienda, home.file("intercambio"));
    TParametrosEnvio parametros;
    EXPECT_THROW(escribirEnvioTPV(home.path(), r, TipoSitio::Central, home.file("intercambio")),
                 std::exception);
    // Reading the settings back through the program's own loader must give the store's database
    // paths, code and name.
    LeerConfiguracionEnvios(parametros);
    EXPECT_EQ(parametros.RutaBDV7, r.gestion);
    EXPECT_EQ(parametros.RutaBDHistorico, r.historico);
    EXPECT_EQ(parametros.CodigoTienda, "0001");
    EXPECT_EQ(parametros.NombreTienda, "Tienda 0001");
    // The zip file to send must sit in the exchange folder passed to escribirEnvioTPV.
    EXPECT_EQ(QFileInfo(parametros.NombreFicheroZIP).absolutePath(),
              QDir(home.file("intercambio")).absolutePath());
    // FTP sending and the CSV export both stay off in the written settings.
    EXPECT_FALSE(parametros.Enviar_FTP);
    EXPECT_FALSE(parametros.Generar_Fichero_CSV_DIBAL);
}
