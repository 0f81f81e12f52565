#include "transfer/engine/TramosPrecios.h"
#include <algorithm>
#include <limits>

namespace {

// The step between one band's upper bound and the next one's lower bound: 1 where bands are of
// whole units (1-9, 10-top), 0 where they share their breaks (1-10, 10-top). Read from the
// received bands, else the store's; whole units when neither shows it.
double paso(const std::vector<TTramo>& recibidos, const std::vector<TTramo>& tienda)
{
    for (const std::vector<TTramo>* v : {&recibidos, &tienda}) {
        std::vector<TTramo> o = *v;
        std::sort(o.begin(), o.end(), [](const TTramo& a, const TTramo& b) { return a.Desde < b.Desde; });
        for (size_t i = 1; i < o.size(); ++i) {
            const double d = o[i].Desde - o[i - 1].Hasta;
            if (d == 0 || d == 1)
                return d;
        }
    }
    return 1;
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
    const double unidad = paso(recibidos, tienda);
    // The store's pieces outside the span; a piece cut off starts or ends one step past the span.
    std::vector<TTramo> propios, cortados;
    for (const TTramo& t : tienda) {
        if (!haySpan || t.Hasta < span.Desde || t.Desde > span.Hasta) {
            propios.push_back(t);
            continue;
        }
        if (t.Desde < span.Desde) {
            TTramo p = t;
            p.Hasta = std::max(t.Desde, span.Desde - unidad);
            if (p.Hasta <= span.Desde && p.Desde < span.Desde)
                propios.push_back(p);
        }
        if (t.Hasta > span.Hasta) {
            TTramo p = t;
            p.Desde = std::min(t.Hasta, span.Hasta + unidad);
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
