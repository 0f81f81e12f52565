// A file saved through QSaveFile is put in place only when it is known whole.
#include "DiscoLleno.h"
#include "platform/file/GuardadoComprobado.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contenido(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se puede leer>");
}

void escribir(const QString& fichero, const QByteArray& datos)
{
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(datos), datos.size());
}

// The folder holds the file and nothing of ours left over (the disk's own filler is hidden).
QStringList ficheros(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^(?!\\.relleno$)"));
}

} // namespace

// The buffered bytes fail only at the last flush, which QSaveFile::commit() alone would
// swallow, renaming an empty file over the old one.
TEST(GuardadoComprobado, AFullDiskKeepsTheOldFileAndNamesTheFolder)
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("lleno"));
    testsupport::DiscoPequeno disco(carpeta, 64);
    if (!disco.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString fichero = QDir(carpeta).filePath(QStringLiteral("Envio.zip"));
    escribir(fichero, "anterior");
    disco.llenar();

    QSaveFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(QByteArray(9000, 'z')), 9000); // still in Qt's buffer
    bool leido = false;
    const QString texto = fichero::ConfirmarGuardado(f, [&](QIODevice&) {
        leido = true;
        return QString();
    });
    EXPECT_EQ(texto, QStringLiteral("No hay espacio en %1: no se ha podido guardar el fichero Envio.zip.")
                         .arg(QDir::toNativeSeparators(carpeta)));
    EXPECT_FALSE(leido); // nothing whole to read back
    EXPECT_EQ(contenido(fichero), QByteArray("anterior"));
    EXPECT_EQ(ficheros(carpeta), QStringList{"Envio.zip"});
}

// The read-back sees exactly the bytes written, before they take the file's name.
TEST(GuardadoComprobado, TheReadBackDecidesBeforeTheFileIsPutInPlace)
{
    QTemporaryDir dir;
    const QString fichero = dir.filePath(QStringLiteral("datos.bin"));
    const QByteArray nuevo = QByteArray(70000, 'n') + "fin";
    for (const bool acepta : {false, true}) {
        SCOPED_TRACE(acepta ? "accepted" : "refused");
        escribir(fichero, "anterior");
        QSaveFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(nuevo.left(100));
        f.write(nuevo.mid(100));
        QByteArray visto;
        const QString texto = fichero::ConfirmarGuardado(f, [&](QIODevice& escrito) {
            visto = escrito.readAll();
            EXPECT_EQ(contenido(fichero), QByteArray("anterior")); // not yet in place
            return acepta ? QString() : QStringLiteral("mal escrito");
        });
        EXPECT_EQ(visto, nuevo);
        EXPECT_EQ(texto, acepta ? QString() : QStringLiteral("mal escrito"));
        EXPECT_EQ(contenido(fichero), acepta ? nuevo : QByteArray("anterior"));
        EXPECT_EQ(ficheros(dir.path()), QStringList{"datos.bin"});
    }
}
