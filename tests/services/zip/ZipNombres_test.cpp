// Name matching shared by the writer and the reader.
#include "services/zip/Zip.h"
#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* a;
    const char* b;
    bool coincide;
};

TEST(ZipNombres, CoincideComodines)
{
    const Caso casos[] = {
        {"", "", true},
        {"", "*", true},
        {"*", "", true},
        {"", "A", false},
        {"*", "CUALQUIERA", true},
        {"A*", "ARTICULOS", true},
        {"A*S", "ARTICULOS", true},
        {"A*S", "ARTICULO", false},
        {"*OS", "ARTICULOS", true},
        {"?RT*", "ARTICULOS", true},
        {"?", "", false},
        {"ab", "AB", true},
        {"articulos", "ARTICULOS", true},
        {"A**", "A", true},
        {"ARTICULOS", "A*", true}, // the wildcard may be in the second name
        {"ARTICULOS", "?RTI*OS", true},
        {"AB", "A?C", false},
        {"\u00e9", "\u00c9", true},  // é: in the table
        {"\u00f1", "\u00d1", false}, // ñ: left unchanged
        {"\u00e7", "\u00c7", false}, // ç: left unchanged
        {"\u0161", "\u0160", true},  // 0x9A -> 0x8A
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CoincideComodines(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.coincide)
            << c.a << " / " << c.b;
}

TEST(ZipNombres, ManyStarsStayFast)
{
    // Names from an archive may be full of wildcards; the comparison must not blow up.
    QString a = QString("*A").repeated(60) + "Z";
    QString b = QString("A*").repeated(60) + "Y";
    EXPECT_FALSE(CoincideComodines(a + "Q", b.replace('*', '?') + "R"));
    EXPECT_TRUE(CoincideComodines(a, QString("A").repeated(70) + "Z"));
}

TEST(ZipNombres, MismoFichero)
{
    const Caso casos[] = {
        {"/d/*.*", "/d/A.QV", true},      {"/d/*.*", "/d/SIN", true},
        {"/d/*.QV", "/d/a.qv", true},     {"/d/*.QV", "/D/A.QV", false},   // folders compare exactly
        {"/d/*.*", "/d/sub/A.QV", false}, {"/d/*.QVX", "/d/A.QVXY", true}, // three characters of extension
        {"/d/A.QVXY", "/d/A.QVXZ", true}, {"/d/A.QV", "/d/A.QVX", false},
        {"/d/*.QV", "/d/A.B.QV", true}, // base up to the first dot, extension after the last
        {"/d.x/*", "/d.x/A", true},     // a dot in the folder is not an extension
        {"/d/P.ZIP", "/d/P.ZIP", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MismoFichero(c.a, c.b), c.coincide) << c.a << " / " << c.b;
}

} // namespace
