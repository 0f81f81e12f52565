#include "transfer/engine/TramosPrecios.h"
#include <algorithm>
#include <limits>

namespace {

constexpr double kUnidad = 1.0;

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
    // The store's pieces outside the span; a piece cut off starts or ends one unit past the span.
    std::vector<TTramo> propios, cortados;
    for (const TTramo& t : tienda) {
        if (!haySpan || t.Hasta < span.Desde || t.Desde > span.Hasta) {
            propios.push_back(t);
            continue;
        }
        if (t.Desde < span.Desde) {
            TTramo p = t;
            p.Hasta = std::max(t.Desde, span.Desde - kUnidad);
            if (p.Hasta < span.Desde)
                propios.push_back(p);
        }
        if (t.Hasta > span.Hasta) {
            TTramo p = t;
            p.Desde = std::min(t.Hasta, span.Hasta + kUnidad);
            if (p.Desde > span.Hasta)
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
