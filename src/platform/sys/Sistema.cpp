/*
 * Locates the program and describes the current user. It finds the program folder and resolves
 * paths under it ignoring case. It also gives the login name, the documents folder and the build
 * version, and starts other programs detached without a shell.
 */
#include "platform/sys/Sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace sys {

QString programFolder()
{
    const QString home = qEnvironmentVariable("TRAMEXA_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    // Before a QCoreApplication exists, the link target of /proc/self/exe is used, and the current
    // folder when that link cannot be read.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.symLinkTarget().isEmpty() ? QDir::currentPath()
                                         : QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString resolveIgnoringCase(const QString& base, const QString& relativePath)
{
    QString path = base;
    QString rel = relativePath;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool walking = true; // once a part is missing, nothing below it can be found
    for (const QString& part : parts) {
        QString name = part;
        // The exact name is tried first, and the folder is listed only when it is missing. With
        // "Config/Envio.ini" and a folder "config" on disk, "config" is used and walking
        // continues. With no match, the remaining parts are appended as given.
        if (walking && !QFileInfo::exists(QDir(path).filePath(part))) {
            walking = false;
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    name = e;
                    walking = true;
                    break;
                }
        }
        path = QDir(path).filePath(name);
    }
    return path;
}

QString programFile(const QString& relativePath)
{
    return resolveIgnoringCase(programFolder(), relativePath);
}

QString userName()
{
    QString name;
    if (const passwd* pw = getpwuid(getuid()))
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER"));
    return name.left(256).trimmed();
}

QString documentsFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return QString();
    return QDir::cleanPath(dir);
}

QString version()
{
    return QStringLiteral(TRAMEXA_VERSION);
}

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (program.trimmed().isEmpty())
        return false;
    QString exe = program;
    // A name without a slash is looked up in PATH; a path with a slash is used as given.
    if (!program.contains(QLatin1Char('/'))) {
        exe = QStandardPaths::findExecutable(program);
        if (exe.isEmpty())
            return false;
    }
    // startDetached runs the executable directly, so the arguments are never split or interpreted.
    return QProcess::startDetached(exe, arguments, workingFolder);
}

} // namespace sys
