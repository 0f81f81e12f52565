// The reader on our own archives, on Info-ZIP archives and on hand-made members.
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include "ZipPruebas.h"
#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zippruebas;

namespace {

// Each test gets its own temporary folder, and f() names files in it.
class UnZipTest : public CarpetaTemporal {};

TEST_F(UnZipTest, OwnArchiveIntoNewFolderWithTimes)
{
    QByteArray a;
    for (int i = 0; i < 5000; ++i)
        a += "<ROW A=\"" + QByteArray::number(i * 7) + "\"/>";
    const QByteArray b = "bbb";
    // A compresses well, B is three bytes and C is empty, so the archive holds one large, one
    // small and one empty member.
    escribir(f("src/A.QV"), a);
    escribir(f("src/B.QV"), b);
    escribir(f("src/C.QV"), ""); // deflated to 03 00
    // The second is even because DOS times keep seconds in 2-second steps, so an odd value could
    // not round-trip exactly.
    const QDateTime t(QDate(2023, 11, 30), QTime(8, 15, 42));
    for (const char* n : {"src/A.QV", "src/B.QV"}) {
        QFile x(f(n));
        ASSERT_TRUE(x.open(QIODevice::ReadWrite));
        x.setFileTime(t, QFileDevice::FileModificationTime);
    }
    TZip zip;
    zip.setArcName(f("p.zip"));
    zip.Files() = {f("src/*.QV")};
    ASSERT_TRUE(zip.Execute());

    Resultado r = extraer(f("p.zip"), f("nueva/carpeta"));
    ASSERT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    EXPECT_TRUE(r.errores.isEmpty());
    EXPECT_EQ(ficheros(f("nueva/carpeta")), (QStringList{"A.QV", "B.QV", "C.QV"}));
    EXPECT_EQ(QFileInfo(f("nueva/carpeta/C.QV")).size(), 0);
    EXPECT_EQ(leer(f("nueva/carpeta/A.QV")), a);
    EXPECT_EQ(leer(f("nueva/carpeta/B.QV")), b);
    EXPECT_EQ(QFileInfo(f("nueva/carpeta/A.QV")).lastModified(),
              QDateTime(QDate(2023, 11, 30), QTime(8, 15, 42)));
    // Progress climbs to 100 over A's compressed bytes, then starts again for B (5 bytes)
    auto finA = std::find(r.progreso.begin(), r.progreso.end(), 100);
    ASSERT_NE(finA, r.progreso.end());
    EXPECT_TRUE(std::is_sorted(r.progreso.begin(), finA + 1));
    EXPECT_EQ(std::vector<int>(finA + 1, r.progreso.end()),
              (std::vector<int>{0, 20, 40, 60, 80, 0, 50})); // then C (2 bytes)
}

// Small members give one event per compressed byte, large ones one per percent: three bytes report
// 0, 33 and 67, while 400 bytes report exactly 100 events, from 1 to 100.
TEST_F(UnZipTest, ProgressFollowsTheRoundedShare)
{
    // 3 compressed bytes: P(R) = 100, 67, 33 -> values 0 (P(3) vs P(4) = 133), 33, 67.
    escribir(f("p.zip"), archivo({guardado("X.BIN", "xyz")}));
    Resultado r = extraer(f("p.zip"), f("o"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.progreso, (std::vector<int>{0, 33, 67}));
    // 400 bytes: one event per percent, 1 to 100.
    escribir(f("q.zip"), archivo({guardado("Y.BIN", QByteArray(400, 'y'))}));
    r = extraer(f("q.zip"), f("o"));
    ASSERT_EQ(r.progreso.size(), 100u);
    EXPECT_EQ(r.progreso.front(), 1);
    EXPECT_EQ(r.progreso.back(), 100);
}

TEST_F(UnZipTest, InfoZipArchivesStoredAndDeflated)
{
    // The text has a non-ASCII letter and 3000 repeats, and the binary is a byte pattern. Together
    // with the empty file, this covers stored, deflated and empty members.
    escribir(f("z/texto.txt"), QByteArray("línea de texto\n").repeated(3000));
    escribir(f("z/vacio.txt"), "");
    QByteArray bin;
    for (int i = 0; i < 50000; ++i)
        bin.append(char((i * 7919) >> 3));
    escribir(f("z/datos.bin"), bin);
    // -0 stores, while -6 and -9 deflate at two levels; -X keeps extra fields out. Each level
    // extracts into its own folder, such as fuera-6.
    for (const char* nivel : {"-0", "-6", "-9"}) {
        QFile::remove(f("iz.zip"));
        QByteArray salida;
        // zip runs inside z, so the members get bare names with no folder, and the reader extracts
        // them without masks.
        ASSERT_EQ(ejecutar("zip", {"-q", "-X", nivel, f("iz.zip"), "texto.txt", "vacio.txt", "datos.bin"},
                           &salida, f("z")),
                  0)
            << salida.data();
        const QString destino = f(QString("fuera") + nivel);
        Resultado r = extraer(f("iz.zip"), destino);
        ASSERT_TRUE(r.ok) << nivel << r.errores.join('\n').toStdString();
        for (const char* n : {"texto.txt", "vacio.txt", "datos.bin"})
            EXPECT_EQ(leer(destino + "/" + n), leer(f(QString("z/") + n))) << nivel << n;
    }
    // With extra fields (-X left out: Info-ZIP's time and owner fields).
    QByteArray salida;
    // The reader has to step over these extra fields in the headers to reach the data.
    ASSERT_EQ(ejecutar("zip", {"-q", f("ux.zip"), "texto.txt"}, &salida, f("z")), 0);
    Resultado r = extraer(f("ux.zip"), f("ux"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(leer(f("ux/texto.txt")), leer(f("z/texto.txt")));
}

TEST_F(UnZipTest, MasksFoldersAndReadOnlyTargets)
{
    escribir(f("p.zip"),
             archivo({guardado("A.QV", "a"), guardado("EXE/TEST.EXE", "exe"), guardado("B.TXT", "b"),
                      guardado("C.DAT", "c")}));
    // A member stored under a folder is not extracted when Files is empty, and the run says so.
    escribir(f("o/A.QV"), "viejo, de solo lectura");
    QFile::setPermissions(f("o/A.QV"), QFileDevice::ReadOwner);
    Resultado r = extraer(f("p.zip"), f("o"));
    // Skipping one member makes the run report failure, even though the other three members are
    // written.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores,
              QStringList{"El fichero EXE/TEST.EXE está en una subcarpeta y no se extrae sin una "
                          "máscara que la nombre, pasando al siguiente..."});
    // No EXE folder appears in the target, because the skipped member is never written.
    EXPECT_EQ(ficheros(f("o")), (QStringList{"A.QV", "B.TXT", "C.DAT"}));
    EXPECT_EQ(leer(f("o/A.QV")), "a");

    // Two masks: a member fitting the second only is extracted once, others skipped.
    const QString cwd = QDir::currentPath();
    // The masks are relative, and the run uses the temporary folder as the current folder. It is
    // restored right after, before any ASSERT can leave the test.
    QDir::setCurrent(dir.path());
    r = extraer(f("p.zip"), f("m"), {"*.TXT", "EXE/*.EXE"});
    QDir::setCurrent(cwd);
    ASSERT_TRUE(r.ok) << r.errores.join('\n').toStdString(); // the sub-folder is made inside the target
    EXPECT_EQ(ficheros(f("m")), (QStringList{"B.TXT", "EXE/TEST.EXE"}));
    // Only two members produce events: three for the 3-byte EXE/TEST.EXE and one for the 1-byte
    // B.TXT. A.QV and C.DAT fit no mask and report nothing.
    EXPECT_EQ(r.progreso, (std::vector<int>{0, 33, 67, 0})); // EXE/TEST.EXE (3 bytes), then B.TXT
}

TEST_F(UnZipTest, UnknownMethodIsReportedAndTheNextMemberExtracted)
{
    // Method 9 has no decoder in the reader. The member is built as stored, and only its method
    // number is changed.
    Miembro raro = guardado("RARO.BIN", "????");
    raro.metodo = 9;
    // An existing file with the unknown member's name must be left as it was.
    escribir(f("o/RARO.BIN"), "no se toca");
    escribir(f("p.zip"), archivo({raro, deflactado("BIEN.QV", "bien bien bien")}));
    Resultado r = extraer(f("p.zip"), f("o"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores,
              QStringList{"Método de compresión desconocido (9) usado en RARO.BIN, pasando al siguiente..."});
    EXPECT_EQ(leer(f("o/BIEN.QV")), "bien bien bien");
    EXPECT_EQ(leer(f("o/RARO.BIN")), "no se toca");
}

TEST_F(UnZipTest, MissingArchiveIsAFailure)
{
    // A missing archive fails before the target folder is created, so "o" must not exist
    // afterwards.
    Resultado r = extraer(f("no.zip"), f("o"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{"No existe el fichero ZIP " + f("no.zip")});
    EXPECT_FALSE(QFileInfo::exists(f("o")));
    QDir().mkpath(f("carpeta.zip"));
    // A folder that carries an archive's name fails too, and so does an empty target path.
    EXPECT_FALSE(extraer(f("carpeta.zip"), f("o")).ok);
    escribir(f("p.zip"), archivo({guardado("A", "a")}));
    EXPECT_FALSE(extraer(f("p.zip"), "").ok);
    // A target folder that cannot be created is reported.
    r = extraer(f("p.zip"), f("p.zip/dentro"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{"No se pudo crear la carpeta " + f("p.zip/dentro/")});
}

TEST_F(UnZipTest, GetFileListAppendsOneLinePerMember)
{
    // A's header says 400 bytes, but only 100 are stored, with method 8; the listing reads headers
    // only and never decodes the data.
    Miembro a = guardado("A.QV", QByteArray(400, 'a'));
    a.datos = a.datos.left(100); // a quarter of its size
    a.metodo = 8;
    Miembro b = guardado("B.QV", "");
    // DOS date and time: year 1980 + 44 = 2024, month 2, day 29; hour 23, minute 59, second 29 × 2
    // = 58.
    b.fecha = (44 << 9) | (2 << 5) | 29;
    b.hora = (23 << 11) | (59 << 5) | 29;
    Miembro c = guardado("C.QV", "ccc");
    escribir(f("p.zip"), archivo({a, b, c}));
    QStringList lista{"ya estaba"};
    TUnZip u;
    u.GetFileList(f("p.zip"), lista);
    // Each line holds name, original size, compressed size, ratio, date and time, separated by
    // TABs, and is appended after what the list already held. A's ratio is (100 - 400) / 400 =
    // -75%, while equal or zero sizes give 0%. A and C keep the default date from Miembro.
    EXPECT_EQ(lista,
              (QStringList{"ya estaba", "A.QV\t400\t100\t-75%\t15/06/2025\t10:20:30",
                           "B.QV\t0\t0\t0%\t29/02/2024\t23:59:58", "C.QV\t3\t3\t0%\t15/06/2025\t10:20:30"}));
    // A missing archive throws EZipError; the second call catches it to check the message text.
    EXPECT_THROW(u.GetFileList(f("no.zip"), lista), EZipError);
    try {
        u.GetFileList(f("no.zip"), lista);
    } catch (const EZipError& e) {
        EXPECT_EQ(e.message(), "Fichero no encontrado");
    }
}

} // namespace

namespace {

// Names a store's system may write that once fell through the reader: taken by "*.*" as
// wildcards or as a resource path, or cut in the listing by a TAB or a "%1".
TEST_F(UnZipTest, EveryNameIsTakenAndListedAsItStands)
{
    // Each name holds a character that means something elsewhere: ? and * are wildcards, a leading
    // colon marks a Qt resource path, TAB is the listing's separator, and %1 and %2 are
    // QString::arg markers.
    const QByteArrayList nombres = {"?uno.QV",     "*dos.QV",      ":tres.QV",
                                    "cua\ttro.QV", "%1cinco%2.QV", "Lineas_Ticket.QV"};
    std::vector<Miembro> miembros;
    for (const QByteArray& n : nombres)
        miembros.push_back(guardado(n, "datos de " + n));
    escribir(f("p.zip"), archivo(miembros));
    QStringList lista;
    TUnZip().GetFileList(f("p.zip"), lista);
    ASSERT_EQ(lista.size(), nombres.size());
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        // NombreDeLinea must give back the full name, even one that contains a TAB.
        EXPECT_EQ(TUnZip::NombreDeLinea(lista[i]), QString::fromUtf8(nombres[i])) << lista[i].toStdString();
        // Both sizes are the data length: "datos de " is 9 bytes plus the name, so "?uno.QV" (7
        // bytes) is listed as 16 twice.
        EXPECT_TRUE(lista[i].endsWith(
            QStringLiteral("\t%1\t%1\t0%\t15/06/2025\t10:20:30").arg(nombres[i].size() + 9)))
            << lista[i].toStdString();
    }
    // With no masks and with "*.*" alike, every member is written under its own name, and no name
    // is read as a pattern.
    for (const QStringList& masks : {QStringList{}, QStringList{"*.*"}}) {
        SCOPED_TRACE(masks.join(' ').toStdString());
        const QString destino = f(masks.isEmpty() ? "sin" : "con");
        const Resultado r = extraer(f("p.zip"), destino, masks);
        EXPECT_TRUE(r.ok) << r.errores.join('\n').toStdString();
        for (const QByteArray& n : nombres)
            EXPECT_EQ(leer(destino + '/' + QString::fromUtf8(n)), "datos de " + n) << n.toStdString();
    }
    // The mask's own wildcards still choose.
    const Resultado r = extraer(f("p.zip"), f("mascara"), {"?uno.QV"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(ficheros(f("mascara")), QStringList{"?uno.QV"});
}

} // namespace
