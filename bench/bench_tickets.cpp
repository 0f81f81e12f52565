// Import of a ticket package (2,000 tickets, 20,000 lines, every line column filled as a till
// fills it) into a head office's history database with forced writes on. Each ticket is
// committed whole, so the figure it is measured against is the bare prepared insert of the same
// rows (one header, its ten lines) into a fresh history database of the head office (with the
// keys its upgrade adds, which the import writes too), committed once per ticket, taken in the
// same run.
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

namespace {

void ejecutar(fb::Database& db, const char* sql)
{
    db.executeImmediate(QString::fromUtf8(sql));
}

// Lines per second of the bare inserts: each ticket's header and lines, then a commit; the
// pages written per ticket into `paginas`.
double bareTickets(const QString& ruta, const QString& plantilla, int tickets, int lineasPorTicket,
                   double& paginas)
{
    QFile::remove(ruta);
    QFile::copy(plantilla, ruta);
    fb::Database db;
    db.attach(ruta);
    double s = 0;
    {
        fb::Transaction tr(db);
        fb::Statement cab(tr), lin(tr);
        cab.prepare(
            "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
            "FECHAALTA, TOTALTICKET, TOTALCOBRADO) VALUES (:ID, 1, 20, 10, :ID, :F, 10, 10)");
        bench::prepararLinea(lin, true);
        const QDateTime fecha(QDate(2026, 12, 10), QTime(10, 0));
        const long long paginasAntes = bench::pagesWritten(db);
        bench::Stopwatch sw;
        for (int i = 1; i <= tickets; ++i) {
            cab.setInt("ID", i);
            cab.setDateTime("F", fecha);
            cab.execute();
            for (int l = 1; l <= lineasPorTicket; ++l) {
                bench::asignarLinea(lin, i * 100 + l, i, l, true);
                lin.execute();
            }
            tr.commitRetaining();
        }
        tr.commit();
        s = sw.seconds();
        paginas = double(bench::pagesWritten(db) - paginasAntes) / tickets;
    }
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
    {
        fb::Database g;
        g.attach(ruta("central_gestion.fdb"));
        for (int l = 1; l <= lineasPorTicket; ++l)
            g.executeImmediate(
                QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO) VALUES (%1, 'A%1')").arg(l));
        g.executeImmediate(QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, PORCENTAJEIVA) VALUES (1, 21)"));
        g.detach();
    }
    dt.Contexto.Parametros.RutaBDV7 = ruta("central_gestion.fdb");
    // The disk may be shared: the bare rate is taken before and after, and averaged.
    const QString rutaBare = ruta("bare_historico.fdb");
    double paginasBare = 0;
    const QString plantilla = ruta("bare_plantilla.fdb");
    const double bareAntes = bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, paginasBare);
    // What the reception holds above the process before it: the loaded files and the import.
    qint64 bytesFicheros = 0;
    for (const QFileInfo& f : QDir(paquete).entryInfoList({QStringLiteral("*.QV")}, QDir::Files))
        bytesFicheros += f.size();
    bench::trimMemory();
    const double memoriaAntes = bench::residentMemory();
    double pico = 0;
    double s = 0;
    double paginas = 0;
    TResultadoImportacion r;
    {
        bench::PeakMemory picoMemoria;
        dt.TicketsRecepcion.CargarPaqueteTickets(paquete);
        paginas = double(bench::pagesWritten(dt.Conexiones.IBDBHistorico));
        bench::Stopwatch sw;
        r = dt.TicketsRecepcion.ImportarTickets();
        s = sw.seconds();
        paginas = (double(bench::pagesWritten(dt.Conexiones.IBDBHistorico)) - paginas) / tickets;
        pico = picoMemoria.peak() - memoriaAntes;
    }
    dt.Conexiones.ConectarBDHistorico(QString());

    const double lineas = r.LineasProcesadas / s;
    const double bare = (bareAntes + bareTickets(rutaBare, plantilla, tickets, lineasPorTicket, paginasBare)) / 2;
    std::printf("Importación de tickets: %d tickets, %d líneas en %.2f s\n", r.TicketsProcesados,
                r.LineasProcesadas, s);
    std::printf("  líneas/s:                                   %10.0f\n", lineas);
    std::printf("  inserción simple con commit por ticket:      %10.0f líneas/s\n", bare);
    std::printf("  relación (objetivo 0,80 o más):             %10.2f\n", lineas / bare);
    // What the time is on a disk of forced writes: a machine's load changes the ratio, not these.
    std::printf("  páginas escritas por ticket: importación %.1f, inserción simple %.1f\n", paginas,
                paginasBare);
    std::printf("  ficheros del paquete:                       %10.1f MB\n", bytesFicheros / 1e6);
    std::printf("  pico de memoria (carga e importación):      %10.1f MB\n", pico / 1e6);
    std::printf("  pico / ficheros (objetivo menos de 3):      %10.2f\n",
                bytesFicheros > 0 ? pico / double(bytesFicheros) : 0.0);
    return r.LineasProcesadas == tickets * lineasPorTicket ? 0 : 1;
}
