#pragma once
// The head office's reception of a store's tickets: the table files of a package read from its
// folder, and its customers, tickets and cash movements written into the history database.
#include "transfer/engine/DatosMaestros.h"
#include "transfer/engine/DecisionTickets.h"
#include <QStringList>
#include <functional>

namespace traspasos {
class TReceptorAvisos;
}

// Counts of one ticket import, and the tills the head office does not know.
struct TResultadoImportacion {
    int TicketsProcesados = 0, TicketsDescartados = 0;
    int LineasProcesadas = 0, LineasDescartadas = 0;
    int MovimientosProcesados = 0, MovimientosDescartados = 0;
    // Of the discarded, those the head office had received already.
    int TicketsRepetidos = 0, MovimientosRepetidos = 0;
    // Of the discarded lines, those whose line number their ticket had already (one line).
    int LineasRepetidas = 0;
    // What the package holds wrongly, discarded and lost unless it comes again: lines whose
    // ticket it does not hold, and tickets it holds twice (by id, or by till, series and number).
    int LineasSinCabecera = 0, CabecerasRepetidas = 0;
    QStringList CajasDesconocidas; // one text per store and till
    // Tickets left out because the head office does not have their customer.
    QStringList TicketsSinCliente;
    bool Error = false;
    // Some of the package's customers could not be imported: their tickets wait (TicketsSinCliente).
    bool ClientesFallidos = false;
    // The text of each failure told, in order: rows the database refused (their ticket or
    // movement counted discarded), the package's customers' failures, the step's own.
    QStringList Fallos;
};

class TDatosTicketsRecepcion {
public:
    // The customers of a received package go in through `maestros`; notices, progress and the
    // wait window go to `avisos`. `desatendido`: nobody is at the screen (the FTP poll), so the
    // boxes of the counts are not given; a hand import at a head office that receives by FTP
    // still has its clerk there to read them.
    TDatosTicketsRecepcion(TContextoSitio& sitio, TFicherosTabla& ficheros, TDatosMaestros& maestros,
                           traspasos::TReceptorAvisos& avisos, bool desatendido = false);
    ~TDatosTicketsRecepcion();
    TDatosTicketsRecepcion(const TDatosTicketsRecepcion&) = delete;
    TDatosTicketsRecepcion& operator=(const TDatosTicketsRecepcion&) = delete;

    // The package's headers, lines and cash movements, read from its folder (compact: a large
    // package's lines are most of what a reception holds).
    std::optional<TTablaCompacta> IBCDSImportacionTickets, IBCDSImportacionLineasTicket,
        IBCDSImportacionMovCaja;
    void CargarPaqueteTickets(const QString& carpeta);
    // Imports the package's customers (Clientes.QV) and then its tickets, both from the folder
    // CargarPaqueteTickets loaded. A ticket whose customer could not be imported, and that the
    // head office has under no code, is left out and named in the result.
    TResultadoImportacion ImportarTickets();
    TResultadoImportacion ImportarMovimientosCaja();
    // The boxes of the counts; off when the caller gives one notice of its own.
    bool InformarCuentas = true;
    // The management database stays attached after an import, its transactions ended: the
    // caller detaches it (a poll attaches it once for all its packages). Off: each import
    // detaches it when done.
    bool MantenerGestion = false;
    // Attaches the management database unless it is attached here already and alive; a
    // connection found lost is attached anew (its trigger check with it).
    void AbrirGestion();
    // Runs just before a row's savepoint is released (false) or rolled back (true): tests make
    // that statement fail on the real database here.
    std::function<void(bool deshacer)> AntesDeCerrarFila;
    // Tickets (or cash movements) committed together; a group also commits once it is a second
    // old. What a stop or a lost connection can take is the open group.
    int TicketsPorGrupo = 100;
    // A till is known by its store's code and its own: two stores may share a till code.
    TCajaCentral BuscarCaja(const QString& codigoTienda, const QString& codigoCaja);
    TCajaCentral BuscarCajaTienda(const QString& codigoTienda, const QString& codigoCaja);
    int BuscarSerie(const QString& codigoSerie);
    int BuscarArticulo(const QString& codigoArticulo);
    // A ticket's series: among the till's own two series the one with the code (the official
    // one first when `oficial`); the till's official or private series when neither has it.
    int BuscarSerieCaja(const TCajaCentral& caja, const QString& codigoSerie, bool oficial);
    // A VAT type by its percentage (and surcharge, when one is received): the sender's id only
    // when it names a type of the same percentage here; 0 when none has it.
    int BuscarIVA(const QVariant& idIva, const QVariant& porcentajeIva);
    std::vector<TTipoIvaCentral> TiposIva();
    static int ElegirIVA(const std::vector<TTipoIvaCentral>& tipos, const QVariant& idIva,
                         const QVariant& porcentajeIva, const QVariant& porcentajeRecargo)
    {
        return ElegirIvaCentral(tipos, idIva, porcentajeIva, porcentajeRecargo);
    }

private:
    class TGrupo;
    class TCentralBD;
    struct TPaqueteOrdenado;
    struct TInsercionTickets;
    struct TCuentasTickets;
    enum class TEscrito { Escrito, Repetido, Rechazado };
    // The steps of ImportarTickets.
    void importarClientesPaquete(TResultadoImportacion& resultado);
    TInsercionTickets prepararInsercionesTickets(const TPaqueteOrdenado& p);
    void importarCabeceras(TGrupo& grupo, TCuentasTickets& c, TResultadoImportacion& resultado);
    static bool anotarDecision(const TDecisionTicket& d, TCuentasTickets& c, TResultadoImportacion& resultado);
    TEscrito escribirTicket(TGrupo& grupo, TCentralBD& central, TInsercionTickets& ins, const TPaqueteOrdenado& p,
                            size_t i, const TDecisionTicket& d, const QVariant& numero, QStringList& fallos);
    void informarTickets(const TResultadoImportacion& r);
    // The end of an import's use of the management database: detached, or with
    // MantenerGestion its transactions rolled back (what a detach would have done).
    void soltarGestion() noexcept;
    // The database whose connection was lost, for the failure's text.
    const fb::Database& perdida() const;
    // `serie`: the head office's series of the movement (0: none, written null).
    int ActualizarMovimientoCaja(TGrupo& grupo, const TFilaCompacta& movimiento, int tienda, int caja,
                                 int serie, QStringList& fallos);
    // Existence check and insert of the current history table, prepared at its first row.
    void prepararSentenciasHistorico(const QString& existencia, const QString& insercion);
    bool existeFilaHistorico();
    int insertarHistorico();
    int buscarId(fb::Transaction& tr, const QString& sql, const QVariant& valor);
    void asignarCabecera(fb::Statement& ins, const TParametrosFila& parametros, const TFilaCompacta& cabecera,
                         int tienda, int moneda, int almacen, int serie, int caja, int cliente);

    TContextoSitio& sitio_;
    TConexionesSitio& bd_;
    TFicherosTabla& ficheros_;
    TDatosMaestros& maestros_;
    traspasos::TReceptorAvisos& avisos_;
    const bool desatendido_;
    fb::StatementCache sentencias_;
    fb::Statement* existenciaHistorico_ = nullptr;
    fb::Statement* insercionHistorico_ = nullptr;
    // The inserts of the history database's columns, read once per connection.
    QString insercionCabeceras_, insercionLineas_, insercionMovimientos_;
    std::optional<TParametrosFila> parametrosMovimiento_; // of the loaded package's movements
    int alCambiar_[2] = {-1, -1};                         // the connection changes it follows
    // Whether the loaded package's customers went in, set by ImportarTickets.
    enum class EstadoClientes { Pendiente, Importados, Fallidos };
    EstadoClientes clientesPaquete_ = EstadoClientes::Pendiente;
    bool movimientoRepetido_ = false; // the last movement was there already
    QString carpetaPaquete_;
};
