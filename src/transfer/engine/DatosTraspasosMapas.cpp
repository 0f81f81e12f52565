/*
 * Finds the new id of an old one by binary search over the map, which must be sorted by ascending
 * IdAnterior. An empty map, old id 0 or an unmatched id yields no value.
 */
#include "transfer/engine/DatosTraspasosMapas.h"

std::optional<int> BuscarNuevoId(const TRegistroIDs& mapa, int idAnterior)
{
    if (mapa.empty() || idAnterior == 0)
        return std::nullopt;
    qsizetype bajo = 0;
    qsizetype alto = qsizetype(mapa.size()) - 1;
    while (bajo <= alto) {
        const qsizetype medio = bajo + (alto - bajo) / 2;
        const qint32 id = mapa[size_t(medio)].IdAnterior;
        if (id == idAnterior)
            return mapa[size_t(medio)].IdNuevo;
        if (id < idAnterior)
            bajo = medio + 1;
        else
            alto = medio - 1;
    }
    return std::nullopt;
}
