// links: tramexa_sitiodemo tramexa_transfer_roads
// The history layout is the one before the start-up upgrade: its ten statements all run,
// and the statements that later use what they add work on the upgraded store database. The
// tables the roads rely on are the upgrade's, on both databases, also with two starts at once.
#include "FbServer.h"
#include "FbTestDb.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "transfer/engine/SentenciasInformes.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <thread>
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

// Runs one query in its own transaction, binds each named parameter from the map, reads column 0
// of the first row as a 64-bit integer and commits. Further rows are never fetched. A query that
// yields no row is recorded as a test failure, not thrown.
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

// Counts the BDV7 rows named "Tramexa TPV 2013". The tests read 0 as "not yet upgraded" and 1 as
// "upgraded once".
qint64 marcador(fb::Database& db)
{
    return entero(db, "SELECT COALESCE(COUNT(OBJID), 0) as OBJID\r\nFROM BDV7\r\nWHERE (NAME = :ParVersion)",
                  {{"ParVersion", QString("Tramexa TPV 2013")}});
}

// Applies every history upgrade statement in list order, each as an immediate statement. A throw
// is recorded together with that statement's text, and the loop still runs the rest, so one
// failure does not hide a later one.
void actualizar(fb::Database& db)
{
    for (const QString& s : SentenciasActualizacionHistorico)
        EXPECT_NO_THROW(db.executeImmediate(s)) << s.toStdString();
}

} // namespace

// A database built from the history script alone has no marker. After the statements it has
// exactly one, and ENVIOS_CENTRAL has ten fields, counted in the system table RDB$RELATION_FIELDS.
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
    // The insert gave only the id and number. Reading the row back shows the date the trigger
    // filled in (today at 00:00, no time of day) and ENVIADO at 0, so a new header starts unsent.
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
    // n goes from 1 to total - 1, so every stopping point of a partly applied list is tried,
    // except none and all. For example, n = 3 applies statements 0, 1 and 2 directly, and
    // ActualizarBDHistorico must then meet those three already in place.
    for (int n = 1; n < total; ++n) {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("historico.fdb");
        {
            fb::Database db;
            db.create(ruta, {8192, false});
            scriptbd::ejecutarScript(db, scriptbd::leerScript(scriptbd::kScriptHistorico));
            for (int i = 0; i < n; ++i)
                db.executeImmediate(SentenciasActualizacionHistorico.at(i));
            // Closes this test's attachment before the site opens the same file by its path.
            db.detach();
        }
        TSitioPrueba dt;
        // Only the history path is changed; every other setting is the one TSitioPrueba gives.
        dt.Contexto.Parametros.RutaBDHistorico = ruta;
        const QString anterior = QDir::currentPath();
        // The working directory becomes the temporary folder, and the check below looks for
        // FicheroLogActualizacion in that folder.
        QDir::setCurrent(dir.path());
        dialogos_prueba::GuionDialogos guion; // no box expected
        QStringList fallos;
        EXPECT_NO_THROW(fallos = ActualizarBDHistorico(dt.Contexto)) << n;
        EXPECT_TRUE(fallos.isEmpty()) << n << ": " << fallos.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(FicheroLogActualizacion))) << n;
        // ActualizacionPendiente being false means the marker was written even though part of the
        // list ran twice.
        EXPECT_FALSE(ActualizacionPendiente(dt.Contexto)) << n;
        // The working directory is put back before dir is deleted at the end of the iteration.
        QDir::setCurrent(anterior);
        dt.Conexiones.ConectarBDHistorico(QString());
    }
}

// Builds a demo store whose base date is fixed at 16 December 2026, so the ticket dates and the
// range below do not depend on the day the test runs.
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
    // After the upgrade, every header that existed before counts as unsent with no send number:
    // the filtered count equals the full count.
    EXPECT_EQ(
        entero(db,
               "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE ENVIADO = 0 AND NUMERO_ENVIO IS NULL"),
        entero(db, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"));
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE ENVIADO IS NULL"),
              entero(db, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA")); // no default for old rows

    // f_StripTime drops the time on both sides of BETWEEN. The range 15 December 10:00 to 16
    // December 00:00 therefore becomes the whole of both days, and tickets from the morning of the
    // 15th are still inside it.
    const std::map<QString, QVariant> rango = {
        {"ParCodigoTienda", QString("0001")},
        {"ParFechaInicial", QDateTime(QDate(2026, 12, 15), QTime(10, 0))},
        {"ParFechaFinal", QDateTime(QDate(2026, 12, 16), QTime(0, 0))}};
    // This pending query groups tickets per day, series, till and store, keeps only unsent ones
    // without a send number, and orders the groups by day.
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
        // Each grouped row must carry a date with no time left, and the dates must never go down
        // from one row to the next.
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
    // Three updates, one per history table. Each marks only rows that have no send number, fall in
    // the date range and belong to the store with the given code.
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
        // All three updates share one transaction and one commit. Each must touch at least one
        // row, so the demo data is expected to hold tickets, till movements and vouchers inside
        // the range.
        fb::Transaction tr(db);
        for (const QString& m : marcas) {
            fb::Statement st(tr);
            st.prepare(m);
            for (const auto& [k, v] : rango)
                st.setValue(k, v);
            // The send id is bound apart from the shared map, because rango has no ParIdEnvio. The
            // value 1 matches the first value GEN_ID gives on a new generator.
            st.setInt("ParIdEnvio", 1);
            st.execute();
            EXPECT_GT(st.rowsAffected(), 0) << m.toStdString();
        }
        tr.commit();
    }
    // All 24 tickets the grouped query counted are now tied to send 1.
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 1"), 24);
    // The send's tickets travel with their series, till and store; its totals in one row.
    const QString condicion =
        "WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND\r\n(HCT.NUMERO_ENVIO = :ParNumeroEnvio))\r\n";
    // These are the same three outer joins the pending query uses, shared by the totals and header
    // queries. The lines query joins the store with an inner join instead.
    const QString uniones =
        "   LEFT OUTER JOIN CAJAS C\r\n   ON  (HCT.CAJA = C.IDCAJAS)\r\n   LEFT OUTER JOIN TIENDAS T\r\n"
        "   ON  (HCT.TIENDA = T.IDTIENDAS)\r\n   LEFT OUTER JOIN SERIESTICKET ST\r\n"
        "   ON  (HCT.SERIETICKET = ST.IDSERIESTICKET)\r\n";
    // The package is read with three queries: the totals, the headers with their series, till and
    // store, and the lines with customer fields taken from their header.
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
    // One transaction serves all three reads. filas gets each query's row count, in the order of
    // paquete.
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
            // Only the totals query has the NumeroTickets alias. Firebird upper-cases unquoted
            // aliases, which is why the value is read as NUMEROTICKETS. Its single row must count
            // all 24 tickets.
            if (n == 0 && sql.contains("NumeroTickets")) {
                EXPECT_EQ(st.value("NUMEROTICKETS").toInt(), 24);
            }
            // Only the header query returns OFICIALSN. So this check runs on header rows only, and
            // each of them must find its till through the outer join.
            if (st.columnIndex("OFICIALSN") >= 0) {
                EXPECT_FALSE(st.value("CODIGOCAJA").isNull());
            }
            ++n;
        }
        filas.push_back(n);
    }
    // One row of totals and one header per ticket. The lines outnumber the 24 tickets, so at least
    // one ticket has several lines.
    EXPECT_EQ(filas[0], 1);
    EXPECT_EQ(filas[1], 24);
    EXPECT_GT(filas[2], 24);
}

// A store's history gets an index on each date its send selects by, where its layout has none
// starting with that column; the head office's gets none. A second start adds nothing.
TEST(Actualizacion, StoreHistoryGetsTheSendDateIndexesItLacks)
{
    // Counts the indexes whose names begin with IDXENVIO, the prefix of the send-date indexes.
    const QString indices = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH \"IDXENVIO\"");
    // The head office and the store each get the same layout, with IDXHISTORICOCABECERASTICKET2
    // dropped.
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
        // The upgrade runs twice on the same database. The second run must report nothing, and the
        // count afterwards shows it added no index.
        for (int vez = 0; vez < 2; ++vez) {
            QStringList fallos;
            EXPECT_NO_THROW(fallos = ActualizarBDHistorico(dt.Contexto));
            EXPECT_TRUE(fallos.isEmpty()) << fallos.join('\n').toStdString();
        }
        QDir::setCurrent(anterior);
        dt.Conexiones.ConectarBDHistorico(QString());
        fb::Database db;
        db.attach(ruta);
        // The head office gets no send-date index. The store gets 3, because dropping the
        // ticket-date index left that date uncovered as well.
        EXPECT_EQ(entero(db, indices), central ? 0 : 3);
        db.detach();
    }

    // A layout that has the ticket date's index keeps it alone.
    QTemporaryDir dir;
    // The untouched layout, for comparison with the store case above.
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
    // Only the index step runs here, without the rest of the upgrade.
    EXPECT_TRUE(CrearIndicesFechaHistorico(dt.Contexto).isEmpty());
    dt.Conexiones.ConectarBDHistorico(QString());
    fb::Database db;
    db.attach(ruta);
    // With the layout's own ticket-date index present, only 2 send-date indexes are added, not 3,
    // and the ticket one is not among them.
    EXPECT_EQ(entero(db, indices), 2);
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = \"IDXENVIOTICKETSFECHA\""),
              0);
}

namespace {

// Two empty databases, management and history, made from their scripts in a temporary folder that
// lives as long as the object. Members are initialised in declaration order, so dir exists before
// both paths are built from it.
struct BasesVacias {
    QTemporaryDir dir;
    QString gestion = dir.filePath("VORLAN7.FDB");
    QString historico = dir.filePath("HISTORICO.FDB");
    BasesVacias()
    {
        scriptbd::crearBaseDatos(gestion, scriptbd::leerScript(scriptbd::kScriptGestion), false);
        scriptbd::crearBaseDatos(historico, scriptbd::leerScript(scriptbd::kScriptHistorico), false);
    }
};

} // namespace

// Two head offices' first starts at once on one pair of databases of a server: both end with
// the tables and neither fails; then their polls' memories take each package once.
TEST(TablasDeLasRutas, TwoFirstStartsAtOnceOnAServerBothEndWithTheTables)
{
    // A server is started so that two threads can attach to the same files at once. Each of the
    // three rounds gets fresh databases.
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        BasesVacias b;
        QStringList fallos[2];
        // Each thread attaches, counts itself, and spins until both have attached, so the two
        // starts' table creation begins together.
        std::atomic<int> listos{0};
        const auto arranque = [&](int i) {
            try {
                fb::Database gestion, historico;
                gestion.attach(servidor.path(b.gestion), servidor.user(), servidor.password());
                historico.attach(servidor.path(b.historico), servidor.user(), servidor.password());
                ++listos;
                while (listos < 2)
                    std::this_thread::yield();
                // One list per thread collects both creators' failures. An exception's text is
                // added to the same list, so a throw also shows as a failure.
                fallos[i] = CrearTablasGestion(gestion) + CrearTablasHistorico(historico, true);
            } catch (const std::exception& e) {
                fallos[i] << QString::fromUtf8(e.what());
            }
        };
        std::thread a(arranque, 0), c(arranque, 1);
        a.join();
        c.join();
        EXPECT_TRUE(fallos[0].isEmpty()) << fallos[0].join('\n').toStdString();
        EXPECT_TRUE(fallos[1].isEmpty()) << fallos[1].join('\n').toStdString();
        fb::Database gestion, historico;
        gestion.attach(servidor.path(b.gestion), servidor.user(), servidor.password());
        historico.attach(servidor.path(b.historico), servidor.user(), servidor.password());
        // After both starts, the lock table holds exactly one row with id 1, the poll table is
        // empty, and the pending index exists once.
        EXPECT_EQ(entero(gestion, "SELECT COUNT(*) FROM BLOQUEOIMPORTACION WHERE IDBLOQUEOIMPORTACION = 1"),
                  1);
        EXPECT_EQ(entero(historico, "SELECT COUNT(*) FROM PAQUETESFTPRECIBIDOS"), 0);
        EXPECT_EQ(entero(historico, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N",
                         {{"N", IndicePendientesHistorico}}),
                  1);
        {
            // A lock on the made table must be obtained. It goes out of scope before the next
            // round.
            const traspasos::TBloqueoImportacion bloqueo(servidor.path(b.gestion), servidor.user(),
                                                         servidor.password());
            EXPECT_TRUE(bloqueo.Obtenido()) << bloqueo.Fallo().toStdString();
            EXPECT_FALSE(bloqueo.IdBaseDatos().isEmpty());
        }
        // Only the first round goes on to the poll part; the later rounds repeat just the race
        // between starts.
        if (vuelta > 0)
            continue;
        // The two polls' memories on that table: each of 24 packages held by one of them only.
        traspasos::TAvisosRegistrados avisos[2];
        // Each thread keeps its taken packages alive until both have finished taking, so nothing
        // is finished while the other thread may still try the same name.
        std::vector<std::unique_ptr<TTomaPaquete>> tomas[2];
        size_t tomados[2] = {0, 0};
        // The counter is reused: it reaches 2 when both memories are open and 4 when both threads
        // have taken all they can.
        listos = 0;
        const auto sondeo = [&](int i) {
            TMemoriaPaquetesFTP memoria(avisos[i]);
            try {
                memoria.Abrir(servidor.path(b.historico), servidor.user(), servidor.password());
                ++listos;
                while (listos < 2)
                    std::this_thread::yield();
                // Both threads try the same 24 names, V0.zip to V23.zip, for TIENDA0001. A null
                // result means the name was not taken by this thread.
                for (int n = 0; n < 24; ++n)
                    if (auto t = memoria.Tomar("TIENDA0001", QString("V%1.zip").arg(n)))
                        tomas[i].push_back(std::move(t));
                tomados[i] = tomas[i].size();
                ++listos;
                while (listos < 4)
                    std::this_thread::yield();
                for (auto& t : tomas[i])
                    t->Terminar();
            } catch (const std::exception& e) {
                // The failing thread counts both of its steps at once, so the other thread's waits
                // can end.
                ++listos;
                ++listos;
                ADD_FAILURE() << e.what();
            }
            tomas[i].clear();
        };
        std::thread p0([&] { sondeo(0); }), p1([&] { sondeo(1); });
        p0.join();
        p1.join();
        // The two takes add up to 24, so each package went to exactly one poll. The table is empty
        // once all of them are finished.
        EXPECT_EQ(tomados[0] + tomados[1], 24u);
        EXPECT_EQ(entero(historico, "SELECT COUNT(*) FROM PAQUETESFTPRECIBIDOS"), 0);
    }
}

// A management database the start cannot change (read-only) is said once, in Spanish, with the
// engine's words last; the import on it then refuses saying why, and no poll memory is made on
// the fly either.
TEST(TablasDeLasRutas, ADatabaseTheStartCannotChangeIsSaidOnceAndNoRoadMakesATable)
{
    BasesVacias b;
    // The management database is made read-only before its first start, so the lock table cannot
    // be created.
    testsupport::setReadOnly(b.gestion, true);
    TSitioPrueba dt;
    dt.Contexto.Parametros.RutaBDV7 = b.gestion;
    {
        dialogos_prueba::GuionDialogos guion;
        // Exactly one box is expected, and the script accepts it.
        guion.aceptar();
        const QStringList fallos = ActualizarBDGestion(dt.Contexto);
        ASSERT_EQ(fallos.size(), 1);
        ASSERT_EQ(guion.mostrados().size(), 1u);
        const QString texto = guion.ultimo().texto;
        EXPECT_TRUE(texto.contains("BLOQUEOIMPORTACION")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("no puede ejecutarse con seguridad")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("La base de datos es de solo lectura.")) << texto.toStdString();
        // The box's lines are split on \r\n, and the last one holds the engine's own "read-only"
        // words.
        EXPECT_TRUE(texto.split("\r\n").last().contains("read-only")) << texto.toStdString();
    }
    {
        // Without its table, the lock is not obtained, and its failure text is exactly the text
        // for a missing lock table on this path.
        const traspasos::TBloqueoImportacion bloqueo(b.gestion, "SYSDBA", {});
        EXPECT_FALSE(bloqueo.Obtenido());
        EXPECT_EQ(bloqueo.Fallo(), traspasos::TextoSinTablaBloqueo(b.gestion));
    }
    // Made once it can be changed; read-only again, the start has nothing to say and the
    // import's refusal names the cause.
    testsupport::setReadOnly(b.gestion, false);
    {
        dialogos_prueba::GuionDialogos guion;
        // Once the database can be changed, the start creates the table and reports nothing.
        EXPECT_TRUE(ActualizarBDGestion(dt.Contexto).isEmpty());
    }
    testsupport::setReadOnly(b.gestion, true);
    {
        dialogos_prueba::GuionDialogos guion;
        // Read-only again, the start finds its table and stays silent. The lock fails for the
        // read-only cause, not because it is busy, and its text names the path.
        EXPECT_TRUE(ActualizarBDGestion(dt.Contexto).isEmpty());
        const traspasos::TBloqueoImportacion bloqueo(b.gestion, "SYSDBA", {});
        EXPECT_FALSE(bloqueo.Obtenido());
        EXPECT_FALSE(bloqueo.Ocupado());
        EXPECT_TRUE(bloqueo.Fallo().startsWith("La base de datos " + b.gestion + " es de solo lectura"))
            << bloqueo.Fallo().toStdString();
    }

    // Opening the poll memory on a history database that lacks PAQUETESFTPRECIBIDOS must throw
    // ErrorMemoriaPaquetes. The message names the table and the start-up.
    traspasos::TAvisosRegistrados avisos;
    TMemoriaPaquetesFTP memoria(avisos);
    try {
        memoria.Abrir(b.historico, "SYSDBA", {});
        ADD_FAILURE() << "the poll's memory opened without its table";
    } catch (const ErrorMemoriaPaquetes& e) {
        EXPECT_TRUE(e.message().contains("PAQUETESFTPRECIBIDOS")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("arranque")) << e.message().toStdString();
    }
    fb::Database db;
    db.attach(b.historico);
    // Afterwards the table is still absent, so the failed open did not create it.
    EXPECT_EQ(
        entero(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PAQUETESFTPRECIBIDOS'"), 0);
}

// The head office's pending-ticket list is an ordered walk of the upgrade's index, not a sort
// of every pending ticket of the range; a store's history gets neither it nor the poll's table.
TEST(TablasDeLasRutas, PendingTicketsAreReadInTheOrderOfTheIndex)
{
    QTemporaryDir dir;
    sitiodemo::OpcionesSitio o;
    o.escriturasForzadas = false;
    // The first site uses the options' default type. The second differs only in being a store.
    const sitiodemo::RutasSitio central = sitiodemo::crearBasesSitio(dir.filePath("central"), o);
    o.tipo = sitiodemo::TipoSitio::Tienda;
    const sitiodemo::RutasSitio tienda = sitiodemo::crearBasesSitio(dir.filePath("tienda"), o);
    fb::Database db;
    db.attach(central.historico);
    {
        fb::Transaction tr(db);
        fb::Statement st(tr);
        // The head office's pending-ticket statement is prepared but not run. Its plan must list
        // the upgrade's index as the ORDER navigation for alias HCT, which is how Firebird shows
        // an index walk instead of a sort.
        st.prepare(SentenciaTicketsPendientes(CondicionesAlbaranesPendientes(true)));
        const QString plan = st.plan();
        EXPECT_TRUE(plan.contains("HCT ORDER " + IndicePendientesHistorico)) << plan.toStdString();
    }
    db.detach();
    db.attach(tienda.historico);
    // The store's history has neither the poll table nor the pending index.
    EXPECT_EQ(
        entero(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PAQUETESFTPRECIBIDOS'"), 0);
    EXPECT_EQ(entero(db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N",
                     {{"N", IndicePendientesHistorico}}),
              0);
}
