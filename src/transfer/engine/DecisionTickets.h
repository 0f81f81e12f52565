#pragma once
// What becomes of one received ticket at the head office: its rows as the package brings them
// and what the head office has (till, series, customer, the ticket itself) in; the rows to write,
// or why it stays out, out. No database here: the reception asks its own for what the decision
// needs and writes what it decides.
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// A till of the head office with what a received ticket takes from it; all 0 when unknown.
struct TCajaCentral {
    int IdCaja = 0;
    int Tienda = 0;
    int Moneda = 0;
    int Almacen = 0;
    int SerieOficial = 0;
    int SeriePrivado = 0;
};

// A VAT type of the head office: id, percentage and surcharge (null when not set).
struct TTipoIvaCentral {
    int Id = 0;
    QVariant Porcentaje, Recargo;
};

// A VAT type by its percentage (and surcharge, when one is received): the sender's id only when
// it names a type of the same percentage here; 0 when none has it.
int ElegirIvaCentral(const std::vector<TTipoIvaCentral>& tipos, const QVariant& idIva,
                     const QVariant& porcentajeIva, const QVariant& porcentajeRecargo);

// What names a till the head office lacks, in the result and its notices.
QString TextoCajaDesconocida(const QString& codigoTienda, const QString& codigoCaja);

// A line of a received ticket, as its package has it.
struct TLineaRecibida {
    int Fila = -1;   // its row in the package's lines
    QVariant Numero; // NUMEROLINEA (null: none)
    QString CodigoArticulo;
    QVariant Iva, PorcentajeIva, PorcentajeRecargo;
};

// A received ticket: its header's values and its lines in the package's order.
struct TTicketRecibido {
    QString CodigoTienda, CodigoCaja;
    QVariant Numero; // NUMEROTICKET
    bool Oficial = false;
    QString CodigoSerie;
    int Cliente = 0; // the store's customer id (0: none)
    QString CodigoCliente;
    std::vector<TLineaRecibida> Lineas;
};

// What the head office has, asked only as far as the decision gets (each question costs a
// lookup; the reception keeps the answers it can reuse).
class TCentralTickets {
public:
    virtual ~TCentralTickets() = default;
    // The till of a store's code and its own (IdCaja 0: none).
    virtual TCajaCentral Caja(const QString& codigoTienda, const QString& codigoCaja) = 0;
    // The head office's series of a ticket of that till.
    virtual int Serie(const TCajaCentral& caja, const QString& codigoSerie, bool oficial) = 0;
    // Whether the history has the ticket already.
    virtual bool Recibido(const TCajaCentral& caja, int serie, const QVariant& numero) = 0;
    // The package's customer as the import of its customers translated it: none when that
    // import did not name it, 0 when it named it and could not write it.
    virtual std::optional<int> ClienteTraducido(int clienteRecibido) = 0;
    // The head office's customer of that code (0: none).
    virtual int ClientePorCodigo(const QString& codigo) = 0;
};

// A line to write: its row, the article to translate, the head office's VAT type.
struct TLineaAEscribir {
    int Fila = -1;
    QString CodigoArticulo;
    int Iva = 0;
};

struct TDecisionTicket {
    enum TDestino {
        Escribir,        // the header and Lineas go in
        CajaDesconocida, // the head office lacks the till: the package can come again once it has it
        Repetido,        // the history has it already
        SinCliente,      // its customer is not here and the package's customers did not bring it
    };
    TDestino Destino = Escribir;
    // What the header takes from the head office (Escribir; the till and series also for Repetido).
    TCajaCentral Caja;
    int Serie = 0;
    int Cliente = 0; // 0: written null
    std::vector<TLineaAEscribir> Lineas;
    // Lines of the ticket that are not written: a line number received twice is one line; a
    // ticket left out leaves out all its lines, except a repeat, whose lines are here already.
    int LineasDescartadas = 0;
    // For CajaDesconocida and SinCliente: the text that names it in the result.
    QString Motivo;
};

// `clientesFallidos`: the package's customers could not be imported, so a customer unknown here
// may be one of theirs. `ivas`: the head office's VAT types.
TDecisionTicket DecidirTicket(const TTicketRecibido& ticket, TCentralTickets& central, bool clientesFallidos,
                              const std::vector<TTipoIvaCentral>& ivas);
