#pragma once
// Id maps of the master-data import: for every row of an imported table, its id in the
// sender's database and the id the row got here.
#include <QtGlobal>
#include <optional>
#include <vector>

struct TRegistroID {
    qint32 IdAnterior = 0;     // id in the sender's database
    qint32 IdNuevo = 0;        // id here; 0 when the row was not written
    qint32 TotalRegistros = 0; // rows of the table file
};

// Entries in file order, which is ascending IdAnterior (the file is read in id order).
using TRegistroIDs = std::vector<TRegistroID>;

// The new id of an old one by halving; no value for an empty map, old id 0, or an old id
// the map does not hold. A row that was not written yields 0.
std::optional<int> BuscarNuevoId(const TRegistroIDs& mapa, int idAnterior);
