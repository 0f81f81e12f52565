// Table files: save and load of a 100,000-row article table, against pugixml's bare parse of
// the same file in the same run. Goal: load at 0.5 or more of the bare parse speed.
#include "BenchCommon.h"
#include "platform/data/ClientDataSet.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <pugixml.hpp>

using namespace data;

namespace {

// Columns like those of ARTICULOS: ids, codes, names, prices, flags, dates, remarks.
Packet articulos(int rows)
{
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int times = 5;
    const QString folder = bench::benchFolder();
    const QString path = QDir(folder).filePath("ARTICULOS.QV");

    const Packet p = articulos(rows);
    std::vector<const Row*> ptrs;
    for (const Row& r : p.rows)
        ptrs.push_back(&r);
    const double save = best(times, [&] { writePacketFile(path, p.fields, ptrs); });
    const double mb = double(QFileInfo(path).size()) / 1e6;

    // Bare parse and load take turns, so that both meet the same load of the machine; the
    // best run of each counts. The rows are freed after the load's timer stops.
    int loaded = 0;
    double bare = 1e30, load = 1e30;
    for (int i = 0; i < times; ++i) {
        {
            bench::Stopwatch w;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QByteArray bytes = f.readAll();
            pugi::xml_document doc;
            if (!doc.load_buffer_inplace(bytes.data(), size_t(bytes.size())))
                std::abort();
            bare = std::min(bare, w.seconds());
        }
        auto cds = std::make_unique<ClientDataSet>();
        bench::Stopwatch w;
        cds->loadFromFile(path);
        load = std::min(load, w.seconds());
        loaded = cds->recordCount();
    }
    if (loaded != rows)
        return 1;

    std::printf("Fichero de tabla de artículos: %d filas, %zu columnas, %.1f MB (ISO-8859-1)\n", rows,
                p.fields.size(), mb);
    std::printf("  guardar:          %7.3f s  %7.1f MB/s  %9.0f filas/s\n", save, mb / save, rows / save);
    std::printf("  cargar:           %7.3f s  %7.1f MB/s  %9.0f filas/s\n", load, mb / load, rows / load);
    std::printf("  pugixml sin más:  %7.3f s  %7.1f MB/s  %9.0f filas/s\n", bare, mb / bare, rows / bare);
    std::printf("  carga / análisis pugixml: %.2f (objetivo >= 0,50)\n", bare / load);
    return 0;
}
