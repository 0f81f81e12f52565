#pragma once
// The price bands of one tariff-article after an import, by one rule and without a database:
// inside the span the head office sent (from its lowest lower bound to its highest upper bound)
// its bands; outside it the store's own, a band that crosses an end of the span cut there. So
// when the store's bands covered every quantity from 1 to the top, the new ones do too, each
// quantity with one price. Bands are of whole units (one ends at n, the next starts at n + 1) or
// share their breaks (1-10, 10-top), as the bands received or the store's show.
#include <vector>

struct TTramo {
    double Desde = 0;
    double Hasta = 0;
    // Where its prices come from: the received band or the store's band of this index.
    bool Recibido = false;
    int Origen = 0;
};

struct TTramosRecibidos {
    double Desde = 0;
    double Hasta = 0;
};
// The span of the received bands; Desde above Hasta when there are none.
TTramosRecibidos SpanTramos(const std::vector<TTramo>& recibidos);

// The new bands, by lower bound. Two received bands of one lower bound: the later one.
std::vector<TTramo> TramosResultantes(const std::vector<TTramo>& tienda, const std::vector<TTramo>& recibidos,
                                      const TTramosRecibidos& span);
