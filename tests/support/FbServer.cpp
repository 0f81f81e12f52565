/*
 * Starts a private Firebird server for tests. It copies the system security database into the
 * temporary folder and sets a random SYSDBA password on the copy through an embedded isql run. It
 * then tries up to five free ports, writing a fresh engine root for each and launching the server
 * as a child process. The port and environment of the start that worked are kept, so restart() and
 * path() reuse them; on failure port_ stays 0 and error_ holds the reason.
 */
#include "FbServer.h"
#include "platform/fb/FbEngine.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <algorithm>

namespace testsupport {

namespace {

const char* const kSecurity = "/var/lib/firebird/3.0/system/security3.fdb";
const char* const kServer = "/usr/sbin/firebird";

} // namespace

FbServer::FbServer(const QStringList& entorno)
{
    if (!QFile::exists(QLatin1String(kServer)) || !QFile::exists(QLatin1String(kSecurity))) {
        error_ = QStringLiteral("firebird3.0-server is not installed");
        return;
    }
    const QString root = dir_.filePath(QStringLiteral("root"));
    const QString security = dir_.filePath(QStringLiteral("security3.fdb"));
    const QString lock = dir_.filePath(QStringLiteral("lock"));
    QDir().mkpath(lock);
    QFile::copy(QLatin1String(kSecurity), security);
    QFile::setPermissions(security, QFile::ReadOwner | QFile::WriteOwner);
    // The first 20 hex digits of a random 128-bit id: only letters and digits, so the value goes
    // unescaped into the quoted literal of the isql statement.
    password_ = QUuid::createUuid().toString(QUuid::Id128).left(20);

    // A free port can be taken by another process before the server binds it, so another port is
    // tried while port_ is still 0.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const int port = freePort();
        const QByteArray conf = "ServerMode = Super\nRemoteBindAddress = 127.0.0.1\nRemoteServicePort = " +
            QByteArray::number(port) + "\nSecurityDatabase = " + QFile::encodeName(security) +
            "\nUdfAccess = None\n";
        // Cleared on each attempt, so the new firebird.conf does not sit beside files from the
        // last root.
        QDir(root).removeRecursively();
        if (!fb::makeEngineRoot(root, conf)) {
            error_ = QStringLiteral("engine root not made");
            return;
        }
        const QStringList env = QStringList{QStringLiteral("FIREBIRD=") + root,
                                            QStringLiteral("FIREBIRD_LOCK=") + lock} +
            entorno;
        // The password goes into the one copied security database, which every attempt shares, so
        // it is set only once.
        if (attempt == 0) {
            // The password is set on the security database with the server's own root, embedded.
            QProcess isql;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            for (const QString& v : env)
                e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
            isql.setProcessEnvironment(e);
            isql.setProcessChannelMode(QProcess::MergedChannels);
            isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), security});
            isql.write("CREATE OR ALTER USER SYSDBA PASSWORD '" + password_.toLatin1() +
                       "' USING PLUGIN Srp; COMMIT;\n");
            isql.closeWriteChannel();
            if (!isql.waitForFinished(60000) || isql.exitCode() != 0) {
                error_ = QStringLiteral("isql-fb: ") + QString::fromLocal8Bit(isql.readAll());
                return;
            }
        }
        if (proc_.start({QLatin1String(kServer)}, port, dir_.filePath(QStringLiteral("server.log")), env)) {
            port_ = port;
            env_ = env;
        }
    }
    // The log of the last attempt tells why no port worked.
    if (port_ == 0) {
        QFile log(dir_.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        error_ = QStringLiteral("server did not start: ") + QString::fromLocal8Bit(log.readAll());
    }
}

bool FbServer::restart()
{
    // False when the constructor never got a server up, since there is no port to reuse.
    return port_ > 0 &&
        proc_.start({QLatin1String(kServer)}, port_, dir_.filePath(QStringLiteral("server.log")), env_);
}

bool FbServer::restart(const QStringList& entorno)
{
    for (const QString& v : entorno) {
        // The '=' is kept in the prefix, so "TZ=…" replaces TZ but leaves a name such as TZDIR
        // alone.
        const QString nombre = v.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env_.erase(std::remove_if(env_.begin(), env_.end(), [&](const QString& e) { return e.startsWith(nombre); }),
                   env_.end());
        env_ << v;
    }
    return restart();
}

QString FbServer::path(const QString& file) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(file);
}

} // namespace testsupport
