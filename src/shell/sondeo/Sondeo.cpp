/*
 * Runs the head office's FTP poll without a window. LeerArgumentosSondeo turns the arguments into
 * options and stops at the first bad one. EjecutarSondeo takes the program folder's lock, then
 * loops: it starts the site when that has not yet succeeded, polls the FTP folders, keeps the last
 * poll's exit code and waits before the next round. A stop signal, checked before each step and
 * during the wait, ends the loop. `minutos` is set by the site start's interval callback and
 * `iniciado` is cleared when a poll throws, so each round knows what to redo.
 */
#include "shell/sondeo/Sondeo.h"
#include "platform/sys/Senales.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/progress/Diario.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/ftp/ComprobacionFTP.h"
#include "shell/trabajos/BloqueoCarpeta.h"
#include "shell/trabajos/InicioSitio.h"
#include "transfer/engine/ContextoSitio.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <cstdio>
#include <memory>

TOpcionesSondeo LeerArgumentosSondeo(const QStringList& argumentos)
{
    TOpcionesSondeo o;
    // Accepts whole seconds from 1 to 86400: "90" sets Intervalo to 90, while "0" or "abc" set
    // Error instead.
    const auto segundos = [&o](const QString& texto) {
        bool ok = false;
        const int n = texto.toInt(&ok);
        if (!ok || n < 1 || n > 86400)
            o.Error = QStringLiteral("El intervalo debe ser un número de segundos entre 1 y 86400: \"%1\".")
                          .arg(texto);
        else
            o.Intervalo = n;
    };
    // The loop ends at the first error, so Error names only the first bad argument; Ayuda does not
    // end it, and main checks Ayuda before Error.
    for (int i = 0; i < argumentos.size() && o.Error.isEmpty(); ++i) {
        const QString& a = argumentos[i];
        if (a == QLatin1String("--una-vez"))
            o.UnaVez = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--ayuda"))
            o.Ayuda = true;
        else if (a.startsWith(QLatin1String("--intervalo=")))
            segundos(a.mid(12));
        else if (a == QLatin1String("--intervalo") && i + 1 < argumentos.size())
            segundos(argumentos[++i]);
        else
            o.Error =
                QStringLiteral("Argumento desconocido: \"%1\". Use --help para ver los argumentos.").arg(a);
    }
    return o;
}

QString AyudaSondeo()
{
    return QStringLiteral(
        "Uso: tramexa-sondeo [--una-vez] [--intervalo SEGUNDOS]\n"
        "\n"
        "Comprueba los tickets de las tiendas en el FTP, como el botón \"Comprobar Tickets FTP\" de la\n"
        "oficina central, sin ventanas: con los ajustes de \"Envio_TPV.ini\" de la carpeta del programa\n"
        "(TRAMEXA_HOME, o la carpeta del ejecutable), sus bases de datos y su cuenta del FTP.\n"
        "\n"
        "  --una-vez              una comprobación y termina (para un programador de tareas, cron)\n"
        "  --intervalo SEGUNDOS   segundos entre comprobaciones; sin él, TiempoComprobacion minutos\n"
        "  --help                 este texto\n"
        "\n"
        "Sin --una-vez comprueba cada TiempoComprobacion minutos hasta recibir SIGTERM, SIGINT o\n"
        "SIGHUP, que lo paran en un segundo o dos: un paquete a medio descargar queda en el servidor y\n"
        "de uno a medio importar quedan los tickets enteros. Cada línea va a \"Tramexa.log\" con\n"
        "\"Sondeo:\" delante; nunca se muestra ni se espera nada. Una segunda copia sobre la misma\n"
        "carpeta del programa no se inicia. Varias comprobaciones a la vez, de esta u otra carpeta o\n"
        "del programa con ventanas, recogen cada paquete una sola vez.\n"
        "\n"
        "Código de salida: 0 si la última comprobación terminó bien, 1 si falló, se detuvo a medias o\n"
        "no pudo empezar, 2 si los argumentos no son válidos.\n");
}

namespace {

void linea(const QString& texto)
{
    EscribirDiario(texto);
}

// One copy per program folder: two would fetch into one folder under one settings file.
std::unique_ptr<QLockFile> bloquear(QString& mensaje)
{
    const QString carpeta = QDir::toNativeSeparators(sys::programFolder());
    qint64 otro = 0;
    std::unique_ptr<QLockFile> bloqueo = BloquearCarpeta(sys::programFolder(), kBloqueoSondeo, otro);
    if (bloqueo)
        return bloqueo;
    // `otro` 0 means the lock file could not be made; -1, a holder with no process id, prints as
    // "proceso 0" through qMax.
    mensaje = otro == 0
        ? QStringLiteral("No se puede crear el bloqueo %1 en la carpeta del programa %2: no se "
                         "comprueba nada sin él.")
              .arg(kBloqueoSondeo, carpeta)
        : QStringLiteral("Otra copia de tramexa-sondeo (proceso %1) comprueba ya el FTP desde la "
                         "carpeta %2: esta copia no se inicia.")
              .arg(qMax<qint64>(otro, 0))
              .arg(carpeta);
    return nullptr;
}

// The site's start, as the window's: settings, login, triggers, the history's upgrade.
enum class Inicio { Bien, Fallo, SinAjustes };

Inicio iniciar(TContextoSitio& sitio, int& minutos)
{
    // Without its settings the start would open whatever databases the defaults name.
    if (!QFileInfo::exists(FicheroConfiguracionEnvios())) {
        linea(QStringLiteral(
                  "No existe el fichero de configuración %1: configure los envíos desde el programa.")
                  .arg(FicheroConfiguracionEnvios()));
        // No settings file ends the program: the loop returns instead of retrying.
        return Inicio::SinAjustes;
    }
    TOpcionesInicioSitio o;
    // Called each time the settings are read, so the wait between rounds follows
    // TiempoComprobacion.
    o.Intervalo = [&minutos](int m) { minutos = m; };
    // Start-up failures become log lines instead of boxes.
    o.Fallo = [](const std::exception& e) {
        linea(QStringLiteral("No se ha podido iniciar: %1").arg(TextoEstadoError(e)));
    };
    const TInicioSitio r = IniciarSitio(sitio, TArgumentosInicio{}, o);
    if (!r.AjustesEncontrados)
        return Inicio::SinAjustes;
    // A failed start is retried on the next round after the wait.
    if (r.Error)
        return Inicio::Fallo;
    // With FTP reception off, every round would do nothing, so this is treated like missing
    // settings and ends the program.
    if (!sitio.Parametros.Enviar_FTP) {
        linea(QStringLiteral("La recepción por FTP está desactivada en %1 (Enviar_FTP): no hay nada que "
                             "comprobar.")
                  .arg(FicheroConfiguracionEnvios()));
        return Inicio::SinAjustes;
    }
    return Inicio::Bien;
}

bool limpia(const TResumenComprobacionFTP& r)
{
    // Exit code 0 requires all four: connected, not stopped, no failures and no folder left
    // unvisited.
    return r.Conectado && !r.Detenido && r.Fallos.isEmpty() && r.SinVisitar.isEmpty();
}

// Until the next poll, or a stop signal, which it hears within a tenth of a second.
void esperar(int segundos)
{
    QElapsedTimer t;
    t.start();
    // Checks the signal every 100 ms, with the limit computed in 64 bits.
    while (sys::stopSignal() == 0 && t.elapsed() < qint64(segundos) * 1000)
        QThread::msleep(100);
}

} // namespace

int EjecutarSondeo(TContextoSitio& sitio, const TOpcionesSondeo& opciones)
{
    // What the layers below the roads would show as boxes becomes lines of the log.
    TDialogosDesatendidos desatendido(linea);
    // Set before the first connection, which happens in the site's start-up.
    sitio.Conexiones.Desatendido = true;

    QString mensaje;
    // The lock is held until this function returns and the pointer is destroyed.
    const std::unique_ptr<QLockFile> bloqueo = bloquear(mensaje);
    if (!bloqueo) {
        std::fprintf(stderr, "%s\n", mensaje.toLocal8Bit().constData());
        linea(mensaje);
        return kSondeoFallo;
    }
    linea(QStringLiteral("inicio (proceso %1%2)")
              .arg(QCoreApplication::applicationPid())
              .arg(opciones.UnaVez ? QStringLiteral(", una comprobación") : QString()));

    // Used while the settings have not given an interval: a failed first start waits 60 s before
    // retrying.
    int minutos = 1;
    bool iniciado = false;
    int codigo = kSondeoFallo;
    bool detenidoEnComprobacion = false;
    while (sys::stopSignal() == 0) {
        if (!iniciado) {
            switch (iniciar(sitio, minutos)) {
            case Inicio::SinAjustes:
                linea(QStringLiteral("fin: no se ha comprobado nada"));
                return kSondeoFallo;
            case Inicio::Fallo:
                codigo = kSondeoFallo;
                break;
            case Inicio::Bien:
                iniciado = true;
                break;
            }
        }
        // Checked again because the start-up can take long enough for a signal to arrive.
        if (iniciado && sys::stopSignal() == 0) {
            try {
                const TResumenComprobacionFTP r = ComprobarFTPCarpetas(sitio);
                codigo = limpia(r) ? kSondeoBien : kSondeoFallo;
                detenidoEnComprobacion = r.Detenido;
            } catch (const traspasos::TDetenido&) {
                codigo = kSondeoFallo;
                detenidoEnComprobacion = true;
            } catch (const std::exception& e) {
                // Whatever escaped the poll: said, and the next round starts the site again.
                linea(QStringLiteral("Comprobación FTP: %1").arg(TextoEstadoError(e)));
                codigo = kSondeoFallo;
                // The next round runs the whole site start again before polling.
                iniciado = false;
            }
        }
        // With --una-vez there is a single round, even when the start failed.
        if (opciones.UnaVez || sys::stopSignal() != 0)
            break;
        // --intervalo in seconds wins; otherwise, for example, TiempoComprobacion 5 gives 300 s.
        esperar(opciones.Intervalo > 0 ? opciones.Intervalo : minutos * 60);
    }
    // On a signal the last code stands, so a stop during the wait after a clean poll still exits
    // 0.
    if (const int senal = sys::stopSignal()) {
        linea(QStringLiteral("detenido por una señal (%1)").arg(sys::signalName(senal)));
        if (detenidoEnComprobacion)
            codigo = kSondeoFallo;
    } else {
        linea(codigo == kSondeoBien ? QStringLiteral("fin: la comprobación terminó bien")
                                    : QStringLiteral("fin: la comprobación terminó con errores"));
    }
    return codigo;
}
