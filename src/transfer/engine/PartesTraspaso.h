#pragma once
// The data parts a road over a package works with, built once in the order their references
// need: the table files, the master data that reads them, the tickets over both.
#include "transfer/engine/DatosTickets.h"

template <class Tickets = TDatosTickets>
struct TPartesTraspaso {
    explicit TPartesTraspaso(TContextoSitio& sitio)
        : ficheros(sitio), maestros(sitio, ficheros), tickets(sitio, ficheros, maestros)
    {
    }
    TFicherosTabla ficheros;
    TDatosMaestros maestros;
    Tickets tickets;
};
