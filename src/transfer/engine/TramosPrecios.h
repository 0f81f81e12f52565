#pragma once
// The price bands of one tariff-article after an import, by one rule and without a database:
// inside the span the head office sent (from its lowest lower bound to its highest upper bound)
// its bands; outside it the store's own, a band that crosses an end of the span cut there. So
// when the store's bands covered every quantity from 1 to the top, the new ones do too, each
// quantity with one price. Bands share their breaks (1-10, 10-top) or leave a step between one
// band's end and the next one's start: whole units (1-9, 10-top), half units (1-4.5, 5-top),
// thousandths for weighed articles (1-9.999, 10-top), or a mixture of them.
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
