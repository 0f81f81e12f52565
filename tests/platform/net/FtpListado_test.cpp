/*
 * Tests the FTP listing helpers. AnalizarLineaListado turns one line of a Unix-style or DOS-style
 * detailed listing into a valid flag, a folder flag and a name. CombinarListados takes names from
 * a name-only listing and takes each one's kind from the matching detailed line.
 * MotivoNombreRemotoNoValido returns a non-empty reason for a remote name that must not be used as
 * a local file name. Cases sit in tables checked in loops, and every failure is tagged with its
 * input.
 */
#include "platform/net/FtpListado.h"
#include <gtest/gtest.h>

using net::AnalizarLineaListado;

TEST(FtpListado, LinesOfUnixAndDosListings)
{
    // One listing line and what parsing it must give. The name is checked only when the line is
    // valid.
    struct Caso {
        const char* linea;
        bool valida;
        bool carpeta;
        const char* nombre;
    };
    // A symbolic link reads as a file named by the part before the arrow. A Unix line without a
    // group column still parses.
    const Caso casos[] = {
        {"drwxr-xr-x    2 ftp      ftp          4096 Dec 10 10:00 PROCESADOS", true, true, "PROCESADOS"},
        {"-rw-r--r--    1 ftp      ftp          1234 Dec 10 10:00 Envio 0001.zip", true, false,
         "Envio 0001.zip"},
        // A numeric owner and group is still the Unix form.
        {"-rw-r--r--    1 1000     1000         1234 Dec 10 10:00 A.zip", true, false, "A.zip"},
        // Blanks that start a name belong to it; the year form of old files.
        {"-rw-r--r--    1 ftp      ftp            10 Jan  3  2025   dos blancos.zip", true, false,
         "  dos blancos.zip"},
        {"-rw-r--r--    1 ftp          10 Jan  3 09:15 singrupo.zip", true, false, "singrupo.zip"},
        {"lrwxrwxrwx    1 ftp      ftp             5 Dec 10 10:00 enlace -> otro", true, false, "enlace"},
        {"12-10-26  10:00AM       <DIR>          PROCESADOS", true, true, "PROCESADOS"},
        {"12-10-26  10:00AM                 2048 Paquete Tienda.zip", true, false, "Paquete Tienda.zip"},
        {"total 12", false, false, ""},
        {"", false, false, ""},
        {"basura sin forma", false, false, ""},
    };
    for (const Caso& c : casos) {
        const net::EntradaListado e = AnalizarLineaListado(QString::fromUtf8(c.linea));
        EXPECT_EQ(e.valida, c.valida) << c.linea;
        EXPECT_EQ(e.carpeta, c.carpeta) << c.linea;
        if (c.valida) {
            EXPECT_EQ(e.nombre.toStdString(), c.nombre) << c.linea;
        }
    }
}

TEST(FtpListado, NamesComeFromTheNameListingAndKindFromTheDetails)
{
    // Names are taken from this list as written, leading blanks included. "total 8" matches no
    // name and is ignored.
    const QStringList nombres = {"PROCESADOS", "  blanco.zip", "A.zip", "solo_en_nlst.zip"};
    const QStringList detalle = {"total 8", "12-10-26  10:00AM       <DIR>          PROCESADOS",
                                 "12-10-26  10:00AM                   10   blanco.zip",
                                 "-rw-r--r--    1 1000     1000         1234 Dec 10 10:00 A.zip"};
    const auto r = net::CombinarListados(nombres, detalle);
    ASSERT_EQ(r.size(), 4);
    EXPECT_TRUE(r[0].carpeta);
    EXPECT_EQ(r[1].nombre, QStringLiteral("  blanco.zip"));
    EXPECT_FALSE(r[1].carpeta);
    EXPECT_FALSE(r[2].carpeta);
    // solo_en_nlst.zip has no detailed line and is kept as a file, not a folder.
    EXPECT_FALSE(r[3].carpeta);
}

TEST(FtpListado, NamesThatCouldLeaveTheLocalFolderAreRefused)
{
    // An empty name, either kind of path separator, a dot name, a drive prefix and control
    // characters each give a reason.
    for (const char* malo :
         {"", "../x.zip", "a/b.zip", "a\\b.zip", "..", ".", "C:x.zip", "x\x01.zip", "x\ty.zip"})
        EXPECT_FALSE(net::MotivoNombreRemotoNoValido(QString::fromLatin1(malo)).isEmpty()) << malo;
    // Dots inside or at the start of a name, blanks and non-ASCII letters are all accepted.
    for (const char* bueno : {"A.zip", "Envio_TPV_10-12-2026.zip", " con blanco.zip", "Pañería.zip",
                              "Envio..diciembre.zip", "...zip"})
        EXPECT_TRUE(net::MotivoNombreRemotoNoValido(QString::fromUtf8(bueno)).isEmpty()) << bueno;
}
