// Import of a ticket package (2,000 tickets, 20,000 lines, every line column filled as a till
// fills it) into a head office's history database with forced writes on. The import commits in
// groups of tickets, so the figure it is measured against is the bare prepared insert of the same
// rows (one header, its ten lines) into a fresh history database of the head office (with the
// keys its upgrade adds, which the import writes too), committed in the same groups, taken in
// the same run; and the same import committing every ticket on its own, as it did before. The
// grouped import and its bare insert run in turns several times (the machine may be shared): the
// median of their ratios is printed with its spread. Arguments: tickets (2000), turns (7), and
// "grupos" to leave out the runs of one commit per ticket.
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
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <vector>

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

// The process's CPU seconds, the engine's threads included: the machine's load changes the
// clock's ratio more than this one.
double segundosCPU()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int vueltas = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
    const bool soloGrupos = argc > 3 && qstrcmp(argv[3], "grupos") == 0;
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
    if (!dt.TicketsEnvio.GenerarFicherosEnvio(paquete, dt.Avisos))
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
    // Each import goes into a copy of the same head office.
    dt.Conexiones.ConectarBDHistorico(QString());
    QFile::remove(ruta("central_plantilla.fdb"));
    QFile::copy(ruta("central_historico.fdb"), ruta("central_plantilla.fdb"));
    const auto copiaCentral = [&](const char* destino) {
        QFile::remove(ruta(destino));
        QFile::copy(ruta("central_plantilla.fdb"), ruta(destino));
    };
    copiaCentral("central_uno.fdb");
    const int porGrupo = dt.TicketsRecepcion.TicketsPorGrupo;
    dt.TicketsRecepcion.InformarCuentas = false; // the road gives its own one notice
    // The disk may be shared: the bare rate is taken before and after, and averaged.
    const QString rutaBare = ruta("bare_historico.fdb");
    double paginasBare = 0, paginasBareUno = 0;
    const QString plantilla = ruta("bare_plantilla.fdb");
    // What the reception holds above the process before it: the loaded files and the import.
    qint64 bytesFicheros = 0;
    for (const QFileInfo& f : QDir(paquete).entryInfoList({QStringLiteral("*.QV")}, QDir::Files))
        bytesFicheros += f.size();
    double cpuImportacion = 0;
    const auto importar = [&](const char* destino, int grupo, double& paginas) {
        dt.Conexiones.ConectarBDHistorico(ruta(destino));
        dt.TicketsRecepcion.TicketsPorGrupo = grupo;
        dt.TicketsRecepcion.CargarPaqueteTickets(paquete);
        paginas = double(bench::pagesWritten(dt.Conexiones.IBDBHistorico));
        const double cpu = segundosCPU();
        bench::Stopwatch sw;
        TResultadoImportacion r = dt.TicketsRecepcion.ImportarTickets();
        const double s = sw.seconds();
        cpuImportacion = segundosCPU() - cpu;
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
    TResultadoImportacion rUno = r;
    double sUno = 0;
    if (!soloGrupos)
        std::tie(rUno, sUno) = importar("central_uno.fdb", 1, paginasUno);

    // Turns of the bare insert and the import, each into a fresh copy.
    std::vector<double> tasas{r.LineasProcesadas / s}, bares, relaciones, segundos{s}, cpus{cpuImportacion},
        cpusBare, relacionesCpu;
    bool completas = r.LineasProcesadas == tickets * lineasPorTicket;
    for (int v = 0; v < vueltas; ++v) {
        const double cpu = segundosCPU();
        bares.push_back(bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, porGrupo, paginasBare));
        cpusBare.push_back(segundosCPU() - cpu);
        if (v > 0) {
            copiaCentral("central_vuelta.fdb");
            double p = 0;
            const auto [rv, sv] = importar("central_vuelta.fdb", porGrupo, p);
            completas = completas && rv.LineasProcesadas == tickets * lineasPorTicket;
            tasas.push_back(rv.LineasProcesadas / sv);
            segundos.push_back(sv);
            cpus.push_back(cpuImportacion);
        }
        relaciones.push_back(tasas.back() / bares.back());
        relacionesCpu.push_back(cpusBare.back() / cpus.back());
    }
    const double lineas = mediana(tasas), bare = mediana(bares), relacion = mediana(relaciones);
    const double bareUno =
        soloGrupos ? 0 : bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, 1, paginasBareUno);
    std::printf("Importación de tickets: %d tickets, %d líneas en %.2f s de mediana (commit cada %d tickets, "
                "%d vueltas)\n",
                r.TicketsProcesados, r.LineasProcesadas, mediana(segundos), porGrupo, vueltas);
    std::printf("  líneas/s:                                   %10.0f (%.0f a %.0f)\n", lineas,
                *std::min_element(tasas.begin(), tasas.end()), *std::max_element(tasas.begin(), tasas.end()));
    std::printf("  inserción simple, mismos grupos:            %10.0f líneas/s (%.0f a %.0f)\n", bare,
                *std::min_element(bares.begin(), bares.end()), *std::max_element(bares.begin(), bares.end()));
    std::printf("  relación, mediana (objetivo 0,85 o más):    %10.2f (%.2f a %.2f)\n", relacion,
                *std::min_element(relaciones.begin(), relaciones.end()),
                *std::max_element(relaciones.begin(), relaciones.end()));
    std::printf("  CPU: importación %.2f s, inserción simple %.2f s; relación %.2f (%.2f a %.2f)\n", mediana(cpus),
                mediana(cpusBare), mediana(relacionesCpu),
                *std::min_element(relacionesCpu.begin(), relacionesCpu.end()),
                *std::max_element(relacionesCpu.begin(), relacionesCpu.end()));
    std::printf("  la misma importación, commit por ticket:    %10.0f líneas/s (%.2f s)\n",
                rUno.LineasProcesadas / sUno, sUno);
    std::printf("  veces más rápida (objetivo 5 o más):        %10.2f\n", sUno / mediana(segundos));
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
    return completas ? 0 : 1;
}
