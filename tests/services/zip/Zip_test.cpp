// The writer: byte layout, member list rules, failures, and outside readers of our archives.
#include "services/zip/Zip.h"
#include "ZipPruebas.h"
#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zippruebas;

namespace {

// Everything one Execute call leaves behind: its return value, each text passed to OnError in the
// order reported, and each OnProgress value in the order sent.
struct Ejecucion {
    bool resultado = false;
    QStringList errores;
    std::vector<int> progreso;
};

// Packs files into arc with one TZip and records the outcome. The list is set by assigning to the
// reference Files() returns. Both callbacks capture e and zip by reference, and Execute runs
// before e is returned.
Ejecucion empaquetar(const QString& arc, const QStringList& files, bool overwrite = false)
{
    Ejecucion e;
    TZip zip;
    zip.setArcName(arc);
    zip.Files() = files;
    zip.setOverwrite(overwrite);
    zip.OnError = [&](QObject* s, const QString& t) {
        // Every error must name this very TZip as its sender.
        EXPECT_EQ(s, &zip);
        e.errores << t;
    };
    zip.OnProgress = [&](QObject*, qint16 p) { e.progreso.push_back(p); };
    e.resultado = zip.Execute();
    return e;
}

// Names of the local headers, in archive order, walking the archive from its start.
QStringList nombresLocales(const QByteArray& a)
{
    QStringList r;
    qsizetype p = 0;
    // A local header has 30 fixed bytes, so the walk stops when fewer remain or when the next
    // signature is not 0x04034B50, as at the first central directory entry. It relies on the
    // compressed size being in the local header itself.
    while (p + 30 <= a.size() && u32(a, p) == 0x04034B50) {
        uint16_t n = u16(a, p + 26);
        r << QString::fromLatin1(a.mid(p + 30, n));
        // The next header lies past the fixed part, the name, the extra field (length at 28) and
        // the compressed data (size at 18). For the empty A.QV below that is 30 + 4 + 0 + 2 = 36.
        p += 30 + n + u16(a, p + 28) + qsizetype(u32(a, p + 18));
    }
    return r;
}

class ZipTest : public CarpetaTemporal {};

TEST_F(ZipTest, ByteLayoutOfTwoMembers)
{
    // a is 200 copies of a 12-character tag, 2400 bytes that compress well; b stays empty.
    const QByteArray a = QByteArray("<DATAPACKET>").repeated(200), b;
    escribir(f("in/B.QV"), a);
    escribir(f("in/A.QV"), b); // empty file
    QDateTime t(QDate(2024, 3, 9), QTime(14, 25, 37));
    {
        // The file is opened only to set its modification time, and it is closed at the end of the
        // block, before packing reads it.
        QFile fb(f("in/B.QV"));
        ASSERT_TRUE(fb.open(QIODevice::ReadWrite));
        fb.setFileTime(t, QFileDevice::FileModificationTime);
    }
    // B is listed first, yet the archive below starts with A.QV: members are written in name
    // order.
    Ejecucion e = empaquetar(f("p.zip"), {f("in/B.QV"), f("in/A.QV")});
    ASSERT_TRUE(e.resultado) << e.errores.join('\n').toStdString();
    EXPECT_TRUE(e.errores.isEmpty());
    // One progress value of 100 per member, two members.
    EXPECT_EQ(e.progreso, (std::vector<int>{100, 100}));
    const QByteArray z = leer(f("p.zip"));

    // A.QV first: the empty file, deflated to 03 00.
    EXPECT_EQ(u32(z, 0), 0x04034B50u);
    // Version needed 20, no flags, method 8 (deflate), then CRC 0 of no data, compressed size 2,
    // uncompressed size 0, a name of 4 bytes and no extra field.
    EXPECT_EQ(u16(z, 4), 20);
    EXPECT_EQ(u16(z, 6), 0);
    EXPECT_EQ(u16(z, 8), 8);
    EXPECT_EQ(u32(z, 14), 0u);
    EXPECT_EQ(u32(z, 18), 2u);
    EXPECT_EQ(u32(z, 22), 0u);
    EXPECT_EQ(u16(z, 26), 4);
    EXPECT_EQ(u16(z, 28), 0);
    EXPECT_EQ(z.mid(30, 4), "A.QV");
    EXPECT_EQ(z.mid(34, 2), QByteArray("\x03\x00", 2));

    // A's header ends at 30 + 4, and its two bytes of data bring B's header to 36.
    const qsizetype b0 = 36;
    EXPECT_EQ(u32(z, b0), 0x04034B50u);
    // DOS time is hour << 11, minute << 5 and seconds / 2, so 14:25:37 gives 28672 + 800 + 18 =
    // 29490.
    EXPECT_EQ(u16(z, b0 + 10), (14 << 11) | (25 << 5) | 18); // seconds halved
    // DOS date counts years from 1980: (44 << 9) | (3 << 5) | 9 = 22528 + 96 + 9 = 22633.
    EXPECT_EQ(u16(z, b0 + 12), ((2024 - 1980) << 9) | (3 << 5) | 9);
    EXPECT_EQ(u32(z, b0 + 14), crc(a));
    // The stored data must equal deflateCrudo's output byte for byte, so any change in how the
    // writer deflates shows up here.
    const QByteArray esperado = deflateCrudo(a);
    EXPECT_EQ(u32(z, b0 + 18), uint32_t(esperado.size()));
    EXPECT_EQ(u32(z, b0 + 22), uint32_t(a.size()));
    EXPECT_EQ(z.mid(b0 + 34, esperado.size()), esperado);

    const qsizetype cd = b0 + 34 + esperado.size();
    for (int i = 0; i < 2; ++i) {
        // Each central entry is 46 fixed bytes plus a 4-character name, with no extra field or
        // comment. l is the offset of the matching local header.
        const qsizetype c = cd + i * (46 + 4);
        const qsizetype l = i == 0 ? 0 : b0;
        EXPECT_EQ(u32(z, c), 0x02014B50u);
        // Version made by, 20.
        EXPECT_EQ(u16(z, c + 4), 20);
        // Central bytes 6 to 29, from version needed through name length, must equal local bytes 4
        // to 27.
        EXPECT_EQ(z.mid(c + 6, 24), z.mid(l + 4, 24)); // the local header's fields
        // Extra and comment lengths, starting disk and internal attributes are all zero.
        EXPECT_EQ(z.mid(c + 30, 8), QByteArray(8, '\0'));
        // External attributes 0x20, the DOS archive bit.
        EXPECT_EQ(u32(z, c + 38), 0x20u);
        // Offset of this member's local header: 0 for A.QV, 36 for B.QV.
        EXPECT_EQ(u32(z, c + 42), uint32_t(l));
        EXPECT_EQ(z.mid(c + 46, 4), z.mid(l + 30, 4));
    }
    // The end record follows two entries of 50 bytes. With no archive comment it is 22 bytes long
    // and ends the file.
    const qsizetype fin = cd + 2 * 50;
    ASSERT_EQ(z.size(), fin + 22);
    EXPECT_EQ(u32(z, fin), 0x06054B50u);
    // Disk numbers are 0. Two entries on this disk and in total, a directory of 100 bytes starting
    // at cd, and an empty comment.
    EXPECT_EQ(u32(z, fin + 4), 0u);
    EXPECT_EQ(u16(z, fin + 8), 2);
    EXPECT_EQ(u16(z, fin + 10), 2);
    EXPECT_EQ(u32(z, fin + 12), 100u);
    EXPECT_EQ(u32(z, fin + 16), uint32_t(cd));
    EXPECT_EQ(u16(z, fin + 20), 0);
}

TEST_F(ZipTest, SortedDeduplicatedMembersFromMasks)
{
    escribir(f("uno/C.QV"), "primera C");
    escribir(f("uno/A.QV"), "A");
    escribir(f("uno/NOTAS.TXT"), "fuera");
    // The mask *.QVX takes D.QVXY, as the file's content says. NOTAS.TXT fits no mask.
    escribir(f("uno/D.QVXY"), "extension cortada a QVX");
    // C.QV comes from both folders. The archive holds it once, with the content from dos, whose
    // mask is listed later.
    escribir(f("dos/C.QV"), "segunda C, la buena");
    escribir(f("dos/B.QV"), "B");
    // The archive lies in the masked folder and fits the mask: it is not packed into itself.
    escribir(f("dos/P.QV"), "archivo viejo");
    // Overwrite is on because P.QV already exists.
    Ejecucion e = empaquetar(f("dos/P.QV"), {f("uno/*.QV"), f("dos/*.QV"), f("uno/*.QVX")}, true);
    ASSERT_TRUE(e.resultado) << e.errores.join('\n').toStdString();
    const QByteArray z = leer(f("dos/P.QV"));
    EXPECT_EQ(nombresLocales(z), (QStringList{"A.QV", "B.QV", "C.QV", "D.QVXY"}));
    // One progress report per member written, so neither the second C.QV nor the archive adds one.
    EXPECT_EQ(e.progreso.size(), 4u);
    QTemporaryDir fuera;
    QByteArray salida;
    // The system unzip extracts into a fresh temporary folder, -o overwriting without asking and
    // -q keeping quiet. Its output is shown if it fails.
    ASSERT_EQ(ejecutar("unzip", {"-o", "-q", f("dos/P.QV"), "-d", fuera.path()}, &salida), 0)
        << salida.data();
    EXPECT_EQ(leer(fuera.filePath("C.QV")), "segunda C, la buena");
    // The central directory counts the members written, not the lines of Files.
    EXPECT_EQ(u16(z, z.size() - 22 + 10), 4);
}

// Five tables of 0, 3000, 6000, 9000 and 12000 rows and a binary file of 70000 + 5 bytes, all read
// back by two outside programs.
TEST_F(ZipTest, OutsideReadersAcceptOurArchives)
{
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        QByteArray d;
        // The row text puts a non-ASCII character into the data, while the member names stay
        // plain.
        for (int k = 0; k < 3000 * i; ++k)
            d += "<ROW ID=\"" + QByteArray::number(k) + "\" NOMBRE=\"Artículo\"/>\n";
        escribir(f(QString("t/T%1.QV").arg(i)), d);
        files << f(QString("t/T%1.QV").arg(i));
    }
    escribir(f("t/binario.bin"), QByteArray(70000, '\x7f') + QByteArray::number(12345));
    files << f("t/binario.bin");
    ASSERT_TRUE(empaquetar(f("p.zip"), files).resultado);
    QByteArray salida;
    // unzip -t checks every member's CRC and prints "No errors detected" when all pass.
    EXPECT_EQ(ejecutar("unzip", {"-t", f("p.zip")}, &salida), 0) << salida.data();
    EXPECT_TRUE(salida.contains("No errors detected")) << salida.data();
    // Python's zipfile reads each member back, checks its length and prints its name, compression
    // method and size.
    const char* py = "import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "assert z.testzip() is None\n"
                     "for i in z.infolist():\n"
                     "    data = z.read(i)\n"
                     "    assert len(data) == i.file_size\n"
                     "    print(i.filename, i.compress_type, i.file_size)\n";
    ASSERT_EQ(ejecutar("python3", {"-c", py, f("p.zip")}, &salida), 0) << salida.data();
    // One line per member, six in all.
    EXPECT_EQ(salida.count('\n'), 6) << salida.data();
    // Even the empty T0.QV is deflated (method 8), with size 0.
    EXPECT_TRUE(salida.contains("T0.QV 8 0")) << salida.data();
}

TEST_F(ZipTest, ReportedProblemsGiveFalse)
{
    escribir(f("A.QV"), "a");
    escribir(f("viejo.zip"), "no tocar");

    // Existing archive, Overwrite off: message, archive untouched.
    Ejecucion e = empaquetar(f("viejo.zip"), {f("A.QV")});
    // With Overwrite off, an existing archive gives a single write-permission message.
    EXPECT_FALSE(e.resultado);
    EXPECT_EQ(e.errores,
              QStringList{QString("¡No hay permisos de escritura para el fichero %1!").arg(f("viejo.zip"))});
    EXPECT_EQ(leer(f("viejo.zip")), "no tocar");

    // An empty list is refused with its own message.
    e = empaquetar(f("n.zip"), {});
    EXPECT_FALSE(e.resultado);
    EXPECT_EQ(e.errores, QStringList{"¡No se seleccionaron ficheros para comprimir!"});

    // No listed file exists: False, nothing written; a plain name is reported, a mask that
    // fits nothing is not.
    e = empaquetar(f("n.zip"), {f("NOHAY.QV"), f("*.NADA")});
    EXPECT_FALSE(e.resultado);
    EXPECT_EQ(e.errores, QStringList{"No se encuentra el fichero " + f("NOHAY.QV")});
    // A failure before anything is packed leaves no archive behind.
    EXPECT_FALSE(QFileInfo::exists(f("n.zip")));

    // A missing file among existing ones: reported, and no incomplete package replaces the old.
    escribir(f("n.zip"), "paquete bueno");
    // With Overwrite on and one file missing, Execute still fails, and the old n.zip is not
    // replaced by a partial package.
    e = empaquetar(f("n.zip"), {f("NOHAY.QV"), f("A.QV")}, true);
    EXPECT_FALSE(e.resultado);
    EXPECT_EQ(e.errores, QStringList{"No se encuentra el fichero " + f("NOHAY.QV")});
    EXPECT_EQ(leer(f("n.zip")), "paquete bueno");
    QFile::remove(f("n.zip"));

    // The archive cannot be created.
    e = empaquetar(f("no/existe/p.zip"), {f("A.QV")});
    EXPECT_FALSE(e.resultado);
    ASSERT_EQ(e.errores.size(), 1);
    // Only the start and end of the message are fixed. The part between them comes from the failed
    // open.
    EXPECT_TRUE(e.errores[0].startsWith("Open output file error: ")) << e.errores[0].toStdString();
    EXPECT_TRUE(e.errores[0].endsWith(" fichero: " + f("no/existe/p.zip")));
}

TEST_F(ZipTest, FileThatCannotBeOpenedKeepsTheOldArchive)
{
    // A file listed as a plain file that no one may read, root included (a write-only sysctl).
    const QString hondo = QStringLiteral("/proc/sys/vm/drop_caches");
    QFile prueba(hondo);
    // Skipped where the path is not a plain file or can be read after all, since then nothing
    // fails to open.
    if (!QFileInfo(hondo).isFile() || prueba.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no unreadable file here";
    escribir(f("A.QV"), "a");
    escribir(f("C.QV"), "c");
    // Both setHilos values must behave alike. The archive is written again before each pass so
    // each pass checks that it survives.
    for (int hilos : {1, 0}) {
        escribir(f("p.zip"), "el paquete de ayer");
        TZip zip;
        QStringList errores;
        zip.setArcName(f("p.zip"));
        zip.Files() = {hondo, f("A.QV"), f("C.QV")};
        zip.setOverwrite(true);
        zip.setHilos(hilos);
        zip.OnError = [&](QObject*, const QString& t) { errores << t; };
        EXPECT_FALSE(zip.Execute());
        // The only message names the file without its folder, and despite its wording Execute
        // returns false.
        EXPECT_EQ(errores, QStringList{"No se pudo abrir drop_caches, pasando al siguiente..."});
        EXPECT_EQ(leer(f("p.zip")), "el paquete de ayer");
        // No other file whose name contains p.zip is left in the folder after the failure.
        EXPECT_EQ(ficheros(dir.path()).filter("p.zip"), QStringList{"p.zip"}) << "temporary left";
    }
    QFile::remove(f("p.zip"));
    // Without an old archive, the failure leaves no archive at all.
    EXPECT_FALSE(empaquetar(f("p.zip"), {hondo, f("A.QV")}).resultado);
    EXPECT_FALSE(QFileInfo::exists(f("p.zip")));
}

TEST_F(ZipTest, NamesOutsideWindows1252AreKeptApart)
{
    // Two names that Windows-1252 would both spell "?a.QV", one that it holds, one plain.
    const QStringList nombres{"Ωa.QV", "Σa.QV", "año.QV", "plano.QV"};
    QStringList files;
    for (const QString& n : nombres) {
        escribir(f("n/" + n), n.toUtf8());
        files << f("n/" + n);
    }
    Ejecucion e = empaquetar(f("p.zip"), files);
    ASSERT_TRUE(e.resultado) << e.errores.join('\n').toStdString();
    const QByteArray z = leer(f("p.zip"));
    // Per local header: flags, stored name, and whether the Unicode path field follows.
    struct Visto {
        uint16_t flags;
        QByteArray nombre;
        bool campo;
    };
    std::vector<Visto> vistos;
    // The same walk as nombresLocales. campo is true when an extra field exists and its first
    // header ID is 0x7075, the Info-ZIP Unicode path field.
    for (qsizetype p = 0; p + 30 <= z.size() && u32(z, p) == 0x04034B50;
         p += 30 + u16(z, p + 26) + u16(z, p + 28) + u32(z, p + 18))
        vistos.push_back({u16(z, p + 6), z.mid(p + 30, u16(z, p + 26)),
                          u16(z, p + 28) > 0 && u16(z, p + 30 + u16(z, p + 26)) == 0x7075});
    ASSERT_EQ(vistos.size(), 4u);
    // año.QV fits Windows-1252, where ñ is 0xF1, so it is stored that way with flag 0 and still
    // carries the Unicode path field.
    EXPECT_EQ(vistos[0].nombre, "a\xF1o.QV"); // Windows-1252, as the stores' programs read it
    EXPECT_EQ(vistos[0].flags, 0);
    EXPECT_TRUE(vistos[0].campo);
    // A plain ASCII name needs no Unicode field.
    EXPECT_EQ(vistos[1].nombre, "plano.QV");
    EXPECT_FALSE(vistos[1].campo);
    // Σ has no Windows-1252 form, so the name is stored as UTF-8 with flag bit 11 (0x0800) set,
    // plus the field.
    EXPECT_EQ(vistos[2].nombre, QString("Σa.QV").toUtf8());
    EXPECT_EQ(vistos[2].flags, 0x0800);
    EXPECT_TRUE(vistos[2].campo);
    EXPECT_EQ(vistos[3].nombre, QString("Ωa.QV").toUtf8());

    // Other programs and our own reader see the four names and their contents.
    QByteArray salida;
    EXPECT_EQ(ejecutar("unzip", {"-t", f("p.zip")}, &salida), 0) << salida.data();
    // Python prints, as hex of their UTF-8 text, only the names marked with bit 11: Σa.QV and
    // Ωa.QV, in archive order.
    const char* py = "import sys, zipfile\n"
                     "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                     "    if i.flag_bits & 0x800: print(i.filename.encode().hex())\n";
    ASSERT_EQ(ejecutar("/usr/bin/python3", {"-c", py, f("p.zip")}, &salida), 0) << salida.data();
    EXPECT_EQ(salida, QString("Σa.QV").toUtf8().toHex() + "\n" + QString("Ωa.QV").toUtf8().toHex() + "\n");
    // The project's own reader must restore each file under its original name with its original
    // content.
    Resultado r = extraer(f("p.zip"), f("o"));
    ASSERT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    for (const QString& n : nombres)
        EXPECT_EQ(leer(f("o/" + n)), n.toUtf8()) << n.toStdString();
}

TEST_F(ZipTest, OnlyTheArchiveItselfIsLeftOut)
{
    escribir(f("d/A.QV"), "a");
    escribir(f("d/pack.old.zip"), "copia anterior");
    escribir(f("d/pack.zipx"), "otro");
    escribir(f("d/pack.zip"), "el viejo");
    // The mask *.* fits pack.zip too. Only that exact path is left out, while pack.old.zip and
    // pack.zipx, whose names merely start the same way, are packed.
    Ejecucion e = empaquetar(f("d/pack.zip"), {f("d/*.*")}, true);
    ASSERT_TRUE(e.resultado) << e.errores.join('\n').toStdString();
    EXPECT_EQ(nombresLocales(leer(f("d/pack.zip"))), (QStringList{"A.QV", "pack.old.zip", "pack.zipx"}));
}

TEST_F(ZipTest, SideBySideCompressionGivesTheSameBytes)
{
    QStringList files;
    // Ten tables of 2000 to 20000 rows.
    for (int i = 0; i < 10; ++i) {
        QByteArray d;
        for (int k = 0; k < 2000 * (i + 1); ++k)
            d += "<ROW ID=\"" + QByteArray::number(k * (i + 3)) + "\" T=\"" + QByteArray::number(i) + "\"/>";
        escribir(f(QString("t/T%1.QV").arg(i)), d);
        files << f(QString("t/T%1.QV").arg(i));
    }
    // A member of several slices, ending just past one, whose matches cross slice borders.
    QByteArray grande;
    // k follows an unsigned 32-bit linear congruential sequence that wraps modulo 2^32. k % 977
    // keeps IDs below 977, so rows repeat and deflate finds matches. The text grows to at least
    // 3145735 bytes and is then cut to exactly that length.
    for (uint32_t k = 1; grande.size() < (3 << 20) + 7; k = k * 1103515245u + 12345u)
        grande += "<ROW ID=\"" + QByteArray::number(k % 977) + "\"/>";
    grande.truncate((3 << 20) + 7);
    escribir(f("t/GRANDE.QV"), grande);
    files << f("t/GRANDE.QV");
    QByteArray uno;
    // setHilos(1) gives the reference bytes, and 0, 3 and 16 must give the very same archive.
    for (int hilos : {1, 0, 3, 16}) {
        TZip zip;
        zip.setArcName(f("p.zip"));
        zip.Files() = files;
        zip.setOverwrite(true);
        zip.setHilos(hilos);
        int avisos = 0;
        zip.OnProgress = [&](QObject*, qint16) { ++avisos; };
        ASSERT_TRUE(zip.Execute());
        // Eleven notices, one per member, whatever the thread count.
        EXPECT_EQ(avisos, 11);
        if (hilos == 1)
            uno = leer(f("p.zip"));
        else
            EXPECT_EQ(leer(f("p.zip")), uno) << hilos;
    }
    QByteArray salida;
    EXPECT_EQ(ejecutar("unzip", {"-t", f("p.zip")}, &salida), 0) << salida.data();
    // unzip -p writes the member to standard output, which is compared whole with the source.
    ASSERT_EQ(ejecutar("unzip", {"-p", f("p.zip"), "GRANDE.QV"}, &salida), 0);
    EXPECT_TRUE(salida == grande);
}

} // namespace

// A package folder deep in the disk: the whole folder names each member, however long.
TEST_F(ZipTest, AFolderOfMoreThan127CharactersPacksEveryMember)
{
    // The folder is f("d/"), then 150 x characters, then /XML, well past 127 characters. The
    // members are still named by their bare file names.
    const QString carpeta = f(QStringLiteral("d/") + QString(150, QLatin1Char('x')) + QStringLiteral("/XML"));
    ASSERT_GE(carpeta.size(), 128);
    escribir(carpeta + QStringLiteral("/GAMAS.QV"), "<DATAPACKET>gamas");
    escribir(carpeta + QStringLiteral("/MARCAS.QV"), "<DATAPACKET>marcas");
    const QString arc = carpeta + QStringLiteral("/Articulos_y_Precios.zip");
    Ejecucion e = empaquetar(arc,
                             {carpeta + QStringLiteral("/GAMAS.QV"), carpeta + QStringLiteral("/MARCAS.QV")});
    ASSERT_TRUE(e.resultado) << e.errores.join('\n').toStdString();
    EXPECT_TRUE(e.errores.isEmpty());
    EXPECT_EQ(nombresLocales(leer(arc)), (QStringList{"GAMAS.QV", "MARCAS.QV"}));
}
