// The writer on a disk that fills up: a day's package (a few KB, all in the write buffer) must
// not be put in place empty and called written.
#include "DiscoLleno.h"
#include "services/zip/Zip.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ZipDiscoLleno, AFullDiskGivesFalseSaysWhereAndKeepsTheOldArchive)
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("intercambio"));
    testsupport::DiscoPequeno disco(carpeta, 64);
    if (!disco.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString fuente = dir.filePath(QStringLiteral("TICKETS.QV"));
    {
        QFile f(fuente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray azar(9000, Qt::Uninitialized); // does not deflate: about 9 KB of archive
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(azar.data()), azar.size() / 4);
        f.write(azar);
    }
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("Envio.zip"));
    {
        QFile viejo(archivo);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("anterior");
    }
    for (const int hilos : {1, 0}) {
        SCOPED_TRACE(hilos);
        disco.llenar();
        TZip zip;
        zip.setArcName(archivo);
        zip.setOverwrite(true);
        zip.setHilos(hilos);
        zip.Files() << fuente;
        QStringList errores;
        zip.OnError = [&](QObject*, const QString& t) { errores << t; };
        EXPECT_FALSE(zip.Execute());
        ASSERT_EQ(errores.size(), 1);
        EXPECT_TRUE(errores[0].startsWith(QStringLiteral("No hay espacio en %1:").arg(carpeta)))
            << errores[0].toStdString();
        QFile viejo(archivo);
        ASSERT_TRUE(viejo.open(QIODevice::ReadOnly));
        EXPECT_EQ(viejo.readAll(), QByteArray("anterior"));
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), QStringList{"Envio.zip"});
        QFile::remove(carpeta + QStringLiteral("/.relleno"));
    }
}
