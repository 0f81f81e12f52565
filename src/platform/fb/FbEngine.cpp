#include "platform/fb/FbEngine.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <ibase.h>
#include <dlfcn.h>
#include <mutex>

namespace fb {

namespace {

const QByteArray kConfig = "# Written by Tramexa: several processes share an embedded database file.\n"
                           "ServerMode = Classic\n"
                           "UdfAccess = None\n";

QString root_;

} // namespace

// firebird/3.0 beside the client library this process loaded.
QString systemEngineRoot()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&isc_attach_database), &info) == 0 || info.dli_fname == nullptr)
        return QString();
    const QString library = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    const QString candidate = QFileInfo(library).dir().filePath(QStringLiteral("firebird/3.0"));
    return QFileInfo::exists(candidate + QStringLiteral("/plugins")) ? candidate : QString();
}

namespace {

// Complete, with this config, and with the character sets of the installed engine (a package
// upgrade brings new ones).
bool complete(const QString& system, const QString& dir, const QByteArray& config)
{
    QFile conf(dir + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::ReadOnly) || conf.readAll() != config)
        return false;
    const QFileInfo intl(dir + QStringLiteral("/intl/libfbintl.so"));
    return intl.isFile() && intl.size() == QFileInfo(system + QStringLiteral("/intl/libfbintl.so")).size() &&
        QFileInfo(dir + QStringLiteral("/intl/fbintl.conf")).isFile() &&
        QFileInfo(dir + QStringLiteral("/plugins")).isDir();
}

// Built in a folder of its own, then renamed into place, so that processes starting together
// never see half of it.
bool build(const QString& system, const QString& dir, const QByteArray& config)
{
    const QString temp = dir + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(temp + QStringLiteral("/intl"));
    bool ok = true;
    for (const QString& entry : QDir(system).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry == QLatin1String("intl") || entry == QLatin1String("firebird.conf"))
            continue;
        ok = ok && QFile::link(system + QLatin1Char('/') + entry, temp + QLatin1Char('/') + entry);
    }
    // The character sets are not found through a linked folder: their files are copied.
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        const QString from =
            QFileInfo(system + QStringLiteral("/intl/") + QLatin1String(name)).canonicalFilePath();
        ok = ok && QFile::copy(from, temp + QStringLiteral("/intl/") + QLatin1String(name));
    }
    QFile conf(temp + QStringLiteral("/firebird.conf"));
    ok = ok && conf.open(QIODevice::WriteOnly) && conf.write(config) == config.size();
    conf.close();
    if (ok && complete(system, temp, config)) {
        if (QFileInfo::exists(dir) && !complete(system, dir, config))
            QDir(dir).removeRecursively(); // left by an older version or a crash
        if (QDir().rename(temp, dir))
            return true;
    }
    QDir(temp).removeRecursively();
    return complete(system, dir, config); // another process was quicker
}

void prepare()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString system = systemEngineRoot();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (system.isEmpty() || cache.isEmpty())
        return;
    QDir().mkpath(cache + QStringLiteral("/tramexa"));
    QFile::setPermissions(cache + QStringLiteral("/tramexa"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString dir = cache + QStringLiteral("/tramexa/firebird-3.0");
    if (!makeEngineRoot(dir, kConfig))
        return; // the engine's own mode: one process per file, as before
    root_ = dir;
    qputenv("FIREBIRD", QFile::encodeName(dir));
}

} // namespace

bool makeEngineRoot(const QString& dir, const QByteArray& config)
{
    const QString system = systemEngineRoot();
    if (system.isEmpty())
        return false;
    return complete(system, dir, config) || build(system, dir, config);
}

void prepareEmbeddedEngine()
{
    static std::once_flag once;
    std::call_once(once, prepare);
}

QString engineRoot()
{
    return root_;
}

void loadEngine()
{
    prepareEmbeddedEngine();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    // An empty name is refused by every provider, after the library's set-up ran.
    isc_attach_database(status, 0, "", &handle, 0, nullptr);
    if (handle != 0)
        isc_detach_database(status, &handle);
}

bool shutdownEngine()
{
    return fb_shutdown(0, fb_shutrsn_app_stopped) == 0;
}

} // namespace fb
