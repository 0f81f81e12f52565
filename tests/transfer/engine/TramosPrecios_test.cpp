// main: core
// links: tramexa_transfer_engine
// The band rule alone, no database: the store's bands, the received ones and their span give
// the new bands. Each case also checks what must hold after any import: from 1 to the top every
// whole quantity has exactly one band.
#include "transfer/engine/TramosPrecios.h"
#include <QString>
#include <QStringList>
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

// Every quantity in [1, top] in exactly one band: bands in order, each starting one unit after
// the one before ends (whole units) or at its end (shared breaks), the first at 1, the last at
// the top.
bool cubreUnaVez(const std::vector<TTramo>& t, double paso)
{
    if (t.empty() || t.front().Desde != 1 || t.back().Hasta != kTope)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Hasta < t[i].Desde)
            return false;
        if (i > 0 && t[i].Desde != t[i - 1].Hasta + paso)
            return false;
    }
    return true;
}

struct Caso {
    const char* nombre;
    std::vector<B> tienda;
    std::vector<B> recibidos;
    const char* esperado;
};

} // namespace

TEST(TramosPrecios, NewBandsByTheRule)
{
    const std::vector<Caso> casos = {
        // Everything sent: the head office's bands, whatever the store had.
        {"breaks equal", {{1, 9}, {10, kTope}}, {{1, 9}, {10, kTope}}, "1-9:R0 10-top:R1"},
        {"break moved, all sent", {{1, 9}, {10, kTope}}, {{1, 5}, {6, kTope}}, "1-5:R0 6-top:R1"},
        {"one band to three", {{1, kTope}}, {{1, 4}, {5, 19}, {20, kTope}}, "1-4:R0 5-19:R1 20-top:R2"},
        {"three bands to one", {{1, 4}, {5, 19}, {20, kTope}}, {{1, kTope}}, "1-top:R0"},
        // Limited by Desde 6: the span runs to the top; the store's band across 6 is cut at 5.
        {"Desde, break moved down", {{1, 9}, {10, kTope}}, {{6, kTope}}, "1-5:T0 6-top:R0"},
        // Limited by Desde 10 after a move up to 12: the store's top band is inside and goes.
        {"Desde, break moved up",
         {{1, 9}, {10, kTope}},
         {{10, 11}, {12, kTope}},
         "1-9:T0 10-11:R0 12-top:R1"},
        // Limited by Hasta: the store's band across the span's end keeps its price past it.
        {"Hasta, break moved down", {{1, 9}, {10, kTope}}, {{1, 5}}, "1-5:R0 6-9:T0 10-top:T1"},
        {"Hasta, break moved up", {{1, 9}, {10, kTope}}, {{1, 12}}, "1-12:R0 13-top:T1"},
        // Limited by both: one store band is cut at each end, and one crossing both ends gives two.
        {"Desde and Hasta", {{1, 9}, {10, 19}, {20, kTope}}, {{5, 14}}, "1-4:T0 5-14:R0 15-19:T1 20-top:T2"},
        {"a band across both ends", {{1, kTope}}, {{5, 9}}, "1-4:T0 5-9:R0 10-top:T0"},
        // A span that covers the top from the middle of the store's only band.
        {"span over the top", {{1, kTope}}, {{3, 7}, {8, kTope}}, "1-2:T0 3-7:R0 8-top:R1"},
        // Nothing received for it: the store's bands as they are.
        {"nothing received", {{1, 9}, {10, kTope}}, {}, "1-9:T0 10-top:T1"},
        // A band the store does not have yet, on a store with none.
        {"new tariff-article", {}, {{1, 9}, {10, kTope}}, "1-9:R0 10-top:R1"},
        // Bands that share their breaks are cut at the break itself.
        {"shared breaks, Hasta", {{1, 10}, {10, kTope}}, {{1, 10}}, "1-10:R0 10-top:T1"},
        {"shared breaks, Hasta moved up",
         {{1, 10}, {10, kTope}},
         {{1, 5}, {5, 15}},
         "1-5:R0 5-15:R1 15-top:T1"},
        {"shared breaks, Desde moved down",
         {{1, 10}, {10, 20}, {20, kTope}},
         {{5, 12}, {12, kTope}},
         "1-5:T0 5-12:R0 12-top:R1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::vector<TTramo> recibidos = tramos(c.recibidos, true);
        const std::vector<TTramo> r = TramosResultantes(tramos(c.tienda, false), recibidos,
                                                        SpanTramos(recibidos));
        EXPECT_EQ(texto(r).toStdString(), c.esperado);
        EXPECT_TRUE(cubreUnaVez(r, QString::fromLatin1(c.nombre).startsWith("shared") ? 0 : 1));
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
