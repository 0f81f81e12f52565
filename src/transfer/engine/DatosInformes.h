#pragma once
// The reports data module: writes sales delivery notes into the Vorlan7 SQL database through
// its five procedures, builds them from the history's pending tickets, and keeps the notes of
// the last run in qvRxMDAlbaranesDeTickets for the results window and the listing print.
//
// A note's header, lines, serial numbers, payment and recalculation run in IBTransactionV7SQL
// and the marking of the tickets it used in IBTransactionHistorico. Notes are committed in
// batches (one, two, four... up to 32 notes): a failed note is rolled back to the savepoint
// taken before it in both databases (nothing of it stays, none of its tickets is marked, the
// batch's other notes go on), reported to the run's receiver with its customer and first
// tickets, and the run goes on with the next note.
//
// A pass reads the ids of its tickets first and each note's lines only when it writes that
// note, merging them as they come: it holds one note's lines at a time, whatever the range. A
// note takes only its tickets still pending then; those another run beside it took are
// counted (TicketsDeOtraGeneracion), those another transaction holds are left pending and
// named (TicketsEnUso), neither failed. A lost connection stops the run with one notice; what
// committed stays and the next run writes the rest. The failures of a run are said once, at
// its end.
//
// The two databases have no common commit: the marks of a batch commit first, its notes second.
// A failure between the two loses every note of the batch and leaves their tickets marked with
// note ids that never committed (ids come from a generator and are never reused); every run
// starts by clearing such marks in its ranges, so each ticket ends in exactly one note. A mark
// counts as such only when its note is neither committed nor still being written: the note's
// row, uncommitted in its writer's transaction, is looked for by a read that stops at it
// (read committed without record versions), so a run or a pending list of another process
// leaves the marks of a batch between its two commits alone.
//
// Amounts are cents: each ticket line is worth what the till charged (rounded to the cent),
// its base and VAT add up to it, and a note is the exact sum of its lines.
// Engine code: no widgets, no boxes.
#include "components/datasets/qvIBDataSet.h"
#include "components/datasets/qvRxMemoryData.h"
#include "platform/data/DataSource.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPrinter;
class TContextoSitio;
class TDatosHistorico;

namespace traspasos {
class TReceptorAvisos;
}

namespace report {
class Document;
}

namespace fb {
class Statement;
}

// One line handed to the writer (the columns the building's statements give it).
struct TLineaAlbaran {
    QVariant ARTICULO; // history article id; null for an article the store could not map
    QString CODIGOARTICULO;
    QString NOMBREARTICULO;
    double UNIDADES = 0;
    double UNIDADES2 = 0;
    int DOBLESTOCK = 0;
    double PRECIO = 0;
    double DESCUENTO1 = 0; // a percentage
    double PORCENTAJEIVA = 0;
    QVariant IVA;
    double IMPORTE = 0;
    double IMPORTE2 = 0;
    double BASEIMPONIBLE = 0;
    double BASEIMPONIBLE2 = 0;
    double DESCUENTOS = 0;
    double COSTO = 0; // total cost of the quantity (unit cost times UNIDADES)
    double COSTO2 = 0;
    QVariant ALMACEN;
    QString NUMEROSERIE;

    // The amounts of the quantity the price applies to: UNIDADES2 on a double-stock line.
    double ImporteLinea() const { return DOBLESTOCK != 0 ? IMPORTE2 : IMPORTE; }
    double BaseLinea() const { return DOBLESTOCK != 0 ? BASEIMPONIBLE2 : BASEIMPONIBLE; }
    double CosteLinea() const { return DOBLESTOCK != 0 ? COSTO2 : COSTO; }
    double CantidadLinea() const { return DOBLESTOCK != 0 ? UNIDADES2 : UNIDADES; }
    // Cost of one unit of the quantity column, what the note line's PRECIOMEDIOCOSTE holds
    // (as the article's own PRECIOMEDIOCOSTE does).
    double CosteUnitario() const { return CantidadLinea() != 0 ? CosteLinea() / CantidadLinea() : 0; }

    // The same columns read from the current row of a dataset (names ignoring case; a
    // missing column keeps its default).
    static TLineaAlbaran DesdeDataSet(const data::DataSet& ds);
};

// What a note takes from its store and till: company, series, warehouse fallback, whether
// prices include VAT, and the till code that names its user.
struct TContextoAlbaran {
    int Empresa = 0;
    int PreciosConIVA = 0;
    int Almacen = 0;
    int SerieAlbaranOficial = 0;
    int SerieAlbaranPrivado = 0;
    QString CodigoCaja;
};

// The ranges of a generation run. Empty till codes (or CajasTodas) mean every till.
struct TFiltroAlbaranes {
    QString CodigoTiendaDesde;
    QString CodigoTiendaHasta;
    QString CodigoCajaDesde;
    QString CodigoCajaHasta;
    bool CajasTodas = true;
    QDate FechaDesde;
    QDate FechaHasta;

    bool FiltraCajas() const { return !CajasTodas && !CodigoCajaDesde.isEmpty(); }
};

// Sums over every pending ticket of the ranges (all series, tills and stores together).
struct TTotalesTickets {
    double TotalCobrado = 0;
    double TotalCobradoTarjeta = 0;
    double TotalCobradoCredito = 0;
    double TotalTicket = 0;
    int NumeroTickets = 0;
};

// A note that could not be written: nothing of it stayed and its tickets are still pending.
struct TFalloAlbaran {
    bool Facturado = false; // invoiced pass
    int IdCliente = 0;
    QString CodigoCliente;
    QString NombreCliente;
    int IdAgente = 0;
    int OficialSN = 0;
    std::vector<qint64> IdsTickets;
    QStringList Tickets; // "serie/número" of its first tickets (the text says how many more)
    QString Mensaje;     // the whole notice shown for it
};

// What a run (one pass or both) did.
struct TResultadoAlbaranes {
    int AlbaranesEscritos = 0;
    int AlbaranesPrevistos = 0; // the notes the run set out to write
    int LineasEscritas = 0;
    int TicketsMarcados = 0;
    std::vector<TFalloAlbaran> Fallos;
    // Tickets left out because they have no customer ("serie/número"): still pending, named
    // once per run.
    QStringList TicketsSinCliente;
    // Marks of notes that never committed, cleared at the start of the run.
    int MarcasHuerfanas = 0;
    // Tickets of the ranges another run beside this one put into its notes first: no failure,
    // said once per run as information.
    int TicketsDeOtraGeneracion = 0;
    // The connection to a database was lost: the run stopped there, what committed stays.
    bool ConexionPerdida = false;
    // A failure outside any note (the line statement, the connection): the pass stopped.
    QString ErrorPasada;
    // Tickets whose row another transaction held when their note marked them: left out of it.
    // At the end of the run those still pending are named here ("serie/número"); those another
    // run put into its note meanwhile count in TicketsDeOtraGeneracion.
    std::vector<qint64> IdsEnUso;
    QStringList TicketsEnUso;
    // The run was asked to stop (PedirDetencion): it ended after the note being written.
    bool Detenida = false;

    bool Correcto() const { return Fallos.empty() && ErrorPasada.isEmpty(); }
    TResultadoAlbaranes& operator+=(const TResultadoAlbaranes& o);
};

// The listing printer the reports share for the run: which dataset templates are fed, copies
// and printer. Set by the results window and the print window, kept by TDatosInformes.
struct TListadosInformes {
    data::DataSet* DatosListado = nullptr; // the dataset a loaded template is fed
    int CopiasListado = 1;
    int ImpresoraListado = -1; // index in ListaImpresoras(); -1: the program's choice
    QStringList NombresDatos;  // dataset names offered to templates (accumulate)

    // Replaceable steps (tests): the preview shown modally, the printer before it prints,
    // the export file chosen ("" cancels) with its 1-based format (2 = PDF preselected).
    std::function<void(QPrinter&)> AntesDeImprimir;
    std::function<QString(int& indiceFormato)> DialogoExportar;
    std::function<void(const report::Document&)> MostrarVistaPrevia;
};

class TDatosInformes : public QObject {
    Q_OBJECT
public:
    // Works on the two connections of the transfer data module.
    // The notes of the site; the store and till of a note come from the current rows of
    // `historico` (positioned by the generation window).
    TDatosInformes(TContextoSitio& sitio, TDatosHistorico& historico, QObject* parent = nullptr);
    // With a history part of its own.
    explicit TDatosInformes(TContextoSitio& sitio, QObject* parent = nullptr);
    TContextoSitio& Sitio() { return sitio_; }
    TDatosHistorico& Historico() { return historico_; }
    ~TDatosInformes() override;

    // ---- writer ----------------------------------------------------------------------------
    // The notes finished in the run, the last written first; ALBARANESVENTA's columns plus
    // CODIGOSERIE.
    TqvRxMemoryData qvRxMDAlbaranesDeTickets;
    data::DataSource dsAlbaranesDeTickets;
    // The company of the current store (NOMBRESTOCK1/2 title the detail grid's quantities).
    TqvIBQuery qEmpresas;
    data::DataSource dsEmpresas;
    // The note written or recalculated last (AV.* and its series code CODIGOSERIE).
    TqvIBQuery qAlbaranVenta;
    data::DataSource dsAlbaranesVenta;

    void VaciarAlbaranesGenerados();
    // Header of a note; its id, 0 when the insert breaks FKALBARANESVENTA7 (not reported).
    // Reads the current rows of tTiendasHistorico and tCajasHistorico as the note context.
    int InsertarAlbaranVenta(int idCliente, int idAlmacen, double importe, double descuentos, bool oficial,
                             const QString& referencia);
    // One line and its serial number; the id of the line. A line without article is written
    // with its name and amount and no article. Errors reach the caller (the building reports
    // the note as failed).
    int InsertarLineaAlbaranVenta(int idAlbaran, const TLineaAlbaran& linea);
    int InsertarLineaAlbaranVenta(int idAlbaran, const data::DataSet& linea)
    {
        return InsertarLineaAlbaranVenta(idAlbaran, TLineaAlbaran::DesdeDataSet(linea));
    }
    void InsertarNumeroSerieLinea(const QString& numeroSerie, int idLinea);
    // Records the payment also when both amounts are 0.
    void InsertarCobroAlbaran(int idCliente, int idAlbaran, double efectivo, double tarjeta);
    // Recalculates the note. With CommitPorLlamada it also reopens qAlbaranVenta on it and
    // appends it to the results; the building does both once the note has committed.
    void CalcularAlbaranVenta(int idAlbaran);
    void AnadirAlbaranGenerado(const data::DataSet& albaran);
    int IdUsuarioActual();
    void AbrirEmpresaTienda();
    // "Pagado Efectivo: 12,5 /Pagado Tarjeta: 0": shortest form, decimal comma, any locale.
    static QString TextoCobro(double efectivo, double tarjeta);
    // The error text of a failed line (the lines of the warning, joined by "\r\n").
    static QString TextoErrorLinea(const TLineaAlbaran& linea, const QString& mensaje);

    // The note context of the writer's calls; when empty, the current rows of
    // tTiendasHistorico and tCajasHistorico of the transfer data module. The building sets
    // it for each note from the note's own store and till.
    std::optional<TContextoAlbaran> Contexto;
    TContextoAlbaran ContextoActual() const;

    // When false (the default) a note's work is committed only by the building, together
    // with its ticket marks. True commits-retaining after every call (a caller outside the
    // building that writes a note by hand).
    bool CommitPorLlamada = false;

    // ---- pending tickets (the generation window's list) --------------------------------
    // The list's own read-only transaction on the history database: a generation's commits,
    // rollbacks and marks never end its cursor, and the list holds no lock.
    fb::Transaction IBTransactionLista;
    // HCT.* with ST.CODIGOSERIE, ST.OFICIALSN, C.CODIGOCAJA, C.NOMBRECAJA, T.CODIGOTIENDA and
    // T.NOMBRETIENDA of the pending tickets of the ranges, ordered by customer code and date.
    // Fetched as the grid shows it: kFilasPorLectura rows at open, as many more at each
    // scroll past the last.
    TqvIBQuery qTickets;
    static constexpr int kFilasPorLectura = 200;
    data::DataSource dsTickets;
    // The same tickets' totals grouped by series, till and store (AbrirTotalesTickets).
    TqvIBQuery qTotalesTickets;
    // Commits-retaining the history transaction, clears the marks of notes that never
    // committed (unless `reconciliar` is false: the window does it after the first rows, and
    // loads again when it cleared any), then rebuilds and opens the list with its first rows.
    // The totals read the whole range and are asked apart, after the first rows are shown.
    void CargarTickets(const TFiltroAlbaranes& filtro, bool reconciliar = true);
    void AbrirTotalesTickets(const TFiltroAlbaranes& filtro);
    // Sums of every pending ticket of the ranges, for the footer (all groups together).
    TTotalesTickets TotalesTickets(const TFiltroAlbaranes& filtro);

    // ---- building -----------------------------------------------------------------------
    // Pre-note rows of the last note of the last not-invoiced pass (a pass holds one note).
    TqvRxMemoryData qvRxMDPreAlbaranes;
    // A whole run: empties the results, then both passes (the second runs also when the
    // first failed). Its notices go to `avisos`, the receiver of the road that runs it.
    TResultadoAlbaranes GenerarTodos(const TFiltroAlbaranes& filtro, traspasos::TReceptorAvisos& avisos);
    // Tickets not invoiced (ESTADOTICKET other than "F"; null is taken by neither pass).
    TResultadoAlbaranes GenerarAlbaranes(const TFiltroAlbaranes& filtro, traspasos::TReceptorAvisos& avisos);
    // Tickets invoiced at the till (ESTADOTICKET "F").
    TResultadoAlbaranes GenerarAlbaranesFacturados(const TFiltroAlbaranes& filtro,
                                                   traspasos::TReceptorAvisos& avisos);

    // "Se ha perdido la conexión con la base de datos <ruta>. ..." of a run stopped by it.
    static QString TextoConexionPerdida(const QString& ruta, const QString& detalle);

    // Cash and card collected on these tickets.
    std::pair<double, double> ObtenerCobrosTickets(const std::vector<qint64>& idsTickets);
    // "serie/número" of the till invoice of a group of invoiced tickets, "/" when none;
    // the lowest ticket id of the group decides.
    QString ObtenerFacturaDirecta(const std::vector<qint64>& idsTickets);
    // Writes the note (id, series code, number and date of qAlbaranVenta) into exactly
    // these tickets; the number of tickets marked.
    int MarcarTicketsConAlbaran(const std::vector<qint64>& idsTickets, int idAlbaran);
    // Clears the marks of the tickets of the ranges whose note does not exist in Vorlan7 SQL
    // and commits; the number of tickets cleared. Marks of a note another process is still
    // writing (its row there uncommitted) are left as they are.
    int ReconciliarMarcas(const TFiltroAlbaranes& filtro);

    // Runs for each note of a batch after the batch's ticket marks committed and before its
    // notes commit (tests make the second commit fail here, or run another generation there).
    std::function<void(int idAlbaran)> AntesDeConfirmarAlbaran;

    // Runs for each note once it is written and before its tickets are marked (tests start
    // another run there).
    std::function<void(int idAlbaran)> AntesDeMarcarAlbaran;

    // Asks the run under way to stop after the note being written: the notes written so far
    // commit whole, the rest of the tickets stay pending. Each run starts with no stop asked.
    void PedirDetencion() { detener_ = true; }
    bool DetencionPedida() const { return detener_; }

    // ---- listing print ---------------------------------------------------------------------
    TListadosInformes Listados;

signals:
    // After each batch's commit, once per note of it (written or failed): notes done so far of
    // the run, and the notes the run set out to write.
    void AlbaranTerminado(int hechos, int total);
    // After each note is written or failed, before its batch commits: the window's progress (and
    // its chance to hear a stop asked).
    void AlbaranEnCurso(int hechos, int total);

private:
    struct Plan;
    // The notes a pass will write (its tickets grouped), read before anything is written.
    bool planificar(const TFiltroAlbaranes& filtro, bool facturado, Plan& plan, TResultadoAlbaranes& res,
                    traspasos::TReceptorAvisos& avisos);
    void escribir(Plan& plan, TResultadoAlbaranes& res, traspasos::TReceptorAvisos& avisos);
    TResultadoAlbaranes ejecutar(const TFiltroAlbaranes& filtro, bool normales, bool facturados,
                                 traspasos::TReceptorAvisos& avisos);
    // The notices that close a run: its failed notes in one, tickets left out, tickets another
    // run took, tickets another program held.
    void avisarFinal(TResultadoAlbaranes& r, traspasos::TReceptorAvisos& avisos);
    // A lost connection: the run stops with one notice naming the database that went.
    void conexionPerdida(const std::exception& e, TResultadoAlbaranes& res,
                         traspasos::TReceptorAvisos& avisos);
    // Closes the pending list and ends its transaction.
    void cerrarLista();
    // Appends the committed note to the results table.
    void anadirResultado(int idAlbaran);

    struct Impl;
    TDatosInformes(TContextoSitio& sitio, std::unique_ptr<TDatosHistorico> propio, TDatosHistorico* historico,
                   QObject* parent);
    TContextoSitio& sitio_;
    std::unique_ptr<TDatosHistorico> historicoPropio_;
    TDatosHistorico& historico_;
    std::unique_ptr<Impl> d_;
    int avisoHistorico_ = 0;
    bool detener_ = false;
    int hechosRun_ = 0, totalRun_ = 0; // notes of the run done, and set out to write
};
