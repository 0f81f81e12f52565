/*
 * Checks the free functions that save a grid's column list as ini keys, read it back, and change
 * one column's title. Each column becomes a key named after its field. The key's value joins the
 * column's remaining tab-separated parts with the delimiter given, and reading rejoins them with
 * tabs in key order. Malformed entries either raise TqvErrorDisposicion or are trimmed, and a
 * second round trip must leave the trimmed form unchanged.
 */
#include "TestSupport.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "platform/ini/IniFile.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Delimiter used between the parts of each stored value.
const QString d = QStringLiteral(";;");
}

TEST(Rejillas, IdaYVueltaConMarcaYGrupo)
{
    testsupport::ProgramHome home;
    const QStringList columnas{"CODIGO\t8\tCódigo\tF", "NOMBRE\t35\tNombre\t", "PRECIO\t10\tPrecio",
                               "STOCK\t6\tStock\tF\tAlmacén"};
    {
        ini::IniFile f(home.file(kFicheroRejillas));
        f.writeString("FormXqvDBGrid", "VIEJA", "1;;x;;F"); // erased before writing
        qvEscribirDisposicion(f, "FormXqvDBGrid", columnas, d);
        f.save();
    }
    const ini::IniFile f(home.file(kFicheroRejillas));
    EXPECT_EQ(f.keys("FormXqvDBGrid"), (QStringList{"CODIGO", "NOMBRE", "PRECIO", "STOCK"}));
    // An empty flag stays empty rather than being filled.
    EXPECT_EQ(f.readString("FormXqvDBGrid", "NOMBRE"), "35;;Nombre;;");
    EXPECT_EQ(f.readString("FormXqvDBGrid", "PRECIO"), "10;;Precio;;F"); // three items: "F"
    EXPECT_EQ(f.readString("FormXqvDBGrid", "STOCK"), "6;;Stock;;F;;Almacén");
    EXPECT_EQ(qvLeerDisposicion(f, "FormXqvDBGrid", d),
              (QStringList{"CODIGO\t8\tCódigo\tF", "NOMBRE\t35\tNombre\t", "PRECIO\t10\tPrecio\tF",
                           "STOCK\t6\tStock\tF\tAlmacén"}));
    // A section that does not exist reads as an empty list, with no error.
    EXPECT_TRUE(qvLeerDisposicion(f, "OtraSeccion", d).isEmpty());
}

TEST(Rejillas, UnGrupoEnBlancoNoEsGrupoYLaDisposicionQuedaAlPrimerPaso)
{
    testsupport::ProgramHome home;
    // Read from a file edited by hand: a group of blanks and a part after it.
    const QStringList leidas{"STOCK\t6\tStock\tF\t \t\tx", "PVP\t8\tP.V.P.\tF\t\u00A0"};
    // Two round trips: the first writes leidas, the second rewrites what the first read, to show
    // the trimmed form is stable.
    QStringList pasos[2];
    for (QStringList& paso : pasos) {
        ini::IniFile f(home.file(kFicheroRejillas));
        qvEscribirDisposicion(f, "S", &paso == &pasos[0] ? leidas : pasos[0], d);
        f.save();
        paso = qvLeerDisposicion(ini::IniFile(home.file(kFicheroRejillas)), "S", d);
    }
    EXPECT_EQ(pasos[0], (QStringList{"STOCK\t6\tStock\tF", "PVP\t8\tP.V.P.\tF"}));
    EXPECT_EQ(pasos[1], pasos[0]);
}

TEST(Rejillas, EntradaSinDelimitador)
{
    testsupport::ProgramHome home;
    ini::IniFile f(home.file(kFicheroRejillas));
    f.writeString("S", "CODIGO", "8;;Código;;F");
    // "35" has no delimiter, so reading the section throws.
    f.writeString("S", "NOMBRE", "35");
    EXPECT_THROW(qvLeerDisposicion(f, "S", d), TqvErrorDisposicion);
}

TEST(Rejillas, CambiarTituloColumna)
{
    // Only the third part, the title, is replaced; width, flag and group are kept.
    QStringList c{"CODIGO\t8\tCódigo\tF", "CANTIDAD1\t9\tCant.\t", "CANTIDAD2\t9\tCant.\tF\tStocks"};
    EXPECT_TRUE(qvCambiarTituloColumna(c, "CANTIDAD1", "Tienda"));
    EXPECT_TRUE(qvCambiarTituloColumna(c, "CANTIDAD2", "Almacén"));
    EXPECT_FALSE(qvCambiarTituloColumna(c, "cantidad1", "x")); // exact match only
    EXPECT_EQ(
        c,
        (QStringList{"CODIGO\t8\tCódigo\tF", "CANTIDAD1\t9\tTienda\t", "CANTIDAD2\t9\tAlmacén\tF\tStocks"}));
}
