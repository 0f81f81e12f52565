// Packing and unpacking a folder of table files (~50 MB of XML data packets) with TZip and
// TUnZip against Info-ZIP `zip -6` and `unzip`, on the same files in one run.
//   bench_zip [MB]    (default 50)
#include "BenchCommon.h"
#include "services/UnZip.h"
#include "services/Zip.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// A table file in the shape the transfer engine writes: metadata, then one ROW per record.
QByteArray tabla(const char* nombre, qint64 bytes, QRandomGenerator& g)
{
    static const char* const palabras[] = {"TORNILLO", "ARANDELA", "TUERCA", "CABLE", "BOMBILLA", "PINTURA",
                                           "BROCHA", "MARTILLO", "LLAVE", "CINTA", "ADHESIVO", "PERFIL",
                                           "CODO", "GRIFO", "MANGUERA", "ENCHUFE", "ÁNGULO", "CAÑERÍA"};
    QByteArray d = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                   "<METADATA><FIELDS><FIELD attrname=\"ID";
    d += nombre;
    d += "\" fieldtype=\"i4\" required=\"true\"/><FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"20\"/>"
         "<FIELD attrname=\"DESCRIPCION\" fieldtype=\"string\" WIDTH=\"60\"/><FIELD attrname=\"PVP\" "
         "fieldtype=\"r8\" SUBTYPE=\"Money\"/><FIELD attrname=\"FECHAALTA\" fieldtype=\"date\"/>"
         "<FIELD attrname=\"ACTIVO\" fieldtype=\"boolean\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (int id = 1; d.size() < bytes; ++id) {
        d += "<ROW ID";
        d += nombre;
        d += "=\"" + QByteArray::number(id) + "\" CODIGO=\"" + QByteArray::number(100000 + g.bounded(900000))
             + "\" DESCRIPCION=\"" + QByteArray(palabras[g.bounded(18)]).toLower() + " "
             + QByteArray(palabras[g.bounded(18)]) + " " + QByteArray::number(g.bounded(1, 200)) + " MM\" PVP=\""
             + QByteArray::number(g.bounded(1, 99999) / 100.0) + "\" FECHAALTA=\"20"
             + QByteArray::number(10 + g.bounded(15)) + "0" + QByteArray::number(1 + g.bounded(9)) + "1"
             + QByteArray::number(g.bounded(10)) + "\" ACTIVO=\"" + (g.bounded(10) ? "TRUE" : "FALSE") + "\"/>";
    }
    d += "</ROWDATA></DATAPACKET>";
    return d;
}

double ejecutar(const QString& programa, const QStringList& args, const QString& carpeta)
{
    QProcess p;
    p.setWorkingDirectory(carpeta);
    bench::Stopwatch t;
    p.start(programa, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(programa), p.readAllStandardError().constData());
        std::exit(1);
    }
    return t.seconds();
}

qint64 tamCarpeta(const QString& carpeta)
{
    qint64 t = 0;
    for (const QFileInfo& fi : QDir(carpeta).entryInfoList(QDir::Files))
        t += fi.size();
    return t;
}

bool igual(const QString& a, const QString& b)
{
    const QStringList nombres = QDir(a).entryList(QDir::Files);
    if (nombres != QDir(b).entryList(QDir::Files))
        return false;
    for (const QString& n : nombres) {
        QFile x(a + "/" + n), y(b + "/" + n);
        if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.readAll() != y.readAll())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mb = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    const QString fuente = dir.filePath("tablas");
    QDir().mkpath(fuente);
    QRandomGenerator g(2024);
    // Share of each table in the package, as in a master-data send.
    const std::pair<const char*, double> tablas[] = {
        {"ARTICULOS", 0.34}, {"TARIFASARTICULOS", 0.22}, {"CODIGOSBARRAS", 0.14}, {"FAMILIAS", 0.02},
        {"CLIENTES", 0.12},  {"PROVEEDORES", 0.04},      {"STOCKS", 0.10},        {"MARCAS", 0.01},
        {"IVAS", 0.005},     {"FORMASPAGO", 0.005}};
    for (const auto& [nombre, parte] : tablas) {
        QFile f(fuente + "/" + nombre + ".QV");
        f.open(QIODevice::WriteOnly);
        f.write(tabla(nombre, qint64(parte * double(mb) * 1024 * 1024), g));
    }
    const qint64 original = tamCarpeta(fuente);
    std::printf("%lld bytes in %d table files\n", static_cast<long long>(original), int(std::size(tablas)));

    const int rondas = 3;
    double zipT = 1e9, ourZipT = 1e9, unzipT = 1e9, ourUnzipT = 1e9, ourOnTheirsT = 1e9;
    const QString suyo = dir.filePath("infozip.zip"), nuestro = dir.filePath("tzip.zip");
    for (int r = 0; r < rondas; ++r) {
        QFile::remove(suyo);
        zipT = std::min(zipT, ejecutar("zip", QStringList{"-q", "-6", "-X", suyo} + QDir(fuente).entryList(QDir::Files),
                                       fuente));

        TZip zip;
        zip.setArcName(nuestro);
        zip.setOverwrite(true);
        zip.Files() = {fuente + "/*.QV"};
        bench::Stopwatch t;
        if (!zip.Execute()) {
            std::fprintf(stderr, "TZip failed\n");
            return 1;
        }
        ourZipT = std::min(ourZipT, t.seconds());

        const QString a = dir.filePath("unzip"), b = dir.filePath("tunzip"), c = dir.filePath("tunzip2");
        for (const QString& d : {a, b, c})
            QDir(d).removeRecursively();
        QDir().mkpath(a);
        unzipT = std::min(unzipT, ejecutar("unzip", {"-q", "-o", suyo, "-d", a}, dir.path()));

        TUnZip un;
        un.setArcName(nuestro);
        un.setExtrPath(b);
        bench::Stopwatch t2;
        if (!un.Execute()) {
            std::fprintf(stderr, "TUnZip failed\n");
            return 1;
        }
        ourUnzipT = std::min(ourUnzipT, t2.seconds());

        un.setArcName(suyo);
        un.setExtrPath(c);
        bench::Stopwatch t3;
        if (!un.Execute()) {
            std::fprintf(stderr, "TUnZip failed on the Info-ZIP archive\n");
            return 1;
        }
        ourOnTheirsT = std::min(ourOnTheirsT, t3.seconds());
        if (!igual(fuente, a) || !igual(fuente, b) || !igual(fuente, c)) {
            std::fprintf(stderr, "extracted files differ from the sources\n");
            return 1;
        }
    }
    const qint64 sz = QFileInfo(suyo).size(), nz = QFileInfo(nuestro).size();
    const double mbs = double(original) / (1024.0 * 1024.0);
    std::printf("best of %d runs, one thread each\n", rondas);
    std::printf("pack    zip -6 : %7.3f s  %6.1f MB/s   archive %10lld bytes (%.2f %% of input)\n", zipT, mbs / zipT,
                static_cast<long long>(sz), 100.0 * double(sz) / double(original));
    std::printf("pack    TZip   : %7.3f s  %6.1f MB/s   archive %10lld bytes (%.2f %% of input)\n", ourZipT,
                mbs / ourZipT, static_cast<long long>(nz), 100.0 * double(nz) / double(original));
    std::printf("unpack  unzip  : %7.3f s  %6.1f MB/s\n", unzipT, mbs / unzipT);
    std::printf("unpack  TUnZip : %7.3f s  %6.1f MB/s   (Info-ZIP's archive: %.3f s)\n", ourUnzipT, mbs / ourUnzipT,
                ourOnTheirsT);
    std::printf("ratios  TZip/zip time %.2f   TUnZip/unzip time %.2f   TZip/zip size %.4f (%+.2f %%)\n",
                ourZipT / zipT, ourUnzipT / unzipT, double(nz) / double(sz), 100.0 * (double(nz) / double(sz) - 1.0));
    return 0;
}
