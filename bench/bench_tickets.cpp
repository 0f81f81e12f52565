// Import of a ticket package (2,000 tickets, 20,000 lines, every line column filled as a till
// fills it) into a head office's history database with forced writes on. The import commits in
// groups of tickets, so the figure it is measured against is the bare prepared insert of the same
// rows (one header, its ten lines) into a fresh history database of the head office (with the
// keys its upgrade adds, which the import writes too), committed in the same groups, taken in
// the same run; and the same import committing every ticket on its own, as it did before.
#include "BenchCommon.h"
#include "TiendaBench.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <tuple>

namespace {

void ejecutar(fb::Database& db, const char* sql)
{
    db.executeImmediate(QString::fromUtf8(sql));
}

// Lines per second of the bare inserts: each ticket's header and lines, a commit every
// `porGrupo` tickets; the pages written per ticket into `paginas`.
double bareTickets(const QString& ruta, const QString& plantilla, int tickets, int lineasPorTicket,
                   int porGrupo, double& paginas)
{
    QFile::remove(ruta);
    QFile::copy(plantilla, ruta);
    fb::Database db;
    db.attach(ruta);
    const long long paginasAntes = bench::pagesWritten(db);
    const double s = bench::insercionSimpleTickets(db, 1, tickets, lineasPorTicket, porGrupo);
    paginas = double(bench::pagesWritten(db) - paginasAntes) / tickets;
    db.detach();
    QFile::remove(ruta);
    return tickets * lineasPorTicket / s;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int lineasPorTicket = 10;
    const QDir dir(bench::benchFolder());
    const auto ruta = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    const QString gestion = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion));
    const QString historico = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptHistorico));
    scriptbd::crearBaseDatos(ruta("tienda_gestion.fdb"), gestion, false);
    scriptbd::crearBaseDatos(ruta("tienda_historico.fdb"), historico, false);
    scriptbd::crearBaseDatos(ruta("central_gestion.fdb"), gestion, true);
    scriptbd::crearBaseDatos(ruta("central_historico.fdb"), historico, true);
    scriptbd::crearBaseDatos(ruta("bare_plantilla.fdb"), historico, true);

    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    dt.Contexto.Parametros.Enviar_FTP = true; // the unattended reception: no boxes
    for (const char* h : {"tienda_historico.fdb", "central_historico.fdb", "bare_plantilla.fdb"}) {
        dt.Contexto.Parametros.RutaBDHistorico = ruta(h);
        ActualizarBDHistorico(dt.Contexto);
    }

    // The store's tickets.
    dt.Conexiones.ConectarBDHistorico(ruta("tienda_historico.fdb"));
    bench::ticketsDeTienda(dt, QDate(2026, 12, 10), 1, tickets, lineasPorTicket, true);
    dt.Contexto.Parametros.CodigoTienda = QStringLiteral("0001");
    dt.Contexto.Parametros.RutaBDV7 = ruta("tienda_gestion.fdb");
    dt.TicketsEnvio.RellenarSentenciasEnvio(QDate(2026, 12, 10), QDate(2026, 12, 10));
    const QString paquete = dir.filePath(QStringLiteral("paquete"));
    QDir().mkpath(paquete);
    if (!dt.TicketsEnvio.GenerarFicherosEnvio(paquete))
        return 1;

    // The head office knows the till and the articles.
    dt.Conexiones.ConectarBDHistorico(ruta("central_historico.fdb"));
    ejecutar(dt.Conexiones.IBDBHistorico, "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA) VALUES (1, '0001')");
    ejecutar(dt.Conexiones.IBDBHistorico,
             "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, OFICIALSN) VALUES (10, 'A', 1)");
    ejecutar(dt.Conexiones.IBDBHistorico,
             "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO) VALUES (20, '01', "
             "1, 10, 10)");
    bench::anadirArticulosCentral(ruta("central_gestion.fdb"), lineasPorTicket);
    dt.Contexto.Parametros.RutaBDV7 = ruta("central_gestion.fdb");
    // The import of one commit per ticket goes into a copy of the same head office.
    dt.Conexiones.ConectarBDHistorico(QString());
    QFile::remove(ruta("central_uno.fdb"));
    QFile::copy(ruta("central_historico.fdb"), ruta("central_uno.fdb"));
    const int porGrupo = dt.TicketsRecepcion.TicketsPorGrupo;
    // The disk may be shared: the bare rate is taken before and after, and averaged.
    const QString rutaBare = ruta("bare_historico.fdb");
    double paginasBare = 0, paginasBareUno = 0;
    const QString plantilla = ruta("bare_plantilla.fdb");
    const double bareAntes = bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, porGrupo,
                                         paginasBare);
    // What the reception holds above the process before it: the loaded files and the import.
    qint64 bytesFicheros = 0;
    for (const QFileInfo& f : QDir(paquete).entryInfoList({QStringLiteral("*.QV")}, QDir::Files))
        bytesFicheros += f.size();
    const auto importar = [&](const char* destino, int grupo, double& paginas) {
        dt.Conexiones.ConectarBDHistorico(ruta(destino));
        dt.TicketsRecepcion.TicketsPorGrupo = grupo;
        dt.TicketsRecepcion.CargarPaqueteTickets(paquete);
        paginas = double(bench::pagesWritten(dt.Conexiones.IBDBHistorico));
        bench::Stopwatch sw;
        TResultadoImportacion r = dt.TicketsRecepcion.ImportarTickets();
        const double s = sw.seconds();
        paginas = (double(bench::pagesWritten(dt.Conexiones.IBDBHistorico)) - paginas) / tickets;
        dt.Conexiones.ConectarBDHistorico(QString());
        return std::make_pair(r, s);
    };
    bench::trimMemory();
    const double memoriaAntes = bench::residentMemory();
    double pico = 0;
    double paginas = 0, paginasUno = 0;
    TResultadoImportacion r;
    double s = 0;
    {
        bench::PeakMemory picoMemoria;
        std::tie(r, s) = importar("central_historico.fdb", porGrupo, paginas);
        pico = picoMemoria.peak() - memoriaAntes;
    }
    const auto [rUno, sUno] = importar("central_uno.fdb", 1, paginasUno);

    const double lineas = r.LineasProcesadas / s;
    const double bare =
        (bareAntes + bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, porGrupo, paginasBare)) / 2;
    const double bareUno = bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, 1, paginasBareUno);
    std::printf("Importación de tickets: %d tickets, %d líneas en %.2f s (commit cada %d tickets)\n",
                r.TicketsProcesados, r.LineasProcesadas, s, porGrupo);
    std::printf("  líneas/s:                                   %10.0f\n", lineas);
    std::printf("  inserción simple, mismos grupos:            %10.0f líneas/s\n", bare);
    std::printf("  relación (objetivo 0,80 o más):             %10.2f\n", lineas / bare);
    std::printf("  la misma importación, commit por ticket:    %10.0f líneas/s (%.2f s)\n",
                rUno.LineasProcesadas / sUno, sUno);
    std::printf("  veces más rápida (objetivo 5 o más):        %10.2f\n", sUno / s);
    std::printf("  inserción simple, commit por ticket:        %10.0f líneas/s\n", bareUno);
    // What the time is on a disk of forced writes: a machine's load changes the ratio, not these.
    std::printf("  páginas escritas por ticket: importación %.1f (commit por ticket %.1f), inserción simple "
                "%.1f (%.1f)\n",
                paginas, paginasUno, paginasBare, paginasBareUno);
    std::printf("  ficheros del paquete:                       %10.1f MB\n", bytesFicheros / 1e6);
    std::printf("  pico de memoria (carga e importación):      %10.1f MB\n", pico / 1e6);
    std::printf("  pico / ficheros (objetivo menos de 3):      %10.2f\n",
                bytesFicheros > 0 ? pico / double(bytesFicheros) : 0.0);
    if (rUno.LineasProcesadas != r.LineasProcesadas)
        return 1;
    return r.LineasProcesadas == tickets * lineasPorTicket ? 0 : 1;
}
