/*
 * Turns SIGTERM, SIGINT and SIGHUP into a recorded number and a Qt signal. The handler keeps the
 * first signal in recibida and writes each signal's number as one byte into a non-blocking socket
 * pair. A QSocketNotifier watches the read end, so readPipe emits received on the event loop. The
 * pair is opened once and shared by every StopSignals and by take. Small process helpers follow.
 */
#include "platform/sys/Senales.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sys {

namespace {

volatile std::sig_atomic_t recibida = 0;
int tuberia[2] = {-1, -1}; // [0] read by the notifier, [1] written by the handler

constexpr int kSenales[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void manejador(int signal)
{
    // Only the first signal is kept; later ones still reach the pipe.
    if (recibida == 0)
        recibida = signal;
    // write may change errno under the interrupted code, so errno is restored.
    const int guardado = errno;
    if (tuberia[1] >= 0) {
        const char c = char(signal);
        [[maybe_unused]] const ssize_t n = ::write(tuberia[1], &c, 1);
    }
    errno = guardado;
}

void abrirTuberia()
{
    if (tuberia[0] >= 0)
        return;
    // Non-blocking, so the handler never blocks when the buffer is full and readPipe stops once it
    // is empty. On failure the handler skips writing and no notifier is made, but stopSignal still
    // works.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, tuberia) != 0)
        tuberia[0] = tuberia[1] = -1;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    abrirTuberia();
    take();
    if (tuberia[0] >= 0) {
        notifier_ = new QSocketNotifier(tuberia[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    }
}

StopSignals::~StopSignals()
{
    // Handlers stay: a signal during the rest of the shutdown is still only recorded.
    delete notifier_;
}

void StopSignals::take()
{
    abrirTuberia();
    struct sigaction accion = {};
    accion.sa_handler = manejador;
    sigemptyset(&accion.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    accion.sa_flags = SA_RESTART;
    for (int s : kSenales)
        ::sigaction(s, &accion, nullptr);
}

void StopSignals::readPipe()
{
    char buffer[16];
    ssize_t n = 0;
    while ((n = ::read(tuberia[0], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit received(int(buffer[i]));
}

int stopSignal()
{
    return int(recibida);
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signal);
    }
}

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 sends nothing. EPERM means the process exists but belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void disableCoreDumps()
{
    // Soft and hard limits are both zero, so the limit cannot be raised again.
    const struct rlimit nada = {0, 0};
    ::setrlimit(RLIMIT_CORE, &nada);
    // A pipe in core_pattern ignores the limit; a process that is not dumpable gets no dump at all.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace sys
