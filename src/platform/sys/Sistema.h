#pragma once
#include <QString>
#include <QStringList>

namespace sys {

// The program folder: $TRAMEXA_HOME when set, else the running executable's folder. No trailing
// separator.
QString programFolder();
// A file or folder of the program folder; the relative path may use "\" or "/" and its parts
// are matched ignoring case when the exact name is not there (settings were made on Windows).
QString programFile(const QString& relativePath);
// Resolves relativePath under base part by part, exact name first, then ignoring case; parts
// that do not exist are kept as given.
QString resolveIgnoringCase(const QString& base, const QString& relativePath);

// The login name of the current user (at most 256 characters, trimmed), or "".
QString userName();

// The user's documents folder (XDG documents directory) without trailing separator, or "" when
// it does not exist. The folder is never created.
QString documentsFolder();

// The program's version, as set by the build ("0.1.0").
QString version();

// Opens a file or page with the desktop's handler for its type. False when none takes it.
bool openWithDesktop(const QString& fileOrUrl);

// Starts a program detached with exactly these arguments, never through a shell. The program is
// looked up in PATH when it has no folder. False when it cannot be started.
bool startProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder = QString());

} // namespace sys
