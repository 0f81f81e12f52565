// Table files: save and load of an article table, against pugixml's bare parse of the same
// file in the same run, with the memory the loaded rows take and the peak of the load.
//
//   build/bench/bench_datapacket [rows]   no argument: 40,000 and 400,000 rows, and the
//                                         cost per row of the larger against the smaller
#include "BenchCommon.h"
#include "platform/data/ClientDataSet.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <pugixml.hpp>
#include <vector>

using namespace data;

namespace {

// Columns like those of ARTICULOS: ids, codes, names, prices, flags, dates, remarks.
Packet articulos(int rows)
{
    // Builds 26 columns and, for each row, values in the same order as the columns.
    Packet p;
    p.fields = {{"IDARTICULOS", FieldType::Integer},
                {"CODIGO", FieldType::String, 18},
                {"NOMBRE", FieldType::String, 40},
                {"NOMBRECORTO", FieldType::String, 20},
                {"CODIGOEAN", FieldType::String, 18},
                {"FAMILIA", FieldType::Integer},
                {"GAMA", FieldType::Integer},
                {"MARCA", FieldType::Integer},
                {"FABRICANTE", FieldType::Integer},
                {"IVA", FieldType::Integer},
                {"FORMATO", FieldType::Integer},
                {"PRECIOCOSTE", FieldType::Float},
                {"PRECIOMEDIOCOSTE", FieldType::Float},
                {"PRECIOVENTA", FieldType::Float},
                {"PRECIOVENTACONIVA", FieldType::Float},
                {"DESCUENTO", FieldType::Float},
                {"PESO", FieldType::Float},
                {"UNIDADESCAJA", FieldType::Float},
                {"STOCKMINIMO", FieldType::Float},
                {"BAJA", FieldType::SmallInt},
                {"CONTROLSTOCK", FieldType::SmallInt},
                {"BALANZA", FieldType::SmallInt},
                {"FECHAALTA", FieldType::DateTime},
                {"FECHAULTIMACOMPRA", FieldType::DateTime},
                {"OBSERVACIONES", FieldType::String, 255},
                {"REFERENCIAPROVEEDOR", FieldType::String, 20}};
    p.rows.reserve(size_t(rows));
    const QDateTime alta(QDate(2024, 3, 1), QTime(9, 30, 0));
    for (int i = 0; i < rows; ++i) {
        // Names carry quotes and accented letters, and EAN codes are 84 followed by the row number
        // padded to 11 digits.
        const QString code = QString::number(100000 + i);
        p.rows.push_back({i + 1,
                          code,
                          QStringLiteral("ARTÍCULO DE PRUEBA Nº %1 \"ÑANDÚ\"").arg(i),
                          QStringLiteral("ART %1").arg(i),
                          QStringLiteral("84%1").arg(i, 11, 10, QChar(u'0')),
                          i % 300,
                          i % 40,
                          i % 500,
                          i % 120,
                          1 + i % 3,
                          1 + i % 7,
                          1.25 + i % 1000 / 100.0,
                          1.3 + i % 977 / 1000.0,
                          2.5 + i % 1000 / 10.0,
                          (2.5 + i % 1000 / 10.0) * 1.21,
                          i % 5 * 2.5,
                          0.125 * (i % 64),
                          double(1 + i % 24),
                          double(i % 10),
                          i % 50 == 0 ? 1 : 0,
                          1,
                          i % 9 == 0 ? 1 : 0,
                          alta.addSecs(i * 60),
                          i % 3 ? QVariant(alta.addDays(i % 700)) : QVariant(),
                          i % 4 ? QVariant() : QVariant(QStringLiteral("Observación & nota <%1>").arg(i)),
                          QStringLiteral("REF-%1").arg(i * 7)});
    }
    return p;
}

// Runs `f` `times` times and returns the fastest; with zero runs it returns 1e30.
template <class F> double best(int times, F f)
{
    double t = 1e30;
    for (int i = 0; i < times; ++i) {
        bench::Stopwatch w;
        f();
        t = std::min(t, w.seconds());
    }
    return t;
}

struct Figures {
    int rows = 0;
    double mb = 0;
    double save = 0, load = 0, bare = 0; // seconds, best run
    // Resident growth with the loaded rows held, after freed memory is given back.
    double rowsMemory = 0;               // bytes the loaded rows hold
    double peak = 0;                     // peak of the process during a load, above what it held before
};

Figures measure(int rows, const QString& path)
{
    // Each figure is the best of three.
    const int times = 3;
    Figures f;
    f.rows = rows;
    size_t columns = 0;
    {
        // The source rows live only in this block, so they are freed before any load is measured.
        const Packet p = articulos(rows);
        columns = p.fields.size();
        // The writer takes the rows through pointers, one per row.
        std::vector<const Row*> ptrs;
        for (const Row& r : p.rows)
            ptrs.push_back(&r);
        f.save = best(times, [&] { writePacketFile(path, p.fields, ptrs); });
    }
    // File size in megabytes (10^6 bytes), used for every MB/s and times-the-file figure.
    f.mb = double(QFileInfo(path).size()) / 1e6;

    // Bare parse and load take turns, so that both meet the same load of the machine, and
    // both start with the freed memory given back; the best run of each counts. The rows are
    // freed after the memory is read.
    f.bare = f.load = 1e30;
    for (int i = 0; i < times; ++i) {
        bench::trimMemory();
        {
            bench::Stopwatch w;
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray bytes = file.readAll();
            pugi::xml_document doc;
            // A file pugixml cannot parse ends the run.
            if (!doc.load_buffer_inplace(bytes.data(), size_t(bytes.size())))
                std::abort();
            f.bare = std::min(f.bare, w.seconds());
        }
        bench::trimMemory();
        const double before = bench::residentMemory();
        // The loaded set is kept to the end of the pass, so the memory after trimming still
        // includes its rows.
        auto cds = std::make_unique<ClientDataSet>();
        {
            bench::PeakMemory peak;
            bench::Stopwatch w;
            cds->loadFromFile(path);
            f.load = std::min(f.load, w.seconds());
            f.peak = peak.peak() - before;
        }
        bench::trimMemory();
        f.rowsMemory = bench::residentMemory() - before;
        // A load that does not give back every row ends the run.
        if (cds->recordCount() != rows)
            std::abort();
    }

    // Seconds times this factor gives microseconds per row: with 40,000 rows it is 25.
    const double us = 1e6 / rows;
    std::printf("Fichero de tabla de artículos: %d filas, %zu columnas, %.1f MB (ISO-8859-1)\n", rows,
                columns, f.mb);
    std::printf("  guardar:          %7.3f s  %7.1f MB/s  %9.0f filas/s  %6.2f us/fila\n", f.save,
                f.mb / f.save, rows / f.save, f.save * us);
    std::printf("  cargar:           %7.3f s  %7.1f MB/s  %9.0f filas/s  %6.2f us/fila\n", f.load,
                f.mb / f.load, rows / f.load, f.load * us);
    std::printf("  pugixml sin más:  %7.3f s  %7.1f MB/s  %9.0f filas/s  %6.2f us/fila\n", f.bare,
                f.mb / f.bare, rows / f.bare, f.bare * us);
    // Bare parse time over load time; above 1 the load is faster than the bare parse.
    std::printf("  carga / análisis pugixml: %.2f (objetivo >= 0,60)\n", f.bare / f.load);
    std::printf("  memoria de las filas cargadas: %7.1f MB = %.2f veces el fichero (objetivo <= 3)\n",
                f.rowsMemory / 1e6, f.rowsMemory / 1e6 / f.mb);
    std::printf("  pico residente de la carga:    %7.1f MB = %.2f veces el fichero\n", f.peak / 1e6,
                f.peak / 1e6 / f.mb);
    std::fflush(stdout);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QDir(bench::benchFolder()).filePath("ARTICULOS.QV");
    // With a row count only that size is measured, and no per-row comparison is made.
    if (argc > 1) {
        measure(std::atoi(argv[1]), path);
        return 0;
    }
    const Figures small = measure(40000, path);
    const Figures large = measure(400000, path);
    // Per-row cost of the large run over that of the small one: 4.4 s for 400,000 rows against 0.4
    // s for 40,000 gives 11 µs against 10 µs, a ratio of 1.10.
    const auto ratio = [&](double Figures::*t) { return (large.*t / large.rows) / (small.*t / small.rows); };
    std::printf("Coste por fila con %d filas frente a %d (objetivo <= 1,20):\n", large.rows, small.rows);
    std::printf("  guardar %.2f   cargar %.2f   pugixml sin más %.2f\n", ratio(&Figures::save),
                ratio(&Figures::load), ratio(&Figures::bare));
    return 0;
}
