// A chain's month at the head office: 21 stores, each a folder of its own on a local vsftpd with
// 10 days of tickets (300 tickets a day, 10 complete lines each: 63,000 tickets, 630,000 lines),
// received by the real poll (one poll visits the 21 folders) into a history database with forced
// writes on. Measured in the same run against the bare work of the same packages: their download
// over one connection, their unpacking, and the bare prepared insert of the same number of
// tickets and lines committed in the same groups.
// Usage: bench_mes [tickets a day] [days]
#include "../tests/support/NetServers.cpp"
#include "BenchCommon.h"
#include "TiendaBench.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include "shell/ftp/ComprobacionFTP.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// One store per folder the poll visits: the settings keys written below run from Carpeta0 up to
// the last store index, so this count must match the folders one poll handles.
constexpr int kTiendas = MaxCarpetasFTP + 1; // the folders one poll visits

// User plus system CPU seconds of the whole process. Seconds and microseconds are summed
// separately, so 1 s 600000 µs user with 0 s 500000 µs system gives 1 + 1.1 = 2.1.
double cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
        double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Four-digit, zero-padded code of store index t: t = 0 gives "0001" and t = 20 gives "0021". The
// same code names the folder TIENDA0001 and fills CODIGOTIENDA.
QString codigoTienda(int t)
{
    return QStringLiteral("%1").arg(t + 1, 4, 10, QLatin1Char('0'));
}

int medir(int argc, char** argv)
{
    // vsftpd first: a child started while a database is attached inherits the engine's
    // locked file handle and keeps it locked.
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User);
    // Without the server there is nothing to poll, so the run stops before any database is
    // created.
    if (!srv.ok()) {
        std::fprintf(stderr, "vsftpd no arranca\n");
        return 1;
    }
    // Defaults of 300 tickets a day and 10 days give 63,000 tickets.
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 300;
    const int dias = argc > 2 ? std::atoi(argv[2]) : 10;
    const int lineasPorTicket = 10;
    const QDir dir(bench::benchFolder());
    qputenv("TRAMEXA_HOME", dir.path().toLocal8Bit());
    const auto ruta = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    const QString gestion = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion));
    const QString historico = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptHistorico));
    scriptbd::crearBaseDatos(ruta("tienda_gestion.fdb"), gestion, false);
    scriptbd::crearBaseDatos(ruta("tienda_historico.fdb"), historico, false);
    scriptbd::crearBaseDatos(ruta("central_gestion.fdb"), gestion, true);
    for (const char* n : {"central_sondeo.fdb", "central_simple.fdb"})
        scriptbd::crearBaseDatos(ruta(n), historico, true);

    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    // Each history database is upgraded in turn; the upgrade reads its target from RutaBDHistorico
    // in the context.
    for (const char* h : {"tienda_historico.fdb", "central_sondeo.fdb", "central_simple.fdb"}) {
        dt.Contexto.Parametros.RutaBDHistorico = ruta(h);
        ActualizarBDHistorico(dt.Contexto);
    }

    // Each store's days, one package a day: the store's history holds one day at a time, so
    // making the packages costs the same whatever the month's size.
    std::printf("Preparando %d paquetes de %d tickets...\n", kTiendas * dias, tickets);
    std::fflush(stdout);
    dt.Contexto.Parametros.RutaBDV7 = ruta("tienda_gestion.fdb");
    dt.Conexiones.ConectarBDHistorico(ruta("tienda_historico.fdb"));
    // Called with zero counts. The tickets are written by hand below, one day at a time, so the
    // store history never holds more than one day.
    bench::ticketsDeTienda(dt, QDate(2026, 1, 1), 0, 0, 0);
    const QDate primerDia(2026, 11, 1);
    qint64 bytesPaquetes = 0;
    // For each store: create its remote folder and relabel the store history as that store. Then,
    // for each day, write the tickets, build that day's package, zip it into the folder and empty
    // the ticket tables.
    for (int t = 0; t < kTiendas; ++t) {
        const QString carpeta = QStringLiteral("TIENDA%1").arg(codigoTienda(t));
        const QString remota = srv.makeFolder(carpeta);
        dt.Contexto.Parametros.CodigoTienda = codigoTienda(t);
        fb::Database& h = dt.Conexiones.IBDBHistorico;
        // A single UPDATE relabels every TIENDAS row, so each package generated next carries this
        // store's code.
        h.executeImmediate(QStringLiteral("UPDATE TIENDAS SET CODIGOTIENDA = '%1'").arg(codigoTienda(t)));
        for (int d = 0; d < dias; ++d) {
            const QDate dia = primerDia.addDays(d);
            {
                fb::Transaction tr(h);
                fb::Statement cab(tr), lin(tr);
                cab.prepare(
                    "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                    "NUMEROTICKET, FECHAALTA, TOTALTICKET, TOTALCOBRADO) VALUES (:ID, 5, 7, 3, :N, :F, "
                    "10, 10)");
                bench::prepararLinea(lin, true);
                for (int i = 1; i <= tickets; ++i) {
                    cab.setInt("ID", i);
                    // IDs restart at 1 each day because the tables are emptied after each package,
                    // but ticket numbers keep growing: on day index 2 with 300 tickets, ticket 5
                    // gets N = 2·300 + 5 = 605.
                    cab.setInt("N", d * tickets + i);
                    // Tickets are one second apart from 09:00, so ticket 300 falls at 09:05:00.
                    cab.setValue("F", fb::wallClock(dia, QTime(9, 0).addSecs(i)));
                    cab.execute();
                    for (int l = 1; l <= lineasPorTicket; ++l) {
                        bench::asignarLinea(lin, i * 100 + l, i, l, true);
                        lin.execute();
                    }
                }
                tr.commit();
            }
            // The sending range is the single day, from dia to dia.
            dt.TicketsEnvio.RellenarSentenciasEnvio(dia, dia);
            const QString ficheros = dir.filePath(QStringLiteral("ficheros"));
            QDir().mkpath(ficheros);
            if (!dt.TicketsEnvio.GenerarFicherosEnvio(ficheros, dt.Avisos))
                return 1;
            // The package is named by its day, so 2026-11-01 gives Envio_20261101.zip. The
            // download loop rebuilds exactly these names.
            const QString archivo = remota + QStringLiteral("/Envio_%1.zip").arg(dia.toString("yyyyMMdd"));
            TZip zip;
            zip.setArcName(archivo);
            for (const QString& f : QDir(ficheros).entryList(QDir::Files))
                zip.Files() << QDir(ficheros).filePath(f);
            if (!zip.Execute())
                return 1;
            // The files folder is shared by every package, so it is removed once zipped.
            QDir(ficheros).removeRecursively();
            bytesPaquetes += QFileInfo(archivo).size();
            // The tables are emptied so the next package holds only its own day and ticket IDs can
            // start again from 1.
            h.executeImmediate("DELETE FROM HISTORICOLINEASTICKET");
            h.executeImmediate("DELETE FROM HISTORICOCABECERASTICKET");
        }
    }
    // The store's databases are let go before the head office's are attached and polled.
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());

    // The head office knows the 21 stores, their tills and the articles.
    for (const char* n : {"central_sondeo.fdb", "central_simple.fdb"}) {
        fb::Database db;
        db.attach(ruta(n));
        // Series 10 is the one every till below uses as both official and private series.
        db.executeImmediate(
            "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, OFICIALSN) VALUES (10, 'A', 1)");
        for (int t = 0; t < kTiendas; ++t) {
            // Store t gets IDTIENDAS t + 1 and till 20 + t with code '01'. For example, t = 0
            // gives store 1 with till 20.
            db.executeImmediate(
                QStringLiteral("INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA) VALUES (%1, '%2')")
                    .arg(t + 1)
                    .arg(codigoTienda(t)));
            db.executeImmediate(
                QStringLiteral("INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, TIENDA, SERIEOFICIAL, "
                               "SERIEPRIVADO) VALUES (%1, '01', %2, 10, 10)")
                    .arg(20 + t)
                    .arg(t + 1));
        }
        db.detach();
    }
    bench::anadirArticulosCentral(ruta("central_gestion.fdb"), lineasPorTicket);
    {
        // One Carpeta key per store names the TIENDA folder the poll must visit.
        ini::IniFile f(FicheroConfiguracionEnvios());
        for (int t = 0; t < kTiendas; ++t)
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta%1").arg(t),
                          QStringLiteral("TIENDA%1").arg(codigoTienda(t)));
        f.save();
    }
    // The bare insert commits in the same group size as the reception, so both write in comparable
    // transactions.
    const int porGrupo = dt.TicketsRecepcion.TicketsPorGrupo;
    const int paquetes = kTiendas * dias;

    // Bare work: download, unpack, insert.
    const QString bajadas = dir.filePath(QStringLiteral("bajadas"));
    QDir().mkpath(bajadas);
    // All packages come down over one connection. Local names are prefixed with the store code
    // because every store has the same day names, so 0001Envio_20261101.zip cannot be overwritten
    // by store 0002.
    bench::Stopwatch swDescarga;
    QStringList archivos;
    {
        net::FtpCliente ftp(srv.account());
        for (int t = 0; t < kTiendas; ++t)
            for (int d = 0; d < dias; ++d) {
                const QString nombre =
                    QStringLiteral("Envio_%1.zip").arg(primerDia.addDays(d).toString("yyyyMMdd"));
                const QString local = QDir(bajadas).filePath(codigoTienda(t) + nombre);
                ftp.descargar(QStringLiteral("/TIENDA%1/").arg(codigoTienda(t)) + nombre, local);
                archivos << local;
            }
    }
    const double tDescarga = swDescarga.seconds();
    bench::Stopwatch swDescompresion;
    for (const QString& a : archivos) {
        TUnZip u;
        u.setArcName(a);
        u.setExtrPath(a + QStringLiteral(".d"));
        u.Execute();
    }
    const double tDescompresion = swDescompresion.seconds();
    double tInsercion = 0;
    {
        fb::Database db;
        db.attach(ruta("central_simple.fdb"));
        // Each package gets its own ID range starting at 1 + p·tickets, so with 300 tickets
        // package 2 starts at 601. The seconds of all the calls are added up.
        for (int p = 0; p < paquetes; ++p)
            tInsercion += bench::insercionSimpleTickets(db, 1 + p * tickets, tickets, lineasPorTicket,
                                                        porGrupo);
        db.detach();
    }

    // The poll.
    dt.Contexto.Parametros.Enviar_FTP = true;
    dt.Contexto.Parametros.CodigoTienda = QStringLiteral("0000");
    dt.Contexto.Parametros.RutaBDV7 = ruta("central_gestion.fdb");
    dt.Contexto.Parametros.RutaBDHistorico = ruta("central_sondeo.fdb");
    dt.Contexto.Parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    dt.Contexto.Parametros.FTP_Usuario = srv.user();
    dt.Contexto.Parametros.FTP_Clave = srv.password();
    // Engine counters taken before and after the poll give the prepares, executes and commits of
    // the poll alone.
    const fb::Counters antes = fb::counters();
    int cambiosGestion = 0; // attaches and detaches of the management database
    // The callback counts each attach and detach of the management database. It captures a local,
    // so it is removed with the returned handle right after the poll.
    const int aviso = dt.Conexiones.AlCambiarBDV7([&cambiosGestion] { ++cambiosGestion; });
    bench::Stopwatch swSondeo;
    const double c0 = cpu();
    // The poll visits every Carpeta key and imports what it finds into central_sondeo.fdb.
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const double tSondeo = swSondeo.seconds();
    const double cSondeo = cpu() - c0;
    const fb::Counters despues = fb::counters();
    dt.Conexiones.QuitarAviso(aviso);
    qint64 recibidos = 0;
    {
        fb::Database db;
        db.attach(ruta("central_sondeo.fdb"));
        fb::Transaction tr(db);
        fb::Statement q(tr);
        q.prepare("SELECT COUNT(*) FROM HISTORICOLINEASTICKET");
        q.execute();
        // Lines actually received; an empty result counts as 0.
        recibidos = q.fetch() ? q.value(0).toLongLong() : 0;
        q.closeCursor();
        tr.commit();
        db.detach();
    }

    const double totalTickets = double(paquetes) * tickets;
    const double simple = tDescarga + tDescompresion + tInsercion;
    std::printf("Mes de una cadena: %d tiendas x %d días, %d paquetes (%.1f MB), %.0f tickets, %lld líneas "
                "recibidas\n",
                kTiendas, dias, r.Importados, bytesPaquetes / 1e6, totalTickets, recibidos);
    std::printf("  sondeo:                              %10.2f s (%.2f ms por ticket; CPU %.2f s)\n", tSondeo,
                1000 * tSondeo / totalTickets, cSondeo);
    std::printf("  trabajo simple:                      %10.2f s (descarga %.2f, descompresión %.2f, "
                "inserción en grupos de %d %.2f)\n",
                simple, tDescarga, tDescompresion, porGrupo, tInsercion);
    // A value above 1 means the poll took less time than the bare download, unpacking and insert
    // together.
    std::printf("  relación simple / sondeo:            %10.2f\n", simple / tSondeo);
    std::printf("  sentencias preparadas %lld, ejecuciones %lld, commits %lld (%.2f por paquete)\n",
                despues.prepares - antes.prepares, despues.executes - antes.executes,
                despues.commits - antes.commits, double(despues.commits - antes.commits) / paquetes);
    std::printf("  cambios de la conexión de gestión:    %10d (%.2f por paquete)\n", cambiosGestion,
                double(cambiosGestion) / paquetes);
    // Exit 0 only if every package was imported and every line arrived: with the defaults that is
    // 21 × 10 = 210 packages and 210 × 300 × 10 = 630,000 lines.
    return r.Importados == paquetes && recibidos == qint64(totalTickets) * lineasPorTicket ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        // Catching here guarantees the stack unwinds, so the destructors of medir's locals run;
        // the message is printed and the exit code is 1.
        return medir(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
