// Packing and unpacking a folder of table files (~50 MB of XML data packets) with TZip and
// TUnZip against Info-ZIP `zip -6` and `unzip`, on the same files in one run.
//   bench_zip [MB]    (default 50)
#include "BenchCommon.h"
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

// A table file in the shape the transfer engine writes: metadata, then one ROW per record.
QByteArray tabla(const char* nombre, qint64 bytes, QRandomGenerator& g)
{
    // The pool has 18 words, matching g.bounded(18) below, so every index drawn is in range.
    // Changing the count means changing both.
    static const char* const palabras[] = {
        "TORNILLO", "ARANDELA", "TUERCA", "CABLE", "BOMBILLA", "PINTURA",  "BROCHA",  "MARTILLO", "LLAVE",
        "CINTA",    "ADHESIVO", "PERFIL", "CODO",  "GRIFO",    "MANGUERA", "ENCHUFE", "ÁNGULO",   "CAÑERÍA"};
    QByteArray d =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
        "<METADATA><FIELDS><FIELD attrname=\"ID";
    d += nombre;
    d += "\" fieldtype=\"i4\" required=\"true\"/><FIELD attrname=\"CODIGO\" fieldtype=\"string\" "
         "WIDTH=\"20\"/>"
         "<FIELD attrname=\"DESCRIPCION\" fieldtype=\"string\" WIDTH=\"60\"/><FIELD attrname=\"PVP\" "
         "fieldtype=\"r8\" SUBTYPE=\"Money\"/><FIELD attrname=\"FECHAALTA\" fieldtype=\"date\"/>"
         "<FIELD attrname=\"ACTIVO\" fieldtype=\"boolean\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    // The size is tested before each row. So the file passes `bytes` by less than one row plus the
    // closing tags, and a zero size still gives a header with an empty ROWDATA.
    for (int id = 1; d.size() < bytes; ++id) {
        d += "<ROW ID";
        d += nombre;
        // PVP is g.bounded(1, 99999) / 100.0, so from 0.01 to 999.98. g.bounded(10) is nonzero
        // nine times in ten, so about 90 % of rows are ACTIVO TRUE.
        d += "=\"" + QByteArray::number(id) + "\" CODIGO=\"" +
            QByteArray::number(100000 + g.bounded(900000)) + "\" DESCRIPCION=\"" +
            QByteArray(palabras[g.bounded(18)]).toLower() + " " + QByteArray(palabras[g.bounded(18)]) + " " +
            QByteArray::number(g.bounded(1, 200)) + " MM\" PVP=\"" +
            QByteArray::number(g.bounded(1, 99999) / 100.0) + "\" FECHAALTA=\"20" +
            QByteArray::number(10 + g.bounded(15)) + "0" + QByteArray::number(1 + g.bounded(9)) + "1" +
            QByteArray::number(g.bounded(10)) + "\" ACTIVO=\"" + (g.bounded(10) ? "TRUE" : "FALSE") + "\"/>";
    }
    d += "</ROWDATA></DATAPACKET>";
    return d;
}

// CPU seconds (user + system) of this process or of its finished children: steadier than
// wall time on a busy machine.
double cpu(int quien)
{
    // Zero-initialized, so if getrusage fails the result is 0 seconds.
    rusage u{};
    getrusage(quien, &u);
    // For example, user 1 s + 250000 µs and system 0 s + 500000 µs give 1.75 seconds.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
        double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Keeps the smallest wall time and the smallest CPU time over the rounds. They may come from
// different rounds. Both start at 1e9, so the first anotar replaces both.
struct Tiempo {
    double pared = 1e9, cpu = 1e9;
    void anotar(double p, double c)
    {
        pared = std::min(pared, p);
        cpu = std::min(cpu, c);
    }
};

// Runs the program in `carpeta` and waits with no timeout. It returns wall seconds and, when
// asked, the child CPU time. A failure to finish or a nonzero exit ends the whole benchmark with
// code 1.
double ejecutar(const QString& programa, const QStringList& args, const QString& carpeta,
                double* cpuHijo = nullptr)
{
    // Child usage only counts children that have finished and been waited for. The snapshot before
    // the start makes the difference cover this process alone.
    const double c0 = cpu(RUSAGE_CHILDREN);
    QProcess p;
    p.setWorkingDirectory(carpeta);
    bench::Stopwatch t;
    p.start(programa, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(programa), p.readAllStandardError().constData());
        std::exit(1);
    }
    const double pared = t.seconds();
    if (cpuHijo)
        *cpuHijo = cpu(RUSAGE_CHILDREN) - c0;
    return pared;
}

// Adds the sizes of the files directly in the folder; subfolders are not counted.
qint64 tamCarpeta(const QString& carpeta)
{
    qint64 t = 0;
    for (const QFileInfo& fi : QDir(carpeta).entryInfoList(QDir::Files))
        t += fi.size();
    return t;
}

// Both folders must hold the same names in the same listed order, with byte-equal contents. An
// extra or a missing file fails. Each pair is read whole into memory.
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
    // atoi gives 0 for a non-number, which leaves every table with only its header.
    const qint64 mb = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    const QString fuente = dir.filePath("tablas");
    QDir().mkpath(fuente);
    // A fixed seed gives the same table contents on every run with the same size.
    QRandomGenerator g(2024);
    // Share of each table in the package, as in a master-data send.
    const std::pair<const char*, double> tablas[] = {
        {"ARTICULOS", 0.34}, {"TARIFASARTICULOS", 0.22}, {"CODIGOSBARRAS", 0.14}, {"FAMILIAS", 0.02},
        {"CLIENTES", 0.12},  {"PROVEEDORES", 0.04},      {"STOCKS", 0.10},        {"MARCAS", 0.01},
        {"IVAS", 0.005},     {"FORMASPAGO", 0.005}};
    // Each file gets its share of the total. The shares add up to 1.0, and e.g. 50 MB × 0.34 gives
    // 17825792 bytes for ARTICULOS.
    for (const auto& [nombre, parte] : tablas) {
        QFile f(fuente + "/" + nombre + ".QV");
        f.open(QIODevice::WriteOnly);
        f.write(tabla(nombre, qint64(parte * double(mb) * 1024 * 1024), g));
    }
    const qint64 original = tamCarpeta(fuente);
    std::printf("%lld bytes in %d table files\n", static_cast<long long>(original), int(std::size(tablas)));

    const int rondas = 5;
    Tiempo zipT, ourZipT, ourZip1T, unzipT, ourUnzipT, ourOnTheirsT;
    const QString uno = dir.filePath("tzip1.zip");
    const QString suyo = dir.filePath("infozip.zip"), nuestro = dir.filePath("tzip.zip");
    for (int r = 0; r < rondas; ++r) {
        // zip adds to an archive that already exists, so the old one is removed to pack from
        // scratch each round.
        QFile::remove(suyo);
        double c = 0;
        // The names are passed relative, since the working folder is the source folder. -X leaves
        // out the extra file attributes from the archive.
        double p = ejecutar("zip", QStringList{"-q", "-6", "-X", suyo} + QDir(fuente).entryList(QDir::Files),
                            fuente, &c);
        zipT.anotar(p, c);

        TZip zip;
        zip.setArcName(nuestro);
        zip.setOverwrite(true);
        zip.Files() = {fuente + "/*.QV"};
        // RUSAGE_SELF counts every thread of this process, so the CPU of TZip's parallel work is
        // all included.
        double c0 = cpu(RUSAGE_SELF);
        bench::Stopwatch t;
        if (!zip.Execute()) {
            std::fprintf(stderr, "TZip failed\n");
            return 1;
        }
        ourZipT.anotar(t.seconds(), cpu(RUSAGE_SELF) - c0);

        // The same package on the calling thread alone: the reference bytes.
        TZip solo;
        solo.setArcName(uno);
        solo.setOverwrite(true);
        solo.setHilos(1);
        solo.Files() = {fuente + "/*.QV"};
        c0 = cpu(RUSAGE_SELF);
        bench::Stopwatch t1;
        if (!solo.Execute()) {
            std::fprintf(stderr, "TZip (one thread) failed\n");
            return 1;
        }
        ourZip1T.anotar(t1.seconds(), cpu(RUSAGE_SELF) - c0);
        {
            // Every round, the parallel archive must equal the single-thread one byte for byte.
            // The final report's "byte-identical" depends on this check.
            QFile x(nuestro), y(uno);
            if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.readAll() != y.readAll()) {
                std::fprintf(stderr, "side-by-side archive differs from the single-threaded one\n");
                return 1;
            }
        }

        const QString a = dir.filePath("unzip"), b = dir.filePath("tunzip"), d2 = dir.filePath("tunzip2");
        // The previous round's extractions are removed. Only unzip's target is made beforehand.
        for (const QString& d : {a, b, d2})
            QDir(d).removeRecursively();
        QDir().mkpath(a);
        // -o overwrites without asking, and -d sends the output to `a`.
        p = ejecutar("unzip", {"-q", "-o", suyo, "-d", a}, dir.path(), &c);
        unzipT.anotar(p, c);

        TUnZip un;
        un.setArcName(nuestro);
        un.setExtrPath(b);
        c0 = cpu(RUSAGE_SELF);
        bench::Stopwatch t2;
        if (!un.Execute()) {
            std::fprintf(stderr, "TUnZip failed\n");
            return 1;
        }
        ourUnzipT.anotar(t2.seconds(), cpu(RUSAGE_SELF) - c0);

        // The same TUnZip object is pointed at zip's archive, which checks that it reads archives
        // from the other tool too.
        un.setArcName(suyo);
        un.setExtrPath(d2);
        c0 = cpu(RUSAGE_SELF);
        bench::Stopwatch t3;
        if (!un.Execute()) {
            std::fprintf(stderr, "TUnZip failed on the Info-ZIP archive\n");
            return 1;
        }
        ourOnTheirsT.anotar(t3.seconds(), cpu(RUSAGE_SELF) - c0);
        // All three extractions are compared with the sources after the timings are recorded, so
        // the checks are not timed.
        if (!igual(fuente, a) || !igual(fuente, b) || !igual(fuente, d2)) {
            std::fprintf(stderr, "extracted files differ from the sources\n");
            return 1;
        }
    }
    // These are the sizes of the last round's archives.
    const qint64 sz = QFileInfo(suyo).size(), nz = QFileInfo(nuestro).size();
    // The throughput of every line, packing or unpacking, divides the input size by the best wall
    // time.
    const double mbs = double(original) / (1024.0 * 1024.0);
    auto linea = [&](const char* que, const Tiempo& t) {
        std::printf("%-22s %7.3f s wall  %7.3f s cpu  %7.1f MB/s\n", que, t.pared, t.cpu, mbs / t.pared);
    };
    std::printf(
        "best of %d runs; TZip deflates 1 MB slices side by side (%u cores), the rest single-threaded\n",
        rondas, std::thread::hardware_concurrency());
    linea("pack   zip -6", zipT);
    linea("pack   TZip", ourZipT);
    linea("pack   TZip 1 thread", ourZip1T);
    linea("unpack unzip", unzipT);
    linea("unpack TUnZip", ourUnzipT);
    linea("unpack TUnZip (zip's)", ourOnTheirsT);
    std::printf("archive  zip -6 %lld bytes (%.2f %% of input), TZip %lld bytes (%.2f %%)\n",
                static_cast<long long>(sz), 100.0 * double(sz) / double(original), static_cast<long long>(nz),
                100.0 * double(nz) / double(original));
    std::printf("packing  TZip/zip wall %.2f (target 0.50 or less), one thread/zip cpu %.2f; archives "
                "byte-identical\n",
                ourZipT.pared / zipT.pared, ourZip1T.cpu / zipT.cpu);
    std::printf("ratios   TZip/zip  wall %.2f cpu %.2f   TUnZip/unzip  wall %.2f cpu %.2f   size TZip/zip "
                "%.4f (%+.2f %%)\n",
                ourZipT.pared / zipT.pared, ourZipT.cpu / zipT.cpu, ourUnzipT.pared / unzipT.pared,
                ourUnzipT.cpu / unzipT.cpu, double(nz) / double(sz), 100.0 * (double(nz) / double(sz) - 1.0));
    return 0;
}
