// links: tramexa_sitiodemo
// The history layout is the one before the start-up upgrade: its ten statements all run,
// and the statements that later use what they add work on the upgraded store database.
#include "FbTestDb.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

qint64 entero(fb::Database& db, const QString& sql, const std::map<QString, QVariant>& p = {})
{
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare(sql);
    for (const auto& [k, v] : p)
        st.setValue(k, v);
    st.execute();
    EXPECT_TRUE(st.fetch()) << sql.toStdString();
    const qint64 v = st.value(0).toLongLong();
    st.closeCursor();
    tr.commit();
    return v;
}

qint64 marcador(fb::Database& db)
{
    return entero(db, "SELECT COALESCE(COUNT(OBJID), 0) as OBJID\r\nFROM BDV7\r\nWHERE (NAME = :ParVersion)",
                  {{"ParVersion", QString("Tramexa TPV 2013")}});
}

void actualizar(fb::Database& db)
{
    for (const QString& s : SentenciasActualizacionHistorico)
        EXPECT_NO_THROW(db.executeImmediate(s)) << s.toStdString();
}

} // namespace

TEST(Actualizacion, TenStatementsRunOnAFreshHistoryDatabase)
{
    testsupport::TempDatabase t;
    scriptbd::ejecutarScript(t.db(), scriptbd::leerScript(scriptbd::kScriptHistorico));
    EXPECT_EQ(marcador(t.db()), 0);
    actualizar(t.db());
    EXPECT_EQ(marcador(t.db()), 1);
    EXPECT_EQ(entero(t.db(),
                     "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = \"ENVIOS_CENTRAL\""),
              10);
    // The new trigger dates a header that comes without a date.
    t.exec("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, NUMEROTICKET) VALUES (1, 1)");
    fb::Transaction tr(t.db());
    fb::Statement st(tr);
    st.prepare("SELECT FECHAALTA, ENVIADO FROM HISTORICOCABECERASTICKET");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(st.value(1).toInt(), 0);
}

TEST(Actualizacion, StatementsAnInterruptedRunAppliedAreNoFailures)
{
    // A run killed after its first n statements: the next start runs the list again, without
    // a failure, a box or a log, and writes the marker.
    const int total = int(SentenciasActualizacionHistorico.size());
    for (int n = 1; n < total; ++n) {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("historico.fdb");
        {
            fb::Database db;
            db.create(ruta, {8192, false});
            scriptbd::ejecutarScript(db, scriptbd::leerScript(scriptbd::kScriptHistorico));
            for (int i = 0; i < n; ++i)
                db.executeImmediate(SentenciasActualizacionHistorico.at(i));
            db.detach();
        }
        TSitioPrueba dt;
        dt.Contexto.Parametros.RutaBDHistorico = ruta;
        const QString anterior = QDir::currentPath();
        QDir::setCurrent(dir.path());
        dialogos_prueba::GuionDialogos guion; // no box expected
        QStringList fallos;
        EXPECT_NO_THROW(fallos = ActualizarBDHistorico(dt.Contexto)) << n;
        EXPECT_TRUE(fallos.isEmpty()) << n << ": " << fallos.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(FicheroLogActualizacion))) << n;
        EXPECT_FALSE(ActualizacionPendiente(dt.Contexto)) << n;
        QDir::setCurrent(anterior);
        dt.Conexiones.ConectarBDHistorico(QString());
    }
}

TEST(Actualizacion, StoreTicketsBecomeUnsentAndTheSendStatementsWork)
{
    QTemporaryDir dir;
    sitiodemo::OpcionesSitio o;
    o.tipo = sitiodemo::TipoSitio::Tienda;
    o.escriturasForzadas = false;
    o.fechaBase = QDate(2026, 12, 16);
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(dir.path(), o);
    fb::Database db;
    db.attach(rutas.historico);
    actualizar(db);
    EXPECT_EQ(
        entero(db,
               "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE ENVIADO = 0 AND NUMERO_ENVIO IS NULL"),
        entero(db, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"));
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE ENVIADO IS NULL"),
              entero(db, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA")); // no default for old rows

    const std::map<QString, QVariant> rango = {
        {"ParCodigoTienda", QString("0001")},
        {"ParFechaInicial", QDateTime(QDate(2026, 12, 15), QTime(10, 0))},
        {"ParFechaFinal", QDateTime(QDate(2026, 12, 16), QTime(0, 0))}};
    const QString pendientes = QStringList{"SELECT f_StripTime(HCT.FechaAlta) as FechaAlta,",
                                           "       ST.CODIGOSERIE,",
                                           "       C.CODIGOCAJA,",
                                           "       C.NOMBRECAJA,",
                                           "       T.CODIGOTIENDA,",
                                           "       T.NOMBRETIENDA,",
                                           "       COUNT(HCT.IDTICKET) as NUMEROTICKETS,",
                                           "       SUM(HCT.TOTALTICKET) as TOTALTICKET,",
                                           "       SUM(HCT.TOTALCOBRADO) as TOTALCOBRADO,",
                                           "       SUM(HCT.TOTALCOBRADOTARJETA) as TOTALCOBRADOTARJETA,",
                                           "       SUM(HCT.TOTALCOBRADOCREDITO) as TOTALCOBRADOCREDITO",
                                           "FROM HISTORICOCABECERASTICKET HCT",
                                           "   LEFT OUTER JOIN CAJAS C",
                                           "   ON  (HCT.CAJA = C.IDCAJAS)",
                                           "   LEFT OUTER JOIN TIENDAS T",
                                           "   ON  (HCT.TIENDA = T.IDTIENDAS)",
                                           "   LEFT OUTER JOIN SERIESTICKET ST",
                                           "   ON (HCT.SERIETICKET = ST.IDSERIESTICKET)",
                                           "WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND (HCT.ENVIADO = 0) "
                                           " AND  ((HCT.numero_envio is null) or (HCT.numero_envio = 0))",
                                           "AND (f_StripTime(HCT.FechaAlta) BETWEEN  "
                                           "f_StripTime(:ParFechaInicial) AND f_StripTime(:ParFechaFinal)))",
                                           "GROUP BY f_StripTime(HCT.FechaAlta), ST.CODIGOSERIE, "
                                           "C.CODIGOCAJA, C.NOMBRECAJA, T.CODIGOTIENDA,T.NOMBRETIENDA",
                                           "ORDER BY f_StripTime(HCT.FechaAlta);"}
                                   .join("\r\n");
    {
        fb::Transaction tr(db);
        fb::Statement st(tr);
        st.prepare(pendientes);
        for (const auto& [k, v] : rango)
            st.setValue(k, v);
        st.execute();
        int filas = 0, tickets = 0;
        QDate anterior;
        while (st.fetch()) {
            ++filas;
            tickets += st.value("NUMEROTICKETS").toInt();
            const QDateTime dia = st.value("FECHAALTA").toDateTime();
            EXPECT_EQ(dia.time(), QTime(0, 0));
            EXPECT_GE(dia.date(), anterior);
            anterior = dia.date();
        }
        EXPECT_GE(filas, 4);    // two days, two tills, official and private series
        EXPECT_EQ(tickets, 24); // six tickets per till and day
    }
    // Record a send and mark what it holds, as the ticket export does.
    db.executeImmediate("INSERT INTO ENVIOS_CENTRAL (IDENVIOS, REFERENCIA, FECHA_ENVIO) "
                        "VALUES (GEN_ID(GENIDENVIOS_CENTRAL, 1), \"Envío\", \"NOW\")");
    const QStringList marcas = {
        "UPDATE HISTORICOCABECERASTICKET\r\nSET ENVIADO = 1, NUMERO_ENVIO = :ParIdEnvio\r\nWHERE "
        "((NUMERO_ENVIO IS NULL) AND\r\n"
        "(f_StripTime(FechaAlta) BETWEEN f_StripTime(:ParFechaInicial) AND f_StripTime(:ParFechaFinal)) "
        "AND\r\n"
        "(TIENDA IN (SELECT T.IDTIENDAS FROM TIENDAS T WHERE (T.CODIGOTIENDA = :ParCodigoTienda))))",
        "UPDATE HISTORICOMOVIMIENTOSCAJA\r\nSET ENVIADO = 1, NUMERO_ENVIO = :ParIdEnvio\r\nWHERE "
        "((NUMERO_ENVIO IS NULL) AND\r\n"
        "(f_StripTime(FECHAMOVIMIENTO) BETWEEN f_StripTime(:ParFechaInicial) AND "
        "f_StripTime(:ParFechaFinal)) AND\r\n"
        "(TIENDA IN (SELECT T.IDTIENDAS FROM TIENDAS T WHERE (T.CODIGOTIENDA = :ParCodigoTienda))))",
        "UPDATE TPV_HISTORICOVALES\r\nSET ENVIADO = 1, NUMERO_ENVIO = :ParIdEnvio\r\nWHERE ((NUMERO_ENVIO IS "
        "NULL) AND\r\n"
        "(f_StripTime(FECHAALTA_VALE) BETWEEN f_StripTime(:ParFechaInicial) AND f_StripTime(:ParFechaFinal)) "
        "AND\r\n"
        "(TIENDA_VALE IN (SELECT T.IDTIENDAS FROM TIENDAS T WHERE (T.CODIGOTIENDA = :ParCodigoTienda))))"};
    {
        fb::Transaction tr(db);
        for (const QString& m : marcas) {
            fb::Statement st(tr);
            st.prepare(m);
            for (const auto& [k, v] : rango)
                st.setValue(k, v);
            st.setInt("ParIdEnvio", 1);
            st.execute();
            EXPECT_GT(st.rowsAffected(), 0) << m.toStdString();
        }
        tr.commit();
    }
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 1"), 24);
    // The send's tickets travel with their series, till and store; its totals in one row.
    const QString condicion =
        "WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND\r\n(HCT.NUMERO_ENVIO = :ParNumeroEnvio))\r\n";
    const QString uniones =
        "   LEFT OUTER JOIN CAJAS C\r\n   ON  (HCT.CAJA = C.IDCAJAS)\r\n   LEFT OUTER JOIN TIENDAS T\r\n"
        "   ON  (HCT.TIENDA = T.IDTIENDAS)\r\n   LEFT OUTER JOIN SERIESTICKET ST\r\n"
        "   ON  (HCT.SERIETICKET = ST.IDSERIESTICKET)\r\n";
    const QStringList paquete = {
        "SELECT SUM(HCT.TOTALCOBRADO) as TotalCobrado,\r\n       SUM(HCT.TOTALCOBRADOTARJETA) as "
        "TotalCobradoTarjeta,\r\n"
        "       SUM(HCT.TOTALCOBRADOCREDITO) as TotalCobradoCredito,\r\n       SUM(HCT.TOTALTICKET) as "
        "TotalTicket,\r\n"
        "       COUNT(HCT.IDTICKET) as NumeroTickets\r\nFROM HISTORICOCABECERASTICKET HCT\r\n" +
            uniones + condicion,
        "SELECT HCT.*,\r\n       ST.CODIGOSERIE,\r\n       ST.OFICIALSN,\r\n       C.CODIGOCAJA,\r\n       "
        "C.NOMBRECAJA,\r\n"
        "       T.CODIGOTIENDA,\r\n       T.NOMBRETIENDA\r\nFROM HISTORICOCABECERASTICKET HCT\r\n" +
            uniones + condicion + "ORDER BY C.CODIGOCAJA, HCT.FechaAlta, HCT.IDTICKET;",
        "SELECT\r\nHCT.CLIENTE as IdCliente,\r\nHCT.CODIGOCLIENTE as CodigoCliente,\r\nHCT.NOMBRECLIENTE as "
        "NombreCliente,\r\n"
        "HCT.AGENTEVENTA as IdAgente,\r\nHLT.*\r\nFROM HISTORICOLINEASTICKET HLT\r\n  INNER JOIN "
        "HISTORICOCABECERASTICKET HCT\r\n"
        "  ON  (HLT.TICKET = HCT.IDTICKET)\r\n  INNER JOIN TIENDAS T\r\n  ON  (HCT.TIENDA = "
        "T.IDTIENDAS)\r\n" +
            condicion + "ORDER BY HLT.TICKET, HLT.NUMEROLINEA;",
    };
    fb::Transaction tr(db);
    std::vector<int> filas;
    for (const QString& sql : paquete) {
        fb::Statement st(tr);
        st.prepare(sql);
        st.setString("ParCodigoTienda", "0001");
        st.setInt("ParNumeroEnvio", 1);
        st.execute();
        int n = 0;
        while (st.fetch()) {
            if (n == 0 && sql.contains("NumeroTickets")) {
                EXPECT_EQ(st.value("NUMEROTICKETS").toInt(), 24);
            }
            if (st.columnIndex("OFICIALSN") >= 0) {
                EXPECT_FALSE(st.value("CODIGOCAJA").isNull());
            }
            ++n;
        }
        filas.push_back(n);
    }
    EXPECT_EQ(filas[0], 1);
    EXPECT_EQ(filas[1], 24);
    EXPECT_GT(filas[2], 24);
}

// A store's history gets an index on each date its send selects by, where its layout has none
// starting with that column; the head office's gets none. A second start adds nothing.
TEST(Actualizacion, StoreHistoryGetsTheSendDateIndexesItLacks)
{
    const QString indices = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH \"IDXENVIO\"");
    for (const bool central : {true, false}) {
        SCOPED_TRACE(central ? "central" : "tienda");
        QTemporaryDir dir;
        const QString ruta = dir.filePath("historico.fdb");
        {
            fb::Database db;
            db.create(ruta, {8192, false});
            scriptbd::ejecutarScript(db, scriptbd::leerScript(scriptbd::kScriptHistorico));
            db.executeImmediate("DROP INDEX IDXHISTORICOCABECERASTICKET2"); // a layout without it
            db.detach();
        }
        TSitioPrueba dt;
        dt.Contexto.Central = central;
        dt.Contexto.Parametros.RutaBDHistorico = ruta;
        const QString anterior = QDir::currentPath();
        QDir::setCurrent(dir.path());
        dialogos_prueba::GuionDialogos guion; // no box expected
        for (int vez = 0; vez < 2; ++vez) {
            QStringList fallos;
            EXPECT_NO_THROW(fallos = ActualizarBDHistorico(dt.Contexto));
            EXPECT_TRUE(fallos.isEmpty()) << fallos.join('\n').toStdString();
        }
        QDir::setCurrent(anterior);
        dt.Conexiones.ConectarBDHistorico(QString());
        fb::Database db;
        db.attach(ruta);
        EXPECT_EQ(entero(db, indices), central ? 0 : 3);
        db.detach();
    }

    // A layout that has the ticket date's index keeps it alone.
    QTemporaryDir dir;
    const QString ruta = dir.filePath("historico.fdb");
    {
        fb::Database db;
        db.create(ruta, {8192, false});
        scriptbd::ejecutarScript(db, scriptbd::leerScript(scriptbd::kScriptHistorico));
        db.detach();
    }
    TSitioPrueba dt;
    dt.Contexto.Central = false;
    dt.Contexto.Parametros.RutaBDHistorico = ruta;
    EXPECT_TRUE(CrearIndicesFechaHistorico(dt.Contexto).isEmpty());
    dt.Conexiones.ConectarBDHistorico(QString());
    fb::Database db;
    db.attach(ruta);
    EXPECT_EQ(entero(db, indices), 2);
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = \"IDXENVIOTICKETSFECHA\""),
              0);
}
