// links: tramexa_sitiodemo tramexa_shell_upgrade
// Two imports of one ticket package at the same moment, each in a process of its own, on one
// head office: on the shared embedded files and on a Firebird server. No ticket and no cash
// movement is written twice, and between them every one is written once.
#include "ServidorQueSePara.h"
#include "../transfer/tickets/PaquetesTickets.h"
#include "ConsultaPrueba.h"
#include "TestSupport.h"
#include "services/zip/UnZip.h"
#include "transfer/engine/Avisos.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>
#include "ProcesoTramexa.h"
#include <gtest/gtest.h>

namespace {

using testsupport::esperarFichero;

using testsupport::entero;

// Environment variable that carries the order to a child process: six fields, one per line, namely
// package folder, management database, historic database, user, password, and the path of the
// start file.
const char* const kOrden = "TRAMEXA_PRUEBA_IMPORTACION";

// What one importing process reports: its counts, then its notices.
struct Cuentas {
    // errores starts at -1, so a process whose counts file cannot be read keeps -1 and fails the
    // check for zero errors in comprobar.
    int tickets = 0, ticketsDescartados = 0, movimientos = 0, movimientosDescartados = 0, errores = -1;
    QString avisos;
};

class DosImportaciones : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitios = paquetes::crearSitios(dir.path());
        // Builds the demo sites and writes month 9's package files into the "paquete" folder that
        // both processes copy.
        ASSERT_TRUE(paquetes::paqueteDelMes(sitios, 9, dir.filePath(QStringLiteral("mes.zip")),
                                            dir.filePath(QStringLiteral("paquete"))));
        // Without its customers: their import first would keep the two processes apart, and
        // the tickets must meet.
        for (const QString& f : QDir(dir.filePath(QStringLiteral("paquete"))).entryList(QDir::Files))
            if (f.startsWith(QLatin1String("CLIENTES"), Qt::CaseInsensitive))
                QFile::remove(dir.filePath(QStringLiteral("paquete/") + f));
    }

    // Both processes load the package, wait for one signal, then import it.
    std::array<Cuentas, 2> importarALaVez(const QString& gestion, const QString& historico,
                                          const QString& usuario = {}, const QString& clave = {})
    {
        std::array<std::unique_ptr<QProcess>, 2> procesos;
        const QString salida = dir.filePath(QStringLiteral("salida"));
        for (int i = 0; i < 2; ++i) {
            // Each child gets its own copy of the package, because it writes its "listo" and
            // "cuentas" files into its folder; a shared folder would mix up the two reports.
            const QString propia = dir.filePath(QStringLiteral("p%1").arg(i));
            QDir().mkpath(propia);
            for (const QString& f : QDir(dir.filePath(QStringLiteral("paquete"))).entryList(QDir::Files))
                QFile::copy(dir.filePath(QStringLiteral("paquete/") + f), propia + QLatin1Char('/') + f);
            auto& p = procesos[size_t(i)];
            p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(
                QLatin1String(kOrden),
                QStringList{propia, gestion, historico, usuario, clave, salida}.join(QLatin1Char('\n')));
            p->setProcessEnvironment(env);
            // Merged channels let readAll return both stdout and stderr, to show when a child
            // fails.
            p->setProcessChannelMode(QProcess::MergedChannels);
            // The child is this same test program, limited to UnaDeLasDos, which acts on the order
            // in its environment.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=DosImportaciones.UnaDeLasDos")});
        }
        // Both children must have loaded the package before the start file is created. If a child
        // started importing while the other was still loading, the imports would not overlap.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(esperarFichero(dir.filePath(QStringLiteral("p%1/listo").arg(i)), 60000));
        // Creating this empty file is the start signal that both children wait for.
        QFile(salida).open(QIODevice::WriteOnly);
        std::array<Cuentas, 2> r;
        for (int i = 0; i < 2; ++i) {
            QProcess& p = *procesos[size_t(i)];
            EXPECT_TRUE(p.waitForFinished(180000));
            const QString salidaProceso = QString::fromLocal8Bit(p.readAll());
            EXPECT_EQ(p.exitCode(), 0) << salidaProceso.toStdString();
            QFile f(dir.filePath(QStringLiteral("p%1/cuentas").arg(i)));
            if (!f.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "no counts from process " << i << "\n" << salidaProceso.toStdString();
                continue;
            }
            // The first line holds five numbers separated by spaces, for example "612 0 40 0 0",
            // in the order tickets, tickets discarded, movements, movements discarded, errors; the
            // lines after it are the notices.
            const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            const QStringList n = lineas.value(0).split(QLatin1Char(' '));
            Cuentas& c = r[size_t(i)];
            c = {n.value(0).toInt(), n.value(1).toInt(), n.value(2).toInt(),
                 n.value(3).toInt(), n.value(4).toInt(), lineas.mid(1).join(QLatin1Char('\n'))};
        }
        return r;
    }

    void comprobar(const std::array<Cuentas, 2>& r, const QString& historico, const QString& usuario = {},
                   const QString& clave = {})
    {
        // The store's own historic counts are the totals that the head office should end up with.
        const qint64 tickets = entero(sitios.tienda.historico,
                                      "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
        const qint64 movimientos = entero(sitios.tienda.historico,
                                          "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA");
        // Guards against an empty package, which would make every equality below pass without
        // testing anything.
        ASSERT_GT(tickets, 500);
        ASSERT_GT(movimientos, 0);
        for (const Cuentas& c : r) {
            EXPECT_EQ(c.errores, 0) << c.avisos.toStdString();
            // Each process either imported or discarded every ticket. With 612 tickets, one may
            // import 400 and discard 212 while the other imports 212 and discards 400.
            EXPECT_EQ(c.tickets + c.ticketsDescartados, tickets);
            EXPECT_EQ(c.movimientos + c.movimientosDescartados, movimientos);
        }
        // Between them the two processes imported each ticket exactly once.
        EXPECT_EQ(r[0].tickets + r[1].tickets, tickets);
        EXPECT_EQ(r[0].movimientos + r[1].movimientos, movimientos);
        // The number of distinct ticket keys (store, till, series, number) equals the number of
        // rows, so no ticket header was written twice.
        EXPECT_EQ(entero(historico,
                         "SELECT COUNT(*) FROM (SELECT DISTINCT TIENDA, CAJA, SERIETICKET, NUMEROTICKET "
                         "FROM HISTORICOCABECERASTICKET)",
                         usuario, clave),
                  tickets);
        EXPECT_EQ(entero(historico, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET", usuario, clave),
                  tickets);
        EXPECT_EQ(entero(historico, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA", usuario, clave),
                  movimientos);
        // Lines are not counted per process, so their total is compared with the store's lines.
        EXPECT_EQ(entero(historico, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET", usuario, clave),
                  entero(sitios.tienda.historico, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET"));
    }

    // The head office's import of the package in this process.
    TResultadoImportacion importarAqui(TSitioPrueba& dt, const QString& gestion, const QString& historico,
                                       const QString& usuario = QStringLiteral("SYSDBA"),
                                       const QString& clave = {})
    {
        dt.Conexiones.Desatendido = true;
        dt.Conexiones.UsuarioBD = usuario;
        dt.Conexiones.ClaveBD = clave;
        // Parameters are reset and then filled for the head office, so nothing from an earlier
        // call carries over.
        dt.Contexto.Parametros = TParametrosEnvio();
        dt.Contexto.Parametros.CodigoTienda = QString::fromLatin1(sitiodemo::kCodigoCentral);
        dt.Contexto.Parametros.RutaBDV7 = gestion;
        dt.Contexto.Parametros.RutaBDHistorico = historico;
        dt.Contexto.Parametros.NombreFicheroZIP = dir.filePath(QStringLiteral("paquete/Envio_TPV.zip"));
        dt.Conexiones.ConectarBDHistorico(historico);
        dt.TicketsRecepcion.CargarPaqueteTickets(dir.filePath(QStringLiteral("paquete")));
        // Only tickets are imported here; cash movements are left out.
        const TResultadoImportacion r = dt.TicketsRecepcion.ImportarTickets();
        // Both connections are closed even if the first close throws, for example after the server
        // has gone. The errors are swallowed so the result still reaches the caller.
        for (const auto& cerrar :
             {std::function<void()>([&] { dt.Conexiones.ConectarBDV7(QString()); }),
              std::function<void()>([&] { dt.Conexiones.ConectarBDHistorico(QString()); })}) {
            try {
                cerrar();
            } catch (const std::exception&) {
            }
        }
        return r;
    }

    QTemporaryDir dir;
    paquetes::Sitios sitios;
};

} // namespace

// One of the two processes, started by the tests below.
TEST_F(DosImportaciones, UnaDeLasDos)
{
    const QStringList orden = qEnvironmentVariable(kOrden).split(QLatin1Char('\n'));
    // Run as part of the normal suite, without the order from a parent, this test does nothing.
    if (orden.size() != 6)
        GTEST_SKIP() << "started by the tests of two imports at once";
    const QString carpeta = orden[0];
    // Gives the child a program folder of its own for the length of the run.
    testsupport::ProgramHome home;
    TParametrosEnvio parametros;
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    // With no user in the order, SYSDBA is used, as for the embedded files.
    dt.Conexiones.UsuarioBD = orden[3].isEmpty() ? QStringLiteral("SYSDBA") : orden[3];
    dt.Conexiones.ClaveBD = orden[4];
    parametros.CodigoTienda = QString::fromLatin1(sitiodemo::kCodigoCentral);
    parametros.RutaBDV7 = orden[1];
    parametros.RutaBDHistorico = orden[2];
    parametros.NombreFicheroZIP = carpeta + QStringLiteral("/Envio_TPV.zip");
    traspasos::TAvisosRegistrados avisos;
    dt.Avisos.Receptor = &avisos;
    dt.Conexiones.ConectarBDHistorico(orden[2]);
    dt.TicketsRecepcion.CargarPaqueteTickets(carpeta);
    // Reports that the package is loaded, then waits up to 60 s for the parent's start file.
    QFile(carpeta + QStringLiteral("/listo")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(esperarFichero(orden[5], 60000));
    const TResultadoImportacion t = dt.TicketsRecepcion.ImportarTickets();
    const TResultadoImportacion m = dt.TicketsRecepcion.ImportarMovimientosCaja();
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());
    QFile f(carpeta + QStringLiteral("/cuentas"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                .arg(t.TicketsProcesados)
                .arg(t.TicketsDescartados)
                .arg(m.MovimientosProcesados)
                .arg(m.MovimientosDescartados)
                .arg(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo) + int(t.Error) + int(m.Error))
                .toUtf8() +
            avisos.Todo().toUtf8());
}

TEST_F(DosImportaciones, OnTheSharedEmbeddedFiles)
{
    // Both processes open the head office's embedded database files at the same time.
    const auto r = importarALaVez(sitios.central.gestion, sitios.central.historico);
    comprobar(r, sitios.central.historico);
}

TEST_F(DosImportaciones, OnAFirebirdServer)
{
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    // Database paths as the server sees them, so both children connect through the server.
    const QString gestion = servidor.path(sitios.central.gestion);
    const QString historico = servidor.path(sitios.central.historico);
    const auto r = importarALaVez(gestion, historico, servidor.user(), servidor.password());
    comprobar(r, historico, servidor.user(), servidor.password());
}

// The server stops in the middle of the import: one message naming the database, and the
// import ends there instead of failing ticket after ticket.
TEST_F(DosImportaciones, AServerLostMidImportIsOneMessageNamingTheDatabase)
{
    TParametrosEnvio parametros;
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    // The notices receiver is what stops the server in the middle of the ticket import.
    testsupport::ServidorQueSePara avisos(servidor, 10, QStringLiteral("Cabeceras de Ticket"));
    TSitioPrueba dt{parametros};
    dt.Avisos.Receptor = &avisos;
    const QString historico = servidor.path(sitios.central.historico);
    const TResultadoImportacion r = importarAqui(dt, servidor.path(sitios.central.gestion), historico,
                                                 servidor.user(), servidor.password());
    EXPECT_TRUE(r.Error);
    // The loss is recorded on the connections, apart from the result's Error flag.
    EXPECT_TRUE(dt.Conexiones.ConexionPerdida);
    // The open group went with the connection: the counts are what the database kept.
    EXPECT_EQ(r.TicketsProcesados, 0);
    // Exactly one failure notice, rather than one for each ticket left.
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1) << avisos.Todo().toStdString();
    EXPECT_TRUE(avisos.Todo().contains("Se ha perdido la conexión con la base de datos " + historico))
        << avisos.Todo().toStdString();
}

// A value longer than its column: the refused ticket is told with its table, the engine's
// code and the column, and the others go in.
TEST_F(DosImportaciones, ARefusedRowNamesItsTableCodeAndColumn)
{
    TParametrosEnvio parametros;
    {
        fb::Database db;
        db.attach(sitios.central.historico);
        // The article-name column is remade with room for 3 characters, so lines with longer names
        // are refused.
        db.executeImmediate("ALTER TABLE HISTORICOLINEASTICKET DROP NOMBREARTICULO");
        db.executeImmediate("ALTER TABLE HISTORICOLINEASTICKET ADD NOMBREARTICULO VARCHAR(3)");
        db.detach();
    }
    traspasos::TAvisosRegistrados avisos;
    TSitioPrueba dt{parametros};
    dt.Avisos.Receptor = &avisos;
    const TResultadoImportacion r = importarAqui(dt, sitios.central.gestion, sitios.central.historico);
    // Only some tickets need to be refused; the rest must still go in.
    ASSERT_GT(r.TicketsDescartados, 0);
    const QString todo = avisos.Todo();
    EXPECT_TRUE(todo.contains("La base de datos rechazó una fila de la tabla HISTORICOLINEASTICKET (código "
                              "335544569):"))
        << todo.toStdString();
    EXPECT_TRUE(todo.contains("Columna NOMBREARTICULO: admite 3 caracteres y el valor tiene "))
        << todo.toStdString();
    // A refused row must not be taken for a lost connection.
    EXPECT_FALSE(dt.Conexiones.ConexionPerdida);
}
