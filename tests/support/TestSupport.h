#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary folder that also becomes the program folder (TRAMEXA_HOME) while it lives.
class ProgramHome {
public:
    ProgramHome();
    ~ProgramHome();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

QString sourceDir();   // the repository's top folder
QString fixturesDir(); // tests/fixtures

} // namespace testsupport
