/*
 * Exercises the sys helpers against the real environment. They cover the program folder, taken
 * from TRAMEXA_HOME or else from the executable's folder, and lookup of files in it that ignores
 * case. They also cover the user name from the password database, the documents folder from the
 * XDG user-dirs file, the build version, opening files through QDesktopServices, and starting a
 * program without a shell. Escritorio registers itself as the handler for file URLs, so calls to
 * openWithDesktop can be watched without launching anything. Its destructor removes the handler
 * again, so it has to live only as long as the test that uses it.
 */
#include "platform/sys/Sistema.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Takes the URLs the desktop would open, so nothing is launched.
class Escritorio : public QObject {
    Q_OBJECT
public:
    // The slot is found by its name at call time, so renaming abrir would leave the URLs
    // unrecorded without any compile error.
    Escritorio() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir"); }
    ~Escritorio() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> abiertas;
public slots:
    void abrir(const QUrl& url) { abiertas << url; }
};

TEST(Sistema, ProgramFolderIsTramexaHomeOrTheExecutablesFolder)
{
    {
        testsupport::ProgramHome home;
        EXPECT_EQ(sys::programFolder(), QDir::cleanPath(home.path()));
        EXPECT_EQ(sys::programFile("Envio_TPV.ini"), home.file("Envio_TPV.ini"));
    }
    const QByteArray previo = qgetenv("TRAMEXA_HOME");
    qunsetenv("TRAMEXA_HOME");
    EXPECT_EQ(sys::programFolder(), QCoreApplication::applicationDirPath());
    // The variable is put back only when it held a value before, so an unset variable stays unset.
    if (!previo.isEmpty())
        qputenv("TRAMEXA_HOME", previo);
}

TEST(Sistema, FilesOfTheProgramFolderAreFoundIgnoringCase)
{
    testsupport::ProgramHome home;
    ASSERT_TRUE(QDir(home.path()).mkpath("ImagenesTPV"));
    QFile(home.file("ImagenesTPV/Ayuda.bmp")).open(QIODevice::WriteOnly);
    // Backslash separators are accepted, and each part of the path is matched against the disk
    // ignoring case, so the answer uses the spelling on disk.
    EXPECT_EQ(sys::programFile("ImagenesTPV\\AYUDA.BMP"), home.file("ImagenesTPV/Ayuda.bmp"));
    EXPECT_EQ(sys::programFile("imagenestpv/ayuda.bmp"), home.file("ImagenesTPV/Ayuda.bmp"));
    // What is not there keeps the spelling asked for.
    EXPECT_EQ(sys::programFile("Ayuda\\hh_start.htm"), home.file("Ayuda/hh_start.htm"));
}

TEST(Sistema, UserNameAndDocumentsFolder)
{
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(sys::userName(), QString::fromLocal8Bit(pw->pw_name));

    QTemporaryDir config, documentos;
    const QByteArray previo = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QFile dirs(config.filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // A user-dirs.dirs file that names the temporary folder as the documents folder.
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documentos.path()) + "\"\n");
    dirs.close();
    EXPECT_EQ(sys::documentsFolder(), documentos.path());

    ASSERT_TRUE(QDir(documentos.path()).removeRecursively());
    // A documents folder that does not exist gives an empty string and is not created again.
    EXPECT_EQ(sys::documentsFolder(), ""); // not there: never created
    EXPECT_FALSE(QFileInfo::exists(documentos.path()));
    qputenv("XDG_CONFIG_HOME", previo);
}

TEST(Sistema, VersionComesFromTheBuild)
{
    EXPECT_EQ(sys::version(), QStringLiteral(TRAMEXA_VERSION));
    EXPECT_FALSE(sys::version().isEmpty());
}

TEST(Sistema, OpensFilesAndPagesWithTheDesktopHandler)
{
    Escritorio escritorio;
    EXPECT_TRUE(sys::openWithDesktop("/tmp/Ayuda/página uno.htm"));
    ASSERT_EQ(escritorio.abiertas.size(), 1);
    EXPECT_EQ(escritorio.abiertas[0], QUrl::fromLocalFile("/tmp/Ayuda/página uno.htm"));
    EXPECT_EQ(escritorio.abiertas[0].toLocalFile(), QString::fromUtf8("/tmp/Ayuda/página uno.htm"));
}

TEST(Sistema, StartsAProgramWithItsArgumentUntouchedByAnyShell)
{
    QTemporaryDir dir;
    // The name holds spaces, quotes and command substitutions. Through a shell it would be split
    // up or run commands, so finding exactly one file with this literal name proves the argument
    // arrived untouched.
    const QString nombre = dir.filePath("a b;$(echo x)`y` 'z'.htm");
    ASSERT_TRUE(sys::startProgram("touch", {nombre}, dir.path()));
    // startProgram returns before the child is done, so this polls for up to 5 s (100 × 50 ms).
    for (int i = 0; i < 100 && !QFileInfo::exists(nombre); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo::exists(nombre));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // An unknown program and an empty program name both make startProgram return false.
    EXPECT_FALSE(sys::startProgram("no-existe-este-programa", {nombre}));
    EXPECT_FALSE(sys::startProgram("", {nombre}));
}

} // namespace

#include "Sistema_test.moc"
