#pragma once
// One delivery-note run over the pending tickets of the chosen stores, tills and dates: both
// passes of the reports data module, or one notice when nothing is pending. The window
// "Generación de Albaranes" fills the options from its controls and shows the notes written.
#include "transfer/engine/DatosInformes.h"

namespace traspasos {
class TReceptorAvisos;
}

struct TOpcionesGeneracionAlbaranes {
    TFiltroAlbaranes Filtro;
    // Where the road's notices go (the caller's receiver): required.
    traspasos::TReceptorAvisos* Avisos = nullptr;
};

struct TResultadoGeneracionAlbaranes {
    bool SinTickets = false; // nothing pending in the ranges: said once, no run
    TResultadoAlbaranes Albaranes;
};

class TGeneracionAlbaranes {
public:
    TGeneracionAlbaranes(TDatosInformes& datos, TOpcionesGeneracionAlbaranes opciones);
    // Failures of a note go to the options' receiver; one outside any note is told there too
    // and kept in Albaranes.ErrorPasada.
    TResultadoGeneracionAlbaranes Ejecutar();

    // "No hay tickets pendientes en las tiendas, cajas y fechas elegidas."
    static const QString& TextoSinTickets();

private:
    TDatosInformes& datos_;
    TOpcionesGeneracionAlbaranes opciones_;
};
