// links: tramexa_sitiodemo tramexa_shell_upgrade tramexa_transfer_tickets
// The sales send road on the demo store with no window: load, deliver (no e-mail, no FTP),
// record and mark; and the refusals that must leave nothing written, recorded or marked.
#include "../tickets/TiendaPrueba.h"
#include "services/dialogs/DialogosPrueba.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/EnvioVentas.h"
#include "transfer/roads/ExportacionMaestros.h"
#include "transfer/roads/ImportacionMaestros.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include <QDir>
#include <functional>
#include <utility>

using namespace tiendaprueba;

namespace {

// Adds up NUMEROTICKETS over every pending row. The loop leaves the dataset's cursor at its end.
int ticketsPendientes(TqvRxMemoryData& pendientes)
{
    int n = 0;
    for (pendientes.first(); !pendientes.eof(); pendientes.next())
        n += int(pendientes.fieldByName(QStringLiteral("NUMEROTICKETS"))->asInteger());
    return n;
}

// A package for the exchange folder, named Envio, with the given reference and a remark. It sets
// no FTP fields.
TPaqueteVentas paquete(TiendaDemo& tienda, const QString& referencia)
{
    TPaqueteVentas p;
    p.Avisos = &tienda.dt.Avisos;
    p.Carpeta = QDir(tienda.intercambio).absolutePath() + QLatin1Char('/');
    p.Nombre = QStringLiteral("Envio");
    p.Referencia = referencia;
    p.Observaciones = QStringLiteral("Cierre del día");
    return p;
}

} // namespace

// A road handed no receiver is a programming error: it stops as it is made, before any notice
// could reach a screen nobody chose.
TEST(Rutas, ARoadGivenNoReceiverStopsAsItIsMade)
{
    // The threadsafe style runs the dying statement in a fresh run of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each road is built with empty options, and so with no notice receiver; each must die with
    // "no notice receiver".
    const std::pair<const char*, std::function<void(TContextoSitio&)>> rutas[] = {
        {"envío de ventas", [](TContextoSitio& s) { TEnvioVentas r(s, {}); }},
        {"exportación de maestros", [](TContextoSitio& s) { TExportacionMaestros r(s, {}); }},
        {"importación de maestros", [](TContextoSitio& s) { TImportacionMaestros r(s, {}); }},
        {"importación de tickets", [](TContextoSitio& s) { TImportacionPaqueteTickets r(s, {}); }},
    };
    for (const auto& [nombre, hacer] : rutas) {
        SCOPED_TRACE(nombre);
        // The site context is made inside the dying statement, so only the child ever builds it.
        EXPECT_DEATH(
            {
                TContextoSitio sitio;
                hacer(sitio);
            },
            "no notice receiver");
    }
}

TEST(EnvioVentas, TheRoadAloneSendsRecordsAndMarksTheRange)
{
    TiendaDemo tienda;
    TOpcionesEnvioVentas o;
    o.Avisos = &tienda.dt.Avisos;
    o.Desde = o.Hasta = kUltimoDia;
    QStringList estados;
    // Collects every status line; a whole send must report exactly one.
    o.Estado = [&estados](const QString& t) { estados << t; };
    TEnvioVentas envio(tienda.dt.Contexto, o);
    ASSERT_TRUE(envio.CargarPendientes());
    const int pendientes = ticketsPendientes(envio.Pendientes());
    ASSERT_GT(pendientes, 0);

    QString referenciaPropuesta;
    const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
        referenciaPropuesta = referencia;
        return EntregarPaqueteVentas(envio.Tickets(), paquete(tienda, referencia));
    });
    ASSERT_TRUE(r.Enviado) << r.Fallo.toStdString();
    // The reference handed to the delivery is the road's own.
    EXPECT_EQ(referenciaPropuesta, envio.Referencia());
    EXPECT_TRUE(referenciaPropuesta.startsWith("Envío de Tickets: Tienda "));
    EXPECT_EQ(r.TicketsEnviados, pendientes);
    EXPECT_EQ(estados, QStringList{"  Marcando Tickets enviados ..."});

    // The id of the one recorded send. Exactly as many tickets as were pending must carry it.
    const qint64 numero = tienda.entero("SELECT IDENVIOS FROM ENVIOS_CENTRAL");
    EXPECT_EQ(tienda.valor("SELECT OBSERVACIONES FROM ENVIOS_CENTRAL").toString(), "Cierre del día");
    EXPECT_EQ(tienda.entero(QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE "
                                           "NUMERO_ENVIO = %1")
                                .arg(numero)),
              pendientes);
    // Only the package stays in the folder, and the range has nothing left to send.
    EXPECT_EQ(QDir(tienda.intercambio).entryList(QDir::Files), QStringList{"Envio.zip"});
    // Loading again finds the range empty, because every ticket is now marked.
    ASSERT_TRUE(envio.CargarPendientes());
    EXPECT_TRUE(envio.Pendientes().isEmpty());
}

TEST(EnvioVentas, ARefusedPackageLeavesNothingWrittenRecordedOrMarked)
{
    struct Caso {
        const char* nombre;
        std::function<void(TPaqueteVentas&)> cambio;
        const char* motivo;
    };
    // One refusal comes from a character the record cannot store, the other from an FTP delivery
    // with no store folder. Both must fail before anything is written.
    const Caso casos[] = {
        {"text the record cannot hold",
         [](TPaqueteVentas& p) { p.Observaciones = QStringLiteral("Caja € 2"); },
         "El carácter \"€\" de \"Observaciones\" no se puede guardar"},
        {"FTP with no store folder",
         [](TPaqueteVentas& p) {
             p.PorFTP = true;
             p.FTPDireccion = QStringLiteral("127.0.0.1:1");
             p.FTPCarpeta.clear();
         },
         "No está configurada la carpeta FTP de la tienda"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case gets a fresh demo store, so one case's writes cannot hide another's.
        TiendaDemo tienda;
        TOpcionesEnvioVentas o;
        o.Avisos = &tienda.dt.Avisos;
        o.Desde = o.Hasta = kUltimoDia;
        TEnvioVentas envio(tienda.dt.Contexto, o);
        ASSERT_TRUE(envio.CargarPendientes());
        dialogos_prueba::GuionDialogos guion;
        // Every box is answered with OK, and the guion keeps what was shown.
        guion.siempre(mrOk);
        const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
            TPaqueteVentas p = paquete(tienda, referencia);
            c.cambio(p);
            return EntregarPaqueteVentas(envio.Tickets(), p);
        });
        EXPECT_FALSE(r.Enviado);
        EXPECT_TRUE(r.Fallo.contains(QString::fromUtf8(c.motivo))) << r.Fallo.toStdString();
        ASSERT_EQ(guion.mostrados().size(), 1u); // said once, plainly
        // The box shows exactly the failure the result returns.
        EXPECT_EQ(guion.ultimo().texto, r.Fallo);
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
        EXPECT_EQ(
            tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL"), 0);
        // The exchange folder is left without a single file.
        EXPECT_TRUE(QDir(tienda.intercambio).entryList(QDir::Files).isEmpty());
    }
}

// The caller's receiver gets the road's failures and the delivery's: no box opens.
TEST(EnvioVentas, FailuresGoToTheCallersReceiverAndOpenNoBox)
{
    TiendaDemo tienda;
    dialogos_prueba::GuionDialogos guion; // a box would fail the test
    traspasos::TAvisosRegistrados avisos;
    TOpcionesEnvioVentas o;
    o.Desde = o.Hasta = kUltimoDia;
    o.Avisos = &avisos;
    // The historical database's path is saved, then pointed at a missing file so that loading
    // fails.
    const QString historico = tienda.parametros.RutaBDHistorico;
    tienda.parametros.RutaBDHistorico = tienda.home.file(QStringLiteral("no-existe/HISTORICO.FDB"));
    {
        TEnvioVentas envio(tienda.dt.Contexto, o);
        EXPECT_FALSE(envio.CargarPendientes()); // said once, by the opening
    }
    ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
    EXPECT_EQ(avisos.registros[0].tipo, traspasos::TReceptorAvisos::tFallo);
    EXPECT_TRUE(avisos.registros[0].texto.contains("No existe el fichero de la base de datos"))
        << avisos.Todo().toStdString();

    // The real path and an empty notice list are put back for the second half.
    tienda.parametros.RutaBDHistorico = historico;
    avisos.registros.clear();
    TEnvioVentas envio(tienda.dt.Contexto, o);
    ASSERT_TRUE(envio.CargarPendientes()) << avisos.Todo().toStdString();
    const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
        TPaqueteVentas p = paquete(tienda, referencia);
        // The "€" makes the delivery refuse. The notice must read "Envío no realizado", a CRLF,
        // and then the failure.
        p.Observaciones = QStringLiteral("Caja € 2");
        p.Avisos = &avisos;
        return EntregarPaqueteVentas(envio.Tickets(), p);
    });
    EXPECT_FALSE(r.Enviado);
    ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
    EXPECT_EQ(avisos.registros[0].tipo, traspasos::TReceptorAvisos::tFallo);
    EXPECT_EQ(avisos.registros[0].texto, QStringLiteral("Envío no realizado\r\n") + r.Fallo);
    // Everything went to the caller's receiver, and no box was shown.
    EXPECT_TRUE(guion.mostrados().empty());
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
}

// A send of days takes their rows from the first day's first instant to the last day's last
// one, and none of the day after: tickets, their lines, cash movements and vouchers alike, in
// the package's order; and each statement finds the days through the dates' index.
TEST(EnvioVentas, DaysTakeTheirRowsFromTheirFirstToTheirLastInstant)
{
    TiendaDemo tienda;
    tienda.dt.Contexto.Central = false; // a store's upgrade: the dates' indexes
    // An empty answer means the date indexes were created without error.
    ASSERT_TRUE(CrearIndicesFechaHistorico(tienda.dt.Contexto).isEmpty());
    // The historical connection is set to an empty path before the rows are inserted.
    tienda.dt.Conexiones.ConectarBDHistorico(QString());
    const QDate dia = kUltimoDia.addDays(2); // no demo rows that day nor around it
    // Five instants around 12 December 2026, written month first: the last instant of the 11th,
    // the 12th's first instant, its midday and its last instant, and the 13th's first instant.
    // Only ids 2, 3 and 4 belong to the day.
    const struct {
        int id;
        const char* instante;
    } bordes[] = {{1, "12/11/2026 23:59:59.9999"},
                  {2, "12/12/2026 00:00:00"},
                  {3, "12/12/2026 13:30:00"},
                  {4, "12/12/2026 23:59:59.9999"},
                  {5, "12/13/2026 00:00:00"}};
    // The instants above assume this exact day.
    ASSERT_EQ(dia, QDate(2026, 12, 12));
    for (const auto& b : bordes) {
        // The id is 900000 plus the case's number; case 3, for example, gives 900003.
        const QString id = QString::number(900000 + b.id), instante = QString::fromLatin1(b.instante);
        // Store, till and series are copied from an existing ticket with SELECT FIRST 1. ENVIADO 0
        // leaves the new ticket unsent.
        tienda.ejecutar(
            QStringLiteral("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                           "NUMEROTICKET, FECHAALTA, ENVIADO, TOTALTICKET) SELECT FIRST 1 %1, TIENDA, "
                           "CAJA, SERIETICKET, %1, \"%2\", 0, 1 FROM HISTORICOCABECERASTICKET")
                .arg(id, instante));
        // Each ticket gets two lines, whose ids join the ticket id and the line number: 900003
        // gives 9000031 and 9000032.
        for (int linea = 1; linea <= 2; ++linea)
            tienda.ejecutar(
                QStringLiteral("INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, "
                               "CANTIDAD1) VALUES (%1%2, %1, %2, 1)")
                    .arg(id)
                    .arg(linea));
        // A cash movement at the same instant, with store, till and series copied from an existing
        // one.
        tienda.ejecutar(
            QStringLiteral("INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, "
                           "SERIETICKET, FECHAMOVIMIENTO, TIPOMOVIMIENTO, CONCEPTO, IMPORTEMOVIMIENTO) "
                           "SELECT FIRST 1 %1, TIENDA, CAJA, SERIETICKET, \"%2\", \"SA\", \"Borde\", %1 "
                           "FROM HISTORICOMOVIMIENTOSCAJA")
                .arg(id, instante));
        // A voucher at the same instant, copied in the same way.
        tienda.ejecutar(
            QStringLiteral("INSERT INTO TPV_HISTORICOVALES (IDVALE_VALE, FECHAALTA_VALE, CAJA_VALE, "
                           "TIENDA_VALE, SERIEVALE_VALE, NUMERO_VALE, IMPORTE_VALE) SELECT FIRST 1 %1, "
                           "\"%2\", CAJA_VALE, TIENDA_VALE, SERIEVALE_VALE, %1, 1 FROM TPV_HISTORICOVALES")
                .arg(id, instante));
    }

    // What each statement of a send is served by.
    tienda.dt.TicketsEnvio.RellenarSentenciasEnvio(dia, dia);
    {
        fb::Database db;
        db.attach(tienda.rutas.historico);
        fb::Transaction tr(db);
        const struct {
            const QStringList& lineas;
            const char* indice;
        } sentencias[] = {{tienda.dt.TicketsEnvio.SQLTotalesTicket, "IDXHISTORICOCABECERASTICKET2"},
                          {tienda.dt.TicketsEnvio.SQLCabecerasTicket, "IDXHISTORICOCABECERASTICKET2"},
                          {tienda.dt.TicketsEnvio.SQLLineasTicket, "IDXHISTORICOCABECERASTICKET2"},
                          {tienda.dt.TicketsEnvio.SQLIdsClientes, "IDXHISTORICOCABECERASTICKET2"},
                          {tienda.dt.TicketsEnvio.SQLVales, "IDXENVIOVALESFECHA"},
                          {tienda.dt.TicketsEnvio.SQLMovimientosCaja, "IDXENVIOMOVIMIENTOSFECHA"}};
        for (const auto& s : sentencias) {
            fb::Statement st(tr);
            // The statement's lines are joined with CRLF before preparing.
            st.prepare(s.lineas.join(QStringLiteral("\r\n")));
            const QString plan = st.plan();
            // The plan must name the date index expected for that statement.
            EXPECT_TRUE(plan.contains(QLatin1String(s.indice))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QLatin1String("ORDER")))
                << plan.toStdString(); // no walk of a whole index
        }
        tr.commit();
        db.detach();
    }

    // Sends a range and checks that every pending ticket went. The exchange folder is removed
    // first, so the package read back is this send's own.
    const auto enviar = [&](const QDate& desde, const QDate& hasta) {
        TOpcionesEnvioVentas o;
        o.Avisos = &tienda.dt.Avisos;
        o.Desde = desde;
        o.Hasta = hasta;
        TEnvioVentas envio(tienda.dt.Contexto, o);
        EXPECT_TRUE(envio.CargarPendientes());
        const int pendientes = ticketsPendientes(envio.Pendientes());
        QDir(tienda.intercambio).removeRecursively();
        const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
            return EntregarPaqueteVentas(envio.Tickets(), paquete(tienda, referencia));
        });
        EXPECT_TRUE(r.Enviado) << r.Fallo.toStdString();
        EXPECT_EQ(r.TicketsEnviados, pendientes);
        return LeerPaquete(QDir(tienda.intercambio).filePath(QStringLiteral("Envio.zip")));
    };
    using V = std::vector<QString>;
    // The day alone takes ids 2 to 4, their six lines, the matching movements and vouchers, and a
    // total of 3 tickets.
    const Paquete delDia = enviar(dia, dia);
    EXPECT_EQ(delDia.columna("Cabeceras_Ticket", "IDTICKET"), (V{"900002", "900003", "900004"}));
    EXPECT_EQ(delDia.columna("Lineas_Ticket", "IDLINEASTICKET"),
              (V{"9000021", "9000022", "9000031", "9000032", "9000041", "9000042"}));
    EXPECT_EQ(delDia.columna("Movimientos_Caja", "IDMOVIMIENTOSCAJA"), (V{"900002", "900003", "900004"}));
    EXPECT_EQ(delDia.columna("Vales", "IDVALE_VALE"), (V{"900002", "900003", "900004"}));
    EXPECT_EQ(delDia.columna("Totales_Ticket", "NUMEROTICKETS"), V{"3"});

    // The unsent tickets of the days around it go with a range of three days; the movements and
    // vouchers of a range go whether sent before or not.
    const Paquete alrededor = enviar(dia.addDays(-1), dia.addDays(1));
    const V todos = {"900001", "900002", "900003", "900004", "900005"};
    // Tickets 2 to 4 were marked by the first send, so only 900001 and 900005 remain to go.
    EXPECT_EQ(alrededor.columna("Cabeceras_Ticket", "IDTICKET"), (V{"900001", "900005"}));
    EXPECT_EQ(alrededor.columna("Movimientos_Caja", "IDMOVIMIENTOSCAJA"), todos);
    EXPECT_EQ(alrededor.columna("Vales", "IDVALE_VALE"), todos);
    // After both sends, every inserted ticket carries a send number.
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDTICKET > 900000 AND "
                            "NUMERO_ENVIO IS NULL"),
              0);
}
