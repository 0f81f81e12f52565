// links: tramexa_sitiodemo
// The filters of both export windows, as text and parameters, and as statements the
// head office's database accepts; the scale file's line layout.
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/masters/FicheroDibal.h"
#include "transfer/masters/FiltrosTraspaso.h"
#include "services/settings/VariosTablas.h"
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Lets gtest print QString values as quoted text when an expectation on them fails.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every filtered where clause starts with this always-true condition. Each range then appends its
// own " AND (...)" after it.
const QString W = QStringLiteral("WHERE (1=1) ");
// The last-send condition expected for 09:07:45 on 2024-03-05: the date as dd.mm.yyyy and the
// seconds set to zero.
const QString kFecha = QStringLiteral(" AND (Articulos.FECHAMODIFICACION >= \"05.03.2024 09:07:00\") ");
// Join that tables reached through rate links need to test article columns. Every expected text
// uses "\r\n" line ends, as the builder writes them.
const QString kJoinArticulosTA = QStringLiteral(
    "LEFT OUTER JOIN Articulos\r\nON (TarifasArticulos.Articulo = Articulos.IdArticulos)\r\n");
// Intervals reach articles through two joins: this one to rate links, then the rate links' join to
// articles.
const QString kJoinTA = QStringLiteral(
    "LEFT OUTER JOIN TarifasArticulos\r\nON (IntervalosTarifasArticulos.TarifaArticulo "
    "= TarifasArticulos.IdTarifasArticulos)\r\n");
const QString kJoinFamilias = QStringLiteral("LEFT OUTER JOIN FamiliasArticulos\r\nON (Articulos.Familia = "
                                             "FamiliasArticulos.IdFamiliasArticulos)\r\n");

// Fixes the last send so that conditions built from it can be compared as exact text.
TEstadoExportacionArticulos porDefecto()
{
    TEstadoExportacionArticulos e;
    e.fechaUltimoEnvio = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 45));
    return e;
}

// An unticked box with both codes. An empty code leaves that side of the range without a
// condition, as the "HastaAlone" and "VatRegime" cases expect.
TRango rango(const char* desde, const char* hasta)
{
    return {false, QString::fromUtf8(desde), QString::fromUtf8(hasta)};
}

// Builds positions 1 to 12 in order and passes the filters built so far to each call, so a
// position can use earlier ones. Index 0 is never filled.
TFiltrosArticulos construir(const TEstadoExportacionArticulos& e)
{
    TFiltrosArticulos f;
    for (int p = 1; p <= 12; ++p)
        f[size_t(p)] = ConstruirFiltro(e, p, f);
    return f;
}

TFiltrosClientes construir(const TEstadoExportacionClientes& e)
{
    TFiltrosClientes f;
    for (int p = 1; p <= 6; ++p)
        f[size_t(p)] = ConstruirFiltro(e, p, f);
    return f;
}

// One expected filter: `preparar` edits the default state, `posicion` picks the table, and `where`
// and `parametros` must match exactly.
struct CasoArticulos {
    const char* nombre;
    std::function<void(TEstadoExportacionArticulos&)> preparar;
    int posicion;
    QString where; // what ExportarTabla gets
    QVariantMap parametros;
};

class FiltroArticulos : public ::testing::TestWithParam<CasoArticulos> {};

const CasoArticulos kCasosArticulos[] = {
    {"DefaultMasterWhole", [](auto&) {}, 3, W, {}},
    {"DefaultTariffsWhole", [](auto&) {}, 9, W, {}},
    {"DefaultArticlesSinceLastSend", [](auto&) {}, 8, W + kFecha, {}},
    {"DefaultRateLinksSinceLastSend", [](auto&) {}, 10, kJoinArticulosTA + W + kFecha, {}},
    {"DefaultIntervalsSinceLastSend", [](auto&) {}, 11, kJoinTA + kJoinArticulosTA + W + kFecha, {}},
    {"DefaultFormatsOfExistingArticles",
     [](auto&) {},
     12,
     QStringLiteral("INNER JOIN Articulos\r\nON (Formatos.Articulo = Articulos.IdArticulos)\r\n") + W,
     {}},
    {"EverythingArticlesNoWhere", [](auto& e) { e.todo = true; }, 8, QString(), {}},
    {"EverythingRateLinksNoJoin", [](auto& e) { e.todo = true; }, 10, W, {}},
    {"EverythingIntervalsOnlyTheirJoin", [](auto& e) { e.todo = true; }, 11, kJoinTA + W, {}},
    {"EverythingFormatsNoJoin", [](auto& e) { e.todo = true; }, 12, W, {}},
    {"OneArticleCodeIsBothBounds",
     [](auto& e) {
         // A range with equal codes still gives both a lower and an upper condition, each with its
         // own parameter.
         e.todo = true;
         e.articulos = rango("100001", "100001");
     },
     8,
     W +
         QStringLiteral(
             "AND (Articulos.CODIGO >= :ParArticulosDesde) AND (Articulos.CODIGO <= :ParArticulosHasta) "),
     {{"ParArticulosDesde", "100001"}, {"ParArticulosHasta", "100001"}}},
    {"HastaAloneIsOnlyUpperBound",
     [](auto& e) {
         // No lower code: only the `<=` condition and its single parameter are produced.
         e.todo = true;
         e.marcas = rango("", "M2");
     },
     5,
     W + QStringLiteral("AND (Marcas.CODIGO <= :ParMarcasHasta) "),
     {{"ParMarcasHasta", "M2"}}},
    {"TickedBoxIgnoresLeftoverCodes",
     [](auto& e) {
         e.todo = true;
         e.gamas = {true, "G1", "G9"};
     },
     8,
     QString(),
     {}},
    {"ActivityAndGroupJoinFamiliesOnce",
     [](auto& e) {
         // Both ranges need families: the families join must appear once, ahead of the activity
         // and group joins.
         e.todo = true;
         e.actividades = rango("A1", "A1");
         e.gruposFamilias = rango("", "GF2");
     },
     8,
     kJoinFamilias +
         QStringLiteral("LEFT OUTER JOIN  ActividadesArticulos\r\nON "
                        "(ACTIVIDADESARTICULOS.IDACTIVIDADESARTICULOS = FAMILIASARTICULOS.ACTIVIDAD)\r\n"
                        "LEFT OUTER JOIN GruposFamilias\r\nON (FamiliasArticulos.GRUPOFAMILIA = "
                        "GruposFamilias.IDGRUPOSFAMILIAS)\r\n") +
         W +
         QStringLiteral("AND (ActividadesArticulos.CODIGO >= :ParActividadesDesde) AND "
                        "(ActividadesArticulos.CODIGO <= :ParActividadesHasta) AND (GruposFamilias.CODIGO <= "
                        ":ParGruposFamiliasHasta) "),
     {{"ParActividadesDesde", "A1"}, {"ParActividadesHasta", "A1"}, {"ParGruposFamiliasHasta", "GF2"}}},
    {"RateRangeJoinsRatesOnRateLinks",
     [](auto& e) { e.tarifas = rango("00", "00"); },
     10,
     kJoinArticulosTA +
         QStringLiteral("LEFT OUTER JOIN Tarifas\r\nON (TarifasArticulos.Tarifa = Tarifas.IdTarifas)\r\n") +
         W +
         QStringLiteral(
             "AND (Tarifas.CODIGO >= :ParTarifasDesde) AND (Tarifas.CODIGO <= :ParTarifasHasta) ") +
         kFecha,
     {{"ParTarifasDesde", "00"}, {"ParTarifasHasta", "00"}}},
    {"IntervalRangeOnBothColumns",
     [](auto& e) {
         // The lower code is tested against the interval's `Desde` column and the upper code
         // against its `Hasta` column.
         e.todo = true;
         e.intervalos = rango("1", "5");
     },
     11,
     kJoinTA + W +
         QStringLiteral("AND (IntervalosTarifasArticulos.Desde >= :ParIntervalosDesde) AND "
                        "(IntervalosTarifasArticulos.Hasta <= :ParIntervalosHasta) "),
     {{"ParIntervalosDesde", "1"}, {"ParIntervalosHasta", "5"}}},
};

// Runs the whole build for the case's state, then compares only the case's position: its where
// text from ConsultaArticulos and its parameters.
TEST_P(FiltroArticulos, TextAndParameters)
{
    const CasoArticulos& c = GetParam();
    TEstadoExportacionArticulos e = porDefecto();
    c.preparar(e);
    const TFiltrosArticulos f = construir(e);
    const TConsultaTabla q = ConsultaArticulos(c.posicion, f[size_t(c.posicion)]);
    EXPECT_EQ(q.where, c.where);
    EXPECT_EQ(f[size_t(c.posicion)].parametros, c.parametros);
}

// Each instance is named after the case's `nombre`.
INSTANTIATE_TEST_SUITE_P(Casos, FiltroArticulos, ::testing::ValuesIn(kCasosArticulos),
                         [](const auto& i) { return std::string(i.param.nombre); });

TEST(FiltroArticulos, LastSendLiteralDropsSeconds)
{
    // 09:07:45 becomes "09:07:00": the seconds are dropped, not rounded.
    EXPECT_EQ(CondicionUltimoEnvio(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 45))), kFecha);
}

// From when changes are taken, against the last send of 09:00 by the server's clock, the PC's
// UTC clock then 08:00: the fixed overlap; the server's clock before the date (taken from
// there); a step back the clock alone no longer shows, measured on the UTC clock; and no UTC
// clock known.
TEST(FiltroArticulos, ChangesAreTakenFromBeforeAnyClockStep)
{
    // The server's clock is read 19 hours after the send while the UTC clock says 24 hours passed.
    // InicioCambios then puts the start 5 hours plus 300 seconds before the send. With no UTC time
    // stored for the last send, the same step is not seen and only kMargenReloj is taken off.
    const QDateTime envio(QDate(2026, 10, 25), QTime(9, 0));
    const QDateTime utc(QDate(2026, 10, 25), QTime(8, 0), Qt::UTC);
    const struct {
        const char* nombre;
        QDateTime servidor, envioUtc, ahoraUtc, desde;
    } casos[] = {
        {"steady clocks", envio.addSecs(3600), utc, utc.addSecs(3600), envio.addSecs(-kMargenReloj)},
        {"server behind the date", envio.addSecs(-1800), utc, utc.addSecs(1800),
         envio.addSecs(-1800 - kMargenReloj)},
        {"a zone five hours west, a day later", envio.addSecs(19 * 3600), utc, utc.addSecs(24 * 3600),
         envio.addSecs(-5 * 3600 - 300)},
        {"no UTC clock at the last send",
         envio.addSecs(19 * 3600),
         {},
         utc.addSecs(24 * 3600),
         envio.addSecs(-kMargenReloj)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(InicioCambios(envio, c.servidor, c.envioUtc, c.ahoraUtc), c.desde);
    }
}

// The same layout as the article cases, for the six customer positions.
struct CasoClientes {
    const char* nombre;
    std::function<void(TEstadoExportacionClientes&)> preparar;
    int posicion;
    QString where;
    QVariantMap parametros;
};

class FiltroClientes : public ::testing::TestWithParam<CasoClientes> {};

// Position 1 tests its own table under the upper-case name REGIMENESIVA. Position 6 reaches the
// same range through a join. Postal codes are a customer column and need no join.
const CasoClientes kCasosClientes[] = {
    {"DefaultMasterWhole", [](auto&) {}, 3, W, {}},
    {"DefaultCustomersNoWhere", [](auto&) {}, 6, QString(), {}},
    {"ZoneAloneJoinsZones",
     [](auto& e) { e.zonas = rango("Z1", "Z1"); },
     6,
     QStringLiteral("LEFT OUTER JOIN Zonas\r\nON (Clientes.Zona = Zonas.IdZonas)\r\n") + W +
         QStringLiteral("AND (Zonas.CODIGO >= :ParZonasDesde) AND (Zonas.CODIGO <= :ParZonasHasta) "),
     {{"ParZonasDesde", "Z1"}, {"ParZonasHasta", "Z1"}}},
    {"PostalCodeNoJoin",
     [](auto& e) { e.codigosPostales = rango("28000", "28999"); },
     6,
     W +
         QStringLiteral(
             "AND (Clientes.CODIGOPOSTAL >= :ParCodigosPostalesDesde) AND (Clientes.CODIGOPOSTAL <= "
             ":ParCodigosPostalesHasta) "),
     {{"ParCodigosPostalesDesde", "28000"}, {"ParCodigosPostalesHasta", "28999"}}},
    {"VatRegimeOwnTableUpperCase",
     [](auto& e) { e.regimenesIVA = rango("1", ""); },
     1,
     W + QStringLiteral("AND (REGIMENESIVA.CODIGO >= :ParRegimenesIVADesde) "),
     {{"ParRegimenesIVADesde", "1"}}},
    {"VatRegimeJoinedIntoCustomers",
     [](auto& e) { e.regimenesIVA = rango("1", ""); },
     6,
     QStringLiteral(
         "LEFT OUTER JOIN RegimenesIVA\r\nON (Clientes.RegimenIVA = RegimenesIVA.IdRegimenesIVA)\r\n") +
         W + QStringLiteral("AND (RegimenesIVA.CODIGO >= :ParRegimenesIVADesde) "),
     {{"ParRegimenesIVADesde", "1"}}},
    {"CustomerRangeAfterPostalCode",
     [](auto& e) {
         // The customer range is set first, but the postal condition still comes first in the
         // text: the order is fixed by the builder, not by the setup.
         e.clientes = rango("0000001", "0000010");
         e.codigosPostales = rango("", "29999");
     },
     6,
     W +
         QStringLiteral("AND (Clientes.CODIGOPOSTAL <= :ParCodigosPostalesHasta) AND (Clientes.CODIGO >= "
                        ":ParClientesDesde) AND (Clientes.CODIGO <= :ParClientesHasta) "),
     {{"ParCodigosPostalesHasta", "29999"},
      {"ParClientesDesde", "0000001"},
      {"ParClientesHasta", "0000010"}}},
};

// Starts from a default state with no last send set, unlike the article cases.
TEST_P(FiltroClientes, TextAndParameters)
{
    const CasoClientes& c = GetParam();
    TEstadoExportacionClientes e;
    c.preparar(e);
    const TFiltrosClientes f = construir(e);
    const TConsultaTabla q = ConsultaClientes(c.posicion, f[size_t(c.posicion)]);
    EXPECT_EQ(q.where, c.where);
    EXPECT_EQ(f[size_t(c.posicion)].parametros, c.parametros);
}

INSTANTIATE_TEST_SUITE_P(Casos, FiltroClientes, ::testing::ValuesIn(kCasosClientes),
                         [](const auto& i) { return std::string(i.param.nombre); });

// Every master ranged at once: each table's statement is one the database runs.
TEST(FiltrosEnLaBase, EveryRangeGivesStatementsTheDatabaseRuns)
{
    // Builds a demo management database in a temporary folder and runs every filtered statement
    // against it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sitiodemo::OpcionesSitio o;
    o.escriturasForzadas = false;
    const QString bd = sitiodemo::crearBasesSitio(dir.path(), o).gestion;
    TSitioPrueba dt;
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(bd));
    // Wraps where and order in a count over a subselect, and binds each case parameter whose name
    // matches a statement parameter when compared without regard to case. The result is the count,
    // or -1 if no row comes back; the checks only need it to be 0 or more.
    const auto contar = [&](const QString& tabla, const TConsultaTabla& q, const QVariantMap& p) {
        fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS UNO FROM ") + tabla + QLatin1Char(' ') +
                   q.where + q.orderBy + QStringLiteral(")"));
        for (const QString& n : st.paramNames())
            for (auto it = p.cbegin(); it != p.cend(); ++it)
                if (it.key().compare(n, Qt::CaseInsensitive) == 0)
                    st.setValue(n, it.value());
        st.execute();
        return st.fetch() ? st.value(0).toLongLong() : -1;
    };

    // Every code range spans "0" to "Z", so each join and condition is produced. Interval bounds
    // take numbers, "0" to "99999".
    TEstadoExportacionArticulos a = porDefecto();
    for (TRango* r : {&a.articulos, &a.familias, &a.fabricantes, &a.gamas, &a.marcas, &a.tarifas, &a.ivas,
                      &a.gruposFamilias, &a.actividades})
        *r = rango("0", "Z");
    a.intervalos = rango("0", "99999");
    const TFiltrosArticulos fa = construir(a);
    for (int p = 1; p <= 12; ++p)
        EXPECT_GE(contar(TablaDeTipo(TablasArticulos, p), ConsultaArticulos(p, fa[size_t(p)]),
                         fa[size_t(p)].parametros),
                  0)
            << p;

    TEstadoExportacionClientes c;
    // Only upper codes are set here, so each customer range gives just its `<=` condition.
    for (TRango* r :
         {&c.clientes, &c.regimenesIVA, &c.formasPago, &c.bancos, &c.carteras, &c.tarifas, &c.tiposClientes,
          &c.zonas, &c.agentes, &c.rutas, &c.codigosPostales, &c.gruposClientes})
        *r = rango("", "Z");
    const TFiltrosClientes fc = construir(c);
    for (int p = 1; p <= 6; ++p)
        EXPECT_GE(contar(TablaDeTipo(TablasClientes, p), ConsultaClientes(p, fc[size_t(p)]),
                         fc[size_t(p)].parametros),
                  0)
            << p;
}

// ---- scale lines ----

struct CasoDibal {
    const char* nombre;
    std::function<void(TFilaDibal&, TColumnasDibal&)> preparar;
    QString linea;
};

class LineaDibalCasos : public ::testing::TestWithParam<CasoDibal> {};

// Clears every column, then turns on only the listed ones.
void solo(TColumnasDibal& c, std::initializer_list<TColumnaDibal> cols)
{
    c.fill(false);
    for (TColumnaDibal x : cols)
        c[size_t(x)] = true;
}

const CasoDibal kCasosDibal[] = {
    {"PriceHalf",
     [](auto& f, auto& c) {
         f.valores[cdPVP] = 12.5;
         solo(c, {cdPVP});
     },
     "12.5;"},
    {"PriceWhole",
     [](auto& f, auto& c) {
         f.valores[cdPVP] = 12.0;
         solo(c, {cdPVP});
     },
     "12.00;"},
    {"PriceCutNotRounded",
     [](auto& f, auto& c) {
         f.valores[cdPVP] = 12.999;
         solo(c, {cdPVP});
     },
     "12.99;"},
    {"PriceNull", [](auto&, auto& c) { solo(c, {cdPVP}); }, "0.00;"},
    {"VatWholePart",
     [](auto& f, auto& c) {
         f.valores[cdIva] = 10.5;
         solo(c, {cdIva});
     },
     "10;"},
    {"NameCutAt24",
     [](auto& f, auto& c) {
         f.valores[cdNombre] = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
         solo(c, {cdNombre});
     },
     "ABCDEFGHIJKLMNOPQRSTUVWX;"},
    {"DoubleStockInverted",
     [](auto& f, auto& c) {
         f.valores[cdDobleStock] = 0;
         f.valores[cdIdArticulos] = 7;
         solo(c, {cdDobleStock, cdIdArticulos});
     },
     "7;1;"},
    {"DoubleStockSet",
     [](auto& f, auto& c) {
         f.valores[cdDobleStock] = 3;
         solo(c, {cdDobleStock});
     },
     "0;"},
    {"NoColumns",
     [](auto& f, auto& c) {
         f.valores[cdPVP] = 1.0;
         c.fill(false);
     },
     ""},
    {"FixedOrderWhateverTheList",
     [](auto& f, auto& c) {
         f.valores[cdEAN] = QStringLiteral("8412345678905");
         f.valores[cdFamilia] = QStringLiteral("F1");
         f.valores[cdIdArticulos] = 12;
         solo(c, {cdEAN, cdFamilia, cdIdArticulos});
     },
     "12;F1;8412345678905;"},
};

// `c{}` starts with every column off, and each written value is followed by the separator.
TEST_P(LineaDibalCasos, Layout)
{
    TFilaDibal f;
    TColumnasDibal c{};
    GetParam().preparar(f, c);
    EXPECT_EQ(LineaDibal(f, c, QStringLiteral(";")), GetParam().linea);
}

INSTANTIATE_TEST_SUITE_P(Casos, LineaDibalCasos, ::testing::ValuesIn(kCasosDibal),
                         [](const auto& i) { return std::string(i.param.nombre); });

TEST(FicheroDibal, TextInWindows1252)
{
    // Characters are written as Windows-1252 bytes: ñ becomes 0xF1, € becomes 0x80, and a
    // character with no code there becomes '?'.
    EXPECT_EQ(TextoWindows1252(QStringLiteral("Añejo €")),
              QByteArray("A\xF1"
                         "ejo \x80"));
    EXPECT_EQ(TextoWindows1252(QStringLiteral("漢")), QByteArray("?"));
}

} // namespace
