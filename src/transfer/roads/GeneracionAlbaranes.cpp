#include "transfer/roads/GeneracionAlbaranes.h"
#include "platform/error/TextosError.h"
#include "transfer/engine/Avisos.h"

TGeneracionAlbaranes::TGeneracionAlbaranes(TDatosInformes& datos, TOpcionesGeneracionAlbaranes opciones)
    : datos_(datos), opciones_(std::move(opciones))
{
    traspasos::AvisosDe(opciones_.Avisos); // a road without a receiver stops here
}

const QString& TGeneracionAlbaranes::TextoSinTickets()
{
    static const QString t = QStringLiteral(
        "No hay tickets pendientes en las tiendas, cajas y fechas elegidas.");
    return t;
}

TResultadoGeneracionAlbaranes TGeneracionAlbaranes::Ejecutar()
{
    TResultadoGeneracionAlbaranes r;
    traspasos::TReceptorAvisos& avisos = traspasos::AvisosDe(opciones_.Avisos);
    try {
        // Nothing pending: said once, no empty run and no empty listing.
        if (datos_.TotalesTickets(opciones_.Filtro).NumeroTickets == 0) {
            r.SinTickets = true;
            avisos.Aviso(TextoSinTickets());
            return r;
        }
        r.Albaranes = datos_.GenerarTodos(opciones_.Filtro, avisos);
    } catch (const std::exception& e) {
        r.Albaranes = {};
        r.Albaranes.ErrorPasada = TextoError(e);
        avisos.Fallo(e); // database errors by their code, the rest as any error
    }
    return r;
}
