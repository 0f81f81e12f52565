// main: core
// links: tramexa_services_delivery
// Packing and unpacking with no ZIP progress window installed (a core application, the jobs).
#include "TestSupport.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "services/zip/UnZip.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT returns only from this helper; the test goes on and fails later at its
// comparisons.
void escribir(const QString& fichero, const QByteArray& bytes)
{
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as an empty array, so the comparison fails instead of erroring.
QByteArray leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// CLIENTES.QV is not one of TablasArticulos. Packing must take exactly the table files, delete
// them, and leave CLIENTES.QV in place.
TEST(EnviosSinVentana, PackingDeletesOnlyWhatWentInAndUnpackingRestoresIt)
{
    testsupport::ProgramHome home;
    const QString carpeta = home.file(QStringLiteral("XML"));
    QDir().mkpath(carpeta);
    TParametrosEnvio parametros;
    // With the scale switch off, no DATOSDIBAL.QV member is required.
    parametros.Generar_Fichero_CSV_DIBAL = false;
    QStringList esperados;
    for (QStringView t : TablasArticulos) {
        escribir(carpeta + QLatin1Char('/') + t.toString() + QStringLiteral(".QV"),
                 QByteArray("<DATAPACKET/>") + t.toString().toLatin1());
        esperados << t.toString() + QStringLiteral(".QV");
    }
    // The member list is compared unsorted against this sorted list, so the archive must hold its
    // members in name order.
    esperados.sort();
    escribir(carpeta + QStringLiteral("/CLIENTES.QV"), "<DATAPACKET/>CLIENTES");
    const QString zip = carpeta + QStringLiteral("/Articulos_y_Precios.zip");
    dialogos_prueba::GuionDialogos guion; // any box fails the test
    ASSERT_TRUE(ComprimirFicherosTraspaso(zip, false, parametros.Generar_Fichero_CSV_DIBAL));
    QStringList miembros;
    TUnZip().GetFileList(zip, miembros);
    // Each GetFileList entry holds tab-separated fields; the member name is the first one.
    for (QString& m : miembros)
        m = m.section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(miembros, esperados);
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("/ARTICULOS.QV")));
    EXPECT_TRUE(QFile::exists(carpeta + QStringLiteral("/CLIENTES.QV")));

    // Unpacking must bring back the deleted files with their bytes, e.g. ARTICULOS.QV as
    // "<DATAPACKET/>ARTICULOS".
    EXPECT_TRUE(DescomprimirFichero(zip));
    EXPECT_EQ(leer(carpeta + QStringLiteral("/ARTICULOS.QV")), QByteArray("<DATAPACKET/>ARTICULOS"));
    EXPECT_EQ(leer(carpeta + QStringLiteral("/FORMATOS.QV")), QByteArray("<DATAPACKET/>FORMATOS"));
    EXPECT_TRUE(guion.mostrados().empty());
}

// With the scale switch on the scale file is a member like the tables: without it (or without
// any table) no package is made, the old one stays and the table files wait for the next run.
TEST(EnviosSinVentana, AMissingMemberFailsThePackage)
{
    testsupport::ProgramHome home;
    const QString carpeta = home.file(QStringLiteral("XML"));
    QDir().mkpath(carpeta);
    for (QStringView t : TablasArticulos)
        escribir(carpeta + QLatin1Char('/') + t.toString() + QStringLiteral(".QV"), "<DATAPACKET/>");
    const QString zip = carpeta + QStringLiteral("/Articulos_y_Precios.zip");
    // The known bytes show later that a failed packing left the old archive untouched.
    escribir(zip, "anterior");
    dialogos_prueba::GuionDialogos guion;
    // Every box is answered OK, so the failure message is shown once and can be inspected.
    guion.siempre(mrOk);
    // The third argument asks for the scale file, which was never written, so the package fails.
    EXPECT_FALSE(ComprimirFicherosTraspaso(zip, false, true));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains(QStringLiteral("DATOSDIBAL.QV")))
        << guion.ultimo().texto.toStdString();
    EXPECT_EQ(leer(zip), QByteArray("anterior"));
    EXPECT_TRUE(QFile::exists(carpeta + QStringLiteral("/ARTICULOS.QV")));
}

TEST(EnviosSinVentana, ABadArchiveIsAFailureTheCallerHearsOf)
{
    testsupport::ProgramHome home;
    dialogos_prueba::GuionDialogos guion;
    guion.siempre(mrOk);
    // A zip path inside folders that do not exist must fail and raise at least one box.
    EXPECT_FALSE(ComprimirFicherosTraspaso(home.file(QStringLiteral("no/existe/C.zip")), true, false));
    ASSERT_FALSE(guion.mostrados().empty());

    const QString roto = home.file(QStringLiteral("roto.zip"));
    escribir(roto, "esto no es un zip");
    // Counting the boxes first means only those raised by the broken archive are checked.
    const size_t antes = guion.mostrados().size();
    EXPECT_FALSE(DescomprimirFichero(roto));
    ASSERT_GT(guion.mostrados().size(), antes);
    EXPECT_TRUE(guion.mostrados().back().texto.startsWith(QStringLiteral("Error al descomprimir: ")))
        << guion.mostrados().back().texto.toStdString();
}
