/*
 * Sets TRAMEXA_HOME to a temporary folder while a ProgramHome lives, restores the earlier state
 * afterwards, and builds paths under the source tree's fixtures.
 */
#include "TestSupport.h"
#include <QDir>

namespace testsupport {

ProgramHome::ProgramHome()
    : previous_(qgetenv("TRAMEXA_HOME")), hadPrevious_(qEnvironmentVariableIsSet("TRAMEXA_HOME"))
{
    qputenv("TRAMEXA_HOME", dir_.path().toLocal8Bit());
}

ProgramHome::~ProgramHome()
{
    // An unset variable goes back to unset, not empty.
    if (hadPrevious_)
        qputenv("TRAMEXA_HOME", previous_);
    else
        qunsetenv("TRAMEXA_HOME");
}

QString sourceDir()
{
    return QStringLiteral(TRAMEXA_SOURCE_DIR);
}

QString fixturesDir()
{
    return QDir(sourceDir()).filePath(QStringLiteral("tests/fixtures"));
}

} // namespace testsupport
