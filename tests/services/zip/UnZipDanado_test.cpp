// Damaged and hostile archives: each gives its error, the run returns False, and nothing is
// written outside the target folder or left under a member's name when its data is bad.
#include "services/zip/UnZip.h"
#include "TestSupport.h"
#include "ZipPruebas.h"
#include <QDirIterator>
#include <map>
#include <gtest/gtest.h>

using namespace zippruebas;

namespace {

class UnZipDanadoTest : public CarpetaTemporal {
protected:
    QString arc() const { return f("caja/p.zip"); }
    QString destino() const { return f("caja/o"); }
    // Everything under the temporary folder except the archive and the target folder.
    QStringList fuera() const
    {
        QStringList r = ficheros(dir.path());
        r.removeAll("caja/p.zip");
        r.erase(std::remove_if(r.begin(), r.end(), [](const QString& s) { return s.startsWith("caja/o/"); }),
                r.end());
        return r;
    }
    const Miembro a = deflactado("A.QV", QByteArray("primero ").repeated(100));
    const Miembro b = deflactado("B.QV", QByteArray("segundo ").repeated(100));
    const Miembro c = guardado("C.QV", "tercero");
};

TEST_F(UnZipDanadoTest, TruncatedArchives)
{
    const QByteArray z = archivo({a, b});
    const qsizetype inicioB = 30 + 4 + a.datos.size();
    struct Caso {
        qsizetype largo;
        const char* error;
    } casos[] = {
        {inicioB + 30 + 4 + 5, "El fichero ZIP %1 está incompleto o dañado"}, // inside B's data
        {inicioB + 12, "Falta la cabecera o está dañada en %1"},              // inside B's header
        {inicioB + 2, "Falta la cabecera o está dañada en %1"},               // inside the signature
    };
    for (const Caso& k : casos) {
        QDir(destino()).removeRecursively();
        escribir(arc(), z.left(k.largo));
        Resultado r = extraer(arc(), destino());
        EXPECT_FALSE(r.ok) << k.largo;
        EXPECT_EQ(r.errores, QStringList{QString::fromUtf8(k.error).arg(arc())}) << k.largo;
        EXPECT_EQ(ficheros(destino()), QStringList{"A.QV"}) << k.largo;
    }
    // Cut right after a member: nothing is missing that the walk could know of.
    escribir(arc(), z.left(inicioB));
    EXPECT_TRUE(extraer(arc(), destino()).ok);
}

TEST_F(UnZipDanadoTest, LocalHeadersCheckedAgainstTheCentralDirectory)
{
    QByteArray z = archivo({a, c, b});
    const QString noCoincide = QString(
                                   "La cabecera local de C.QV falta o no coincide con el directorio central "
                                   "de %1, pasando al siguiente...")
                                   .arg(arc());
    // Stored C's local header says 3 bytes more than the central directory: C is refused,
    // the members around it still come out.
    qsizetype inicioC = 30 + 4 + a.datos.size();
    QByteArray mal = z;
    mal[inicioC + 18] = char(mal[inicioC + 18] + 3);
    mal[inicioC + 22] = char(mal[inicioC + 22] + 3);
    escribir(arc(), mal);
    Resultado r = extraer(arc(), destino());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{noCoincide});
    EXPECT_EQ(ficheros(destino()), (QStringList{"A.QV", "B.QV"}));

    // A damaged local signature: the same, and the next member is found through the directory.
    QDir(destino()).removeRecursively();
    mal = z;
    mal[inicioC + 1] = 'X';
    escribir(arc(), mal);
    r = extraer(arc(), destino());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{noCoincide});
    EXPECT_EQ(ficheros(destino()), (QStringList{"A.QV", "B.QV"}));

    // Without a central directory a damaged signature still stops the walk there.
    QDir(destino()).removeRecursively();
    escribir(arc(), mal.left(mal.indexOf(QByteArray("PK\x01\x02", 4))));
    r = extraer(arc(), destino());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{QString("Falta la cabecera o está dañada en %1").arg(arc())});
    EXPECT_EQ(ficheros(destino()), QStringList{"A.QV"});

    // Deflated data that does not inflate to its size: refused, the next member extracted.
    QDir(destino()).removeRecursively();
    Miembro roto = a;
    roto.tamOriginal += 10;
    escribir(arc(), archivo({roto, c}));
    r = extraer(arc(), destino());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{"Los datos comprimidos de A.QV están dañados"});
    EXPECT_EQ(ficheros(destino()), QStringList{"C.QV"});

    // A stored member whose size is not the one the archive gives: never put in place.
    QDir(destino()).removeRecursively();
    Miembro largo = c;
    largo.tamOriginal += 1;
    escribir(arc(), archivo({largo}));
    r = extraer(arc(), destino());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores,
              QStringList{QString("El fichero %1 tiene 7 bytes y el fichero ZIP dice 8, pasando al "
                                  "siguiente...")
                              .arg(destino() + "/C.QV")});
    EXPECT_TRUE(ficheros(destino()).isEmpty());
}

TEST_F(UnZipDanadoTest, BadCrcKeepsTheOldFile)
{
    Miembro malo = b;
    malo.crc ^= 0x10;
    escribir(destino() + "/B.QV", "la copia buena de antes");
    escribir(arc(), archivo({a, malo, c}));
    Resultado r = extraer(arc(), destino());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(
        r.errores,
        QStringList{QString("¡El fichero %1 tiene un CRC erróneo! El CRC guardado es %2 y el calculado %3.")
                        .arg(destino() + "/B.QV", QString::number(malo.crc, 16).toUpper(),
                             QString::number(b.crc, 16).toUpper())});
    EXPECT_EQ(ficheros(destino()), (QStringList{"A.QV", "B.QV", "C.QV"}));
    EXPECT_EQ(leer(destino() + "/B.QV"), "la copia buena de antes");

    QFile::remove(destino() + "/B.QV");
    r = extraer(arc(), destino());
    EXPECT_EQ(ficheros(destino()), (QStringList{"A.QV", "C.QV"}));
}

TEST_F(UnZipDanadoTest, NamesThatClimbOutAreRefused)
{
    const char* nombres[] = {"../fuera.txt",
                             "../../fuera2.txt",
                             "sub/../../fuera3.txt",
                             "..\\fuera4.txt",
                             "/tmp/absoluto-zip-prueba.txt",
                             "C:\\raiz.txt",
                             "c:fuera5.txt"};
    std::vector<Miembro> ms;
    for (const char* n : nombres)
        ms.push_back(guardado(n, "malo"));
    ms.push_back(c);
    escribir(arc(), archivo(ms));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(f("caja"));
    // Even masks that would fit those names do not let them out.
    Resultado r = extraer(arc(), destino(), {"*.*", "../*.*", "../../*.*", "/tmp/*.*", "sub/../../*.*"});
    QDir::setCurrent(cwd);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errores.size(), 7) << r.errores.join('\n').toStdString();
    EXPECT_EQ(r.errores[0],
              "El fichero ../fuera.txt quedaría fuera de la carpeta de destino, pasando al siguiente...");
    EXPECT_TRUE(fuera().isEmpty()) << fuera().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists("/tmp/absoluto-zip-prueba.txt"));
    EXPECT_EQ(ficheros(destino()), QStringList{"C.QV"});
}

TEST_F(UnZipDanadoTest, NamesOfTheTargetFolderItselfAreRefused)
{
    // "" and "." name no file: each is refused by name and fails the run, whatever the masks;
    // folder entries ("./", "carpeta/") still pass quietly and the other members extract.
    for (const QStringList& masks : {QStringList{}, QStringList{"*.*", "*"}}) {
        QDir(destino()).removeRecursively();
        escribir(arc(),
                 archivo({guardado("", "vacio"), guardado(".", "punto"), guardado("./.", "otro"),
                          guardado("./", ""), guardado("carpeta/", ""), c}));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(f("caja"));
        Resultado r = extraer(arc(), destino(), masks);
        QDir::setCurrent(cwd);
        EXPECT_FALSE(r.ok);
        const QString texto = "¡Nombre de fichero no válido! El miembro \"%1\" nombra la carpeta de destino "
                              "y no un fichero, pasando al siguiente...";
        EXPECT_EQ(r.errores, (QStringList{texto.arg(""), texto.arg("."), texto.arg("./.")}));
        EXPECT_EQ(ficheros(destino()), QStringList{"C.QV"});
        EXPECT_TRUE(fuera().isEmpty()) << fuera().join(' ').toStdString();
    }
}

TEST_F(UnZipDanadoTest, DamagedFixturesNeverEscape)
{
    // Archives made by hand and kept from the fuzzer: errors, False, no crash, nothing outside.
    const std::map<QString, QString> primerError = {
        {"deflate-huge-size.zip", "Los datos comprimidos de D.BIN están dañados"},
        {"implode-bad-tree.zip", "Bad Shannon-Fano decode tree !"},
        {"names-outside.zip",
         "El fichero ../fuera.txt quedaría fuera de la carpeta de destino, pasando al siguiente..."},
        {"reduce-big-set.zip",
         "¡El fichero %D/R.BIN tiene un CRC erróneo! El CRC guardado es 27ED1361 y el calculado 0."},
        {"reduce-index.zip",
         "¡El fichero %D/R2.BIN tiene un CRC erróneo! El CRC guardado es 8E25A71A y el calculado 0."},
        {"shrink-first-code.zip", "Code is bad !"},
        {"shrink-freed-codes.zip", "Desbordamiento de pila (1)!"},
        {"truncated-name.zip", "Falta la cabecera o está dañada en %A"},
    };
    QDirIterator it(QDir(testsupport::fixturesDir()).filePath("zip-damaged"), {"*.zip"}, QDir::Files);
    int vistos = 0;
    while (it.hasNext()) {
        const QString p = it.next();
        escribir(arc(), leer(p));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(f("caja"));
        Resultado r = extraer(arc(), destino(), {"*.*", "sub/*.*", "../*.*", "/tmp/*.*"});
        QDir::setCurrent(cwd);
        const QString nombre = QFileInfo(p).fileName();
        EXPECT_FALSE(r.ok) << nombre.toStdString();
        ASSERT_FALSE(r.errores.isEmpty()) << nombre.toStdString();
        if (primerError.count(nombre)) {
            EXPECT_EQ(r.errores[0],
                      QString(primerError.at(nombre)).replace("%D", destino()).replace("%A", arc()))
                << nombre.toStdString();
        }
        EXPECT_TRUE(fuera().isEmpty()) << nombre.toStdString();
        QStringList dentro = ficheros(destino());
        dentro.removeAll("OK.TXT"); // the good members beside the bad ones
        dentro.removeAll("A.TXT");
        EXPECT_TRUE(dentro.isEmpty()) << nombre.toStdString() << ": " << dentro.join(' ').toStdString();
        QFile::remove(arc());
        QDir(destino()).removeRecursively();
        QStringList lista;
        TUnZip u;
        u.GetFileList(p, lista);
        ++vistos;
    }
    EXPECT_GE(vistos, 8);
}

TEST_F(UnZipDanadoTest, NamesPast255CharactersAreRefused)
{
    // Only the first 255 characters of a name count. Written under the cut name the member
    // would replace a file the archive never named: it is left out and the run fails.
    const QString griego = QString(100, QChar(0x03A9));
    struct Caso {
        Miembro m;
        QStringList masks;
        bool refused;
    } casos[] = {
        {guardado(QByteArray("N").repeated(300), "largo"), {}, true},
        {guardado(QByteArray("N").repeated(256), "largo"), {}, true},
        {guardado(QByteArray("N").repeated(255), "justo"), {}, false},
        // 161 characters in 321 bytes of UTF-8: the characters count, not the bytes.
        {[&] {
             Miembro m = guardado((griego + "/" + griego.left(60)).toUtf8(), "griego");
             m.flags = 0x0800;
             return m;
         }(),
         {griego + "/*"},
         false},
    };
    for (const Caso& k : casos) {
        const QString nombre = k.m.flags & 0x0800 ? QString::fromUtf8(k.m.nombre)
                                                  : QString::fromLatin1(k.m.nombre);
        const QString cortado = nombre.left(255);
        QDir(destino()).removeRecursively();
        if (k.refused)
            escribir(destino() + "/" + cortado, "otro fichero");
        escribir(arc(), archivo({k.m, c}));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(f("caja"));
        Resultado r = extraer(arc(), destino(), k.masks.isEmpty() ? k.masks : k.masks + QStringList{"*.*"});
        QDir::setCurrent(cwd);
        EXPECT_EQ(r.ok, !k.refused) << nombre.size();
        if (k.refused) {
            EXPECT_EQ(r.errores,
                      QStringList{QString("¡Nombre de fichero no válido! El nombre del miembro %1 tiene %2 "
                                          "caracteres, más de 255: no se extrae como %3, pasando al "
                                          "siguiente...")
                                      .arg(nombre)
                                      .arg(nombre.size())
                                      .arg(destino() + "/" + cortado)});
            EXPECT_EQ(leer(destino() + "/" + cortado), "otro fichero");
        } else {
            EXPECT_TRUE(r.errores.isEmpty()) << r.errores.join('\n').toStdString();
            EXPECT_EQ(leer(destino() + "/" + nombre), k.m.datos);
        }
        EXPECT_EQ(leer(destino() + "/C.QV"), "tercero") << nombre.size();
        // The listing shows the 255 characters that count.
        QStringList lista;
        TUnZip().GetFileList(arc(), lista);
        ASSERT_EQ(lista.size(), 2);
        EXPECT_TRUE(lista[0].startsWith(cortado + "\t" + QString::number(k.m.datos.size()) + "\t"));
    }
}

TEST_F(UnZipDanadoTest, TargetErrorsNameTheMemberAndThePath)
{
    // What is in the target folder's way, and what the run must say. The member's temporary
    // file never stays behind.
    struct Caso {
        const char* miembro;
        const char* estorbo;
        bool carpeta; // the obstacle is a folder holding a file
        const char* texto;
    } casos[] = {
        {"A.QV/B.QV", "A.QV", false, "Ruta incorrecta"},   // a file where its folder goes
        {"B.QV", "B.QV", true, "Acceso denegado"},         // a folder where the file goes
        {"sub/B.QV", "sub/B.QV", true, "Acceso denegado"}, // the same one folder down
        {"X/Y/Z.QV", "X/Y", false, "Ruta incorrecta"},     // deeper
    };
    for (const Caso& k : casos) {
        QDir(destino()).removeRecursively();
        const QString estorbo = destino() + "/" + k.estorbo;
        escribir(k.carpeta ? estorbo + "/dentro" : estorbo, "estorbo");
        escribir(arc(), archivo({guardado(k.miembro, "datos"), c}));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(f("caja"));
        Resultado r = extraer(arc(), destino(), {"*.*", "sub/*.*", "A.QV/*.*", "X/Y/*.*"});
        QDir::setCurrent(cwd);
        EXPECT_FALSE(r.ok) << k.miembro;
        EXPECT_EQ(
            r.errores,
            QStringList{QString("%1: %2 (miembro %3)").arg(k.texto, destino() + "/" + k.miembro, k.miembro)})
            << k.miembro;
        QStringList esperado{"C.QV", k.carpeta ? QString(k.estorbo) + "/dentro" : QString(k.estorbo)};
        esperado.sort();
        EXPECT_EQ(ficheros(destino()), esperado) << k.miembro;
    }
}

} // namespace
