#pragma once
// A Firebird server of the test's own on a free port of 127.0.0.1: its own engine root
// (firebird.conf, security database with a random SYSDBA password, lock folder) in a temporary
// folder, started as a child process and stopped by its PID; never the system's service.
#include "NetServers.h"
#include <QTemporaryDir>

namespace testsupport {

class FbServer {
public:
    // `entorno` ("NAME=value") is added to the server's environment (a TZ of its own, say).
    explicit FbServer(const QStringList& entorno = {});
    bool ok() const { return port_ > 0; }
    QString error() const { return error_; } // why it did not start
    int port() const { return port_; }
    QString user() const { return QStringLiteral("SYSDBA"); }
    QString password() const { return password_; }
    // The connection string of a database file for this server: "127.0.0.1/port:path".
    QString path(const QString& file) const;
    void stop() { proc_.stop(); }
    // Started again on the same port, root and databases after stop(); false when it did not come up.
    bool restart();
    // The same, its environment first changed by `entorno` ("NAME=value" replaces or adds NAME):
    // a server restarted in another zone, say.
    bool restart(const QStringList& entorno);

private:
    QTemporaryDir dir_;
    ServerProcess proc_;
    int port_ = 0;
    QString password_;
    QString error_;
    QStringList env_;
};

} // namespace testsupport
