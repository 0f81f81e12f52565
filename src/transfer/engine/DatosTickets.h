#pragma once
// The ticket road: the six table files of a store's send, and their import into the head
// office's history database.
#include "transfer/engine/DatosMaestros.h"
#include <QDate>
#include <QStringList>

// A till of the head office with what a received ticket takes from it; all 0 when unknown.
struct TCajaCentral {
    int IdCaja = 0;
    int Tienda = 0;
    int Moneda = 0;
    int Almacen = 0;
    int SerieOficial = 0;
    int SeriePrivado = 0;
};

// Counts of one ticket import, and the tills the head office does not know.
struct TResultadoImportacion {
    int TicketsProcesados = 0, TicketsDescartados = 0;
    int LineasProcesadas = 0, LineasDescartadas = 0;
    int MovimientosProcesados = 0, MovimientosDescartados = 0;
    // Of the discarded, those the head office had received already.
    int TicketsRepetidos = 0, MovimientosRepetidos = 0;
    QStringList CajasDesconocidas; // one text per store and till
    // Tickets left out because the head office does not have their customer.
    QStringList TicketsSinCliente;
    bool Error = false;
    // Some of the package's customers could not be imported: their tickets wait (TicketsSinCliente).
    bool ClientesFallidos = false;
};

// A VAT type of the head office: id, percentage and surcharge (null when not set).
struct TTipoIvaCentral {
    int Id = 0;
    QVariant Porcentaje, Recargo;
};

class TDatosTickets {
public:
    // The customers of a received package go in through `maestros`; the send's files are
    // written through `ficheros`.
    TDatosTickets(TContextoSitio& sitio, TFicherosTabla& ficheros, TDatosMaestros& maestros);
    ~TDatosTickets();
    TDatosTickets(const TDatosTickets&) = delete;
    TDatosTickets& operator=(const TDatosTickets&) = delete;

    // ---- a store's send ----
    // The six statements of a send, filled by the ticket export or the send repetition.
    QStringList SQLTotalesTicket, SQLCabecerasTicket, SQLLineasTicket, SQLIdsClientes, SQLVales,
        SQLMovimientosCaja;
    int NumeroEnvioPaquete = 0;
    // Fills the six statements with the store's unsent tickets of a date range (and the
    // vouchers and cash movements of the range), as the ticket export sends them.
    void RellenarSentenciasEnvio(const QDate& desde, const QDate& hasta);
    // The six lists of a package from the WHERE clauses of its tickets (HCT), vouchers (HVT)
    // and cash movements (HMC); a send of a range and the repetition of a send share them.
    void RellenarSentenciasPaquete(const QString& tickets, const QString& vales, const QString& caja);
    // Fills the six statements with the rows of this store that an earlier send marked.
    void RellenarSentenciasRepeticion(int numeroEnvio);
    // This store's tickets that the send carries.
    qint64 TicketsDelEnvio(int numeroEnvio);
    // The ids of the headers, cash movements and vouchers the last package holds, so the
    // marking touches exactly those rows and never one that arrived after the package.
    std::vector<qint64> IdsTicketsPaquete, IdsMovimientosPaquete, IdsValesPaquete;
    // Writes the package's table files into the folder; false (after showing the error)
    // when a file could not be written, so no caller packs or marks an incomplete send.
    bool GenerarFicherosEnvio(const QString& carpeta);
    QString ObtenerIdsClientesTickets();
    // ENVIADO 1 and the send number on the rows of the last package that have none yet. In
    // `transaccion`, left to its owner to commit, when given; else committed as it goes.
    void MarcarEnviadosPaquete(int numeroEnvio, fb::Transaction* transaccion = nullptr);

    // ---- the head office's reception ----
    // The package's headers, lines and cash movements, read from its folder.
    std::optional<TTablaFichero> IBCDSImportacionTickets, IBCDSImportacionLineasTicket,
        IBCDSImportacionMovCaja;
    void CargarPaqueteTickets(const QString& carpeta);
    // Imports the package's customers (Clientes.QV) and then its tickets. A ticket whose
    // customer could not be imported, and that the head office has under no code, is left out
    // and named in the result.
    TResultadoImportacion ImportarTickets();
    TResultadoImportacion ImportarMovimientosCaja();
    // The boxes of the counts; off when the caller gives one notice of its own.
    bool InformarCuentas = true;
    // `serie`: the head office's series of the movement (0: none, written null).
    int ActualizarMovimientoCaja(const TFilaTraspaso& movimiento, int tienda, int caja, int serie = 0);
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
                         const QVariant& porcentajeIva, const QVariant& porcentajeRecargo);

private:
    // Existence check and insert of the current history table, prepared at its first row.
    void prepararSentenciasHistorico(const QString& existencia, const QString& insercion);
    bool existeFilaHistorico();
    int insertarHistorico();
    std::vector<qint64> IdsClientesTickets();
    int buscarId(fb::Transaction& tr, const QString& sql, const QVariant& valor);
    void asignarCabecera(fb::Statement& ins, const TFilaTraspaso& cabecera, int tienda, int moneda,
                         int almacen, int serie, int caja, int cliente);

    TContextoSitio& sitio_;
    TConexionesSitio& bd_;
    TFicherosTabla& ficheros_;
    TDatosMaestros& maestros_;
    fb::StatementCache sentencias_;
    fb::Statement* existenciaHistorico_ = nullptr;
    fb::Statement* insercionHistorico_ = nullptr;
    QString listaCamposMovimientos_, listaValoresMovimientos_;
    int avisos_[2] = {-1, -1};
    // Whether the loaded package's customers went in, set by ImportarTickets.
    enum class EstadoClientes { Pendiente, Importados, Fallidos };
    EstadoClientes clientesPaquete_ = EstadoClientes::Pendiente;
    bool movimientoRepetido_ = false; // the last movement was there already
    QString carpetaPaquete_;
};

// Unsent ticket headers (alias HCT): no send number and ENVIADO not 1, nulls included.
extern const QString CondicionTicketNoEnviado;
