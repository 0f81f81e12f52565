#include "NetServers.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, read by ServerProcess::start to build the child's own environment.
extern char** environ;

namespace testsupport {

namespace {

// The fixed account every User-mode FtpServer uses; ensureFtpUser creates it on the machine with
// the password of the next line.
const char* kFtpUser = "tramexaftp";
const char* kFtpPassword = "Clave-Prueba-7";

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Gives an empty array when the file can't be opened, so log() on a server that never wrote its
// log returns empty text.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives path to the user's uid and primary gid; when the user doesn't exist nothing happens, and
// chown's result is not checked.
void chownTo(const QString& path, const char* user)
{
    if (passwd* pw = getpwnam(user))
        (void)chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid);
}

bool acceptsConnections(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// The fixed FTP test user, created once for every run on this machine.
void ensureFtpUser()
{
    // The exclusive lock serialises test processes running at the same time, so the check and the
    // useradd/chpasswd below never run twice at once for the same user.
    const int lock = open("/tmp/tramexa-ftpuser.lock", O_CREAT | O_RDWR, 0600);
    flock(lock, LOCK_EX);
    // vsftpd enters the home folder before local_root, so it must exist: "/" always does.
    if (passwd* pw = getpwnam(kFtpUser); pw && QByteArray(pw->pw_dir) != "/")
        QProcess::execute(QStringLiteral("/usr/sbin/usermod"),
                          {QStringLiteral("-d"), QStringLiteral("/"), QString::fromLatin1(kFtpUser)});
    // getpwnam is asked again after the possible usermod; only a missing user is created, with -M
    // so no home folder is made.
    if (!getpwnam(kFtpUser)) {
        QProcess::execute(QStringLiteral("/usr/sbin/useradd"),
                          {QStringLiteral("-M"), QStringLiteral("-d"), QStringLiteral("/"),
                           QStringLiteral("-s"), QStringLiteral("/bin/bash"), QString::fromLatin1(kFtpUser)});
        // chpasswd reads "name:password" lines from stdin. Closing the write channel gives it end
        // of input, without which waitForFinished would wait for its timeout.
        QProcess p;
        p.start(
            QStringLiteral("/usr/sbin/chpasswd"),
            {QStringLiteral("-c"), QStringLiteral("SHA512"), QStringLiteral("-s"), QStringLiteral("1000")});
        p.waitForStarted();
        p.write(QByteArray(kFtpUser) + ':' + kFtpPassword + '\n');
        p.closeWriteChannel();
        p.waitForFinished();
    }
    flock(lock, LOCK_UN);
    close(lock);
}

// Lets other accounts enter and read the temporary folder, so a server running as its own user can
// reach the files inside.
void openForAll(QTemporaryDir& d)
{
    chmod(QFile::encodeName(d.path()).constData(), 0755);
}

} // namespace

// Binding port 0 makes the kernel pick an unused port, read back with getsockname. The socket is
// closed at once, so the port is free only at that moment; that is why the server constructors
// retry with a new port. It returns 0 when bind fails.
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    close(s);
    return port;
}

// Unlike freePort, this keeps the socket listening (backlog 4), so the port stays taken; the
// caller owns the descriptor. On any failing step the socket is closed, -1 returned and port left
// untouched.
int listenLocal(int& port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (s >= 0)
            close(s);
        return -1;
    }
    port = ntohs(a.sin_port);
    return s;
}

bool ServerProcess::start(const QStringList& argv, int port, const QString& logFile, const QStringList& env)
{
    // Stopping first means one object never tracks two children. The args and vars byte arrays
    // must outlive posix_spawn, because cargv and cenv only hold their data() pointers.
    stop();
    QList<QByteArray> args;
    for (const QString& a : argv)
        args << a.toLocal8Bit();
    std::vector<char*> cargv;
    for (QByteArray& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray log = QFile::encodeName(logFile);
    // The child's stdin is /dev/null and stdout appends to logFile (created 0644); stderr is
    // duplicated onto it, so both streams share one log.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // The server must not keep the test's open files (a database's locked handle would make
    // the next attach of that file fail).
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    // The child environment is every inherited NAME=value whose NAME no env entry names, followed
    // by the env entries. Example: env {"HOME=/x"} drops the test's HOME and adds HOME=/x.
    QList<QByteArray> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const QByteArray v(*e);
        bool replaced = false;
        for (const QString& extra : env)
            replaced = replaced || v.startsWith(extra.section(QLatin1Char('='), 0, 0).toLocal8Bit() + '=');
        if (!replaced)
            vars << v;
    }
    for (const QString& extra : env)
        vars << extra.toLocal8Bit();
    std::vector<char*> cenv;
    for (QByteArray& v : vars)
        cenv.push_back(v.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    // cargv[0] is used as a path with no PATH search, so argv[0] must name the program file. The
    // result is an error number, not -1 with errno.
    const int r = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0)
        return false;
    pid_ = pid;
    // The loop polls every 50 ms. A child already exited (reaped by WNOHANG) means failure and
    // clears pid_, while an accepting port means success. After 200 rounds the child is killed
    // through stop().
    for (int i = 0; i < 200; ++i) { // up to 10 s
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (acceptsConnections(port))
            return true;
        QThread::msleep(50);
    }
    stop();
    return false;
}

void ServerProcess::stop()
{
    // With no child tracked there is nothing to do.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // SIGTERM gets 100 checks 20 ms apart (about 2 s) before SIGKILL and a blocking waitpid, so
    // the child is always reaped and pid_ ends at -1.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        QThread::msleep(20);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

namespace {
// The two variables EntornoCA saves, empties and restores; habia_ and antes_ use the same index
// order.
const char* const variablesCA[2] = {"CURL_CA_BUNDLE", "SSL_CERT_FILE"};
}

// Records for each variable whether it was set and its value, then unsets both. habia_ tells an
// unset variable from one set to an empty value.
EntornoCA::EntornoCA()
{
    for (int i = 0; i < 2; ++i) {
        habia_[i] = qEnvironmentVariableIsSet(variablesCA[i]);
        antes_[i] = qgetenv(variablesCA[i]);
        qunsetenv(variablesCA[i]);
    }
}

// Each variable gets back its saved value, or is unset if it wasn't set before, whatever poner did
// meanwhile.
EntornoCA::~EntornoCA()
{
    for (int i = 0; i < 2; ++i) {
        if (habia_[i])
            qputenv(variablesCA[i], antes_[i]);
        else
            qunsetenv(variablesCA[i]);
    }
}

// Both CA variables are unset first, so only `variable` is set afterwards; the destructor restores
// only the two listed ones.
void EntornoCA::poner(const char* variable, const QString& fichero)
{
    for (const char* v : variablesCA)
        qunsetenv(v);
    qputenv(variable, QFile::encodeName(fichero));
}

// ---- vsftpd ----

FtpServer::FtpServer(Mode mode, bool pasivo, const QByteArray& masConfig) : mode_(mode)
{
    // "root" is the tree served as "/", and "empty" is given to vsftpd below as secure_chroot_dir.
    openForAll(dir_);
    const QDir d(dir_.path());
    d.mkpath(QStringLiteral("root"));
    d.mkpath(QStringLiteral("empty"));
    chmod(QFile::encodeName(root()).constData(), 0755);
    // In User mode root belongs to the FTP user, so that user can write at "/".
    if (mode_ == Mode::User) {
        ensureFtpUser();
        user_ = QString::fromLatin1(kFtpUser);
        password_ = QString::fromLatin1(kFtpPassword);
        chownTo(root(), kFtpUser);
    }
    // Each attempt rewrites vsftpd.conf for a fresh port, and the loop ends once start succeeds
    // and sets port_. background=NO keeps vsftpd in the foreground, so the spawned PID is the
    // process stop() signals.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const int port = freePort();
        QByteArray conf = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                          "background=NO\nwrite_enable=YES\nseccomp_sandbox=NO\n"
                          "pasv_enable=" +
            QByteArray(pasivo ? "YES" : "NO") +
            "\npasv_address=127.0.0.1\nport_enable=YES\nxferlog_enable=NO\n"
            "dirlist_enable=YES\ndownload_enable=YES\nuse_localtime=NO\n"
            "listen_port=" +
            QByteArray::number(port) +
            "\n"
            "secure_chroot_dir=" +
            QFile::encodeName(d.filePath(QStringLiteral("empty"))) +
            "\n"
            "vsftpd_log_file=" +
            QFile::encodeName(d.filePath(QStringLiteral("vsftpd.log"))) + "\n";
        // Anonymous logins need no password and land in anon_root; anon_umask 022 leaves uploads
        // readable by others.
        if (mode_ == Mode::Anonymous) {
            conf += "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
                    "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
                    "anon_world_readable_only=NO\nanon_umask=022\n"
                    "anon_root=" +
                QFile::encodeName(root()) + "\n";
        } else {
            // Local users log in through the PAM service named vsftpd and are chrooted to
            // local_root; allow_writeable_chroot is set because that root is writable by the user.
            conf += "anonymous_enable=NO\nlocal_enable=YES\nchroot_local_user=YES\n"
                    "allow_writeable_chroot=YES\nlocal_umask=022\npam_service_name=vsftpd\n"
                    "local_root=" +
                QFile::encodeName(root()) + "\n";
        }
        // masConfig is appended verbatim after every generated line.
        conf += masConfig;
        const QString confFile = d.filePath(QStringLiteral("vsftpd.conf"));
        writeFile(confFile, conf);
        if (proc_.start({QStringLiteral("/usr/sbin/vsftpd"), confFile}, port,
                        d.filePath(QStringLiteral("server.log"))))
            port_ = port;
    }
}

FtpServer::~FtpServer()
{
    proc_.stop();
}

QString FtpServer::root() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("root"));
}

// rel is relative to root. mkpath creates any missing parents, but only the last folder gets chmod
// and, when writable, an owner: the FTP user in User mode, "ftp" in Anonymous mode.
QString FtpServer::makeFolder(const QString& rel, bool writable)
{
    const QString path = QDir(root()).filePath(rel);
    QDir().mkpath(path);
    chmod(QFile::encodeName(path).constData(), 0755);
    if (writable)
        chownTo(path, mode_ == Mode::User ? kFtpUser : "ftp");
    return path;
}

// The client account for this server; user and password stay empty in Anonymous mode, where user_
// and password_ are never set.
net::CuentaFtp FtpServer::account() const
{
    net::CuentaFtp c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.puerto = port_;
    c.usuario = user_;
    c.clave = password_;
    c.tiempos = {5, 10};
    return c;
}

// The spawn log (stdout and stderr) followed by vsftpd's own log; a missing file counts as empty.
QString FtpServer::log() const
{
    return QString::fromLocal8Bit(readFile(QDir(dir_.path()).filePath(QStringLiteral("server.log"))) +
                                  readFile(QDir(dir_.path()).filePath(QStringLiteral("vsftpd.log"))));
}

// ---- aiosmtpd ----

SmtpSink::SmtpSink(Tls tls, const QStringList& masArgs) : tls_(tls)
{
    const QDir d(dir_.path());
    QStringList tlsArgs;
    if (tls_ != Tls::None) {
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                       QStringLiteral("-keyout"), d.filePath(QStringLiteral("key.pem")),
                       QStringLiteral("-out"), caFile()});
        const int r = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
            ? openssl.exitCode()
            : -1;
        if (r != 0)
            return;
        // StartTls and Implicit take different aiosmtpd option pairs for the same certificate and
        // key.
        if (tls_ == Tls::StartTls)
            tlsArgs << QStringLiteral("--tlscert") << caFile() << QStringLiteral("--tlskey")
                    << d.filePath(QStringLiteral("key.pem"));
        else
            tlsArgs << QStringLiteral("--smtpscert") << caFile() << QStringLiteral("--smtpskey")
                    << d.filePath(QStringLiteral("key.pem"));
    }
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const int port = freePort();
        QStringList argv{QStringLiteral("/usr/bin/python3"),
                         QStringLiteral("-m"),
                         QStringLiteral("aiosmtpd"),
                         QStringLiteral("-n"),
                         QStringLiteral("-l"),
                         QStringLiteral("127.0.0.1:%1").arg(port)};
        // The Mailbox handler stores each received message in the Maildir of the temporary folder,
        // where messages() reads it.
        argv << tlsArgs << masArgs << QStringLiteral("-c") << QStringLiteral("aiosmtpd.handlers.Mailbox")
             << d.filePath(QStringLiteral("Maildir"));
        if (proc_.start(argv, port, d.filePath(QStringLiteral("server.log"))))
            port_ = port;
    }
}

QString SmtpSink::caFile() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("cert.pem"));
}

// Files from Maildir/new and Maildir/cur are sorted by modification time in milliseconds, with the
// path breaking ties, so the order follows arrival as far as timestamps show it. An unreadable
// file gives an empty entry.
QList<QByteArray> SmtpSink::messages() const
{
    struct Item {
        qint64 when;
        QString name;
    };
    QList<Item> items;
    for (const char* sub : {"new", "cur"}) {
        QDir m(QDir(dir_.path()).filePath(QStringLiteral("Maildir/") + QLatin1String(sub)));
        for (const QFileInfo& fi : m.entryInfoList(QDir::Files))
            items.append({fi.lastModified().toMSecsSinceEpoch(), fi.absoluteFilePath()});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.when != b.when ? a.when < b.when : a.name < b.name;
    });
    QList<QByteArray> r;
    for (const Item& i : items)
        r << readFile(i.name);
    return r;
}

// Polls every 50 ms until at least count messages exist or ms has passed, counting only sleep
// time. It returns what it has even when short; ms = 10000 gives up to 201 checks and ms = 0 one
// check.
QList<QByteArray> SmtpSink::waitForMessages(int count, int ms) const
{
    QList<QByteArray> r;
    for (int waited = 0; waited <= ms; waited += 50) {
        r = messages();
        if (r.size() >= count)
            break;
        QThread::msleep(50);
    }
    return r;
}

net::CuentaSmtp SmtpSink::account() const
{
    net::CuentaSmtp c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.puerto = port_;
    // Implicit maps to Implicito, StartTls to Obligatorio and None to Opcional. The CA file is set
    // only with TLS, so the client can trust the self-signed certificate.
    c.modo = tls_ == Tls::Implicit ? net::ModoTls::Implicito
        : tls_ == Tls::StartTls    ? net::ModoTls::Obligatorio
                                   : net::ModoTls::Opcional;
    if (tls_ != Tls::None)
        c.ficheroCA = caFile();
    c.tiempos = {5, 10};
    return c;
}

QString SmtpSink::log() const
{
    return QString::fromLocal8Bit(readFile(QDir(dir_.path()).filePath(QStringLiteral("server.log"))));
}

// ---- dovecot ----

Pop3Server::Pop3Server()
{
    // run and state hold dovecot's runtime files. Maildir and its three subfolders belong to the
    // dovecot user, since userdb runs mail access as uid dovecot.
    openForAll(dir_);
    const QDir d(dir_.path());
    for (const char* sub : {"run", "state", "Maildir/new", "Maildir/cur", "Maildir/tmp"})
        d.mkpath(QLatin1String(sub));
    for (const char* sub : {"Maildir", "Maildir/new", "Maildir/cur", "Maildir/tmp"})
        chownTo(d.filePath(QLatin1String(sub)), "dovecot");
    // One "user:{PLAIN}password" line, read by the passwd-file passdb in the config below.
    writeFile(d.filePath(QStringLiteral("passwd")),
              (user() + QStringLiteral(":{PLAIN}") + password() + QLatin1Char('\n')).toUtf8());
    // Each attempt rewrites dovecot.conf for a fresh port, with plaintext login allowed and ssl
    // off. -F keeps dovecot in the foreground, so stop() signals the server itself.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const int port = freePort();
        const QByteArray base = QFile::encodeName(d.path());
        QByteArray conf = "base_dir = " + base +
            "/run\n"
            "state_dir = " +
            base +
            "/state\n"
            "log_path = " +
            base +
            "/dovecot.log\n"
            "protocols = pop3\nlisten = 127.0.0.1\nssl = no\n"
            "disable_plaintext_auth = no\nauth_mechanisms = plain login\n"
            "first_valid_uid = 100\n"
            "mail_location = maildir:" +
            base +
            "/Maildir\n"
            "pop3_uidl_format = %08Xu%08Xv\n"
            "passdb {\n  driver = passwd-file\n  args = " +
            base +
            "/passwd\n}\n"
            "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=" +
            base +
            "/Maildir\n}\n"
            "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n"
            "    port = " +
            QByteArray::number(port) +
            "\n  }\n}\n"
            "service anvil {\n  chroot =\n}\n";
        const QString confFile = d.filePath(QStringLiteral("dovecot.conf"));
        writeFile(confFile, conf);
        if (proc_.start(
                {QStringLiteral("/usr/sbin/dovecot"), QStringLiteral("-F"), QStringLiteral("-c"), confFile},
                port, d.filePath(QStringLiteral("server.log"))))
            port_ = port;
    }
}

void Pop3Server::addMessage(const QByteArray& raw)
{
    const QDir d(dir_.path());
    // The name joins the current seconds, a per-object counter and the PID, so calls within the
    // same second still differ. Example: the third call gives "…M3P…".
    const QString name = QStringLiteral("%1.M%2P%3.tramexa")
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(++added_)
                             .arg(getpid());
    // The message is written under tmp and renamed into new, so dovecot never sees a half-written
    // file in new.
    const QString tmp = d.filePath(QStringLiteral("Maildir/tmp/") + name);
    QByteArray data = raw;
    data.replace("\r\n", "\n"); // Maildir files keep bare line feeds
    writeFile(tmp, data);
    // The dovecot user needs to own the file to move it to cur or delete it.
    chownTo(tmp, "dovecot");
    QFile::rename(tmp, d.filePath(QStringLiteral("Maildir/new/") + name));
}

int Pop3Server::storedMessages() const
{
    const QDir d(dir_.path());
    // Counts new and cur, not tmp, so a message deleted over POP3 lowers the count.
    return int(QDir(d.filePath(QStringLiteral("Maildir/new"))).entryList(QDir::Files).size() +
               QDir(d.filePath(QStringLiteral("Maildir/cur"))).entryList(QDir::Files).size());
}

net::CuentaPop3 Pop3Server::account() const
{
    net::CuentaPop3 c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.puerto = port_;
    c.usuario = user();
    c.clave = password();
    c.tiempos = {5, 10};
    return c;
}

QString Pop3Server::log() const
{
    return QString::fromLocal8Bit(readFile(QDir(dir_.path()).filePath(QStringLiteral("server.log"))) +
                                  readFile(QDir(dir_.path()).filePath(QStringLiteral("dovecot.log"))));
}

namespace {

// The peer serves one connection at a time and keeps accepting after QUIT. Every command line is
// appended to the commands log. Data sent over an FTP data connection is read and discarded once
// the first reply line starts with "1", and a DATA body is read only when that line starts with
// "354". An OSError ends only the current connection.
const char* const peerScript = R"(import json, socket, sys
port, rules_file, log_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]
cfg = json.load(open(rules_file))
log = open(log_file, 'a')
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(('127.0.0.1', port))
srv.listen(5)
def send(c, line):
    c.sendall((line + '\r\n').encode('latin-1'))
while True:
    c, _ = srv.accept()
    data = None
    try:
        f = c.makefile('rb')
        send(c, cfg['greeting'])
        for raw in f:
            cmd = raw.decode('latin-1').rstrip('\r\n')
            log.write(cmd + '\n')
            log.flush()
            up = cmd.upper()
            if up.startswith('EPSV') or up.startswith('PASV'):
                data = socket.socket()
                data.bind(('127.0.0.1', 0))
                data.listen(1)
                p = data.getsockname()[1]
                if up.startswith('EPSV'):
                    send(c, '229 Entering Extended Passive Mode (|||%d|)' % p)
                else:
                    send(c, '227 Entering Passive Mode (127,0,0,1,%d,%d)' % (p >> 8, p & 255))
                continue
            reply = cfg['otherwise']
            for prefix, r in cfg['rules']:
                if up.startswith(prefix.upper()):
                    reply = r
                    break
            lines = reply.split('|')
            transfer = up.startswith('DATA') or (data is not None and up[:4] in ('STOR', 'APPE', 'RETR', 'LIST', 'NLST'))
            if not transfer:
                for x in lines:
                    send(c, x)
            else:
                send(c, lines[0])
                if up.startswith('DATA'):
                    if lines[0].startswith('354'):
                        for l in f:
                            if l == b'.\r\n':
                                break
                elif lines[0].startswith('1'):
                    d, _ = data.accept()
                    while d.recv(65536):
                        pass
                    d.close()
                if data is not None and not up.startswith('DATA'):
                    data.close()
                    data = None
                for x in lines[1:]:
                    send(c, x)
            if up.startswith('QUIT'):
                break
    except OSError:
        pass
    c.close()
)";

} // namespace

ScriptedPeer::ScriptedPeer(const QByteArray& greeting, const QList<QPair<QByteArray, QByteArray>>& rules,
                           const QByteArray& otherwise)
{
    const QDir d(dir_.path());
    {
        // If either file can't be written the constructor returns with port_ 0, so ok() is false.
        QFile f(d.filePath(QStringLiteral("peer.py")));
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(peerScript);
    }
    {
        // Escapes only quotes and backslashes; every other byte is copied as is.
        auto json = [](const QByteArray& b) {
            QByteArray r = "\"";
            for (char c : b)
                r += c == '"' || c == '\\' ? QByteArray("\\") + c : QByteArray(1, c);
            return r + "\"";
        };
        // Example: greeting "220 hi" and rules {{"EHLO", "250 ok"}} give {"greeting": "220 hi",
        // "otherwise": "500 unknown", "rules": [["EHLO", "250 ok"]]}. The rules keep their order,
        // which the script relies on to pick the first match.
        QByteArray j = "{\"greeting\": " + json(greeting) + ", \"otherwise\": " + json(otherwise) +
            ", \"rules\": [";
        for (qsizetype i = 0; i < rules.size(); ++i)
            j += (i ? ", [" : "[") + json(rules[i].first) + ", " + json(rules[i].second) + "]";
        j += "]}";
        QFile f(d.filePath(QStringLiteral("rules.json")));
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(j);
    }
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const int port = freePort();
        // The script takes port, rules file and commands log as arguments; peer.log gets Python's
        // own output and errors.
        if (proc_.start({QStringLiteral("/usr/bin/python3"), d.filePath(QStringLiteral("peer.py")),
                         QString::number(port), d.filePath(QStringLiteral("rules.json")),
                         d.filePath(QStringLiteral("commands.log"))},
                        port, d.filePath(QStringLiteral("peer.log"))))
            port_ = port;
    }
}

QString ScriptedPeer::commands() const
{
    // Empty before the script has opened the file, and otherwise one line for each command
    // received so far.
    QFile f(QDir(dir_.path()).filePath(QStringLiteral("commands.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Opcional with no CA file, since the peer never offers TLS unless a rule says so.
net::CuentaSmtp ScriptedPeer::smtpAccount() const
{
    net::CuentaSmtp c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.puerto = port_;
    c.modo = net::ModoTls::Opcional;
    c.tiempos = {3, 5};
    return c;
}

// Fixed credentials that the peer never checks; they show up in commands() as the client sends
// them.
net::CuentaFtp ScriptedPeer::ftpAccount() const
{
    net::CuentaFtp c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.puerto = port_;
    c.usuario = QStringLiteral("tienda");
    c.clave = QStringLiteral("clave");
    c.tiempos = {3, 5};
    return c;
}

} // namespace testsupport
