#pragma once
// The real program started on a program folder as a scheduler or a user starts it: offscreen,
// its settings, log and per-user files in that folder.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>

namespace testsupport {

inline void iniciarTramexa(QProcess& p, const QString& carpeta, const QStringList& argumentos)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TRAMEXA_HOME"), carpeta);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), carpeta + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(carpeta);
    p.start(qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/tramexa"), argumentos);
}

// Sends `senal` to the program if it still runs. Qt gives 0 for a process that never started or
// has ended, and kill(0) would reach the whole process group: the test runner with it.
inline void senalar(const QProcess& p, int senal)
{
    if (const qint64 pid = p.processId(); pid > 0)
        ::kill(pid_t(pid), senal);
}

// Waits for another process's file (its "ready" mark) up to `ms` milliseconds.
inline bool esperarFichero(const QString& f, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(f)) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace testsupport
