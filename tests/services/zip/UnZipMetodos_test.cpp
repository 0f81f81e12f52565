// Shrink, reduce and implode: archives of other programs, raw decoder streams, and members
// made by our own Shrink encoder.
#include "services/zip/UnZip.h"
#include "services/zip/UnZipFlujo.h"
#include "services/zip/ZipShrink.h"
#include "TestSupport.h"
#include "ZipPruebas.h"
#include <QDirIterator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zippruebas;

namespace {

// Resolves a name inside the zip-old-methods folder of the test fixtures; a missing file is not
// detected here, and leer then gives empty bytes.
QString fixture(const QString& n)
{
    return QDir(testsupport::fixturesDir()).filePath("zip-old-methods/" + n);
}

// One member the first test expects after extraction: the archive it came from, its path below
// that archive's target folder, the CRC-32 and size of the extracted bytes, and an optional
// reference file for a byte-by-byte check.
struct Esperado {
    const char* archivo;
    const char* miembro; // path below the target folder
    uint32_t crc;
    int tam;
    const char* contenido; // expected/ file, or nullptr
};

TEST(UnZipMetodos, FixturesOfOtherProgramsExtract)
{
    const Esperado casos[] = {
        {"cc-SHRUNK.ZIP", "TEST1.XML", 0x393a497a, 76, "expected/cc-TEST1.XML"},
        {"cc-SHRUNK.ZIP", "TEST2.XML", 0xd19abf92, 81, "expected/cc-TEST2.XML"},
        {"cc-imploding-4Kdict-2trees.zip", "HEADER.TXT", 0x3222d8c7, 818, nullptr},
        {"cc-imploding-8Kdict-3trees.zip", "LICENSE.TXT", 0x495fc599, 11560, nullptr},
        {"zip2-shrink.zip", "FIRST.TXT", 0x22957a6e, 1092, "expected/zip2-first.txt"},
        {"zip2-reduce.zip", "first.txt", 0x22957a6e, 1092, "expected/zip2-first.txt"},
        {"zip2-implode.zip", "first.txt", 0x22957a6e, 1092, "expected/zip2-first.txt"},
        {"oz-example-s.zip", "S.BIN", 0x8314ddd9, 2048, "expected/oz-example.bin"},
        {"oz-example-r.zip", "R.BIN", 0x8314ddd9, 2048, "expected/oz-example.bin"},
        {"sc-Zip.shrink.zip", "TECT.TXT", 0x9bd160fa, 15498, nullptr},
        {"sc-Zip.shrink.zip", "TEST.EXE", 0xcfb109c8, 45056, nullptr}, // six partial clears
        {"sc-Zip.shrink.zip", "TEST.JPG", 0x088814e3, 40372, nullptr},
        {"sc-Zip.reduce1.zip", "TECT.TXT", 0x9bd160fa, 15498, nullptr},
        {"sc-Zip.reduce1.zip", "TEST.EXE", 0xcfb109c8, 45056, nullptr},
        {"sc-Zip.reduce1.zip", "TEST.JPG", 0x088814e3, 40372, nullptr},
        {"sc-Zip.reduce4.zip", "TEST.EXE", 0xcfb109c8, 45056, nullptr},
        {"sc-Zip.reduce4.zip", "TEST.JPG", 0x088814e3, 40372, nullptr},
        {"sc-Zip.implode.zip", "EXE/TEST.EXE", 0xcfb109c8, 45056, nullptr},
        {"sc-Zip.implode.zip", "JPG/TEST.JPG", 0x088814e3, 40372, nullptr},
        // its Unicode path field names it "ΓÑßΓ.txt"; the CP437 bytes of the header would say otherwise
        {"sc-Zip.implode.zip", "\u0393\u00d1\u00df\u0393.txt", 0x9bd160fa, 15498, nullptr},
    };
    // Every extraction runs with the temporary folder as the current folder. Only EXPECT macros
    // sit between the two setCurrent calls, so the previous folder is always restored before the
    // checks.
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (const char* a :
         {"cc-SHRUNK.ZIP", "cc-imploding-4Kdict-2trees.zip", "cc-imploding-8Kdict-3trees.zip",
          "zip2-shrink.zip", "zip2-reduce.zip", "zip2-implode.zip", "oz-example-s.zip", "oz-example-r.zip",
          "sc-Zip.shrink.zip", "sc-Zip.reduce1.zip", "sc-Zip.reduce4.zip", "sc-Zip.implode.zip"}) {
        // Each archive gets its own target folder named after it, so members with the same name in
        // different archives, such as TEST.EXE, do not overwrite each other.
        const QString destino = dir.filePath(a);
        // The EXE and JPG sub-folders are made in every target beforehand, although in the table
        // only sc-Zip.implode.zip has members under them.
        QDir().mkpath(destino + "/EXE");
        QDir().mkpath(destino + "/JPG");
        // Top-level members fit "*.*". Members under EXE or JPG need a mask that names their
        // folder, because the reader skips sub-folder members that no mask names.
        Resultado r = extraer(fixture(a), destino, {"*.*", "EXE/*.*", "JPG/*.*"});
        EXPECT_TRUE(r.ok) << a;
        EXPECT_TRUE(r.errores.isEmpty()) << a << ": " << r.errores.join('\n').toStdString();
    }
    QDir::setCurrent(cwd);
    for (const Esperado& c : casos) {
        // The member name is read as UTF-8 so the Greek name of the last case reaches the file
        // system unchanged. A member that was never written reads as empty and fails the size
        // check.
        const QByteArray d = leer(dir.filePath(QString(c.archivo) + "/" + QString::fromUtf8(c.miembro)));
        EXPECT_EQ(d.size(), c.tam) << c.archivo << " " << c.miembro;
        EXPECT_EQ(crc(d), c.crc) << c.archivo << " " << c.miembro;
        if (c.contenido) {
            EXPECT_EQ(d, leer(fixture(c.contenido))) << c.archivo << " " << c.miembro;
        }
    }
}

// Runs one decoder over bytes in memory, with no archive around them. metodo 1 picks Unshrink, 6
// picks Explode with the general-purpose flags, and any other value picks Unreduce with metodo - 1
// as its factor, so method 5 decodes with factor 4. The output is limited to tam bytes, and vaciar
// is called before datos is read.
std::vector<uint8_t> decodificar(const QByteArray& entrada, uint64_t tam, int metodo, uint16_t flags,
                                 QStringList* avisos = nullptr)
{
    unzip::OrigenMemoria o(reinterpret_cast<const uint8_t*>(entrada.constData()), size_t(entrada.size()));
    unzip::SalidaMemoria s(tam);
    // Warnings are appended to avisos when a list is given and dropped when it is null.
    unzip::Aviso aviso = [&](const QString& t) {
        if (avisos)
            *avisos << t;
    };
    if (metodo == 1)
        unzip::Unshrink(o, s, aviso);
    else if (metodo == 6)
        unzip::Explode(o, s, flags, aviso);
    else
        unzip::Unreduce(o, s, metodo - 1, aviso);
    s.vaciar();
    return s.datos;
}

// Copies the decoded vector into a QByteArray so EXPECT_EQ can compare it with file contents and
// print both.
QByteArray bytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

TEST(UnZipMetodos, RawStreams)
{
    const QByteArray hamlet = leer(fixture("raw/zip2-hamlet_2048.out"));
    ASSERT_EQ(hamlet.size(), 2048);
    EXPECT_EQ(bytes(decodificar(leer(fixture("raw/zip2-implode_hamlet_256.bin")), 256, 6, 0)),
              leer(fixture("raw/zip2-implode_hamlet_256.out")));
    EXPECT_EQ(bytes(decodificar(leer(fixture("raw/zip2-reduce_hamlet_2048.bin")), 2048, 5, 0)), hamlet);
    // A copy reaching back before the start of the output takes zeros from the window.
    EXPECT_EQ(bytes(decodificar(leer(fixture("raw/zip2-reduce_zero_reduced.bin")), 3072, 5, 0)),
              hamlet + QByteArray(1024, '\0'));
    // Wrong window or tree flags decode to other bytes, never past the size.
    for (uint16_t flags : {2, 4, 6}) {
        QStringList avisos;
        // Flags 2, 4 and 6 set the window bit, the tree bit or both, none of which match how the
        // stream was made. avisos is collected but not checked; only the size bound and the
        // mismatch are.
        std::vector<uint8_t> d = decodificar(leer(fixture("raw/zip2-implode_hamlet_256.bin")), 256, 6, flags,
                                             &avisos);
        // Even with the wrong settings, the decoder stops at the requested 256 bytes.
        EXPECT_LE(d.size(), 256u);
        EXPECT_NE(bytes(d), leer(fixture("raw/zip2-implode_hamlet_256.out"))) << flags;
    }
}

// Codes least significant bit first, each with its own width.
QByteArray codigos(std::initializer_list<std::pair<int, int>> cs)
{
    // Packs each code at its own width, least significant bit first, the order the Shrink decoder
    // reads. Example: 'A' (0x41) at 9 bits emits byte 0x41 and leaves one zero bit pending. 256 at
    // 9 bits then sits above that bit, giving byte 0x00 with two bits still pending. A last
    // partial byte is padded with zero bits.
    QByteArray r;
    uint64_t acum = 0;
    int n = 0;
    for (auto [c, ancho] : cs) {
        acum |= uint64_t(c) << n;
        n += ancho;
        while (n >= 8) {
            r.append(char(acum & 0xFF));
            acum >>= 8;
            n -= 8;
        }
    }
    if (n)
        r.append(char(acum));
    return r;
}

TEST(UnZipMetodos, ShrinkControlCodes)
{
    // 256 then 3: reported, and the codes after it still decode.
    QStringList avisos;
    // 'A', then 256 with sub-code 3, which is no valid control and only warns. Then 'B', which
    // adds entry 257 as "AB". Code 257 then gives "AB", so the output is the four bytes "ABAB".
    EXPECT_EQ(bytes(decodificar(codigos({{'A', 9}, {256, 9}, {3, 9}, {'B', 9}, {257, 9}}), 4, 1, 0, &avisos)),
              "ABAB");
    EXPECT_EQ(avisos, QStringList{"Bad binding code! Continue..."});
    // A code not yet defined: the previous string plus its first byte.
    EXPECT_EQ(bytes(decodificar(codigos({{'A', 9}, {257, 9}}), 3, 1, 0)), "AAA");
    // Code size raised to 10, then to 14 bits: a code above 8191 ends the member.
    avisos.clear();
    // Each 256,1 pair is written at the width in force and raises the width by one for the codes
    // after it, from 9 bits up to 14. Code 9000 is outside the 8192-entry table, so decoding stops
    // there. 'C' is never written, and the output holds only "AB", well short of the 100 bytes
    // asked for.
    EXPECT_EQ(bytes(decodificar(codigos({{'A', 9},
                                         {256, 9},
                                         {1, 9},
                                         {'B', 10},
                                         {256, 10},
                                         {1, 10},
                                         {256, 11},
                                         {1, 11},
                                         {256, 12},
                                         {1, 12},
                                         {256, 13},
                                         {1, 13},
                                         {9000, 14},
                                         {'C', 14}}),
                                100, 1, 0, &avisos)),
              "AB");
    // The invalid code gives exactly one warning; the control codes before it give none.
    EXPECT_EQ(avisos, QStringList{"Code is bad !"});
}

TEST(UnZipMetodos, OwnShrinkEncoderRoundTrips)
{
    QTemporaryDir dir;
    // The fixed seed makes the inputs the same on every run, so a failure can be repeated.
    QRandomGenerator gen(42);
    QByteArray texto;
    for (int i = 0; i < 20000; ++i)
        texto += "<ROW IDARTICULO=\"" + QByteArray::number(i) + "\" PVP=\"" +
            QByteArray::number(gen.bounded(100000)) + "\"/>\r\n";
    QByteArray variado; // many distinct strings: fills the table, forcing partial clears
    for (int i = 0; i < 300000; ++i)
        variado.append(char('a' + gen.bounded(12)));
    QByteArray aleatorio;
    for (int i = 0; i < 5000; ++i)
        aleatorio.append(char(gen.bounded(256)));
    // UNO.BIN, a single byte, stays stored with method 0. The other three are shrunk and must come
    // out smaller; REPE.BIN is one byte repeated.
    const std::pair<const char*, QByteArray> casos[] = {{"TEXTO.QV", texto},
                                                        {"VARIADO.BIN", variado},
                                                        {"UNO.BIN", "x"},
                                                        {"REPE.BIN", QByteArray(100000, 'z')}};
    // One encoder object compresses every member in turn.
    zipshrink::Codificador shrink;
    std::vector<Miembro> miembros;
    for (const auto& [nombre, datos] : casos) {
        Miembro m = guardado(nombre, datos);
        QByteArray comprimido;
        if (QByteArray(nombre) != "UNO.BIN") {
            ASSERT_TRUE(shrink.Comprimir(datos, comprimido)) << nombre;
            EXPECT_LT(comprimido.size(), datos.size());
            m.datos = comprimido;
            m.metodo = 1;
        }
        miembros.push_back(m);
    }
    QByteArray nada;
    // Comprimir returns false when the result would not be smaller, and also on empty input. nada
    // is only passed in and never checked.
    EXPECT_FALSE(shrink.Comprimir(aleatorio, nada)); // not smaller: the writer would store it
    EXPECT_FALSE(shrink.Comprimir(QByteArray(), nada));

    escribir(dir.filePath("s.zip"), archivo(miembros));
    QByteArray salida;
    // Info-ZIP's unzip -t tests the archive from outside, so the encoder's output is checked by a
    // second decoder as well as by ours.
    EXPECT_EQ(ejecutar("unzip", {"-t", dir.filePath("s.zip")}, &salida), 0) << salida.data();
    Resultado r = extraer(dir.filePath("s.zip"), dir.filePath("o"));
    ASSERT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    // Each member, stored or shrunk, must come back byte for byte.
    for (const auto& [nombre, datos] : casos)
        EXPECT_EQ(leer(dir.filePath(QString("o/") + nombre)), datos) << nombre;
}

} // namespace
