#pragma once
// The transfer data module: both database connections and their transactions, the price
// trigger switch, table files (column lists, export), the master-data import with its id maps
// and upserts. One instance lives for the whole run (DatosTraspasos).
//
// Members are grouped by the unit that implements them:
//   DatosTraspasos.cpp              creation, connections, trigger switch, column lists
//   DatosTraspasosFicheros.cpp      table files read into rows, ExportarTabla
//   DatosTraspasosImportacion.cpp   ImportarTabla, the id maps filled and freed
//   DatosTraspasosMaestros.cpp      the upserts of every master table
//   DatosTraspasosMapas.h/.cpp      TRegistroIDs and BuscarNuevoId
// Further units of the ticket road add their members in their own section below.
#include "transfer/engine/DatosTraspasosMapas.h"
#include "platform/data/ClientDataSet.h"
#include "components/datasets/qvIBDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/fb/Fb.h"
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The columns of a table file, shared by its rows.
struct TColumnasFila {
    QStringList nombres;                     // in file order
    std::vector<bool> flotante;              // per column: floating-point (a null is sent as 0)
    int indice(const QString& nombre) const; // ignoring case; -1 when missing
};

// One row of a table file.
struct TFilaTraspaso {
    std::shared_ptr<const TColumnasFila> columnas;
    std::vector<QVariant> valores; // per column; a null is an invalid QVariant

    int columnCount() const { return int(valores.size()); }
    const QString& nombre(int i) const { return columnas->nombres.at(i); }
    bool flotante(int i) const { return columnas->flotante.at(size_t(i)); }
    // The value of a column by name (ignoring case); null when the file has no such column.
    QVariant valor(const QString& campo) const;
    bool esNulo(const QString& campo) const;
};

// A whole table file in memory, rows in file order.
struct TTablaFichero {
    std::shared_ptr<TColumnasFila> columnas = std::make_shared<TColumnasFila>();
    std::vector<TFilaTraspaso> filas;
};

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
    QStringList CajasDesconocidas; // one text per store and till
    bool Error = false;
    // The package's customers could not be imported: nothing of the package was written.
    bool ClientesFallidos = false;
};

// A VAT type of the head office: id, percentage and surcharge (null when not set).
struct TTipoIvaCentral {
    int Id = 0;
    QVariant Porcentaje, Recargo;
};

class TDatosTraspasos : public QObject {
    Q_OBJECT
public:
    explicit TDatosTraspasos(QObject* parent = nullptr);
    ~TDatosTraspasos() override;

    // ---- connections and transactions ----------------------------------------------------
    fb::Database IBDBVorlan7SQL;
    fb::Transaction IBTransactionV7SQL{IBDBVorlan7SQL};
    fb::Transaction IBTTriggers{IBDBVorlan7SQL};
    fb::Database IBDBHistorico;
    fb::Transaction IBTransactionHistorico{IBDBHistorico};

    // Login of both databases. The user defaults to "SYSDBA"; there is no built-in password.
    QString UsuarioBD = QStringLiteral("SYSDBA");
    QString ClaveBD;
    // An unattended run (command-line job) never asks for other credentials.
    bool Desatendido = false;
    // The login prompt of an interactive run: gets the path, may change user and password,
    // and answers false when the user cancels. Without one, a failed open is not retried.
    std::function<bool(const QString& ruta, QString& usuario, QString& clave)> PedirLogin;

    // Closes the Vorlan7 SQL connection (committing its default transaction) and, given a
    // path, opens it there: commit mode (true) or commit-retaining mode (false). Returns
    // whether the connection is open. A second failed open is thrown to the caller.
    bool ConectarBDV7(const QString& ruta, bool modoCommit);
    bool ConectarBDHistorico(const QString& ruta);
    // An import step lost its connection (told once, naming the database): what follows it in
    // the same run is not tried. Cleared by the next open of a database.
    bool ConexionPerdida = false;
    // What IBTransactionV7SQL does when its last dataset closes; none in commit mode.
    std::optional<fb::EndAction> AccionAutoParadaV7() const { return autoParadaV7_; }

    // 1 switches the three price trigger families off, 0 on; committed in IBTTriggers.
    void ActivarTriggers(short desactivar);
    // ActivarTriggers, then IBTransactionV7SQL committed when running and started.
    void CambiarTriggersTransaccionNueva(short desactivar);

    // ---- table files ---------------------------------------------------------------------
    // Column list of a table from the catalogue: select form "T.F,..." (valores false),
    // value form with the generator first (valores true), or assignment form "F=:F,..."
    // (asignacion true, wins over valores).
    QString ListaCamposTabla(const QString& tabla, bool valores, bool ofertas, bool enBDV7, bool asignacion);

    // Writes the rows of `tabla` selected by `where` (with its parameter values) as the
    // table file carpeta/TABLA.QV; photos of ARTICULOS into carpeta/Fotos. Errors of the
    // table are shown; only a folder that cannot be created is thrown.
    void ExportarTabla(const QString& tabla, const QString& titulo, const QString& carpeta,
                       const QString& where, const QString& orderBy, const QVariantMap& parametros,
                       bool fotos);

    // Rows of the table file being imported or of the table last exported.
    int RegistrosTabla = 0;
    // The export's rows, filled from the table's query and saved as its table file.
    data::ClientDataSet IBCDSDatosExportacion;

    // ---- master-data import --------------------------------------------------------------
    // Imports carpeta/TABLA.QV as table type `tipo` (1-based position in its package list).
    // Only the columns the file and the table share are written: a column the file lacks keeps
    // what the row has here (a new row gets its default), and so does a reference of an existing
    // row to a master whose table file the folder lacks. A file without the column its rows
    // are looked up by is refused whole. Rows go in the order of their id column (intervals:
    // of their tariff-article), wherever the file puts it. False when the file could not be read or was refused,
    // or the import of the table stopped on an error (a missing file is no failure).
    bool ImportarTabla(int tipo, const QString& tabla, const QString& titulo, const QString& carpeta,
                       bool fotos, bool soloNuevos, bool ofertas);

    // Id maps per table type (TTipoArticulos or TTipoClientes of VariosTablas.h; 0 unused).
    std::array<TRegistroIDs, 13> MapasIds;

    // Upserts of one row into the Vorlan7 SQL database; the store's id, 0 when not written.
    // The generic one matches a master by its CODIGO (by its id when the file has no code).
    int ActualizarRegistroPorId(const QString& tabla, const TFilaTraspaso& fila);
    int ActualizarArticulo(const QString& tabla, bool soloNuevos, bool fotos, const TFilaTraspaso& fila,
                           const QString& carpeta);
    int ActualizarCliente(const QString& tabla, bool soloNuevos, const TFilaTraspaso& fila);
    int ActualizarTarifaArticulo(const QString& tabla, const TFilaTraspaso& fila);
    // FORMATOS: keyed by article (translated) and code; 0 when its article is not here.
    int ActualizarFormato(const QString& tabla, const TFilaTraspaso& fila);
    // Intervals of a tariff-article are replaced as a whole by the received ones: the driver
    // deletes them all (BorrarIntervalosTarifaArticulo), writes each received interval (matched
    // by its lower bound) and commits the tariff-article's intervals together, or rolls them back
    // when one fails. Neither commits on its own; false when the interval was not written.
    bool ActualizarIntervaloTarifa(const QString& tabla, const TFilaTraspaso& fila);
    void BorrarIntervalosTarifaArticulo(int idTarifaArticulo);

    // The three statements every upsert reuses, bound to a database before a run.
    std::unique_ptr<fb::Statement> IBSQLSelect;
    std::unique_ptr<fb::Statement> IBSQLInsert;
    std::unique_ptr<fb::Statement> IBSQLEdit;
    int SentenciasConstruidas = 0; // 0 before a table starts, 1 once its statements are built

    // Column lists of the current table.
    QString ListaCamposInsert;
    QString ListaValoresInsert;
    QString ListaAsignacionesUpdate;

    // Reads a table file (looked up ignoring case) into memory; nullopt when it is missing.
    static std::optional<TTablaFichero> LeerFicheroTabla(const QString& carpeta, const QString& tabla);
    // The file of a table in a folder, found ignoring case; empty when there is none.
    static QString BuscarFicheroTabla(const QString& carpeta, const QString& tabla);
    // Whether an article code can name its photo file (a plain name, no folder in it).
    static bool CodigoValidoParaFichero(const QString& codigo);

    // ---- ticket road (DatosTraspasosTickets.cpp) ---------------------------------------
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
    // The ids of the headers, cash movements and vouchers the last package holds, so the
    // marking touches exactly those rows and never one that arrived after the package.
    std::vector<qint64> IdsTicketsPaquete, IdsMovimientosPaquete, IdsValesPaquete;
    // Writes the package's table files into the folder; false (after showing the error)
    // when a file could not be written, so no caller packs or marks an incomplete send.
    bool GenerarFicherosEnvio(const QString& carpeta);
    QString ObtenerIdsClientesTickets();
    // ENVIADO 1 and the send number on the rows of the last package that have none yet.
    void MarcarEnviadosPaquete(int numeroEnvio);

    // Head office: the package's headers, lines and cash movements, read from its folder.
    std::optional<TTablaFichero> IBCDSImportacionTickets, IBCDSImportacionLineasTicket,
        IBCDSImportacionMovCaja;
    void CargarPaqueteTickets(const QString& carpeta);
    // Imports the package's customers (Clientes.QV) and then its tickets; when the customers
    // fail nothing is written and the result says so.
    TResultadoImportacion ImportarTickets();
    // Writes nothing, with Error and ClientesFallidos set, when the loaded package's customers
    // failed (in ImportarTickets, or its customer file does not read when no ticket import
    // of this package ran first).
    TResultadoImportacion ImportarMovimientosCaja();
    int ActualizarMovimientoCaja(const TFilaTraspaso& movimiento, int tienda, int caja);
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

    // ---- history masters and sends (DatosTraspasosHistorico.cpp) -----------------------
    TqvIBDataSet tTiendasHistorico;
    TqvIBDataSet tCajasHistorico;
    TqvIBDataSet tSeriesHistorico;
    data::DataSource dsTiendasHistorico, dsCajasHistorico, dsSeriesHistorico;
    TqvIBDataSet qvIBDataSetEnvios;
    TqvIBQuery qConsultaEnvios;
    data::DataSource dsEnvios;
    // The store's unsent tickets of a date range, one row per day, series and till.
    TqvIBQuery qPendientesEnvio;
    void AbrirCajasTienda(int idTienda); // nothing for 0
    void AbrirSeriesCaja(int idCaja);    // nothing for 0
    void AbrirEnvio(int idEnvio);
    void AbrirPendientesEnvio(const QDateTime& desde, const QDateTime& hasta);
    static void tTiendasHistoricoNewRecord(data::DataSet& ds);
    void tCajasHistoricoNewRecord(data::DataSet& ds);

private:
    // Sets up the history datasets; runs as a member initialiser, after they exist.
    bool prepararHistorico();
    bool historicoPreparado_ = prepararHistorico();
    // Ticket road: existence check and insert of the current history table; lookups
    // prepared once per connection.
    void prepararSentenciasHistorico(const QString& existencia, const QString& insercion);
    bool existeFilaHistorico();
    int insertarHistorico();
    std::vector<qint64> IdsClientesTickets();
    fb::Statement& consulta(std::unique_ptr<fb::Statement>& st, fb::Transaction& tr, const QString& sql);
    int buscarId(std::unique_ptr<fb::Statement>& st, fb::Transaction& tr, const QString& sql,
                 const QVariant& valor);
    std::unique_ptr<fb::Statement> consultaCaja_, consultaSerie_, consultaArticulo_, consultaIvaId_,
        consultaIvaPorcentaje_, consultaSerieCaja_;
    // The ticket import's own statements: headers and lines alternate, one ticket at a time.
    std::unique_ptr<fb::Statement> importacionExiste_, importacionCabecera_, importacionLinea_;
    void asignarCabecera(fb::Statement& ins, const TFilaTraspaso& cabecera, int tienda, int moneda,
                         int almacen, int serie, int caja, int cliente);
    void enlazarSentencias(fb::Transaction& tr);
    void cerrarSentencias();
    void asignarParametros(fb::Statement& st, const TFilaTraspaso& fila);
    void construirSentencias(const QString& select, const QString& insert, const QString& update);
    int ejecutarInsert();
    // The id of the next new row of the current table. Taken from its generator in blocks
    // that grow from 1 to 128: each generator change costs a forced page write at the next
    // commit, one more per row than the insert itself when taken one by one. A block left
    // over is a gap in the ids, as a failed insert leaves one.
    int idNuevo();
    QString sentenciaInsertConId(const QString& tabla, const QString& id) const;
    int buscarExistente(int* idEncontrado = nullptr);
    int ejecutarUpdate(int idTienda);
    void commitRetainingV7();
    void conectar(fb::Database& db, const QString& ruta);
    // Shows the failure that ends an import step; a lost connection names `bd` and sets
    // ConexionPerdida.
    void falloImportacion(const std::exception& e, const fb::Database& bd);
    // The column lists of the current table from the columns the file and the table share,
    // plus those the table's upsert fills itself on an insert.
    QStringList columnasClave(int tipo, const QString& tabla);
    static QStringList columnasFijadasAlInsertar(int tipo, const QString& tabla);
    void prepararListasCompartidas(int tipo, const QString& tabla, bool ofertas, const TColumnasFila& fichero,
                                   const QString& carpeta);
    bool importarFilas(int tipo, const QString& tabla, const QString& titulo, const QString& carpeta,
                       bool fotos, bool soloNuevos, std::vector<TFilaTraspaso>& filas);

    // Whether the loaded package's customers went in, set by ImportarTickets.
    enum class EstadoClientes { Pendiente, Importados, Fallidos };
    EstadoClientes clientesPaquete_ = EstadoClientes::Pendiente;
    QString carpetaPaquete_;
    std::optional<fb::EndAction> autoParadaV7_ = fb::EndAction::Commit;
    std::unique_ptr<fb::Statement> qBorrarIntervalos_;
    std::unique_ptr<fb::Statement> qBorrarTope_;
    QString generadorNuevos_; // empty: the insert takes its id itself
    int siguienteIdNuevo_ = 0;
    int ultimoIdReservado_ = -1;
    int bloqueIds_ = 0;
};

// Unsent ticket headers (alias HCT): no send number and ENVIADO not 1, nulls included.
extern const QString CondicionTicketNoEnviado;

// The module's single instance, created first at start-up.
extern TDatosTraspasos* DatosTraspasos;
