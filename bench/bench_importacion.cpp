// Store import of articles with their tariff-articles and price intervals into an embedded
// database with forced writes on, against the bare prepared inserts of the same rows into the
// same tables with the same commits, measured before and after it. The time goes in the forced
// page writes of each commit, so the statements, commits and pages written per row are shown
// for both; the generic bare insert into a table of one index is shown for reference. Also the
// peak memory of the import against the package's table files.
//
//   build/bench/bench_importacion [articles] [bare rows=10000] [forced writes=1]   no argument: 2,000 and 20,000
//                                        articles, and the cost per row of the larger against the smaller;
//                                        then 2,000 and 200,000 with forced writes off, the same
#include "BenchCommon.h"
#include "platform/fb/Fb.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/VariosTablas.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kTope = 999999999;

// The price triggers would add a top interval to every tariff-article; the import turns them
// off as well.
void triggersPrecios(fb::Database& db, bool activos)
{
    for (const char* t : {"TRINTERVALOSTARIFASARTICULOS1", "TRINTERVALOSTARIFASARTICULOS2",
                          "TRTARIFASARTICULOS2", "TRARTICULOS6"})
        db.executeImmediate(
            QStringLiteral("ALTER TRIGGER %1 %2")
                .arg(QLatin1String(t), activos ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
}

// The inserts of the i-th article, its tariff-article and its intervals (a lower one for every
// fifth article, the top one for all).
struct InsercionesArticulo {
    explicit InsercionesArticulo(fb::Transaction& tr) : art(tr), ta(tr), tramo(tr)
    {
        art.prepare(QStringLiteral(
            "INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, NOMBRELARGO, TEXTOTICKET, CODIGOEAN, "
            "FAMILIA, "
            "GAMA, MARCA, FABRICANTE, IVA, AFECTASTOCK, DOBLESTOCK, PAGINACATALOGO, CONCEPTO, USOCOMPRA, "
            "USOVENTA, FECHAULTIMACOMPRA, PRECIOULTIMACOMPRA, PRECIOMEDIOCOSTE, TIPODIMENSIONARTICULO, "
            "FECHAALTA) "
            "VALUES (:ID, :CODIGO, :NOMBRE, :LARGO, :TICKET, :EAN, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, "
            "\"08.01.2024 09:00:00\", :COSTE, :COSTE, \"A\", \"08.01.2024 09:00:00\")"));
        ta.prepare(QStringLiteral(
            "INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (:ID, 1, :ID)"));
        tramo.prepare(QStringLiteral("INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, "
                                     "IMPORTEVENTACONIVA, IMPORTEVENTA) "
                                     "VALUES (:TA, :DESDE, :HASTA, :PRECIO, :PRECIO / 1.21)"));
    }
    void articulo(int i)
    {
        art.setInt(QStringLiteral("ID"), i);
        art.setString(QStringLiteral("CODIGO"), QString::number(100000 + i));
        art.setString(QStringLiteral("NOMBRE"), QStringLiteral("Artículo de prueba %1").arg(i));
        art.setString(QStringLiteral("LARGO"),
                      QStringLiteral("Artículo de prueba número %1, versión larga").arg(i));
        art.setString(QStringLiteral("TICKET"), QStringLiteral("ARTICULO %1").arg(i));
        art.setString(QStringLiteral("EAN"), QStringLiteral("84%1").arg(i, 11, 10, QLatin1Char('0')));
        art.setDouble(QStringLiteral("COSTE"), 1 + i % 97 * 0.37);
        art.execute();
    }
    void tarifaArticulo(int i)
    {
        ta.setInt(QStringLiteral("ID"), i);
        ta.execute();
    }
    // Returns how many it wrote.
    int intervalos(int i)
    {
        const double precio = 2 + i % 89 * 0.55;
        const auto intervalo = [&](double desde, double hasta, double importe) {
            tramo.setInt(QStringLiteral("TA"), i);
            tramo.setDouble(QStringLiteral("DESDE"), desde);
            tramo.setDouble(QStringLiteral("HASTA"), hasta);
            tramo.setDouble(QStringLiteral("PRECIO"), importe);
            tramo.execute();
        };
        if (i % 5 != 0) {
            intervalo(1, kTope, precio);
            return 1;
        }
        intervalo(1, 9, precio);
        intervalo(10, kTope, precio * 0.95);
        return 2;
    }
    fb::Statement art, ta, tramo;
};

// The head office: one master of each kind, the articles, one tariff-article each and its
// intervals (a lower one for every fifth article, the top one for all).
void llenarCentral(fb::Database& db, int articulos)
{
    triggersPrecios(db, false);
    fb::Transaction tr(db);
    for (const char* t : {"ACTIVIDADESARTICULOS", "GRUPOSFAMILIAS", "GAMAS", "MARCAS", "FABRICANTES"}) {
        fb::Statement st(tr);
        st.prepare(QStringLiteral("INSERT INTO %1 (ID%1, CODIGO, NOMBRE) VALUES (1, \"01\", \"Uno\")")
                       .arg(QLatin1String(t)));
        st.execute();
    }
    for (const char* sql : {"INSERT INTO FAMILIASARTICULOS (IDFAMILIASARTICULOS, CODIGO, NOMBRE, ACTIVIDAD, "
                            "GRUPOFAMILIA) VALUES (1, \"01\", \"Uno\", 1, 1)",
                            "INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, NOMBRE, PORCENTAJEIVA, "
                            "PORCENTAJERECARGO) VALUES (1, \"G\", \"General\", 21, 5.2)",
                            "INSERT INTO TARIFAS (IDTARIFAS, CODIGO, NOMBRE, USOVENTA, USOCOMPRA) VALUES (1, "
                            "\"00\", \"General\", 1, 0)"}) {
        fb::Statement st(tr);
        st.prepare(QString::fromUtf8(sql));
        st.execute();
    }
    InsercionesArticulo ins(tr);
    for (int i = 1; i <= articulos; ++i) {
        ins.articulo(i);
        ins.tarifaArticulo(i);
        ins.intervalos(i);
    }
    tr.commit();
    triggersPrecios(db, true);
}

// The bare limit on the store's own tables: the same rows written with prepared inserts and
// explicit ids, one commit per article, per tariff-article and per group of intervals, as
// the import commits them. Same indexes, foreign keys and price triggers off, so it writes
// the same pages per commit; the generic bare table has a single index and writes fewer.
struct Base {
    double ritmo = 0;   // rows per second
    double paginas = 0; // pages written per row
};
Base baseTablasTienda(const QString& carpeta, const QString& script, int articulos, bool escriturasForzadas)
{
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("BASE_TIENDA.FDB"));
    QFile::remove(ruta);
    scriptbd::crearBaseDatos(ruta, script, false);
    scriptbd::fijarEscriturasForzadas(ruta, escriturasForzadas);
    fb::Database db;
    db.attach(ruta);
    triggersPrecios(db, false);
    db.executeImmediate(QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO, NOMBRE, USOVENTA, USOCOMPRA) "
                                       "VALUES (1, \"00\", \"General\", 1, 0)"));
    const long long paginasAntes = bench::pagesWritten(db);
    fb::Transaction tr(db);
    InsercionesArticulo ins(tr);
    int filas = 0;
    bench::Stopwatch sw;
    for (int i = 1; i <= articulos; ++i, ++filas) {
        ins.articulo(i);
        tr.commitRetaining();
    }
    for (int i = 1; i <= articulos; ++i, ++filas) {
        ins.tarifaArticulo(i);
        tr.commitRetaining();
    }
    for (int i = 1; i <= articulos; ++i) {
        filas += ins.intervalos(i);
        tr.commitRetaining();
    }
    tr.commit();
    const double segundos = sw.seconds();
    const double paginas = double(bench::pagesWritten(db) - paginasAntes) / filas;
    db.detach();
    QFile::remove(ruta);
    return {filas / segundos, paginas};
}

struct Cifras {
    int filas = 0;
    double segundos = 0; // the three large tables
    double base = 0;     // bare insert into the store's tables, rows per second
};

// `escriturasForzadas` off: the store's database and its bare inserts without them, so that a
// large catalogue is measured in minutes; the one-index reference is then left out.
Cifras medir(int articulos, int filasBase, const dialogos_prueba::GuionDialogos& guion,
             bool escriturasForzadas = true)
{
    const int avisosAntes = int(guion.mostrados().size());
    const QDir d(QDir(bench::benchFolder())
                     .filePath(QStringLiteral("importacion_%1_%2").arg(articulos).arg(escriturasForzadas)));
    QDir().mkpath(d.path());
    const QString carpeta = d.path();
    const QString rutaCentral = d.filePath(QStringLiteral("CENTRAL.FDB"));
    const QString rutaTienda = d.filePath(QStringLiteral("TIENDA.FDB"));
    const QString traspaso = d.filePath(QStringLiteral("traspaso"));
    QDir().mkpath(traspaso);

    // The disk is shared: the limit is measured before and after the import, and averaged.
    double paginasBase = 0;
    const double baseAntes = escriturasForzadas ? bench::bareInsertRate(carpeta, filasBase, 1, &paginasBase)
                                                : 0;
    const QString script = scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion));
    const Base tablasAntes = baseTablasTienda(carpeta, script, articulos, escriturasForzadas);

    std::printf("Importación de artículos, tarifas-artículos y precios: %d artículos%s\n", articulos,
                escriturasForzadas ? "" : " (escrituras forzadas desactivadas)");
    std::fflush(stdout);
    scriptbd::crearBaseDatos(rutaCentral, script, false);
    {
        fb::Database db;
        db.attach(rutaCentral);
        llenarCentral(db, articulos);
        db.detach();
    }
    int filas = 0;
    {
        TSitioPrueba central;
        central.Conexiones.ConectarBDV7(rutaCentral);
        for (int p = 1; p <= 11; ++p) {
            const QString tabla = TablaDeTipo(TablasArticulos, p);
            const QString orden = p == 11
                ? QStringLiteral("\r\nORDER BY INTERVALOSTARIFASARTICULOS.TARIFAARTICULO, "
                                 "INTERVALOSTARIFASARTICULOS.DESDE")
                : QStringLiteral("\r\nORDER BY %1.ID%1").arg(tabla);
            central.Ficheros.ExportarTabla(tabla, TablaDeTipo(TitulosArticulos, p), traspaso,
                                           QStringLiteral("WHERE (1=1) "), orden, {}, false, central.Avisos);
            if (p == 8 || p == 10 || p == 11)
                filas += central.Ficheros.RegistrosTabla;
        }
    }

    double ficheros = 0;
    for (const QFileInfo& f : QDir(traspaso).entryInfoList(QDir::Files))
        ficheros += double(f.size());

    // The store: the empty layout, with forced writes on unless said.
    scriptbd::crearBaseDatos(rutaTienda, script, false);
    scriptbd::fijarEscriturasForzadas(rutaTienda, escriturasForzadas);
    bench::trimMemory();
    const double memoriaAntes = bench::residentMemory();
    auto pico = std::make_unique<bench::PeakMemory>();
    TSitioPrueba tienda;
    tienda.Conexiones.ConectarBDV7(rutaTienda);
    for (int p : {1, 2, 3, 4, 5, 6, 7, 9})
        tienda.Maestros.ImportarTabla(p, TablaDeTipo(TablasArticulos, p), TablaDeTipo(TitulosArticulos, p),
                                      traspaso, false, false, true);
    bench::Stopwatch sw;
    long long paginas = 0;
    for (int p : {8, 10, 11}) {
        const fb::Counters antes = fb::counters();
        const long long paginasAntes = bench::pagesWritten(tienda.Conexiones.IBDBVorlan7SQL);
        bench::Stopwatch tabla;
        tienda.Maestros.ImportarTabla(p, TablaDeTipo(TablasArticulos, p), TablaDeTipo(TitulosArticulos, p),
                                      traspaso, false, false, true);
        const double s = tabla.seconds();
        paginas += bench::pagesWritten(tienda.Conexiones.IBDBVorlan7SQL) - paginasAntes;
        const double n = std::max(1, tienda.Ficheros.RegistrosTabla);
        const fb::Counters& c = fb::counters();
        std::printf("  %-28s %6d filas en %6.1f s (%.0f filas/s); por fila: %.2f sentencias, %.2f commits, "
                    "%.3f preparaciones, %.1f páginas escritas\n",
                    qPrintable(TablaDeTipo(TablasArticulos, p)), tienda.Ficheros.RegistrosTabla, s,
                    tienda.Ficheros.RegistrosTabla / s, (c.executes - antes.executes) / n,
                    (c.commits - antes.commits) / n, (c.prepares - antes.prepares) / n,
                    (bench::pagesWritten(tienda.Conexiones.IBDBVorlan7SQL) - paginasAntes) / n);
        std::fflush(stdout);
    }
    tienda.Conexiones.ActivarTriggers(0);
    const double segundos = sw.seconds();
    const qint64 intervalos = [&] {
        fb::Statement st(tienda.Conexiones.IBTransactionV7SQL);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS"));
        st.execute();
        return st.fetch() ? st.value(0).toLongLong() : 0;
    }();
    const double memoria = pico->peak() - memoriaAntes;
    pico.reset();
    tienda.Conexiones.ConectarBDV7(QString());
    const double ritmo = filas / segundos;

    const double baseDespues = escriturasForzadas ? bench::bareInsertRate(carpeta, filasBase, 1) : 0;
    const double base = (baseAntes + baseDespues) / 2;
    const Base tablasDespues = baseTablasTienda(carpeta, script, articulos, escriturasForzadas);
    const double baseTablas = (tablasAntes.ritmo + tablasDespues.ritmo) / 2;
    std::printf("  filas importadas (artículos + tarifas-artículos + precios): %d en %.1f s\n", filas,
                segundos);
    std::printf(
        "  importación:                          %10.0f filas/s (%.2f ms/fila; %.1f páginas escritas/fila)\n",
        ritmo, 1000 / ritmo, double(paginas) / filas);
    std::printf(
        "  inserción en las tablas de la tienda: %10.0f filas/s (%.2f ms/fila; %.1f páginas escritas/fila; "
        "antes %.0f, después %.0f)\n",
        baseTablas, 1000 / baseTablas, tablasAntes.paginas, tablasAntes.ritmo, tablasDespues.ritmo);
    if (escriturasForzadas)
        std::printf("  inserción en una tabla de un índice:  %10.0f filas/s (%.2f ms/fila; %.1f páginas "
                    "escritas/fila; "
                    "%d filas; antes %.0f, después %.0f)\n",
                    base, 1000 / base, paginasBase, filasBase, baseAntes, baseDespues);
    std::printf("  relación con la inserción en las tablas de la tienda: %.2f%s\n", ritmo / baseTablas,
                escriturasForzadas ? " (objetivo >= 0,80)" : " (objetivo >= 0,70)");
    if (escriturasForzadas)
        std::printf("  relación con la inserción en una tabla de un índice:  %.2f (escribe menos páginas por "
                    "commit: solo de referencia)\n",
                    ritmo / base);
    std::printf("  ficheros de tabla del paquete: %.1f MB; pico de memoria de la importación: %.1f MB = %.2f "
                "veces los ficheros (objetivo < 4)\n",
                ficheros / 1e6, memoria / 1e6, memoria / ficheros);
    if (intervalos != filas - 2 * articulos || int(guion.mostrados().size()) - avisosAntes > 1)
        std::printf("  AVISO: %lld precios en la tienda, %d avisos mostrados\n",
                    static_cast<long long>(intervalos), int(guion.mostrados().size()) - avisosAntes - 1);
    std::fflush(stdout);
    return {filas, segundos, baseTablas};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialogos_prueba::GuionDialogos guion;
    guion.siempre(mrOk); // the export's preview window, and any error notice, answered
    const int filasBase = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (argc > 1) {
        medir(std::atoi(argv[1]), filasBase, guion, !(argc > 3 && std::atoi(argv[3]) == 0));
        return 0;
    }
    const Cifras pequena = medir(2000, filasBase, guion);
    const Cifras grande = medir(20000, filasBase, guion);
    // The catalogue of a chain, with forced writes off: on, its commits alone would take ten
    // minutes. Its cost per row against the smallest's without them too.
    const Cifras pequenaSin = medir(2000, filasBase, guion, false);
    const Cifras enorme = medir(200000, filasBase, guion, false);
    // Per row against the bare insert of the same moment, so that the disk's mood cancels out.
    const auto coste = [](const Cifras& c) { return c.segundos / c.filas * c.base; };
    const auto msFila = [](const Cifras& c) { return 1000 * c.segundos / c.filas; };
    std::printf("Coste por fila con %d filas frente a %d, cada uno sobre la inserción de su momento: %.2f "
                "(objetivo <= 1,20)\n",
                grande.filas, pequena.filas, coste(grande) / coste(pequena));
    std::printf(
        "Sin escrituras forzadas, coste por fila con %d filas frente a %d: %.3f frente a %.3f ms, %.2f; "
        "cada uno sobre la inserción de su momento: %.2f (objetivo <= 1,20)\n",
        enorme.filas, pequenaSin.filas, msFila(enorme), msFila(pequenaSin),
        msFila(enorme) / msFila(pequenaSin), coste(enorme) / coste(pequenaSin));
    return 0;
}
