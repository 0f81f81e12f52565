/*
 * Tests ini::IniFile, a settings-file reader and writer. They cover reads where section and key
 * names match in any case, the first of two equal keys wins, and typed reads fall back to their
 * defaults. They also cover input decoded from UTF-8 or Windows-1252, and saves that keep
 * comments, blank lines and order while writing UTF-8 with CRLF endings. Spanish errors for
 * unreadable or unwritable paths are checked too. Each test writes raw bytes to prueba.ini in a
 * fresh temporary folder and builds an IniFile from it. It then checks the result through the
 * reader, or byte for byte in what save() wrote back.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares as no content
// instead of stopping the test here.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, not from the test. A failed open
// leaves the file unwritten, and the later checks report it instead.
void escribir(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own QTemporaryDir, removed with the fixture, so no file carries over from one
// test to the next.
class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ruta() const { return dir.filePath(QStringLiteral("prueba.ini")); }
};

TEST_F(IniFileTest, ReadsLikeTheWindowsProfileFunctions)
{
    // The input mixes CRLF and LF endings. It has a comment line, a key and value padded with
    // blanks, two keys differing only in case, and a section name with blanks inside its brackets.
    escribir(ruta(),
             "; comentario\r\n"
             "[Conexion]\r\n"
             "RutaBDV7=/datos/v7.fdb\r\n"
             "  Lista = a,b;\"c\"  \r\n"
             "Vacia=\r\n"
             "Doble=primero\r\n"
             "doble=segundo\r\n"
             "Numero=42\r\n"
             "Malo=abc\r\n"
             "Dos=2\r\n"
             "Cero=0\r\n"
             "[ otra ]\n"
             "x=1\n");
    const ini::IniFile f(ruta());
    EXPECT_EQ(f.readString("CONEXION", "rutabdv7"), "/datos/v7.fdb");
    EXPECT_EQ(f.readString("Conexion", "Lista"), "a,b;\"c\""); // one value, taken as it is
    EXPECT_EQ(f.readString("Conexion", "Vacia", "def"), "");
    // Doble and doble name the same key, and the first line in the file wins.
    EXPECT_EQ(f.readString("Conexion", "Doble"), "primero");
    EXPECT_EQ(f.readString("Conexion", "Falta", "def"), "def");
    EXPECT_EQ(f.readString("Falta", "RutaBDV7", "def"), "def");
    EXPECT_EQ(f.readString("Otra", "x"), "1");
    EXPECT_EQ(f.readInteger("Conexion", "Numero", 7), 42);
    // A value that is not a whole number gives the default, and so does an empty value.
    EXPECT_EQ(f.readInteger("Conexion", "Malo", 7), 7);
    EXPECT_EQ(f.readInteger("Conexion", "Vacia", 7), 7);
    // A non-zero number such as 2 reads as true and 0 reads as false.
    EXPECT_TRUE(f.readBool("Conexion", "Dos", false));
    EXPECT_FALSE(f.readBool("Conexion", "Cero", true));
    EXPECT_TRUE(f.readBool("Conexion", "Malo", true));
    EXPECT_TRUE(f.sectionExists("otra"));
    EXPECT_TRUE(f.valueExists("conexion", "VACIA"));
    EXPECT_FALSE(f.valueExists("conexion", "Falta"));
    // Section names come back in file order and in the file's own spelling, with the blanks inside
    // the brackets trimmed.
    EXPECT_EQ(f.sections(), QStringList({"Conexion", "otra"}));
    EXPECT_EQ(f.keys("Conexion").first(), "RutaBDV7");
}

TEST_F(IniFileTest, DecodesUtf8OrWindows1252)
{
    EXPECT_EQ(ini::IniFile::decode("Espa\xc3\xb1"
                                   "a"),
              QString::fromUtf8("España"));
    EXPECT_EQ(ini::IniFile::decode("\xef\xbb\xbfK=v"), "K=v");               // byte-order mark dropped
    EXPECT_EQ(ini::IniFile::decode("\xef\xbb\xbf\xef\xbb\xbf[S]"), "[S]");   // and every further one
    EXPECT_EQ(ini::IniFile::decode("K=Pe\xf1"), QString::fromUtf8("K=Peñ")); // cut-short UTF-8
    // Once the bytes are not valid UTF-8, they are read as Windows-1252, so 0x80, 0x93 and 0x94
    // come out as the euro sign and curly quotes.
    EXPECT_EQ(ini::IniFile::decode("Espa\xf1"
                                   "a \x80 \x93x\x94"),
              QString::fromUtf8("España € “x”"));

    escribir(ruta(),
             "[Tienda]\r\nNombre=Pe\xf1"
             "a\r\n");
    ini::IniFile f(ruta());
    EXPECT_EQ(f.readString("Tienda", "Nombre"), QString::fromUtf8("Peña"));
    f.save(); // written back as UTF-8
    // The ñ read from one Windows-1252 byte is written back as its two UTF-8 bytes, and the line
    // endings stay CRLF.
    EXPECT_EQ(leer(ruta()).toStdString(),
              std::string("[Tienda]\r\nNombre=Pe\xc3\xb1"
                          "a\r\n"));
}

TEST_F(IniFileTest, SavingKeepsOrderCommentsAndUnknownLines)
{
    escribir(ruta(), "; cabecera\n[A]\nuno=1\n\n; nota de B\n[B]\ndos=2\n");
    ini::IniFile f(ruta());
    f.writeString("a", "UNO", "uno"); // existing key: its own spelling stays
    f.writeString("A", "tres", "3");  // new key: after the last entry of its section
    f.writeInteger("C", "cuatro", 4); // new section: at the end
    f.writeBool("B", "si", true);
    f.writeString("B", "multi", "x\r\ny=z"); // cannot add entries of its own
    f.save();
    // Every line is written back with CRLF. The CR and LF inside multi's value become two blanks,
    // so the value stays on one line and adds no y key.
    EXPECT_EQ(leer(ruta()).toStdString(),
              std::string("; cabecera\r\n[A]\r\nuno=uno\r\ntres=3\r\n\r\n; nota de B\r\n"
                          "[B]\r\ndos=2\r\nsi=1\r\nmulti=x  y=z\r\n[C]\r\ncuatro=4\r\n"));

    // Deletion ignores case as reading does. A fresh IniFile read from disk then checks what
    // save() actually wrote.
    f.deleteKey("b", "DOS");
    f.eraseSection("c");
    f.save();
    const ini::IniFile otra(ruta());
    EXPECT_FALSE(otra.valueExists("B", "dos"));
    EXPECT_FALSE(otra.sectionExists("C"));
    EXPECT_EQ(otra.readString("A", "tres"), "3");
}

TEST_F(IniFileTest, MissingFileIsEmptyAndIsCreatedOnSave)
{
    ini::IniFile f(ruta());
    EXPECT_FALSE(f.exists());
    EXPECT_TRUE(f.sections().isEmpty());
    f.writeString("S", "k", "v");
    f.save();
    // A file created from nothing also gets CRLF endings.
    EXPECT_EQ(leer(ruta()).toStdString(), std::string("[S]\r\nk=v\r\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"prueba.ini"}));
}

TEST_F(IniFileTest, UnreadableOrUnwritableFileRaisesASpanishError)
{
    // A folder named like a settings file cannot be read as one, so the constructor itself throws,
    // carrying the path.
    const QString carpeta = dir.filePath("es_carpeta.ini");
    ASSERT_TRUE(QDir().mkdir(carpeta));
    try {
        ini::IniFile f(carpeta);
        FAIL() << "a folder is no settings file";
    } catch (const ini::IniError& e) {
        EXPECT_TRUE(e.message().startsWith("No es posible leer el fichero de configuración"));
        EXPECT_EQ(e.path(), carpeta);
    }

    // Construction succeeds for a path in a folder that does not exist. The error comes only when
    // save() tries to write.
    ini::IniFile f(dir.filePath("no_existe/prueba.ini"));
    f.writeString("S", "k", "v");
    try {
        f.save();
        FAIL() << "the folder does not exist";
    } catch (const ini::IniError& e) {
        EXPECT_TRUE(e.message().startsWith("No es posible grabar el fichero de configuración"));
    }
}

} // namespace
