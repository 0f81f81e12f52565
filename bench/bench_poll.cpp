// One FTP poll of 50 store folders holding one ticket package each (200 tickets, 2,000 lines)
// on a local vsftpd, next to the bare download of the same files over one connection plus
// the bare ticket import of the same packages, measured in the same run.
// Goal: the poll costs no more than 1.2 times those two together.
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

// CPU seconds of this process (the embedded engine runs in it): next to the wall time, it
// tells work from waiting.
double cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
        double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int medir(int argc, char** argv)
{
    // vsftpd first: a child started while a database is attached inherits the engine's
    // locked file handle and keeps it locked, so the next attach of that file is refused.
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User);
    if (!srv.ok()) {
        std::fprintf(stderr, "vsftpd no arranca\n");
        return 1;
    }
    const int carpetas = argc > 1 ? std::atoi(argv[1]) : 50;
    const int tickets = 200, lineasPorTicket = 10;
    const QDir dir(bench::benchFolder());
    qputenv("TRAMEXA_HOME", dir.path().toLocal8Bit());
    const auto ruta = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    const QString gestion = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion));
    const QString historico = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptHistorico));
    for (const char* n : {"tienda_gestion.fdb", "central_gestion.fdb"})
        scriptbd::crearBaseDatos(ruta(n), gestion, false);
    for (const char* n : {"tienda_historico.fdb", "central_simple.fdb", "central_sondeo.fdb"})
        scriptbd::crearBaseDatos(ruta(n), historico, false);

    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    for (const char* h : {"tienda_historico.fdb", "central_simple.fdb", "central_sondeo.fdb"}) {
        dt.Contexto.Parametros.RutaBDHistorico = ruta(h);
        ActualizarBDHistorico(dt.Contexto);
    }
    const QDate primerDia(2026, 1, 1);
    dt.Conexiones.ConectarBDHistorico(ruta("tienda_historico.fdb"));
    bench::ticketsDeTienda(dt, primerDia, carpetas, tickets, lineasPorTicket);
    dt.Contexto.Parametros.CodigoTienda = QStringLiteral("0001");
    dt.Contexto.Parametros.RutaBDV7 = ruta("tienda_gestion.fdb");
    QStringList nombres;
    for (int k = 0; k < carpetas; ++k) {
        dt.Conexiones.ConectarBDHistorico(ruta("tienda_historico.fdb"));
        dt.TicketsEnvio.RellenarSentenciasEnvio(primerDia.addDays(k), primerDia.addDays(k));
        const QString ficheros = dir.filePath(QStringLiteral("f%1").arg(k));
        QDir().mkpath(ficheros);
        if (!dt.TicketsEnvio.GenerarFicherosEnvio(ficheros, dt.Avisos))
            return 1;
        const QString carpeta = QStringLiteral("TIENDA%1").arg(k, 2, 10, QLatin1Char('0'));
        const QString archivo = srv.makeFolder(carpeta) + QStringLiteral("/Envio_%1.zip").arg(k);
        TZip zip;
        zip.setArcName(archivo);
        for (const QString& f : QDir(ficheros).entryList(QDir::Files))
            zip.Files() << QDir(ficheros).filePath(f);
        if (!zip.Execute())
            return 1;
        QDir(ficheros).removeRecursively();
        nombres << carpeta + QStringLiteral("/Envio_%1.zip").arg(k);
    }
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());

    // The head office knows the till and the articles.
    for (const char* h : {"central_simple.fdb", "central_sondeo.fdb"}) {
        fb::Database db;
        db.attach(ruta(h));
        db.executeImmediate("INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA) VALUES (1, '0001')");
        db.executeImmediate(
            "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, OFICIALSN) VALUES (10, 'A', 1)");
        db.executeImmediate("INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO) "
                            "VALUES (20, '01', 1, 10, 10)");
        db.detach();
    }
    bench::anadirArticulosCentral(ruta("central_gestion.fdb"), lineasPorTicket);
    dt.Contexto.Parametros.Enviar_FTP = true;
    dt.Contexto.Parametros.CodigoTienda = QStringLiteral("0000");
    dt.Contexto.Parametros.RutaBDV7 = ruta("central_gestion.fdb");

    // The settings file has room for 21 store folders, so the poll runs as often as it takes.
    // Each round measures the bare download, the bare import and the poll of the same folders
    // one after the other, so a change in the machine's load weighs on all three alike.
    const QString bajadas = dir.filePath(QStringLiteral("bajadas"));
    QDir().mkpath(bajadas);
    double tDescarga = 0, tImportacion = 0, tSondeo = 0, cImportacion = 0, cSondeo = 0;
    int importados = 0, vueltas = 0, lineasSimples = 0;
    for (int hechas = 0; hechas < carpetas; hechas += MaxCarpetasFTP + 1, ++vueltas) {
        const QStringList lote = nombres.mid(hechas, MaxCarpetasFTP + 1);

        // Bare download over one connection.
        bench::Stopwatch swDescarga;
        {
            net::FtpCliente ftp(srv.account());
            for (const QString& n : lote)
                ftp.descargar(QLatin1Char('/') + n, QDir(bajadas).filePath(n.section(QLatin1Char('/'), -1)));
        }
        tDescarga += swDescarga.seconds();

        // Bare import of the same packages.
        dt.Contexto.Parametros.RutaBDHistorico = ruta("central_simple.fdb");
        bench::Stopwatch swImportacion;
        double c0 = cpu();
        for (const QString& n : lote) {
            const QString archivo = QDir(bajadas).filePath(n.section(QLatin1Char('/'), -1));
            const QString carpeta = archivo + QStringLiteral(".d");
            TUnZip u;
            u.setArcName(archivo);
            u.setExtrPath(carpeta);
            u.Execute();
            dt.Conexiones.ConectarBDHistorico(dt.Contexto.Parametros.RutaBDHistorico);
            dt.Contexto.Parametros.NombreFicheroZIP = QDir(carpeta).filePath(QStringLiteral("x.zip"));
            dt.TicketsRecepcion.CargarPaqueteTickets(carpeta);
            lineasSimples += dt.TicketsRecepcion.ImportarTickets().LineasProcesadas;
            dt.TicketsRecepcion.ImportarMovimientosCaja();
            dt.Conexiones.ConectarBDHistorico(QString());
        }
        tImportacion += swImportacion.seconds();
        cImportacion += cpu() - c0;

        // The poll.
        {
            ini::IniFile f(FicheroConfiguracionEnvios());
            for (int k = 0; k <= MaxCarpetasFTP; ++k) {
                if (k < lote.size())
                    f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta%1").arg(k),
                                  lote[k].section(QLatin1Char('/'), 0, 0));
                else
                    f.deleteKey(QStringLiteral("Conexion"), QStringLiteral("Carpeta%1").arg(k));
            }
            f.save();
        }
        dt.Contexto.Parametros.RutaBDHistorico = ruta("central_sondeo.fdb");
        dt.Contexto.Parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
        dt.Contexto.Parametros.FTP_Usuario = srv.user();
        dt.Contexto.Parametros.FTP_Clave = srv.password();
        bench::Stopwatch swSondeo;
        c0 = cpu();
        importados += ComprobarFTPCarpetas(dt.Contexto).Importados;
        tSondeo += swSondeo.seconds();
        cSondeo += cpu() - c0;
    }

    const double lineas = double(carpetas) * tickets * lineasPorTicket;
    std::printf("Sondeo FTP: %d carpetas en %d sondeos (hasta %d carpetas por sondeo), %d paquetes "
                "importados en %.2f s\n",
                carpetas, vueltas, MaxCarpetasFTP + 1, importados, tSondeo);
    std::printf("  paquetes/s:                         %10.2f\n", importados / tSondeo);
    std::printf("  líneas/s:                           %10.0f\n", lineas / tSondeo);
    std::printf("  descarga simple (una conexión):     %10.2f s\n", tDescarga);
    std::printf("  importación simple:                 %10.2f s (%d líneas)\n", tImportacion, lineasSimples);
    std::printf("  CPU de este proceso: sondeo %.2f s, importación simple %.2f s\n", cSondeo, cImportacion);
    std::printf("  relación sondeo / (descarga + imp.): %9.2f (objetivo <= 1,20)\n",
                tSondeo / (tDescarga + tImportacion));
    return importados == carpetas ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return medir(argc, argv);
    } catch (const std::exception& e) {
        // Caught so the server and the folders are cleaned up.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
