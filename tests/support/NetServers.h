#pragma once
// Real FTP, SMTP and POP3 servers on 127.0.0.1 for tests: each on its own free port and in
// its own temporary folder, started as a child process and stopped by its PID.
#include "platform/net/FtpCliente.h"
#include "platform/net/Pop3Cliente.h"
#include "platform/net/SmtpCliente.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

namespace testsupport {

int freePort(); // a port on 127.0.0.1 nobody listens on right now
// A socket listening on a free port of 127.0.0.1 (its port in `port`), or -1.
int listenLocal(int& port);

// A child process, killed (SIGTERM, then SIGKILL) and reaped by its PID.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // Starts the program and waits until it accepts connections on port; false when it died.
    // `env` ("NAME=value") is added to the test's environment for the program.
    bool start(const QStringList& argv, int port, const QString& logFile, const QStringList& env = {});
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The CA file variables of the environment (CURL_CA_BUNDLE, SSL_CERT_FILE) emptied for a
// test, and given back as they were: the machine may have them set already.
class EntornoCA {
public:
    EntornoCA();
    ~EntornoCA();
    EntornoCA(const EntornoCA&) = delete;
    EntornoCA& operator=(const EntornoCA&) = delete;
    void poner(const char* variable, const QString& fichero); // only this one set

private:
    QByteArray antes_[2];
    bool habia_[2] = {false, false};
};

// vsftpd. Anonymous mode: the FTP root is not writable, folders made with makeFolder are.
// User mode: a fixed local user (created once, idempotently) logs in with a password.
class FtpServer {
public:
    enum class Mode { Anonymous, User };
    // pasivo = false: the server refuses passive data connections (active mode only).
    // masConfig: more vsftpd settings, one a line ("local_max_rate=20000\n", "cmds_denied=DELE\n").
    explicit FtpServer(Mode mode = Mode::Anonymous, bool pasivo = true, const QByteArray& masConfig = {});
    ~FtpServer();
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    QString root() const;                                         // local folder seen as "/"
    QString makeFolder(const QString& rel, bool writable = true); // returns the local path
    QString user() const { return user_; }
    QString password() const { return password_; }
    net::CuentaFtp account() const;
    QString log() const;

private:
    QTemporaryDir dir_;
    ServerProcess proc_;
    int port_ = 0;
    Mode mode_;
    QString user_, password_;
};

// aiosmtpd writing every message into a Maildir.
class SmtpSink {
public:
    enum class Tls { None, StartTls, Implicit };
    // masArgs: more aiosmtpd options, such as {"--size", "2000"} (a message size limit).
    explicit SmtpSink(Tls tls = Tls::None, const QStringList& masArgs = {});
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    QString caFile() const;             // the self-signed certificate
    QList<QByteArray> messages() const; // raw messages received so far
    QList<QByteArray> waitForMessages(int count, int ms = 10000) const;
    net::CuentaSmtp account() const; // modo set for the server's TLS
    QString log() const;

private:
    QTemporaryDir dir_;
    ServerProcess proc_;
    int port_ = 0;
    Tls tls_;
};

// dovecot serving POP3 for one user from a Maildir.
class Pop3Server {
public:
    Pop3Server();
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    QString user() const { return QStringLiteral("buzon"); }
    QString password() const { return QStringLiteral("secreto-pop"); }
    void addMessage(const QByteArray& raw); // delivered into the Maildir
    int storedMessages() const;             // files in the Maildir
    net::CuentaPop3 account() const;
    QString log() const;

private:
    QTemporaryDir dir_;
    ServerProcess proc_;
    int port_ = 0;
    int added_ = 0;
};

// A line-protocol peer (python3) that answers each command with the reply of the first rule
// whose prefix the command starts with (case aside), or `otherwise`. A reply may hold several
// lines separated by '|'. For a DATA command (SMTP) the lines after the first are sent once
// the message has been read; for an FTP transfer (after EPSV/PASV, answered by the peer
// itself) once the data connection is done. Used to make a server refuse in chosen words.
class ScriptedPeer {
public:
    ScriptedPeer(const QByteArray& greeting, const QList<QPair<QByteArray, QByteArray>>& rules,
                 const QByteArray& otherwise = "500 unknown");
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    QString commands() const; // every command received, one a line
    net::CuentaSmtp smtpAccount() const;
    net::CuentaFtp ftpAccount() const;

private:
    QTemporaryDir dir_;
    ServerProcess proc_;
    int port_ = 0;
};

} // namespace testsupport
