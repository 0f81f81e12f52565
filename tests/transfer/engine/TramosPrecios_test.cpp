// main: core
// links: tramexa_transfer_engine
// The band rule alone, no database: the store's bands, the received ones and their span give
// the new bands. Each case also checks, quantity by quantity, what must hold after any import.
#include "transfer/engine/TramosPrecios.h"
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kTope = 999999999;

// A band as "desde-hasta:origen", origen "T<i>" for the store's band i, "R<i>" for a received one.
struct B {
    double desde, hasta;
};

std::vector<TTramo> tramos(const std::vector<B>& b, bool recibido)
{
    std::vector<TTramo> r;
    for (size_t i = 0; i < b.size(); ++i)
        r.push_back({b[i].desde, b[i].hasta, recibido, int(i)});
    return r;
}

QString texto(const std::vector<TTramo>& t)
{
    QStringList l;
    for (const TTramo& x : t)
        l << QStringLiteral("%1-%2:%3%4")
                 .arg(x.Desde)
                 .arg(x.Hasta == kTope ? QStringLiteral("top") : QString::number(x.Hasta))
                 .arg(x.Recibido ? QLatin1Char('R') : QLatin1Char('T'))
                 .arg(x.Origen);
    return l.join(QLatin1Char(' '));
}

// The band of a quantity: of those that hold it, the one of the greatest lower bound (a shared
// break belongs to the band it starts); -1 when none does.
int bandaDe(const std::vector<TTramo>& t, double q)
{
    int r = -1;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].Desde <= q + 1e-9 && q <= t[i].Hasta + 1e-9 && (r < 0 || t[i].Desde > t[size_t(r)].Desde))
            r = int(i);
    return r;
}

// What must hold after any import, for every quantity of the scheme's step (1 for whole units,
// 0.5 for half units, 0.001 for weighed articles) from 1 to past the last finite bound: the
// bands in order without overlapping (a shared break aside), the last at the top; inside the
// span the head office's band that holds the quantity (none where it has none); outside it the
// store's band that priced it before (none where none did); at the span's end either.
void comprobarPrecios(const std::vector<TTramo>& tienda, const std::vector<TTramo>& recibidos,
                      const std::vector<TTramo>& r, double paso)
{
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().Hasta, kTope);
    double ultimo = 1;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_LE(r[i].Desde, r[i].Hasta) << i;
        if (i > 0) {
            EXPECT_GE(r[i].Desde, r[i - 1].Hasta) << "overlap at " << r[i].Desde;
        }
        for (double b : {r[i].Desde, r[i].Hasta})
            if (b < kTope)
                ultimo = std::max(ultimo, b);
    }
    std::vector<TTramo> enviados; // the later of two of one lower bound
    for (const TTramo& t : recibidos) {
        auto m = std::find_if(enviados.begin(), enviados.end(), [&](const TTramo& o) { return o.Desde == t.Desde; });
        if (m != enviados.end())
            *m = t;
        else
            enviados.push_back(t);
    }
    const TTramosRecibidos span = SpanTramos(recibidos);
    const long pasos = std::lround(paso * 1000);
    for (long k = 1000; k <= std::lround((ultimo + 2) * 1000); k += pasos) {
        const double q = k / 1000.0;
        const int ahora = bandaDe(r, q);
        const TTramo* a = ahora < 0 ? nullptr : &r[size_t(ahora)];
        SCOPED_TRACE(q);
        if (std::abs(q - span.Hasta) < 1e-9) {
            EXPECT_NE(a, nullptr);
            continue;
        }
        if (q >= span.Desde - 1e-9 && q < span.Hasta) {
            const int e = bandaDe(enviados, q);
            if (e < 0) {
                EXPECT_EQ(a, nullptr);
            } else {
                ASSERT_NE(a, nullptr);
                EXPECT_TRUE(a->Recibido);
                EXPECT_EQ(a->Origen, enviados[size_t(e)].Origen);
            }
        } else {
            const int antes = bandaDe(tienda, q);
            if (antes < 0) {
                EXPECT_EQ(a, nullptr);
            } else {
                ASSERT_NE(a, nullptr);
                EXPECT_FALSE(a->Recibido);
                EXPECT_EQ(a->Origen, tienda[size_t(antes)].Origen);
            }
        }
    }
}

struct Caso {
    const char* nombre;
    double paso; // of the quantities the bands price
    std::vector<B> tienda;
    std::vector<B> recibidos;
    const char* esperado;
};

} // namespace

TEST(TramosPrecios, NewBandsByTheRule)
{
    const std::vector<Caso> casos = {
        // Everything sent: the head office's bands, whatever the store had.
        {"breaks equal", 1, {{1, 9}, {10, kTope}}, {{1, 9}, {10, kTope}}, "1-9:R0 10-top:R1"},
        {"break moved, all sent", 1, {{1, 9}, {10, kTope}}, {{1, 5}, {6, kTope}}, "1-5:R0 6-top:R1"},
        {"one band to three", 1, {{1, kTope}}, {{1, 4}, {5, 19}, {20, kTope}}, "1-4:R0 5-19:R1 20-top:R2"},
        {"three bands to one", 1, {{1, 4}, {5, 19}, {20, kTope}}, {{1, kTope}}, "1-top:R0"},
        // Limited by Desde 6: the span runs to the top; the store's band across 6 is cut at 5.
        {"Desde, break moved down", 1, {{1, 9}, {10, kTope}}, {{6, kTope}}, "1-5:T0 6-top:R0"},
        // Limited by Desde 10 after a move up to 12: the store's top band is inside and goes.
        {"Desde, break moved up", 1,
         {{1, 9}, {10, kTope}},
         {{10, 11}, {12, kTope}},
         "1-9:T0 10-11:R0 12-top:R1"},
        // Limited by Hasta: the store's band across the span's end keeps its price past it.
        {"Hasta, break moved down", 1, {{1, 9}, {10, kTope}}, {{1, 5}}, "1-5:R0 6-9:T0 10-top:T1"},
        {"Hasta, break moved up", 1, {{1, 9}, {10, kTope}}, {{1, 12}}, "1-12:R0 13-top:T1"},
        // Limited by both: one store band is cut at each end, and one crossing both ends gives two.
        {"Desde and Hasta", 1, {{1, 9}, {10, 19}, {20, kTope}}, {{5, 14}}, "1-4:T0 5-14:R0 15-19:T1 20-top:T2"},
        {"a band across both ends", 1, {{1, kTope}}, {{5, 9}}, "1-4:T0 5-9:R0 10-top:T0"},
        // A span that covers the top from the middle of the store's only band.
        {"span over the top", 1, {{1, kTope}}, {{3, 7}, {8, kTope}}, "1-2:T0 3-7:R0 8-top:R1"},
        // Nothing received for it: the store's bands as they are.
        {"nothing received", 1, {{1, 9}, {10, kTope}}, {}, "1-9:T0 10-top:T1"},
        // A band the store does not have yet, on a store with none.
        {"new tariff-article", 1, {}, {{1, 9}, {10, kTope}}, "1-9:R0 10-top:R1"},
        // Bands that share their breaks are cut at the break itself.
        {"shared breaks, Hasta", 1, {{1, 10}, {10, kTope}}, {{1, 10}}, "1-10:R0 10-top:T1"},
        {"shared breaks, Hasta moved up", 1,
         {{1, 10}, {10, kTope}},
         {{1, 5}, {5, 15}},
         "1-5:R0 5-15:R1 15-top:T1"},
        {"shared breaks, Desde moved down", 1,
         {{1, 10}, {10, 20}, {20, kTope}},
         {{5, 12}, {12, kTope}},
         "1-5:T0 5-12:R0 12-top:R1"},
        // Weighed articles, breaks a thousandth apart (1-9.999, 10-top): the cut follows that step.
        {"thousandths, Hasta, break moved down",
         0.001,
         {{1, 9.999}, {10, kTope}},
         {{1, 4.999}},
         "1-4.999:R0 5-9.999:T0 10-top:T1"},
        {"thousandths, Desde, break moved down", 0.001, {{1, 9.999}, {10, kTope}}, {{5, kTope}}, "1-4.999:T0 5-top:R0"},
        {"thousandths, Desde and Hasta",
         0.001,
         {{1, 9.999}, {10, 19.999}, {20, kTope}},
         {{5, 9.999}, {10, 14.999}},
         "1-4.999:T0 5-9.999:R0 10-14.999:R1 15-19.999:T1 20-top:T2"},
        {"thousandths, a break on a half", 0.001, {{1, kTope}}, {{2.5, 7.25}}, "1-2.499:T0 2.5-7.25:R0 7.251-top:T0"},
        // Half units (1-4.5, 5-top).
        {"half units, Hasta", 0.5, {{1, 4.5}, {5, kTope}}, {{1, 2}}, "1-2:R0 2.5-4.5:T0 5-top:T1"},
        {"half units, Desde", 0.5, {{1, 4.5}, {5, kTope}}, {{3, kTope}}, "1-2.5:T0 3-top:R0"},
        // Mixtures: the finer step wins, so no quantity either side prices loses its price.
        {"thousandths into whole units", 0.001, {{1, 9}, {10, kTope}}, {{1, 4.999}}, "1-4.999:R0 5-9:T0 10-top:T1"},
        {"whole units into thousandths", 0.001, {{1, 9.999}, {10, kTope}}, {{1, 5}}, "1-5:R0 5.001-9.999:T0 10-top:T1"},
        {"whole units received in steps, into thousandths",
         0.001,
         {{1, 19.999}, {20, kTope}},
         {{1, 4}, {5, 9}},
         "1-4:R0 5-9:R1 9.001-19.999:T0 20-top:T1"},
        {"shared breaks into thousandths",
         0.001,
         {{1, 9.999}, {10, kTope}},
         {{1, 5}, {5, 7}},
         "1-5:R0 5-7:R1 7-9.999:T0 10-top:T1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::vector<TTramo> recibidos = tramos(c.recibidos, true);
        const std::vector<TTramo> r = TramosResultantes(tramos(c.tienda, false), recibidos,
                                                        SpanTramos(recibidos));
        EXPECT_EQ(texto(r).toStdString(), c.esperado);
        comprobarPrecios(tramos(c.tienda, false), recibidos, r, c.paso);
    }
}

TEST(TramosPrecios, TheLaterOfTwoReceivedBandsOfOneLowerBoundWins)
{
    const std::vector<TTramo> recibidos = tramos({{1, 9}, {10, kTope}, {1, 4}, {5, 9}}, true);
    const auto r = TramosResultantes(tramos({{1, kTope}}, false), recibidos, SpanTramos(recibidos));
    EXPECT_EQ(texto(r).toStdString(), "1-4:R2 5-9:R3 10-top:R1");
}

TEST(TramosPrecios, OverlappingStoreBandsInsideTheSpanAllGo)
{
    // A store left with doubled bands (1-top and 3-5): a full send leaves only the received.
    const std::vector<TTramo> recibidos = tramos({{1, 9}, {10, kTope}}, true);
    const auto r = TramosResultantes(tramos({{1, kTope}, {3, 5}}, false), recibidos, SpanTramos(recibidos));
    EXPECT_EQ(texto(r).toStdString(), "1-9:R0 10-top:R1");
}
