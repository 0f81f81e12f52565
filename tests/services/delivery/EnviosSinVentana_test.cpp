// main: core
// links: tramexa_services_delivery
// Packing and unpacking with no ZIP progress window installed (a core application, the jobs).
#include "ParametrosPrueba.h"
#include "TestSupport.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/zip/UnZip.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void escribir(const QString& fichero, const QByteArray& bytes)
{
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(EnviosSinVentana, PackingDeletesOnlyWhatWentInAndUnpackingRestoresIt)
{
    testsupport::ProgramHome home;
    const QString carpeta = home.file(QStringLiteral("XML"));
    QDir().mkpath(carpeta);
    ParametrosPrueba().Generar_Fichero_CSV_DIBAL = false;
    for (const char* t : {"ARTICULOS", "FORMATOS", "CLIENTES"})
        escribir(carpeta + QLatin1Char('/') + QLatin1String(t) + QStringLiteral(".QV"),
                 QByteArray("<DATAPACKET/>") + t);
    const QString zip = carpeta + QStringLiteral("/Articulos_y_Precios.zip");
    dialogos_prueba::GuionDialogos guion; // any box fails the test
    ASSERT_TRUE(ComprimirFicherosTraspaso(zip, false, ParametrosPrueba().Generar_Fichero_CSV_DIBAL));
    QStringList miembros;
    TUnZip().GetFileList(zip, miembros);
    for (QString& m : miembros)
        m = m.section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(miembros, (QStringList{"ARTICULOS.QV", "FORMATOS.QV"}));
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("/ARTICULOS.QV")));
    EXPECT_TRUE(QFile::exists(carpeta + QStringLiteral("/CLIENTES.QV")));

    EXPECT_TRUE(DescomprimirFichero(zip));
    EXPECT_EQ(leer(carpeta + QStringLiteral("/ARTICULOS.QV")), QByteArray("<DATAPACKET/>ARTICULOS"));
    EXPECT_EQ(leer(carpeta + QStringLiteral("/FORMATOS.QV")), QByteArray("<DATAPACKET/>FORMATOS"));
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST(EnviosSinVentana, ABadArchiveIsAFailureTheCallerHearsOf)
{
    testsupport::ProgramHome home;
    dialogos_prueba::GuionDialogos guion;
    guion.siempre(mrOk);
    EXPECT_FALSE(ComprimirFicherosTraspaso(home.file(QStringLiteral("no/existe/C.zip")), true, false));
    ASSERT_FALSE(guion.mostrados().empty());

    const QString roto = home.file(QStringLiteral("roto.zip"));
    escribir(roto, "esto no es un zip");
    const size_t antes = guion.mostrados().size();
    EXPECT_FALSE(DescomprimirFichero(roto));
    ASSERT_GT(guion.mostrados().size(), antes);
    EXPECT_TRUE(guion.mostrados().back().texto.startsWith(QStringLiteral("Error al descomprimir: ")))
        << guion.mostrados().back().texto.toStdString();
}
