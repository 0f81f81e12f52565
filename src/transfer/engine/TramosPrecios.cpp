#include "transfer/engine/TramosPrecios.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kCasiCero = 1e-9;

// Bounds are decimal numbers held as doubles: a computed one is rounded to the millionth, so
// that 4.999 + 0.001 is the 5 the head office would have typed.
double redondear(double x)
{
    return std::round(x * 1e6) / 1e6;
}

// The steps the bands show between one band's end and the next one's start (by lower bound),
// those of 0 (a shared break) to 1; gaps and overlaps wider than that say nothing of the step.
std::vector<double> pasosVistos(const std::vector<TTramo>& v)
{
    std::vector<TTramo> o = v;
    std::sort(o.begin(), o.end(), [](const TTramo& a, const TTramo& b) { return a.Desde < b.Desde; });
    std::vector<double> r;
    for (size_t i = 1; i < o.size(); ++i) {
        const double d = o[i].Desde - o[i - 1].Hasta;
        if (d > -kCasiCero && d < 1 + kCasiCero)
            r.push_back(std::max(0.0, redondear(d)));
    }
    return r;
}

// The finest quantity a bound admits: a whole one, a unit; one with decimals, a step of its
// last decimal and never coarser than the thousandth the tills weigh to (4.5 is not the 0.5
// of a half-unit scheme: the step seen says that).
double resolucion(double limite)
{
    for (int k = 0; k <= 6; ++k) {
        const double escala = std::pow(10.0, k);
        if (std::abs(limite * escala - std::round(limite * escala)) < 1e-6)
            return k == 0 ? 1.0 : std::min(0.001, 1 / escala);
    }
    return 1e-6;
}

// The step between the span's end at `limite` and the store's piece beyond it: the received
// bands' own when they show one, else the store's; a shared break when that side shares its
// breaks; otherwise the finest step either side or the bound itself shows, so that no
// quantity either side prices is left without a price.
double paso(const std::vector<TTramo>& recibidos, const std::vector<TTramo>& tienda, double limite)
{
    const std::vector<double> propios = pasosVistos(tienda);
    std::vector<double> vistos = pasosVistos(recibidos);
    if (vistos.empty())
        vistos = propios;
    if (vistos.empty())
        return resolucion(limite);
    const double menor = *std::min_element(vistos.begin(), vistos.end());
    if (menor <= kCasiCero)
        return 0;
    double r = std::min(menor, resolucion(limite));
    for (double p : propios)
        if (p > kCasiCero)
            r = std::min(r, p);
    return r;
}

} // namespace

TTramosRecibidos SpanTramos(const std::vector<TTramo>& recibidos)
{
    TTramosRecibidos s{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const TTramo& t : recibidos) {
        s.Desde = std::min(s.Desde, t.Desde);
        s.Hasta = std::max(s.Hasta, t.Hasta);
    }
    return s;
}

std::vector<TTramo> TramosResultantes(const std::vector<TTramo>& tienda, const std::vector<TTramo>& recibidos,
                                      const TTramosRecibidos& span)
{
    std::vector<TTramo> r;
    for (const TTramo& t : recibidos) {
        const auto mismo = std::find_if(r.begin(), r.end(),
                                        [&t](const TTramo& o) { return o.Desde == t.Desde; });
        if (mismo != r.end())
            *mismo = t;
        else
            r.push_back(t);
    }
    const bool haySpan = span.Desde <= span.Hasta;
    // The store's pieces outside the span; a piece cut off starts or ends one step past the span.
    const double pasoAbajo = haySpan ? paso(recibidos, tienda, span.Desde) : 0;
    const double pasoArriba = haySpan ? paso(recibidos, tienda, span.Hasta) : 0;
    std::vector<TTramo> propios, cortados;
    for (const TTramo& t : tienda) {
        if (!haySpan || t.Hasta < span.Desde || t.Desde > span.Hasta) {
            propios.push_back(t);
            continue;
        }
        if (t.Desde < span.Desde) {
            TTramo p = t;
            p.Hasta = std::max(t.Desde, redondear(span.Desde - pasoAbajo));
            if (p.Hasta <= span.Desde && p.Desde < span.Desde)
                propios.push_back(p);
        }
        if (t.Hasta > span.Hasta) {
            TTramo p = t;
            p.Desde = std::min(t.Hasta, redondear(span.Hasta + pasoArriba));
            if (p.Desde >= span.Hasta && p.Hasta > span.Hasta)
                cortados.push_back(p);
        }
    }
    // A lower bound is one band: the received one, else the store's band that starts there,
    // else a piece cut from another.
    const auto libre = [&r](double desde) {
        return std::none_of(r.begin(), r.end(), [desde](const TTramo& o) { return o.Desde == desde; });
    };
    for (const TTramo& t : propios)
        if (libre(t.Desde))
            r.push_back(t);
    for (const TTramo& t : cortados)
        if (libre(t.Desde))
            r.push_back(t);
    std::stable_sort(r.begin(), r.end(), [](const TTramo& a, const TTramo& b) { return a.Desde < b.Desde; });
    return r;
}
