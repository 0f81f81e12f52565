// The reader on archives other programs write: Info-ZIP to a pipe, with forced data
// descriptors, folders and encryption; Python's zipfile with UTF-8 names, to an unseekable
// stream and in ZIP64 form.
#include "services/zip/UnZip.h"
#include "ZipPruebas.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zippruebas;

namespace {

class UnZipAjenosTest : public CarpetaTemporal {
protected:
    void SetUp() override
    {
        escribir(f("z/TABLA1.QV"), QByteArray("<ROW ID=\"1\" NOMBRE=\"ÁNGULO\"/>").repeated(2000));
        escribir(f("z/TABLA2.QV"), "pocos datos");
        escribir(f("z/sub/HONDO.QV"), QByteArray("en una carpeta ").repeated(50));
    }
    QByteArray z(const char* n) const { return leer(f(QString("z/") + n)); }
    // Runs a shell line in the fixture folder.
    void sh(const QString& linea) const
    {
        QByteArray salida;
        ASSERT_EQ(ejecutar("/bin/sh", {"-c", linea}, &salida, f("z")), 0) << salida.data();
    }
    void python(const QString& programa) const
    {
        QByteArray salida;
        ASSERT_EQ(ejecutar("/usr/bin/python3", {"-c", programa}, &salida, f("z")), 0) << salida.data();
    }
    // ../z64.zip: both tables in ZIP64 form (the limits lowered so small members take that
    // form, as members past 4 GB do).
    void zip64() const
    {
        python("import zipfile\n"
               "zipfile.ZIP64_LIMIT = 8\n"
               "zipfile.ZIP_FILECOUNT_LIMIT = 1\n"
               "with zipfile.ZipFile('../z64.zip','w',zipfile.ZIP_DEFLATED) as zf:\n"
               "  for n in ('TABLA1.QV','TABLA2.QV'):\n"
               "    with open(n,'rb') as s, zf.open(n,'w',force_zip64=True) as d: d.write(s.read())\n");
    }
};

TEST_F(UnZipAjenosTest, SizesAfterTheDataComeFromTheCentralDirectory)
{
    sh("zip -q - TABLA1.QV TABLA2.QV | cat > ../tubo.zip");
    sh("zip -q -fd ../fd.zip TABLA1.QV TABLA2.QV");
    python("import zipfile,sys\n"
           "class S:\n"
           "  def __init__(s,f): s.f=f\n"
           "  def write(s,b): return s.f.write(b)\n"
           "  def flush(s): s.f.flush()\n"
           "with open('../flujo.zip','wb') as f:\n"
           "  with zipfile.ZipFile(S(f),'w',zipfile.ZIP_DEFLATED) as zf:\n"
           "    for n in ('TABLA1.QV','TABLA2.QV'): zf.write(n)\n");
    for (const char* nombre : {"tubo.zip", "fd.zip", "flujo.zip"}) {
        const QByteArray a = leer(f(nombre));
        ASSERT_TRUE(u16(a, 6) & 0x0008) << nombre << ": expected a data descriptor";
        // A good copy is there already: it must be replaced by the member, never by nothing.
        escribir(f("o/TABLA1.QV"), "la copia de antes");
        Resultado r = extraer(f(nombre), f("o"));
        EXPECT_TRUE(r.ok) << nombre << r.errores.join('\n').toStdString();
        EXPECT_EQ(leer(f("o/TABLA1.QV")), z("TABLA1.QV")) << nombre;
        EXPECT_EQ(leer(f("o/TABLA2.QV")), z("TABLA2.QV")) << nombre;
        QStringList lista;
        TUnZip().GetFileList(f(nombre), lista);
        ASSERT_EQ(lista.size(), 2) << nombre;
        EXPECT_TRUE(lista[1].startsWith("TABLA2.QV\t11\t")) << lista[1].toStdString();
        QDir(f("o")).removeRecursively();
    }
    // The same stream cut before its central directory cannot be read: said, nothing written.
    QByteArray tubo = leer(f("tubo.zip"));
    escribir(f("cortado.zip"), tubo.left(tubo.indexOf(QByteArray("PK\x01\x02", 4))));
    Resultado r = extraer(f("cortado.zip"), f("o"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{"El fichero ZIP " + f("cortado.zip") + " está incompleto o dañado"});
    EXPECT_TRUE(ficheros(f("o")).isEmpty());
}

TEST_F(UnZipAjenosTest, FoldersEncryptionAndZip64)
{
    sh("zip -q -r ../carpetas.zip TABLA2.QV sub");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    Resultado r = extraer(f("carpetas.zip"), f("o"), {"*.QV", "sub/*.*"});
    QDir::setCurrent(cwd);
    EXPECT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    EXPECT_EQ(ficheros(f("o")), (QStringList{"TABLA2.QV", "sub/HONDO.QV"}));
    EXPECT_EQ(leer(f("o/sub/HONDO.QV")), z("sub/HONDO.QV"));

    // An encrypted member is named for what it is; the plain one beside it still comes out.
    sh("zip -q -P clave ../cifrado.zip TABLA1.QV && zip -q ../cifrado.zip TABLA2.QV");
    QDir(f("o")).removeRecursively();
    r = extraer(f("cifrado.zip"), f("o"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores,
              QStringList{"El fichero TABLA1.QV está cifrado: no admitido, pasando al siguiente..."});
    EXPECT_EQ(ficheros(f("o")), QStringList{"TABLA2.QV"});

    // ZIP64: sizes and offsets in the ZIP64 field, the end record in its ZIP64 form.
    zip64();
    const QByteArray a = leer(f("z64.zip"));
    ASSERT_GE(a.indexOf(QByteArray("PK\x06\x06", 4)), 0);
    QDir(f("o")).removeRecursively();
    r = extraer(f("z64.zip"), f("o"));
    EXPECT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    EXPECT_EQ(leer(f("o/TABLA1.QV")), z("TABLA1.QV"));
    EXPECT_EQ(leer(f("o/TABLA2.QV")), z("TABLA2.QV"));

    // ZIP64 sizes of 1 byte packed into 2^64 - 16 (found by the fuzzer): the member is refused
    // and the listing's ratio stays a number, not a conversion out of range.
    QByteArray enorme = a;
    const qsizetype central = enorme.indexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype campo = enorme.indexOf(QByteArray("\x01\x00", 2), central + 46 + 9);
    ASSERT_GT(campo, central);
    enorme.replace(campo + 4, 16, QByteArray("\x01\0\0\0\0\0\0\0\xf0\xff\xff\xff\xff\xff\xff\xff", 16));
    escribir(f("z64-enorme.zip"), enorme);
    QDir(f("o")).removeRecursively();
    r = extraer(f("z64-enorme.zip"), f("o"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{"El fichero ZIP " + f("z64-enorme.zip") + " está incompleto o dañado"});
    EXPECT_EQ(ficheros(f("o")), QStringList{"TABLA2.QV"});
    QStringList lista;
    TUnZip().GetFileList(f("z64-enorme.zip"), lista);
    ASSERT_EQ(lista.size(), 2);
    const QStringList campos = lista[0].split('\t');
    ASSERT_EQ(campos.size(), 6);
    EXPECT_EQ(campos[1] + " " + campos[2], "1 18446744073709551600");
    bool numero = false;
    EXPECT_GE(campos[3].chopped(1).toLongLong(&numero), 0) << campos[3].toStdString();
    EXPECT_TRUE(numero);
}

TEST_F(UnZipAjenosTest, BytesBeforeTheArchiveAreSkippedAsUnzipDoes)
{
    // A self-extracting stub put before the archive: every offset the archive gives is short
    // by the stub's length. unzip warns and extracts; so do we, and list it the same.
    QByteArray stub("MZ stub de autoextraccion ");
    stub = stub.repeated(40);
    escribir(f("stub.bin"), stub);
    sh("zip -q ../plano.zip TABLA1.QV TABLA2.QV");
    sh("zip -q - TABLA1.QV TABLA2.QV | cat > ../tubo.zip");
    zip64();
    for (const char* nombre : {"plano.zip", "tubo.zip", "z64.zip"}) {
        const QString con = f(QString("stub-") + nombre);
        sh(QString("cat ../stub.bin ../%1 > %2").arg(nombre, con));
        QByteArray salida;
        EXPECT_EQ(ejecutar("unzip", {"-t", con}, &salida), 1) << nombre << ": " << salida.data(); // a warning
        Resultado r = extraer(con, f("o"));
        EXPECT_TRUE(r.ok) << nombre << r.errores.join('\n').toStdString();
        EXPECT_TRUE(r.errores.isEmpty()) << nombre << r.errores.join('\n').toStdString();
        EXPECT_EQ(leer(f("o/TABLA1.QV")), z("TABLA1.QV")) << nombre;
        EXPECT_EQ(leer(f("o/TABLA2.QV")), z("TABLA2.QV")) << nombre;
        QStringList lista, sinStub;
        TUnZip().GetFileList(con, lista);
        TUnZip().GetFileList(f(nombre), sinStub);
        EXPECT_EQ(lista, sinStub) << nombre;
        EXPECT_EQ(lista.size(), 2) << nombre;
        QDir(f("o")).removeRecursively();
    }
    // The bytes between are not a stub when the directory is not where the shift puts it
    // either: the archive is read as damaged, as before.
    QByteArray roto = leer(f("stub-plano.zip"));
    const qsizetype central = roto.indexOf(QByteArray("PK\x01\x02", 4));
    roto[central + 1] = 'X';
    escribir(f("roto.zip"), roto);
    Resultado r = extraer(f("roto.zip"), f("o"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{"Falta la cabecera o está dañada en " + f("roto.zip")});
    EXPECT_TRUE(ficheros(f("o")).isEmpty());
}

TEST_F(UnZipAjenosTest, ArchivesOnSeveralDisksAreNamed)
{
    // An archive split by zip -s (its last part), and one-disk archives whose end record says
    // otherwise: no member is read from a part that is not there.
    escribir(f("z/ruido.bin"), [] {
        QByteArray b;
        for (uint32_t i = 0, x = 1; i < 150000; ++i, x = x * 1103515245u + 12345u)
            b.append(char(x >> 24));
        return b;
    }());
    sh("zip -q -s 64k ../partido.zip ruido.bin TABLA2.QV");
    sh("zip -q ../uno.zip TABLA2.QV");
    zip64();
    const QByteArray uno = leer(f("uno.zip")), z64 = leer(f("z64.zip"));
    const qsizetype fin = uno.size() - 22, fin64 = z64.indexOf(QByteArray("PK\x06\x06", 4));
    ASSERT_GE(fin64, 0);
    struct Caso {
        const char* nombre;
        QByteArray datos;
        qsizetype disco; // byte patched to 1, or -1
    } casos[] = {
        {"partido.zip", leer(f("partido.zip")), -1}, // zip -s: its last part
        {"este-disco.zip", uno, fin + 4},            // the end record's disk
        {"disco-del-directorio.zip", uno, fin + 6},  // the directory's first disk
        {"z64-este-disco.zip", z64, fin64 + 16},     // the same in the ZIP64 end record
        {"z64-disco-del-directorio.zip", z64, fin64 + 20},
    };
    for (Caso& k : casos) {
        if (k.disco >= 0)
            k.datos[k.disco] = 1;
        escribir(f(k.nombre), k.datos);
        Resultado r = extraer(f(k.nombre), f("o"));
        EXPECT_FALSE(r.ok) << k.nombre;
        EXPECT_EQ(r.errores,
                  QStringList{"El fichero ZIP " + f(k.nombre) + " ocupa varios discos: no admitido"})
            << k.nombre;
        EXPECT_TRUE(ficheros(f("o")).isEmpty()) << k.nombre;
        QStringList lista;
        TUnZip().GetFileList(f(k.nombre), lista);
        EXPECT_TRUE(lista.isEmpty()) << k.nombre;
    }
}

TEST_F(UnZipAjenosTest, Utf8NamesAndTheUnicodePathField)
{
    // Python flags non-ASCII names as UTF-8 (bit 11).
    python("import zipfile\n"
           "with zipfile.ZipFile('../utf8.zip','w') as zf:\n"
           "  zf.writestr('Año€.QV', b'uno')\n"
           "  zf.writestr('Ωμέγα.QV', b'dos')\n"
           "  zf.writestr('plano.QV', b'tres')\n");
    Resultado r = extraer(f("utf8.zip"), f("o"));
    EXPECT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    EXPECT_EQ(ficheros(f("o")), (QStringList{"Año€.QV", "plano.QV", "Ωμέγα.QV"}));
    EXPECT_EQ(leer(f("o/Ωμέγα.QV")), "dos");

    // No bit 11, but a Unicode path field: it wins while its CRC matches the stored name.
    Miembro m = guardado("Xa.QV", "unicode");
    Miembro viejo = guardado("Xb.QV", "viejo");
    auto conCampo = [](const QByteArray& nombre, uint32_t crcNombre) {
        const QByteArray u = QString("Σa.QV").toUtf8();
        QByteArray e;
        p16(e, 0x7075);
        p16(e, uint16_t(5 + u.size()));
        e.append(char(1));
        p32(e, crcNombre);
        return e + u;
    };
    QByteArray a = archivo({m, viejo});
    // Put the fields in by hand: one that matches (m), one left over from a rename (viejo).
    auto meter = [&](QByteArray& arc, const QByteArray& nombre, const QByteArray& campo) {
        for (qsizetype p = 0; (p = arc.indexOf(nombre, p)) >= 0; p += nombre.size() + campo.size()) {
            const bool central = u32(arc, p - 46) == 0x02014B50;
            const qsizetype largo = central ? p - 46 + 30 : p - 30 + 28;
            arc[largo] = char(campo.size());
            arc.insert(p + nombre.size(), campo);
        }
    };
    meter(a, "Xa.QV", conCampo("Xa.QV", crc("Xa.QV")));
    meter(a, "Xb.QV", conCampo("Xb.QV", crc("otro")));
    // The offsets after the insertions move: rebuild them by walking the local headers.
    {
        QList<qsizetype> locales;
        for (qsizetype p = 0; p + 30 <= a.size() && u32(a, p) == 0x04034B50;
             p += 30 + u16(a, p + 26) + u16(a, p + 28) + u32(a, p + 18))
            locales << p;
        const qsizetype inicio = locales.last() + 30 + u16(a, locales.last() + 26) +
            u16(a, locales.last() + 28) + u32(a, locales.last() + 18);
        qsizetype c = inicio;
        for (qsizetype l : locales) {
            QByteArray v;
            p32(v, uint32_t(l));
            a.replace(c + 42, 4, v);
            c += 46 + u16(a, c + 28) + u16(a, c + 30) + u16(a, c + 32);
        }
        QByteArray v;
        p32(v, uint32_t(c - inicio));
        p32(v, uint32_t(inicio));
        a.replace(c + 12, 8, v);
    }
    escribir(f("campo.zip"), a);
    QDir(f("o")).removeRecursively();
    r = extraer(f("campo.zip"), f("o"));
    EXPECT_TRUE(r.ok) << r.errores.join('\n').toStdString();
    EXPECT_EQ(ficheros(f("o")), (QStringList{"Xb.QV", "Σa.QV"}));
}

} // namespace
