// A table file that cannot be written says why: a full disk as such, not the file class's
// "Unknown error", and nothing is left under the file's name.
#include "DiscoLleno.h"
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(EscrituraTabla, AFullDiskIsSaidAsSuch)
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("lleno"));
    testsupport::DiscoPequeno disco(carpeta, 32);
    if (!disco.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    std::vector<data::PacketField> campos(2);
    campos[0].name = "ID";
    campos[0].type = data::FieldType::Integer;
    campos[1].name = "NOMBRE";
    campos[1].type = data::FieldType::String;
    campos[1].size = 60;
    std::vector<data::Row> filas;
    for (int i = 0; i < 3000; ++i)
        filas.push_back({i, QStringLiteral("Artículo de prueba número %1").arg(i)});
    std::vector<const data::Row*> punteros;
    for (const data::Row& r : filas)
        punteros.push_back(&r);
    const QString fichero = QDir(carpeta).filePath(QStringLiteral("ARTICULOS.QV"));
    try {
        data::writePacketFile(fichero, campos, punteros);
        ADD_FAILURE() << "written on a full disk";
    } catch (const data::DataError& e) {
        const QString texto = e.message();
        EXPECT_TRUE(texto.contains(QStringLiteral("el disco está lleno"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("Unknown error"))) << texto.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(fichero));
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A small one still fits.
    punteros.resize(10);
    EXPECT_NO_THROW(data::writePacketFile(fichero, campos, punteros));
}
