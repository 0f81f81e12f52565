// links: tramexa_sitiodemo tramexa_shell_upgrade
// The ticket import commits in groups: a process killed or stopped in the middle of one leaves
// whole tickets only, and the package's next import brings every ticket once; a ticket the head
// office refuses inside a group goes out alone and the rest of its group goes in.
#include "../transfer/tickets/PaquetesTickets.h"
#include "ConsultaPrueba.h"
#include "ProcesoTramexa.h"
#include "TestSupport.h"
#include "platform/fb/FbEngine.h"
#include "platform/sys/Senales.h"
#include "services/zip/UnZip.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using testsupport::entero;

const char* const kOrden = "TRAMEXA_PRUEBA_IMPORTACION_CORTADA";
constexpr int kSalidaDetenida = 3;

const QString kTickets = QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
const QString kTicketsDistintos = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT DISTINCT TIENDA, CAJA, SERIETICKET, NUMEROTICKET FROM "
    "HISTORICOCABECERASTICKET)");
const QString kLineas = QStringLiteral("SELECT COUNT(*) FROM HISTORICOLINEASTICKET");
const QString kMovimientos = QStringLiteral("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA");
// Each ticket by what the store and the head office share (its number and time) with its
// number of lines.
const QString kLineasPorTicket = QStringLiteral(
    "SELECT C.NUMEROTICKET, C.FECHAALTA, (SELECT COUNT(*) FROM HISTORICOLINEASTICKET L WHERE L.TICKET = "
    "C.IDTICKET) FROM HISTORICOCABECERASTICKET C");

class ImportacionCortada : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitios = paquetes::crearSitios(dir.path());
        ASSERT_TRUE(paquetes::paqueteDelMes(sitios, 19, dir.filePath(QStringLiteral("mes.zip")), carpeta()));
        tickets = entero(sitios.tienda.historico, kTickets);
        lineas = entero(sitios.tienda.historico, kLineas);
        movimientos = entero(sitios.tienda.historico, kMovimientos);
        ASSERT_GT(tickets, 1000); // several groups
        ASSERT_GT(movimientos, 0);
        ticketsTienda = testsupport::filas(sitios.tienda.historico, kLineasPorTicket);
        ASSERT_EQ(QSet<QString>(ticketsTienda.begin(), ticketsTienda.end()).size(), tickets);
    }

    // Half tickets at the head office: those whose lines are not all the store's.
    int incompletos()
    {
        const QSet<QString> tienda(ticketsTienda.begin(), ticketsTienda.end());
        int n = 0;
        for (const QString& t : testsupport::filas(sitios.central.historico, kLineasPorTicket))
            n += tienda.contains(t) ? 0 : 1;
        return n;
    }

    QString carpeta() const { return dir.filePath(QStringLiteral("paquete")); }

    // The head office's import of the package in this process; the databases stay open.
    TResultadoImportacion importarAqui(TSitioPrueba& dt, TParametrosEnvio& parametros)
    {
        dt.Conexiones.Desatendido = true;
        paquetes::ajustesCentral(parametros, sitios);
        parametros.NombreFicheroZIP = carpeta() + QStringLiteral("/Envio_TPV.zip");
        dt.Conexiones.ConectarBDHistorico(parametros.RutaBDHistorico);
        dt.TicketsRecepcion.CargarPaqueteTickets(carpeta());
        TResultadoImportacion r = dt.TicketsRecepcion.ImportarTickets();
        const TResultadoImportacion m = dt.TicketsRecepcion.ImportarMovimientosCaja();
        r.MovimientosProcesados = m.MovimientosProcesados;
        r.MovimientosDescartados = m.MovimientosDescartados;
        r.Error = r.Error || m.Error;
        return r;
    }

    // The import in a process of its own, sent `senal` once some tickets are committed and not
    // all; how many were committed just before the signal.
    qint64 importarYCortar(int senal)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(
            QLatin1String(kOrden),
            QStringList{carpeta(), sitios.central.gestion, sitios.central.historico}.join(QLatin1Char('\n')));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ImportacionCortadaProceso.UnaImportacion")});
        EXPECT_TRUE(p.waitForStarted());
        const qint64 antes = entero(sitios.central.historico, kTickets);
        qint64 vistos = antes;
        QElapsedTimer t;
        t.start();
        while (vistos == antes && p.state() == QProcess::Running && t.elapsed() < 120000) {
            QThread::msleep(10);
            vistos = entero(sitios.central.historico, kTickets);
        }
        testsupport::senalar(p, senal);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "still running after the signal";
        }
        const QString salida = QString::fromLocal8Bit(p.readAll());
        if (senal == SIGKILL)
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << salida.toStdString();
        else
            EXPECT_EQ(p.exitCode(), kSalidaDetenida) << salida.toStdString();
        // The signal came in the middle: a group was in, not the whole package.
        EXPECT_GT(vistos, antes);
        EXPECT_LT(entero(sitios.central.historico, kTickets), tickets) << salida.toStdString();
        return vistos;
    }

    QTemporaryDir dir;
    paquetes::Sitios sitios;
    qint64 tickets = 0, lineas = 0, movimientos = 0;
    QStringList ticketsTienda;
};

} // namespace

// The importing process of the test below: it imports until a signal ends it.
TEST(ImportacionCortadaProceso, UnaImportacion)
{
    const QStringList orden = qEnvironmentVariable(kOrden).split(QLatin1Char('\n'));
    if (orden.size() != 3)
        GTEST_SKIP() << "started by the test of an import cut off";
    // As the program does: the database library's handlers first, ours in their place after.
    fb::loadEngine();
    sys::StopSignals::take();
    testsupport::ProgramHome home;
    TParametrosEnvio parametros;
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    parametros.CodigoTienda = QString::fromLatin1(sitiodemo::kCodigoCentral);
    parametros.RutaBDV7 = orden[1];
    parametros.RutaBDHistorico = orden[2];
    parametros.NombreFicheroZIP = orden[0] + QStringLiteral("/Envio_TPV.zip");
    // A few milliseconds a ticket: the signal comes in the middle whatever the machine's load.
    struct Lento : traspasos::TAvisosRegistrados {
        void Progreso(int, int, const QString&, bool) override { QThread::msleep(20); }
    } avisos;
    dt.Avisos.Receptor = &avisos;
    dt.Conexiones.ConectarBDHistorico(orden[2]);
    dt.TicketsRecepcion.CargarPaqueteTickets(orden[0]);
    try {
        dt.TicketsRecepcion.ImportarTickets();
        dt.TicketsRecepcion.ImportarMovimientosCaja();
    } catch (const traspasos::TDetenido&) {
        std::_Exit(kSalidaDetenida);
    }
    FAIL() << "the import ended before the signal: " << avisos.Todo().toStdString();
}

// Killed, or stopped: what is in are whole tickets of the groups committed before, and the next
// import brings every ticket, line and movement once.
TEST_F(ImportacionCortada, AKillOrAStopInTheMiddleOfAGroupLeaveWholeTicketsAndTheNextImportBringsEachOnce)
{
    for (const int senal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(senal);
        const QString historico = sitios.central.historico;
        // Each cut starts from a head office that holds nothing yet.
        testsupport::enConexionPropia(
            historico, QStringLiteral("SYSDBA"), QString(), [](fb::Transaction& tr) {
                for (const char* t :
                     {"HISTORICOLINEASTICKET", "HISTORICOCABECERASTICKET", "HISTORICOMOVIMIENTOSCAJA"}) {
                    fb::Statement st(tr);
                    st.prepare(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
                    st.execute();
                }
                return 0;
            });
        const qint64 alCortar = importarYCortar(senal);
        EXPECT_GE(entero(historico, kTickets), alCortar);
        EXPECT_EQ(incompletos(), 0);

        TParametrosEnvio parametros;
        TSitioPrueba dt{parametros};
        traspasos::TAvisosRegistrados avisos;
        dt.Avisos.Receptor = &avisos;
        const qint64 yaDentro = entero(historico, kTickets);
        const TResultadoImportacion r = importarAqui(dt, parametros);
        EXPECT_FALSE(r.Error) << avisos.Todo().toStdString();
        EXPECT_EQ(r.TicketsProcesados, tickets - yaDentro);
        EXPECT_EQ(r.TicketsRepetidos, yaDentro);
        EXPECT_EQ(r.TicketsDescartados, yaDentro);
        EXPECT_EQ(r.MovimientosProcesados + r.MovimientosDescartados, movimientos);
        // Committed by the import itself, seen from another connection while its own is still open.
        EXPECT_EQ(entero(historico, kTickets), tickets);
        EXPECT_EQ(entero(historico, kTicketsDistintos), tickets);
        EXPECT_EQ(entero(historico, kLineas), lineas);
        EXPECT_EQ(entero(historico, kMovimientos), movimientos);
    }
}

TEST_F(ImportacionCortada, ATicketRefusedInsideAGroupGoesOutAloneAndTheRestOfItsGroupGoesIn)
{
    // The head office refuses lines of more than 100 units; the 150th ticket has one, in the
    // middle of the second group.
    const qint64 malo = entero(
        sitios.tienda.historico,
        "SELECT IDTICKET FROM HISTORICOCABECERASTICKET ORDER BY IDTICKET ROWS 150 TO 150");
    const qint64 lineasMalo = entero(
        sitios.tienda.historico,
        QStringLiteral("SELECT COUNT(*) FROM HISTORICOLINEASTICKET WHERE TICKET = %1").arg(malo));
    const QString claveMalo = testsupport::filas(sitios.tienda.historico,
                                                 kLineasPorTicket +
                                                     QStringLiteral(" WHERE C.IDTICKET = %1").arg(malo))
                                  .value(0);
    ASSERT_GT(lineasMalo, 0);
    {
        fb::Database db;
        db.attach(sitios.tienda.historico);
        db.executeImmediate(
            QStringLiteral("UPDATE HISTORICOLINEASTICKET SET CANTIDAD1 = 500 WHERE TICKET = %1 "
                           "AND NUMEROLINEA = (SELECT MAX(NUMEROLINEA) FROM HISTORICOLINEASTICKET "
                           "WHERE TICKET = %1)")
                .arg(malo));
        db.detach();
        db.attach(sitios.central.historico);
        db.executeImmediate(
            "ALTER TABLE HISTORICOLINEASTICKET ADD CONSTRAINT CKPRUEBA CHECK (CANTIDAD1 < 100)");
        db.detach();
    }
    {
        TSitioPrueba tienda;
        tienda.Conexiones.Desatendido = true;
        paquetes::escribirPaquete(tienda, sitios, paquetes::kUltimoDia.addDays(-30), paquetes::kUltimoDia,
                                  dir.filePath(QStringLiteral("malo.zip")));
    }
    QDir(carpeta()).removeRecursively();
    TUnZip u;
    u.setArcName(dir.filePath(QStringLiteral("malo.zip")));
    u.setExtrPath(carpeta());
    ASSERT_TRUE(u.Execute());

    TParametrosEnvio parametros;
    TSitioPrueba dt{parametros};
    traspasos::TAvisosRegistrados avisos;
    dt.Avisos.Receptor = &avisos;
    const TResultadoImportacion r = importarAqui(dt, parametros);
    EXPECT_FALSE(r.Error);
    EXPECT_EQ(r.TicketsProcesados, tickets - 1);
    EXPECT_EQ(r.TicketsDescartados, 1);
    EXPECT_EQ(r.LineasDescartadas, lineasMalo);
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1) << avisos.Todo().toStdString();
    EXPECT_TRUE(avisos.Todo().contains("HISTORICOLINEASTICKET")) << avisos.Todo().toStdString();
    // Committed by the import itself, seen from another connection while its own is still open.
    const QString historico = sitios.central.historico;
    EXPECT_EQ(entero(historico, kTickets), tickets - 1);
    EXPECT_EQ(entero(historico, kLineas), lineas - lineasMalo);
    EXPECT_EQ(incompletos(), 0);
    QStringList central = testsupport::filas(historico, kLineasPorTicket);
    ticketsTienda.removeOne(claveMalo);
    std::sort(central.begin(), central.end());
    std::sort(ticketsTienda.begin(), ticketsTienda.end());
    EXPECT_EQ(central, ticketsTienda);
}
