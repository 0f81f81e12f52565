/*
 * Decides what becomes of one received ticket by asking a TCentralTickets only what each step
 * needs, then choosing a head-office VAT type for every kept line. DecidirTicket checks in a fixed
 * order: unknown till, repeat, missing customer, then lines. Each early return leaves Lineas
 * empty. ElegirIvaCentral matches VAT types by percentage and surcharge. TextoCajaDesconocida
 * gives the wording for an unknown till.
 */
#include "transfer/engine/DecisionTickets.h"
#include <cmath>
#include <unordered_set>

namespace {

// An invalid QVariant and a valid one holding null both count as a value the package did not
// bring.
bool esNulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

QString TextoCajaDesconocida(const QString& codigoTienda, const QString& codigoCaja)
{
    return QStringLiteral("La central no tiene la caja \"%1\" de la tienda \"%2\".")
        .arg(codigoCaja, codigoTienda);
}

int ElegirIvaCentral(const std::vector<TTipoIvaCentral>& tipos, const QVariant& idIva,
                     const QVariant& porcentajeIva, const QVariant& porcentajeRecargo)
{
    const int idRecibido = esNulo(idIva) ? 0 : idIva.toInt();
    // Without a percentage there is nothing to check the id against.
    if (esNulo(porcentajeIva)) {
        // Without a percentage, only the received id itself is accepted, and only when it is
        // non-zero and a type here has it. For example, id 5 returns 5 if type 5 exists, else 0.
        for (const TTipoIvaCentral& t : tipos)
            if (t.Id == idRecibido && idRecibido != 0)
                return t.Id;
        return 0;
    }
    const auto igual = [](const QVariant& a, double b) {
        // Compares within 1e-6 so the same percentage still matches after floating-point rounding.
        // A null side counts as 0.
        return std::abs((esNulo(a) ? 0.0 : a.toDouble()) - b) < 1e-6;
    };
    const double porcentaje = porcentajeIva.toDouble();
    const bool conRecargo = !esNulo(porcentajeRecargo);
    // A type qualifies when it has a percentage equal to the received one and, only if a surcharge
    // was received, an equal surcharge.
    const auto vale = [&](const TTipoIvaCentral& t) {
        return !esNulo(t.Porcentaje) && igual(t.Porcentaje, porcentaje) &&
            (!conRecargo || igual(t.Recargo, porcentajeRecargo.toDouble()));
    };
    for (const TTipoIvaCentral& t : tipos)
        if (t.Id == idRecibido && vale(t))
            return t.Id;
    // The same percentage under another id; without a surcharge received, a type without one first.
    int otro = 0;
    // Example: 21% received with no surcharge, and types 3 (21%, 5.2) then 7 (21%, 0). Type 3 is
    // noted in otro and 7 is returned. With only type 3, the result is 3. A null surcharge counts
    // as 0.
    for (const TTipoIvaCentral& t : tipos) {
        if (!vale(t))
            continue;
        if (conRecargo || igual(t.Recargo, 0.0))
            return t.Id;
        if (otro == 0)
            otro = t.Id;
    }
    return otro;
}

TDecisionTicket DecidirTicket(const TTicketRecibido& ticket, TCentralTickets& central, bool clientesFallidos,
                              const std::vector<TTipoIvaCentral>& ivas)
{
    TDecisionTicket d;
    const int numLineas = int(ticket.Lineas.size());
    // The till comes first because the series and the repeat check both need it.
    d.Caja = central.Caja(ticket.CodigoTienda, ticket.CodigoCaja);
    // Never written with zeros.
    if (d.Caja.IdCaja == 0) {
        d.Destino = TDecisionTicket::CajaDesconocida;
        d.LineasDescartadas = numLineas;
        d.Motivo = TextoCajaDesconocida(ticket.CodigoTienda, ticket.CodigoCaja);
        return d;
    }
    // A repeat returns with Caja and Serie set and no lines counted as discarded, since its lines
    // are here already.
    d.Serie = central.Serie(d.Caja, ticket.CodigoSerie, ticket.Oficial);
    if (central.Recibido(d.Caja, d.Serie, ticket.Numero)) {
        d.Destino = TDecisionTicket::Repetido;
        return d;
    }
    // The customer the package brought, else the head office's of the same code. One the head
    // office does not have keeps its ticket out: a corrected package brings both.
    if (ticket.Cliente != 0) {
        // A translated 0 means the customer import named this customer but could not write it. The
        // lookup by code still gets a chance before the ticket is left out.
        const std::optional<int> traducido = central.ClienteTraducido(ticket.Cliente);
        d.Cliente = traducido.value_or(0);
        if (d.Cliente == 0 && !ticket.CodigoCliente.isEmpty())
            d.Cliente = central.ClientePorCodigo(ticket.CodigoCliente);
        // Left out only when no customer was found and either the package's customers failed or
        // the translation was 0. Otherwise the ticket is written with Cliente 0, that is, a null
        // customer.
        if (d.Cliente == 0 && (clientesFallidos || (traducido && *traducido == 0))) {
            d.Destino = TDecisionTicket::SinCliente;
            d.LineasDescartadas = numLineas;
            d.Motivo = QStringLiteral("El ticket %1 de la caja \"%2\" (cliente \"%3\")")
                           .arg(ticket.Numero.toString(), ticket.CodigoCaja, ticket.CodigoCliente);
            return d;
        }
    }
    // Line numbers seen so far in this ticket. Lines with a null number are never treated as
    // duplicates.
    std::unordered_set<qint64> numeros;
    d.Lineas.reserve(ticket.Lineas.size());
    for (const TLineaRecibida& l : ticket.Lineas) {
        // A line number received twice is one line.
        if (!esNulo(l.Numero) && !numeros.insert(l.Numero.toLongLong()).second) {
            ++d.LineasDescartadas;
            continue;
        }
        // Each kept line keeps its package row and gets its VAT type chosen against the head
        // office's types.
        d.Lineas.push_back(
            {l.Fila, l.CodigoArticulo, ElegirIvaCentral(ivas, l.Iva, l.PorcentajeIva, l.PorcentajeRecargo)});
    }
    return d;
}
