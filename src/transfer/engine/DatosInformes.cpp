#include "transfer/engine/DatosInformes.h"
#include "platform/error/Error.h"
#include "platform/fb/FbError.h"
#include "platform/fb/FbStatementCache.h"
#include "platform/error/TextosError.h"
#include "services/progress/VariosProgreso.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/SentenciasInformes.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <map>
#include <unordered_map>

namespace {

// Line separator for every joined text and message here: envio lines, error lines, error texts of
// several passes.
const QString kRN = QStringLiteral("\r\n");

// An invalid or null variant reads as 0; anything else goes through toInt, so a text that does not
// convert also gives 0.
int Entero(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? 0 : v.toInt();
}

// Same rule as Entero for real numbers: invalid or null gives 0.0.
double Real(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? 0.0 : v.toDouble();
}

// Null gives an empty string; any other value is trimmed of surrounding blanks, so codes compare
// without padding.
QString Texto(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? QString() : v.toString().trimmed();
}

// The error raised by this code's own checks (missing procedure, note or customer, tickets taken
// by another process), carrying only its Spanish text.
class ErrorAlbaran : public ::Error {
public:
    explicit ErrorAlbaran(const QString& texto) : ::Error(texto) {}
};

// One stored procedure, its call built from the catalog once per connection.
struct Procedimiento {
    // Procedure name, fixed when Impl builds it; the only field set before the first call.
    QString nombre;
    // Call text, built on the first use and rebuilt whenever the last statement is no longer
    // prepared.
    QString sql;
    // Output parameter names read from the catalog; InsertarCobroAlbaran uses them to decide
    // whether the call gives back a row to fetch.
    QStringList salidas;
    fb::Statement* st = nullptr; // the cache's statement of the last call

    // Returns the cache's statement for this procedure. While the statement of the last call is
    // still prepared, the stored call text is reused; otherwise the catalog is read again: each
    // row gives a parameter name in column 0 and its direction in column 1, where 0 means input
    // and any other value output, so the call matches the procedure this connection holds.
    fb::Statement& preparado(fb::StatementCache& sentencias, fb::Transaction& tr)
    {
        // A connection opened again may hold another version of the procedure.
        if (st && st->prepared())
            return sentencias.get(tr, sql);
        // A one-off statement on the caller's transaction; only the call itself goes into the
        // cache.
        fb::Statement cat(tr);
        cat.prepare(SentenciaParametrosProcedimiento());
        cat.setString(QStringLiteral("Proc"), nombre);
        cat.execute();
        QStringList entradas;
        salidas.clear();
        // Example: inputs A and B and output C give sql "EXECUTE PROCEDURE P(:A, :B)" and salidas
        // {C}.
        while (cat.fetch())
            (cat.value(1).toInt() == 0 ? entradas : salidas) << cat.value(0).toString().trimmed();
        // No parameter rows at all is read as a missing procedure; a procedure that has neither
        // inputs nor outputs is reported the same way.
        if (entradas.isEmpty() && salidas.isEmpty())
            throw ErrorAlbaran(QStringLiteral("No existe el procedimiento %1 en Vorlan7 SQL.").arg(nombre));
        // A procedure without inputs is called with no parentheses.
        sql = QStringLiteral("EXECUTE PROCEDURE ") + nombre;
        if (!entradas.isEmpty())
            sql += QStringLiteral("(:") + entradas.join(QStringLiteral(", :")) + u')';
        // The pointer is kept only so the next call can ask whether the connection still holds
        // this statement prepared.
        st = &sentencias.get(tr, sql);
        return *st;
    }
};

// Runs a prepared select with one row and gives it, or nothing.
bool UnaFila(fb::Statement& st)
{
    // Callers read the fetched row's values after this returns; the cursor is closed after that
    // first row so the statement can be executed again with new parameters.
    st.execute();
    const bool hay = st.fetch();
    if (hay)
        st.closeCursor();
    return hay;
}

// Per-company values of a note header, read once per run and kept in Impl::empresas by company id.
struct Empresa {
    QVariant MonedaBase, AplicarDtoSobreIVA;
    // True only when the company names a freight VAT table and that row was found; otherwise the
    // header's freight VAT parameters are left unset.
    bool conIvaPortes = false;
    double PorcentajeIVAPortes = 0, PorcentajeRecargoPortes = 0;
};

// Customer values for the header; a customer without a row leaves every text empty and both ids 0.
struct Cliente {
    QString Nombre, RazonSocial, Direccion, Localidad, CodigoPostal, Provincia, NIF;
    int FormaPago = 0, RegimenIVA = 0;
};

struct AlbaranLeido {
    QString CodigoSerie;
    QVariant Numero;
    QVariant Fecha;
};

// Results table columns: name, type, size, label, format, required.
struct Columna {
    const char* nombre;
    data::FieldType tipo;
    int tam;
    const char* etiqueta;
    const char* formato;
    bool requerida;
};

using FT = data::FieldType;
// Columns of the results table. anadirResultado and AnadirAlbaranGenerado copy into it by field
// name, so these names must match the note query's column names or aliases; columns the query
// lacks stay empty and query columns not listed are dropped.
const Columna kColumnasResultado[] = {
    {"CODIGOSERIE", FT::String, 4, "Cód. Serie", "", false},
    {"NUMERO", FT::Integer, 0, "Nº", "#,###", false},
    {"FECHAALBARAN", FT::DateTime, 0, "Fecha", "dd/mm/yyyy", true},
    {"NOMBRECLIENTE", FT::String, 35, "Cliente", "", true},
    {"BASEIMPONIBLE", FT::Float, 0, "Base Imponible", "#,##0.00", false},
    {"IMPORTEIVA", FT::Float, 0, "Total IVA", "#,##0.00", false},
    {"IMPORTEALBARAN", FT::Float, 0, "Total Albarán", "#,##0.00", false},
    {"REFERENCIAALBARAN", FT::String, 25, "Referencia", "", false},
    {"RAZONSOCIALCLIENTE", FT::String, 35, "Razón Social", "", false},
    {"DOMICILIOCLIENTE", FT::String, 35, "Dirección", "", false},
    {"LOCALIDADCLIENTE", FT::String, 35, "Localidad", "", false},
    {"PROVINCIACLIENTE", FT::String, 25, "Provincia", "", false},
    {"CODIGOPOSTALCLIENTE", FT::String, 10, "C.P.", "", false},
    {"NIFCLIENTE", FT::String, 12, "N.I.F.", "", false},
    {"ENVIOA", FT::String, 1024, "Envio", "", false},
    {"ESTADO", FT::String, 1, "Estado", "", false},
    {"CAMBIODIVISA", FT::Float, 0, "", "", false},
    {"PORTES", FT::Float, 0, "", "", false},
    {"GASTOS", FT::Float, 0, "", "", false},
    {"FORMAENVIO", FT::String, 25, "", "", false},
    {"NOTASALBARAN", FT::String, 1024, "", "", false},
    {"NOTASINTERNAS", FT::String, 1024, "", "", false},
    {"IMPORTESATISFECHO", FT::Float, 0, "", "", false},
    {"IMPORTEENTREGADOINICIAL", FT::Float, 0, "", "", false},
    {"PORCENTAJEFINANCIACION", FT::Float, 0, "", "", false},
    {"IMPORTEFINANCIACION", FT::Float, 0, "", "", false},
    {"PORCENTAJEIVAPORTESGASTOS", FT::Float, 0, "", "", false},
    {"PORCENTAJERECARGOPORTESGA", FT::Float, 0, "", "", false},
    {"TIPODESCUENTOPP", FT::String, 1, "", "", false},
    {"IMPORTEDESCUENTOPP", FT::Float, 0, "", "", false},
    {"PORCENTAJEDESCUENTOPP", FT::Float, 0, "", "", false},
    {"TIPODESCUENTOCOMERCIAL", FT::String, 1, "", "", false},
    {"IMPORTEDESCUENTOCOMERCIAL", FT::Float, 0, "", "", false},
    {"PORCENTAJEDESCUENTOCOMER", FT::Float, 0, "", "", false},
    {"IMPORTEDESCUENTOLINEAS", FT::Float, 0, "", "", false},
    {"IMPORTEDESCUENTOS", FT::Float, 0, "", "", false},
    {"IMPORTEGASTOS", FT::Float, 0, "", "", false},
    {"IMPORTECOMISIONES", FT::Float, 0, "", "", false},
    {"IMPORTEBRUTO", FT::Float, 0, "", "", false},
    {"IMPORTERECARGO", FT::Float, 0, "", "", false},
    {"PRECIOSCONIVA", FT::SmallInt, 0, "", "", false},
    {"APLICARIVASN", FT::SmallInt, 0, "", "", false},
    {"APLICARRECARGOSN", FT::SmallInt, 0, "", "", false},
    {"APLICARDTOSOBREIVA", FT::SmallInt, 0, "", "", false},
    {"APLICARFINCSOBREIVA", FT::SmallInt, 0, "", "", false},
    {"TIPORETENCIONIRPF", FT::String, 1, "", "", false},
    {"PORCENTAJERETENCIONIRPF", FT::Float, 0, "", "", false},
    {"IMPORTERETENCIONIRPF", FT::Float, 0, "", "", false},
    {"BASEPUNTOVERDE", FT::Float, 0, "", "", false},
    {"IVAPUNTOVERDE", FT::Float, 0, "", "", false},
    {"RECARGOPUNTOVERDE", FT::Float, 0, "", "", false},
    {"FECHAALTA", FT::DateTime, 0, "", "", false},
    {"FECHAMODIFICACION", FT::DateTime, 0, "", "", false},
    {"USUARIOALTA", FT::Integer, 0, "", "", false},
    {"USUARIOMODIFICACION", FT::Integer, 0, "", "", false},
    {"EMPRESA", FT::Integer, 0, "", "", true},
    {"SERIEDOCUMENTO", FT::Integer, 0, "", "", true},
    {"FORMAPAGO", FT::Integer, 0, "", "", true},
    {"ALMACEN", FT::Integer, 0, "", "", true},
    {"CLIENTE", FT::Integer, 0, "", "", true},
    {"DIVISA", FT::Integer, 0, "", "", false},
    {"MONEDAEMPRESA", FT::Integer, 0, "", "", false},
    {"REGIMENIVA", FT::Integer, 0, "", "", true},
    {"ASUNTO", FT::Integer, 0, "", "", false},
    {"RUTA", FT::Integer, 0, "", "", false},
    {"DIRECCIONENVIO", FT::Integer, 0, "", "", false},
    {"FACTURAVENTA", FT::Integer, 0, "", "", false},
    {"CARTERA", FT::Integer, 0, "", "", false},
    {"BASECOSTEFINANCIERO", FT::Float, 0, "", "", false},
    {"PORCENTAJECOSTEFINANCIERO", FT::Float, 0, "", "", false},
    {"TOTALCOSTEFINANCIERO", FT::Float, 0, "", "", false},
    {"IDALBARANESVENTA", FT::Integer, 0, "", "", true},
};

// Columns of the pre-note table, in the exact order escribir passes values to appendRecord: 30
// entries, one per value, so adding or moving a column means changing that call too.
const Columna kColumnasPreAlbaran[] = {
    {"OFICIALSN", FT::SmallInt, 0, "", "", false},
    {"IDCLIENTE", FT::Integer, 0, "", "", false},
    {"IDAGENTE", FT::Integer, 0, "", "", false},
    {"PRECIO", FT::Float, 0, "", "#,###.##", false},
    {"DESCUENTO1", FT::Float, 0, "", "#,###.##", false},
    {"CODIGOARTICULO", FT::String, 18, "", "", false},
    {"NOMBREARTICULO", FT::String, 50, "", "", false},
    {"CODIGOCLIENTE", FT::String, 7, "", "", false},
    {"NOMBRECLIENTE", FT::String, 50, "", "", false},
    {"UNIDADES", FT::Float, 0, "", "#,###.##", false},
    {"IMPORTE", FT::Float, 0, "", "#,###.##", false},
    {"COSTO", FT::Float, 0, "", "#,###.##", false},
    {"ARTICULO", FT::Integer, 0, "", "", false},
    {"PMC", FT::Float, 0, "", "#,###.##", false},
    {"DESCUENTOS", FT::Float, 0, "", "#,###.##", false},
    {"BASEIMPONIBLE", FT::Float, 0, "", "#,###.##", false},
    {"DOBLESTOCK", FT::SmallInt, 0, "", "", false},
    {"IMPORTE2", FT::Float, 0, "", "#,###.##", false},
    {"BASEIMPONIBLE2", FT::Float, 0, "", "#,###.##", false},
    {"COSTO2", FT::Float, 0, "", "#,###.##", false},
    {"UNIDADES2", FT::Float, 0, "", "#,###.##", false},
    {"IVA", FT::Integer, 0, "", "", false},
    {"PORCENTAJEIVA", FT::Float, 0, "", "#,###.##", false},
    {"IMPORTEANTICIPO", FT::Float, 0, "", "#,###.##", false},
    {"PRECIOMEDIO", FT::Float, 0, "", "#,###.##", false},
    {"DTOMEDIO", FT::Float, 0, "", "#,###.##", false},
    {"PRECIOMEDIOCONIVA", FT::Float, 0, "", "#,###.##", false},
    {"ALMACEN", FT::Integer, 0, "", "", false},
    {"PRECIOCONIVA", FT::Float, 0, "", "#,###.##", false},
    {"NUMEROSERIE", FT::String, 25, "", "", false},
};

// Declares one field per entry. An empty label or format, tested by its first character, leaves
// the field's default; labels are read as UTF-8 because they hold accented letters, names and
// formats as Latin-1.
template <size_t N> void DeclararCampos(data::DataSet& ds, const Columna (&cols)[N])
{
    for (const Columna& c : cols) {
        data::Field* f = ds.addField(QString::fromLatin1(c.nombre), c.tipo, c.tam);
        if (*c.etiqueta)
            f->setDisplayLabel(QString::fromUtf8(c.etiqueta));
        if (*c.formato)
            f->setDisplayFormat(QString::fromLatin1(c.formato));
        f->setRequired(c.requerida);
    }
}

// ---- building ---------------------------------------------------------------------------

// One note to write: its key and the tickets of the ranges it takes, as ids.
struct Grupo {
    // IdCaja and the till and store codes are those of the ticket that opened the group; IdCaja's
    // context becomes Contexto when the note is written.
    int OficialSN = 0, IdCliente = 0, IdAgente = 0, IdCaja = 0;
    QString CodigoCliente, NombreCliente, CodigoTienda, CodigoCaja;
    std::vector<qint64> tickets; // ascending, no repeats
    QStringList primerosTickets; // "serie/número" of the first ones, for the texts
};

// Tickets a text names before it says how many more there are.
constexpr int kTicketsNombrados = 10;

// Order of a note's lines: by article code, price and discount, in the order read within.
struct OrdenLinea {
    // Merge place of a line: article code, then price, then discount, all compared exactly, so
    // prices that differ in any digit never share a place.
    QString codigo;
    double precio = 0, descuento = 0;
    // A strict weak order as std::map needs: the first differing member decides, and equal members
    // in all three mean the same place.
    bool operator<(const OrdenLinea& o) const
    {
        if (codigo != o.codigo)
            return codigo < o.codigo;
        if (precio != o.precio)
            return precio < o.precio;
        return descuento < o.descuento;
    }
};

// A note as its still pending tickets give it: the lines merged as they are read.
struct Nota {
    // One vector per place; a place holds several lines when later lines could not be merged into
    // its last one.
    std::map<OrdenLinea, std::vector<TLineaAlbaran>> lineas;
    // Ticket ids in the order their rows came, each once; a ticket that gave no row is absent and
    // is not marked.
    std::vector<qint64> tickets;
    QString SerieFactura; // of the lowest ticket id
    QVariant NumeroFactura;
    // Cash and card payments summed once per ticket, on that ticket's first row.
    double Cobrado = 0, CobradoTarjeta = 0;
};

// 104097 as "104.097".
QString Millares(qint64 n)
{
    // Dots go in every three digits counting from the right of the absolute value, then the sign
    // comes back: 104097 has i start at 3, giving "104.097", and the loop stops at 0.
    QString s = QString::number(n < 0 ? -n : n);
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, u'.');
    return n < 0 ? u'-' + s : s;
}

// The first tickets of a note by name, and how many more there are.
QString TextoTickets(const QStringList& primeros, size_t total)
{
    // Example: ten names and a total of 25 give the ten names joined by commas plus " y 15 tickets
    // más"; a total not above the names gives the names alone.
    QString t = primeros.join(QStringLiteral(", "));
    if (total > size_t(primeros.size()))
        t += QStringLiteral(" y %1 tickets más").arg(Millares(qint64(total - primeros.size())));
    return t;
}

QString NombreTicket(const QString& serie, const QVariant& numero)
{
    // The number is trimmed text; a null number gives "serie/".
    return serie + u'/' + Texto(numero);
}

} // namespace

// ---- lines ----------------------------------------------------------------------------------

TLineaAlbaran TLineaAlbaran::DesdeDataSet(const data::DataSet& ds)
{
    // A field the dataset lacks reads as an invalid variant, which the helpers turn into 0 or an
    // empty text. ARTICULO, IVA and ALMACEN stay variants so a null stays null when passed on; the
    // article name is not trimmed, the code and serial number are.
    TLineaAlbaran l;
    auto v = [&](const char* n) -> QVariant {
        const data::Field* f = ds.findField(QString::fromLatin1(n));
        return f ? f->value() : QVariant();
    };
    l.ARTICULO = v("ARTICULO");
    l.CODIGOARTICULO = Texto(v("CODIGOARTICULO"));
    l.NOMBREARTICULO = v("NOMBREARTICULO").toString();
    l.UNIDADES = Real(v("UNIDADES"));
    l.UNIDADES2 = Real(v("UNIDADES2"));
    l.DOBLESTOCK = Entero(v("DOBLESTOCK"));
    l.PRECIO = Real(v("PRECIO"));
    l.DESCUENTO1 = Real(v("DESCUENTO1"));
    l.PORCENTAJEIVA = Real(v("PORCENTAJEIVA"));
    l.IVA = v("IVA");
    l.IMPORTE = Real(v("IMPORTE"));
    l.IMPORTE2 = Real(v("IMPORTE2"));
    l.BASEIMPONIBLE = Real(v("BASEIMPONIBLE"));
    l.BASEIMPONIBLE2 = Real(v("BASEIMPONIBLE2"));
    l.DESCUENTOS = Real(v("DESCUENTOS"));
    l.COSTO = Real(v("COSTO"));
    l.COSTO2 = Real(v("COSTO2"));
    l.ALMACEN = v("ALMACEN");
    l.NUMEROSERIE = Texto(v("NUMEROSERIE"));
    return l;
}

TResultadoAlbaranes& TResultadoAlbaranes::operator+=(const TResultadoAlbaranes& o)
{
    // Counts add, flags combine with OR and lists are appended as they are, without removing
    // repeats.
    AlbaranesEscritos += o.AlbaranesEscritos;
    AlbaranesPrevistos += o.AlbaranesPrevistos;
    LineasEscritas += o.LineasEscritas;
    TicketsMarcados += o.TicketsMarcados;
    TicketsDeOtraGeneracion += o.TicketsDeOtraGeneracion;
    ConexionPerdida = ConexionPerdida || o.ConexionPerdida;
    Detenida = Detenida || o.Detenida;
    IdsEnUso.insert(IdsEnUso.end(), o.IdsEnUso.begin(), o.IdsEnUso.end());
    TicketsEnUso += o.TicketsEnUso;
    Fallos.insert(Fallos.end(), o.Fallos.begin(), o.Fallos.end());
    // An empty error in o leaves this one unchanged; two non-empty errors are kept as two lines.
    if (!o.ErrorPasada.isEmpty())
        ErrorPasada = ErrorPasada.isEmpty() ? o.ErrorPasada : ErrorPasada + kRN + o.ErrorPasada;
    return *this;
}

// ---- private state --------------------------------------------------------------------------

struct TDatosInformes::Impl {
    // The five procedures a note needs: header, line, calculation, payment and serial number, each
    // with its call built on first use per connection.
    Procedimiento cabecera{QStringLiteral("PRINSERTARALBARANVENTA")};
    Procedimiento linea{QStringLiteral("PRINSERTARLINEAALBARANVENTA")};
    Procedimiento calculo{QStringLiteral("PRCALCULOALBARANLINEASVENTA")};
    Procedimiento cobro{QStringLiteral("PRINSERTARMOVIMIENTOSCOBRO")};
    Procedimiento serie{QStringLiteral("PR_INSERTAR_NUMEROSERIE_TPV")};
    fb::StatementCache sentencias;
    fb::Statement* cliente = nullptr; // the cache's customer statement, to notice a reconnection
    // Company values by company id, cleared at the start of each run.
    QHash<int, Empresa> empresas;
    QHash<QString, QVariant> articulos; // by code: id or null
    // User id resolved for each till code, including fallbacks.
    QHash<QString, int> usuarios_;      // by till code
    // Whether listaUsuarios was loaded, so even an empty user table is read only once until
    // olvidarConsultas.
    bool usuariosLeidos = false;
    std::vector<std::pair<QString, int>> listaUsuarios; // in id order

    // A connection opened again releases the statements: the lookups may be stale too.
    void comprobarConexiones()
    {
        // The customer statement is the probe: it is set by the first InsertarAlbaranVenta, and
        // until then nothing is forgotten here.
        if (cliente && !cliente->prepared())
            olvidarConsultas();
    }

    // Lookups read again on every run (another program may have changed them).
    void olvidarConsultas()
    {
        // listaUsuarios is not cleared here; resetting usuariosLeidos makes IdUsuarioActual clear
        // and reload it on its next call.
        empresas.clear();
        articulos.clear();
        usuarios_.clear();
        usuariosLeidos = false;
    }

    // Statement for this SQL on tr, taken from the cache shared by every writer.
    fb::Statement& sentencia(fb::Transaction& tr, const QString& sql) { return sentencias.get(tr, sql); }
};

// ---- construction ---------------------------------------------------------------------------

TDatosInformes::TDatosInformes(TContextoSitio& sitio, QObject* parent)
    : TDatosInformes(sitio, std::make_unique<TDatosHistorico>(sitio), nullptr, parent)
{
}

// Uses the caller's history data; only a reference is kept, so that object must outlive this one.
TDatosInformes::TDatosInformes(TContextoSitio& sitio, TDatosHistorico& historico, QObject* parent)
    : TDatosInformes(sitio, nullptr, &historico, parent)
{
}

// Delegated to by both public constructors: historico_ binds to the given history data or, when
// none is given, to the owned one.
TDatosInformes::TDatosInformes(TContextoSitio& sitio, std::unique_ptr<TDatosHistorico> propio,
                               TDatosHistorico* historico, QObject* parent)
    : QObject(parent),
      IBTransactionLista(sitio.Conexiones.IBDBHistorico, fb::TransactionParams{true, true, true, true, 0}),
      sitio_(sitio), historicoPropio_(std::move(propio)),
      historico_(historico ? *historico : *historicoPropio_), d_(std::make_unique<Impl>())
{
    // The results table is declared and opened empty so the windows can bind to it before any run.
    DeclararCampos(qvRxMDAlbaranesDeTickets, kColumnasResultado);
    qvRxMDAlbaranesDeTickets.open();
    dsAlbaranesDeTickets.setDataSet(&qvRxMDAlbaranesDeTickets);
    // The pre-note table is opened empty the same way; escribir fills it one note at a time.
    DeclararCampos(qvRxMDPreAlbaranes, kColumnasPreAlbaran);
    qvRxMDPreAlbaranes.open();

    // The company list and the generated-note query read the management database in its shared
    // transaction.
    for (TqvIBQuery* q : {&qEmpresas, &qAlbaranVenta})
        q->setTransaction(&sitio_.Conexiones.IBTransactionV7SQL);
    qEmpresas.setSelectSql(QStringLiteral("select * from EMPRESAS"));
    dsEmpresas.setDataSet(&qEmpresas);
    // One generated note, chosen by the IDALBARANESVENTA parameter; anadirResultado runs the same
    // text on a cached statement.
    qAlbaranVenta.setSelectSql(SentenciaAlbaranGenerado());
    dsAlbaranesVenta.setDataSet(&qAlbaranVenta);

    // The list has a transaction of its own on the history database, so closing the list rolls
    // back only its reads, never the marks written in the history transaction.
    qTickets.setTransaction(&IBTransactionLista);
    qTickets.setRowsPerFetch(kFilasPorLectura);
    // The totals use the shared history transaction rather than the list's.
    qTotalesTickets.setTransaction(&sitio_.Conexiones.IBTransactionHistorico);
    dsTickets.setDataSet(&qTickets);
    // The list goes before its database does (its cursor and transaction are on it).
    avisoHistorico_ = sitio_.Conexiones.AlCambiarBDHistorico([this] { cerrarLista(); });
}

TDatosInformes::~TDatosInformes()
{
    // The notice goes first, so a database change no longer calls cerrarLista through this object
    // once it is being destroyed.
    sitio_.Conexiones.QuitarAviso(avisoHistorico_);
    cerrarLista();
}

void TDatosInformes::cerrarLista()
{
    // Both cursors close before the transaction they read through is ended.
    qTickets.close();
    qTotalesTickets.close();
    try {
        if (IBTransactionLista.inTransaction())
            IBTransactionLista.rollback(); // read only: nothing to keep
    } catch (const std::exception&) {
        // A connection already lost took the transaction with it.
    }
}

// ---- writer ---------------------------------------------------------------------------------

void TDatosInformes::VaciarAlbaranesGenerados()
{
    // GenerarTodos calls this so the results table shows only that run's notes.
    qvRxMDAlbaranesDeTickets.close();
    qvRxMDAlbaranesDeTickets.open();
}

TContextoAlbaran TDatosInformes::ContextoActual() const
{
    // Used whenever Contexto is unset: the history datasets' current store and till rows give the
    // context. A closed or empty dataset, or a missing field, gives 0 or an empty text.
    TContextoAlbaran c;
    auto valor = [](const data::DataSet& ds, const char* campo) -> QVariant {
        if (!ds.active() || ds.isEmpty())
            return {};
        const data::Field* f = ds.findField(QString::fromLatin1(campo));
        return f ? f->value() : QVariant();
    };
    c.Empresa = Entero(valor(historico_.tTiendasHistorico, "EMPRESA"));
    c.PreciosConIVA = Entero(valor(historico_.tCajasHistorico, "PRECIOSCONIVA"));
    c.Almacen = Entero(valor(historico_.tCajasHistorico, "ALMACEN"));
    c.SerieAlbaranOficial = Entero(valor(historico_.tCajasHistorico, "SERIEALBARANOFICIAL"));
    c.SerieAlbaranPrivado = Entero(valor(historico_.tCajasHistorico, "SERIEALBARANPRIVADO"));
    c.CodigoCaja = Texto(valor(historico_.tCajasHistorico, "CODIGOCAJA"));
    return c;
}

void TDatosInformes::AbrirEmpresaTienda()
{
    // Reopens the company list and positions it on the context's company.
    const TContextoAlbaran c = Contexto ? *Contexto : ContextoActual();
    qEmpresas.close();
    qEmpresas.Preparar();
    qEmpresas.open();
    qEmpresas.locate(QStringLiteral("IDEMPRESAS"), c.Empresa);
}

int TDatosInformes::IdUsuarioActual()
{
    // The till's user id is cached per till code until olvidarConsultas; the user table is read
    // once per run, with the name in column 2 and the id in column 0.
    d_->comprobarConexiones();
    const QString caja = (Contexto ? *Contexto : ContextoActual()).CodigoCaja;
    if (auto it = d_->usuarios_.constFind(caja); it != d_->usuarios_.constEnd())
        return *it;
    if (!d_->usuariosLeidos) {
        fb::Statement& st = d_->sentencia(sitio_.Conexiones.IBTransactionV7SQL, SentenciaUsuarios());
        d_->listaUsuarios.clear();
        st.execute();
        while (st.fetch())
            d_->listaUsuarios.emplace_back(st.value(2).toString(), st.value(0).toInt());
        d_->usuariosLeidos = true;
    }
    // Exact, case-sensitive matches: the till's own user, else SYSDBA, else the lowest id.
    int id = 0, sysdba = 0;
    bool hayCaja = false, haySysdba = false;
    for (const auto& [usuario, idUsuario] : d_->listaUsuarios) {
        if (!hayCaja && usuario == caja) {
            id = idUsuario;
            hayCaja = true;
        }
        if (!haySysdba && usuario == QLatin1String("SYSDBA")) {
            sysdba = idUsuario;
            haySysdba = true;
        }
    }
    // Example: users (ADMIN, 1) and (SYSDBA, 2) and till C01 without a user give 2; without SYSDBA
    // they give 1, the first of the list; an empty list gives 0.
    if (!hayCaja)
        id = haySysdba ? sysdba : (d_->listaUsuarios.empty() ? 0 : d_->listaUsuarios.front().second);
    // The fallback is cached too, so a user added for this till is not seen until the next run
    // clears the cache.
    d_->usuarios_.insert(caja, id);
    return id;
}

QString TDatosInformes::TextoCobro(double efectivo, double tarjeta)
{
    // Up to 15 significant digits with a decimal comma: 12.5 cash and 0 card give "Pagado
    // Efectivo: 12,5 /Pagado Tarjeta: 0".
    auto corto = [](double v) { return QString::number(v, 'g', 15).replace(u'.', u','); };
    return QStringLiteral("Pagado Efectivo: ") + corto(efectivo) + QStringLiteral(" /Pagado Tarjeta: ") +
        corto(tarjeta);
}

QString TDatosInformes::TextoErrorLinea(const TLineaAlbaran& l, const QString& mensaje)
{
    // A double-stock line reports its second quantity and second amount, the ones that line uses.
    const bool doble = l.DOBLESTOCK != 0;
    auto num = [](double v) { return QString::number(v, 'g', 15).replace(u'.', u','); };
    return QStringList{QStringLiteral("Error al traspasar el artículo: ID:       ") + Texto(l.ARTICULO),
                       QStringLiteral("Cod. Art: ") + l.CODIGOARTICULO,
                       QStringLiteral("Artículo: ") + l.NOMBREARTICULO,
                       QStringLiteral("Cantidad: ") + num(doble ? l.UNIDADES2 : l.UNIDADES),
                       QStringLiteral("Importe:  ") + num(doble ? l.IMPORTE2 : l.IMPORTE),
                       QStringLiteral("Mensaje: ") + mensaje}
        .join(kRN);
}

// Writes one note header and returns its id. The company is read once per run, the customer on
// every call; both fill the procedure's parameters with the context's series, warehouse and VAT
// setting. It returns 0 when the engine reports the customer foreign key, leaving the caller to
// decide what that means, and commits only when CommitPorLlamada is set.
int TDatosInformes::InsertarAlbaranVenta(int idCliente, int idAlmacen, double importe, double descuentos,
                                         bool oficial, const QString& referencia)
{
    d_->comprobarConexiones();
    fb::Transaction& tr = sitio_.Conexiones.IBTransactionV7SQL;
    // The management transaction must be running before statements are executed in it.
    tr.ensureStarted();
    const TContextoAlbaran ctx = Contexto ? *Contexto : ContextoActual();
    // Opened before the note writes anything: its open commits-retaining the transaction.
    if (!qEmpresas.active())
        AbrirEmpresaTienda();
    else
        qEmpresas.locate(QStringLiteral("IDEMPRESAS"), ctx.Empresa);

    // Company of the store, read once per run.
    auto itEmp = d_->empresas.find(ctx.Empresa);
    // First note of this company in the run: base currency, the apply-discount-over-VAT flag and
    // the freight VAT table id. A company without a row leaves null variants, which still go to
    // the header as null parameters.
    if (itEmp == d_->empresas.end()) {
        Empresa e;
        fb::Statement& st = d_->sentencia(tr, SentenciaEmpresaAlbaran());
        st.setInt(QStringLiteral("IdEmpresa"), ctx.Empresa);
        QVariant ivaPortes;
        if (UnaFila(st)) {
            e.MonedaBase = st.value(0);
            e.AplicarDtoSobreIVA = st.value(1);
            ivaPortes = st.value(2);
        }
        // Only a non-null freight VAT id is looked up; a table id without a row leaves
        // conIvaPortes false.
        if (!ivaPortes.isNull() && ivaPortes.isValid()) {
            fb::Statement& iva = d_->sentencia(tr, SentenciaIvaPortes());
            iva.setInt(QStringLiteral("IDTABLAIVA"), ivaPortes.toInt());
            if (UnaFila(iva)) {
                e.conIvaPortes = true;
                e.PorcentajeIVAPortes = Real(iva.value(1));
                e.PorcentajeRecargoPortes = Real(iva.value(2));
            }
        }
        itEmp = d_->empresas.insert(ctx.Empresa, e);
    }
    const Empresa emp = *itEmp;

    // The customer; one without a row (or without a tariff row) gives empty texts and 0.
    Cliente cli;
    {
        fb::Statement& st = d_->sentencia(tr, SentenciaClienteAlbaran());
        // This statement is the one comprobarConexiones tests to notice a reconnection.
        d_->cliente = &st;
        st.setInt(QStringLiteral("IdCliente"), idCliente);
        if (UnaFila(st)) {
            // Column order of the customer query: name, business name, address, town, postcode,
            // province, tax id, payment method, VAT regime.
            auto txt = [&](int i) { return st.isNull(i) ? QString() : st.value(i).toString(); };
            cli.Nombre = txt(0);
            cli.RazonSocial = txt(1);
            cli.Direccion = txt(2);
            cli.Localidad = txt(3);
            cli.CodigoPostal = txt(4);
            cli.Provincia = txt(5);
            cli.NIF = txt(6);
            cli.FormaPago = Entero(st.value(7));
            cli.RegimenIVA = Entero(st.value(8));
        }
    }
    const int usuario = IdUsuarioActual();
    const QDateTime ahora = QDateTime::currentDateTime();

    // Parameters are cleared first, so those not set below, such as freight VAT percentages
    // without a company VAT row, go as cleared values rather than the last note's.
    fb::Statement& st = d_->cabecera.preparado(d_->sentencias, tr);
    st.clearParams();
    // Ship-to text: six customer lines joined with CRLF, without the tax id.
    const QString envio = QStringList{cli.Nombre,    cli.RazonSocial,  cli.Direccion,
                                      cli.Localidad, cli.CodigoPostal, cli.Provincia}
                              .join(kRN);
    st.setString(QStringLiteral("PARREFERENCIAALBARAN"), referencia);
    st.setDateTime(QStringLiteral("PARFECHAALBARAN"), ahora);
    st.setString(QStringLiteral("PARNOMBRECLIENTE"), cli.Nombre);
    st.setString(QStringLiteral("PARRAZONSOCIALCLIENTE"), cli.RazonSocial);
    st.setString(QStringLiteral("PARDOMICILIOCLIENTE"), cli.Direccion);
    st.setString(QStringLiteral("PARLOCALIDADCLIENTE"), cli.Localidad);
    st.setString(QStringLiteral("PARPROVINCIACLIENTE"), cli.Provincia);
    st.setString(QStringLiteral("PARCODIGOPOSTALCLIENTE"), cli.CodigoPostal);
    st.setString(QStringLiteral("PARNIFCLIENTE"), cli.NIF);
    st.setString(QStringLiteral("PARENVIOA"), envio);
    st.setString(QStringLiteral("PARESTADO"), QStringLiteral("C"));
    st.setDouble(QStringLiteral("PARCAMBIODIVISA"), 1);
    // The header goes in with these amounts at zero; its lines and CalcularAlbaranVenta come after
    // it.
    for (const char* p : {"PARPORTES", "PARGASTOS", "PARIMPORTEENTREGADOINICIAL", "PARPORCENTAJEFINANCIACION",
                          "PARIMPORTEFINANCIACION", "PARIMPORTEDESCUENTOPP", "PARPORCENTAJEDESCUENTOPP",
                          "PARIMPORTEDESCUENTOCOMERCIAL", "PARPORCENTAJEDESCUENTOCOMER", "PARIMPORTEGASTOS",
                          "PARIMPORTECOMISIONES", "PARBASEIMPONIBLE", "PARIMPORTEIVA", "PARIMPORTERECARGO",
                          "PARIMPORTEALBARAN", "PARPORCENTAJERETENCIONIRPF", "PARIMPORTERETENCIONIRPF"})
        st.setDouble(QString::fromLatin1(p), 0);
    // Paid amount is the lines' total the caller passes; gross adds the discounts back, so 95,00
    // with 5,00 of discounts gives a gross of 100,00.
    st.setDouble(QStringLiteral("PARIMPORTESATISFECHO"), importe);
    if (emp.conIvaPortes) {
        st.setDouble(QStringLiteral("PARPORCENTAJEIVAPORTESGASTOS"), emp.PorcentajeIVAPortes);
        st.setDouble(QStringLiteral("PARPORCENTAJERECPORTESGASTOS"), emp.PorcentajeRecargoPortes);
    }
    st.setString(QStringLiteral("PARTIPODESCUENTOPP"), QStringLiteral("P"));
    st.setString(QStringLiteral("PARTIPODESCUENTOCOMERCIAL"), QStringLiteral("P"));
    st.setDouble(QStringLiteral("PARIMPORTEDESCUENTOLINEAS"), descuentos);
    st.setDouble(QStringLiteral("PARIMPORTEDESCUENTOS"), descuentos);
    st.setDouble(QStringLiteral("PARIMPORTEBRUTO"), importe + descuentos);
    st.setInt(QStringLiteral("PARPRECIOSCONIVA"), ctx.PreciosConIVA);
    // Applying VAT follows the same till setting as prices with VAT.
    st.setInt(QStringLiteral("PARAPLICARIVASN"), ctx.PreciosConIVA);
    st.setInt(QStringLiteral("PARAPLICARRECARGOSN"), 0);
    st.setValue(QStringLiteral("PARAPLICARDTOSOBREIVA"), emp.AplicarDtoSobreIVA);
    st.setInt(QStringLiteral("PARAPLICARFINCSOBREIVA"), 0);
    st.setDateTime(QStringLiteral("PARFECHAALTA"), ahora);
    st.setInt(QStringLiteral("PARUSUARIOALTA"), usuario);
    st.setInt(QStringLiteral("PAREMPRESA"), ctx.Empresa);
    // Official notes take the till's official series, any other note its private one.
    st.setInt(QStringLiteral("PARSERIEDOCUMENTO"),
              oficial ? ctx.SerieAlbaranOficial : ctx.SerieAlbaranPrivado);
    st.setInt(QStringLiteral("PARFORMAPAGO"), cli.FormaPago);
    // A warehouse of 0 falls back to the till's warehouse.
    st.setInt(QStringLiteral("PARALMACEN"), idAlmacen != 0 ? idAlmacen : ctx.Almacen);
    st.setInt(QStringLiteral("PARCLIENTE"), idCliente);
    st.setValue(QStringLiteral("PARDIVISA"), emp.MonedaBase);
    st.setValue(QStringLiteral("PARMONEDAEMPRESA"), emp.MonedaBase);
    st.setInt(QStringLiteral("PARREGIMENIVA"), cli.RegimenIVA);
    st.setString(QStringLiteral("PARTIPORETENCIONIRPF"), QStringLiteral("A"));
    try {
        st.execute();
    } catch (const fb::FbError& e) {
        // The constraint name is sought in both the engine's message and what(), either of which
        // may carry it; the half-written call is then left to the caller's savepoint or rollback.
        if (e.message().contains(QLatin1String("FKALBARANESVENTA7")) ||
            QString::fromUtf8(e.what()).contains(QLatin1String("FKALBARANESVENTA7")))
            return 0;
        throw;
    }
    // A call that gives back no row also returns 0.
    int id = 0;
    if (st.fetch()) {
        id = Entero(st.value(0));
        st.closeCursor();
    }
    // A run turns CommitPorLlamada off and commits in batches instead.
    if (CommitPorLlamada && tr.inTransaction())
        tr.commitRetaining();
    return id;
}

// Writes one note line and returns its id, then its serial number when it has one. Any failure is
// thrown again with the line's own text, so the failure notice names the article that did not go
// in.
int TDatosInformes::InsertarLineaAlbaranVenta(int idAlbaran, const TLineaAlbaran& l)
{
    // A line without article still carries money the till charged: it goes in by name.
    d_->comprobarConexiones();
    fb::Transaction& tr = sitio_.Conexiones.IBTransactionV7SQL;
    tr.ensureStarted();
    try {
        // The article of this database with the line's code; none leaves it null.
        QVariant articulo;
        // Misses are cached as null as well, so a code without an article in this database is
        // queried once per run.
        if (auto it = d_->articulos.constFind(l.CODIGOARTICULO); it != d_->articulos.constEnd()) {
            articulo = *it;
        } else {
            fb::Statement& b = d_->sentencia(tr, SentenciaArticuloLinea());
            b.setString(QStringLiteral("ParCodigo"), l.CODIGOARTICULO);
            if (UnaFila(b))
                articulo = b.value(0);
            d_->articulos.insert(l.CODIGOARTICULO, articulo);
        }
        // A line whose quantity (CantidadLinea) is zero goes with price 0.
        const double precio = l.CantidadLinea() != 0 ? l.PRECIO : 0;
        // A note of a till that prices without VAT holds net lines: its VAT goes on top once,
        // in the header. With VAT the line's amount is what the till charged.
        const bool conIva = (Contexto ? *Contexto : ContextoActual()).PreciosConIVA == 1;
        const double base = l.BaseLinea();
        // Example: BaseLinea() 10,00 and ImporteLinea() 12,10 send VAT 2,10 either way; with VAT
        // the line amount is 12,10, without it 10,00.
        const double importeLinea = conIva ? l.ImporteLinea() : base;

        fb::Statement& st = d_->linea.preparado(d_->sentencias, tr);
        st.clearParams();
        // Unused quantities and amounts go as zero, PARUNIDADES among them: the quantities travel
        // in the two stock quantities.
        for (const char* p :
             {"PARPORCENTAJERECARGO", "PARDESCUENTO2", "PARDESCUENTO3", "PARPORCENTAJEDESCUENTOS",
              "PARIMPORTERECARGO", "PARIMPORTECOMISIONES", "PARCANTIDADFORMATO", "PARUNIDADESFORMATOSTOCK1",
              "PARUNIDADESFORMATOSTOCK2", "PARNUMEROBULTOS", "PARUNIDADESSUELTAS", "PARPORCENTAJEMINMARGEN",
              "PARCANTIDADCAJAS", "PARUNIDADESCAJA", "PARLARGO", "PARANCHO", "PARALTO", "PARUNIDADES"})
            st.setDouble(QString::fromLatin1(p), 0);
        st.setInt(QStringLiteral("PARNUMEROLINEA"), 0);
        st.setString(QStringLiteral("PARNOMBREARTICULO"), l.NOMBREARTICULO);
        st.setDouble(QStringLiteral("PARCANTIDADSTOCK1"), l.UNIDADES);
        st.setDouble(QStringLiteral("PARCANTIDADSTOCK2"), l.UNIDADES2);
        st.setDouble(QStringLiteral("PARPRECIO"), precio);
        st.setDouble(QStringLiteral("PARPRECIODIVISA"), precio);
        st.setDouble(QStringLiteral("PARPORCENTAJEIVA"), l.PORCENTAJEIVA);
        st.setDouble(QStringLiteral("PARDESCUENTO1"), l.DESCUENTO1);
        st.setDouble(QStringLiteral("PARIMPORTEDESCUENTOS"), l.DESCUENTOS);
        st.setDouble(QStringLiteral("PARIMPORTEIVA"), l.ImporteLinea() - base);
        st.setDouble(QStringLiteral("PARIMPORTEBRUTO"), importeLinea + l.DESCUENTOS);
        st.setDouble(QStringLiteral("PARBASEIMPONIBLE"), base);
        st.setDouble(QStringLiteral("PARIMPORTELINEA"), importeLinea);
        st.setDouble(QStringLiteral("PARBASECOMISION"), base);
        st.setString(QStringLiteral("PARESTADO"), QStringLiteral("P"));
        st.setDouble(QStringLiteral("PARPRECIOMEDIOCOSTE"), l.CosteUnitario());
        st.setInt(QStringLiteral("PARALBARANVENTA"), idAlbaran);
        st.setValue(QStringLiteral("PARARTICULO"), articulo);
        st.setValue(QStringLiteral("PARIVA"), l.IVA);
        st.setValue(QStringLiteral("PARALMACEN"), l.ALMACEN);
        st.setString(QStringLiteral("PARTIPODIMENSIONARTICULO"), QStringLiteral("A"));
        st.setInt(QStringLiteral("INSERTAR_ARTICULO_ASOCIADO"), 1);
        st.execute();
        int idLinea = 0;
        if (st.fetch()) {
            idLinea = Entero(st.value(0));
            st.closeCursor();
        }
        // The serial number needs the new line's id; it is inserted in the same transaction,
        // before any commit.
        if (!l.NUMEROSERIE.isEmpty())
            InsertarNumeroSerieLinea(l.NUMEROSERIE, idLinea);
        if (CommitPorLlamada && tr.inTransaction())
            tr.commitRetaining();
        return idLinea;
    } catch (const fb::FbError& e) {
        // The engine's codes are kept, so catch sites testing codes, held rows or lost connections
        // still see them; only the message becomes the line's text.
        throw fb::FbError(e.iscCode(), e.sqlCode(), TextoErrorLinea(l, e.message()), e.codes());
    } catch (const std::exception& e) {
        // Any other failure becomes a note error with the same line text.
        throw ErrorAlbaran(TextoErrorLinea(l, QString::fromUtf8(e.what())));
    }
}

// Links a serial number to a note line through the serial-number procedure, in the management
// transaction.
void TDatosInformes::InsertarNumeroSerieLinea(const QString& numeroSerie, int idLinea)
{
    d_->comprobarConexiones();
    fb::Transaction& tr = sitio_.Conexiones.IBTransactionV7SQL;
    tr.ensureStarted();
    fb::Statement& st = d_->serie.preparado(d_->sentencias, tr);
    st.clearParams();
    st.setString(QStringLiteral("PARCODIGONUMEROSERIE"), numeroSerie);
    st.setInt(QStringLiteral("PARLINEAALBARANVENTA"), idLinea);
    st.execute();
    if (CommitPorLlamada && tr.inTransaction())
        tr.commitRetaining();
}

// One payment movement for the whole note: cash plus card as its amount, and the same
// cash-and-card text in all three observation fields.
void TDatosInformes::InsertarCobroAlbaran(int idCliente, int idAlbaran, double efectivo, double tarjeta)
{
    d_->comprobarConexiones();
    fb::Transaction& tr = sitio_.Conexiones.IBTransactionV7SQL;
    tr.ensureStarted();
    const TContextoAlbaran ctx = Contexto ? *Contexto : ContextoActual();
    const QString texto = TextoCobro(efectivo, tarjeta);
    const int usuario = IdUsuarioActual();
    const QDateTime ahora = QDateTime::currentDateTime();
    fb::Statement& st = d_->cobro.preparado(d_->sentencias, tr);
    st.clearParams();
    st.setDateTime(QStringLiteral("PARFECHAMOVIMIENTO"), ahora);
    st.setDouble(QStringLiteral("PARIMPORTEMOVIMIENTO"), efectivo + tarjeta);
    for (const char* p : {"PARIMPORTEDEVOLUCION", "PARGASTOSDEVOLUCION", "PARIMPORTETOTALNUEVADEVOLUCI"})
        st.setDouble(QString::fromLatin1(p), 0);
    st.setString(QStringLiteral("PARESTADO"), QStringLiteral("AA"));
    for (const char* p :
         {"PAROBSERVACIONESMOVIMIENTO", "PAROBSERVACIONESDOCUMENTO", "PAROBSERVACIONESDEVOLUCION"})
        st.setString(QString::fromLatin1(p), texto);
    st.setDateTime(QStringLiteral("PARFECHAALTA"), ahora);
    st.setInt(QStringLiteral("PARUSUARIOALTA"), usuario);
    st.setInt(QStringLiteral("PAREMPRESA"), ctx.Empresa);
    st.setInt(QStringLiteral("PARALBARANORIGEN"), idAlbaran);
    st.setInt(QStringLiteral("PARCLIENTEORIGEN"), idCliente);
    st.execute();
    // A row is fetched only when the statement selects or the catalog lists outputs, so a
    // procedure without outputs is not fetched from.
    if (st.isSelect() || !d_->cobro.salidas.isEmpty()) {
        if (st.fetch())
            st.closeCursor();
    }
    if (CommitPorLlamada && tr.inTransaction())
        tr.commitRetaining();
}

// Runs the calculation procedure for the note after its lines and payment are in.
void TDatosInformes::CalcularAlbaranVenta(int idAlbaran)
{
    d_->comprobarConexiones();
    fb::Transaction& tr = sitio_.Conexiones.IBTransactionV7SQL;
    tr.ensureStarted();
    fb::Statement& st = d_->calculo.preparado(d_->sentencias, tr);
    st.clearParams();
    st.setInt(QStringLiteral("PARALBARANVENTA"), idAlbaran);
    st.execute();
    if (CommitPorLlamada && tr.inTransaction())
        tr.commitRetaining();
    // In a run CommitPorLlamada is off, so the results row comes from anadirResultado after the
    // batch commits instead.
    if (CommitPorLlamada) {
        // The note query commits-retaining before it opens: only once the note may commit.
        qAlbaranVenta.close();
        qAlbaranVenta.setParam(QStringLiteral("IDALBARANESVENTA"), idAlbaran);
        qAlbaranVenta.open();
        AnadirAlbaranGenerado(qAlbaranVenta);
    }
}

void TDatosInformes::AnadirAlbaranGenerado(const data::DataSet& albaran)
{
    // Copies by field name: fields of the note the results table lacks are skipped, and the table
    // is opened first when closed.
    data::DataSet& r = qvRxMDAlbaranesDeTickets;
    if (!r.active())
        r.open();
    r.insert();
    for (int i = 0; i < albaran.fieldCount(); ++i) {
        const data::Field* origen = albaran.field(i);
        if (data::Field* destino = r.findField(origen->name()))
            destino->setValue(origen->value());
    }
    r.post();
}

// ---- pending tickets ------------------------------------------------------------------------

namespace {

// Conditions shared by the list, its totals and the building (alias HCT, C, T).
QString CondicionesPendientes(const TFiltroAlbaranes& f)
{
    // FiltraCajas decides whether till conditions are in the text, and ParametrosPendientes sets
    // the till parameters under the same test; the two must stay in step.
    return CondicionesAlbaranesPendientes(f.FiltraCajas());
}

template <typename Destino> void ParametrosPendientes(Destino& d, const TFiltroAlbaranes& f)
{
    // Works on the list queries and, through ParametrosSentencia, on raw statements: both only
    // need setParam.
    d.setParam(QStringLiteral("ParTiendaInicial"), f.CodigoTiendaDesde);
    d.setParam(QStringLiteral("ParTiendaFinal"), f.CodigoTiendaHasta);
    if (f.FiltraCajas()) {
        d.setParam(QStringLiteral("ParCajaInicial"), f.CodigoCajaDesde);
        // An empty upper till means only the start till: C01 to an empty code reads C01 to C01.
        d.setParam(QStringLiteral("ParCajaFinal"),
                   f.CodigoCajaHasta.isEmpty() ? f.CodigoCajaDesde : f.CodigoCajaHasta);
    }
    // Dates go as UTC midnights, the upper one on the day after FechaHasta, so 1 to 31 March gives
    // 1 March 00:00 and 1 April 00:00 and the whole last day falls in.
    d.setParam(QStringLiteral("ParFechaInicial"), QDateTime(f.FechaDesde, QTime(0, 0), Qt::UTC));
    d.setParam(QStringLiteral("ParFechaFinal"), QDateTime(f.FechaHasta.addDays(1), QTime(0, 0), Qt::UTC));
}

// Gives a raw statement the setParam the parameter template calls.
struct ParametrosSentencia {
    fb::Statement& st;
    void setParam(const QString& n, const QVariant& v) { st.setValue(n, v); }
};

} // namespace

void TDatosInformes::CargarTickets(const TFiltroAlbaranes& filtro, bool reconciliar)
{
    // Commits this program's history work so the list, in its own transaction, sees its latest
    // marks.
    if (sitio_.Conexiones.IBTransactionHistorico.inTransaction())
        sitio_.Conexiones.IBTransactionHistorico.commitRetaining();
    // Tickets of a note that never committed are pending again before they are listed.
    if (reconciliar && sitio_.Conexiones.IBDBVorlan7SQL.connected() &&
        sitio_.Conexiones.IBDBHistorico.connected())
        ReconciliarMarcas(filtro);
    // The totals read the whole range: they come after the first rows (AbrirTotalesTickets,
    // TotalesTickets), so the grid shows those first.
    qTotalesTickets.close();
    qTickets.close();
    // The condition text changes with the filter, so the old statement and its parameters are
    // dropped before the new text is set.
    qTickets.unprepare();
    qTickets.clearParams();
    qTickets.setSelectSql(SentenciaTicketsPendientes(CondicionesPendientes(filtro)));
    ParametrosPendientes(qTickets, filtro);
    qTickets.open();
}

void TDatosInformes::AbrirTotalesTickets(const TFiltroAlbaranes& filtro)
{
    // Same conditions and parameters as the list, so the totals cover the same tickets.
    qTotalesTickets.close();
    qTotalesTickets.unprepare();
    qTotalesTickets.clearParams();
    qTotalesTickets.setSelectSql(SentenciaTotalesPendientes(CondicionesPendientes(filtro)));
    ParametrosPendientes(qTotalesTickets, filtro);
    qTotalesTickets.open();
}

TTotalesTickets TDatosInformes::TotalesTickets(const TFiltroAlbaranes& filtro)
{
    // A one-off statement whose single row gives cash, card, credit, ticket total and ticket
    // count; no row leaves every total at zero.
    fb::Statement st(sitio_.Conexiones.IBTransactionHistorico);
    st.prepare(SentenciaResumenPendientes(CondicionesPendientes(filtro)));
    ParametrosSentencia p{st};
    ParametrosPendientes(p, filtro);
    TTotalesTickets t;
    if (UnaFila(st)) {
        t.TotalCobrado = Real(st.value(0));
        t.TotalCobradoTarjeta = Real(st.value(1));
        t.TotalCobradoCredito = Real(st.value(2));
        t.TotalTicket = Real(st.value(3));
        t.NumeroTickets = Entero(st.value(4));
    }
    return t;
}

// ---- ticket helpers -------------------------------------------------------------------------

namespace {

// Runs `hacer` for the ids in slices, with their values as parameters of "columna IN (...)".
template <typename F>
void PorTramos(fb::Transaction& tr, const QString& cabeza, const std::vector<qint64>& ids, F&& hacer,
               const QString& columna = QStringLiteral("HCT.IDTICKET"))
{
    // Ids per statement. Example: 450 ids give slices of 200, 200 and 50, each prepared anew with
    // :Id0 to :Id(n-1); no ids run nothing.
    constexpr size_t kTramo = 200;
    for (size_t i = 0; i < ids.size(); i += kTramo) {
        const size_t n = std::min(kTramo, ids.size() - i);
        QStringList marcas;
        for (size_t k = 0; k < n; ++k)
            marcas << QStringLiteral(":Id%1").arg(k);
        fb::Statement st(tr);
        st.prepare(cabeza + QStringLiteral(" WHERE ") + columna + QStringLiteral(" IN (") +
                   marcas.join(u',') + u')');
        for (size_t k = 0; k < n; ++k)
            st.setInt(QStringLiteral("Id%1").arg(k), ids[i + k]);
        hacer(st);
    }
}

} // namespace

std::pair<double, double> TDatosInformes::ObtenerCobrosTickets(const std::vector<qint64>& idsTickets)
{
    double efectivo = 0, tarjeta = 0;
    PorTramos(sitio_.Conexiones.IBTransactionHistorico, SentenciaCobrosTickets(), idsTickets,
              [&](fb::Statement& st) {
                  // Only the first row of each slice is read, and the slices' cash and card values
                  // are added.
                  if (UnaFila(st)) {
                      efectivo += Real(st.value(0));
                      tarjeta += Real(st.value(1));
                  }
              });
    return {efectivo, tarjeta};
}

QString TDatosInformes::ObtenerFacturaDirecta(const std::vector<qint64>& idsTickets)
{
    // No ids, or no invoice row for the lowest id, gives "/".
    if (idsTickets.empty())
        return QStringLiteral("/");
    // The lowest ticket id stands for the whole group.
    const qint64 primero = *std::min_element(idsTickets.begin(), idsTickets.end());
    fb::Statement st(sitio_.Conexiones.IBTransactionHistorico);
    st.prepare(SentenciaFacturaDirecta());
    st.setInt(QStringLiteral("IdTicket"), primero);
    if (!UnaFila(st))
        return QStringLiteral("/");
    return Texto(st.value(0)) + u'/' + Texto(st.value(1));
}

// Reads the note's series, number and date from the management database, then marks each ticket in
// the history transaction and returns the rows updated. Unlike the marking inside escribir, a held
// row here is not caught and ends the call with its error.
int TDatosInformes::MarcarTicketsConAlbaran(const std::vector<qint64>& idsTickets, int idAlbaran)
{
    d_->comprobarConexiones();
    fb::Statement& a = d_->sentencia(sitio_.Conexiones.IBTransactionV7SQL, SentenciaDatosAlbaranVenta());
    a.setInt(QStringLiteral("IdAlbaran"), idAlbaran);
    if (!UnaFila(a))
        throw ErrorAlbaran(QStringLiteral("El albarán %1 no existe en Vorlan7 SQL.").arg(idAlbaran));
    const QVariant serie = a.value(0), numero = a.value(1), fecha = a.value(2);

    fb::Transaction& tr = sitio_.Conexiones.IBTransactionHistorico;
    tr.ensureStarted();
    fb::Statement& st = d_->sentencia(tr, SentenciaMarcarTicketAlbaran());
    int marcados = 0;
    for (qint64 id : idsTickets) {
        st.clearParams();
        st.setInt(QStringLiteral("ParIdAlbaran"), idAlbaran);
        st.setValue(QStringLiteral("ParSerieAlbaran"), serie);
        st.setValue(QStringLiteral("ParNumeroAlbaran"), numero);
        st.setValue(QStringLiteral("ParFechaAlbaran"), fecha);
        st.setInt(QStringLiteral("ParIdTicket"), id);
        st.execute();
        marcados += int(st.rowsAffected());
    }
    if (CommitPorLlamada && tr.inTransaction())
        tr.commitRetaining();
    return marcados;
}

// ---- building -------------------------------------------------------------------------------

namespace {

// The largest batch of notes committed together.
constexpr size_t kNotasPorLote = 32;

// Where a failed note of a batch is undone to, leaving the batch's earlier notes in place.
void PuntoDeGuardado(fb::Transaction& tr)
{
    // Each note sets a savepoint of the same name; as in standard SQL, a savepoint reusing a name
    // replaces the earlier one, so an undo goes back only to the start of the current note.
    tr.database().executeImmediate(tr, QStringLiteral("SAVEPOINT NOTA"));
}

void VolverAlPuntoDeGuardado(fb::Transaction& tr)
{
    tr.database().executeImmediate(tr, QStringLiteral("ROLLBACK TO SAVEPOINT NOTA"));
}

// Money to the cent, halves away from zero as a till does: 0,375 kg at 9,51 is 3,57 even
// though the double nearest 3,56625 lies just below it.
double Centimos(double v)
{
    // Example: 0,375 times 9,51 is stored a little under 356,625 cents; the nudge of 1e-7 times
    // 356,6, about 0,00004 cents, lifts it past the half, so round gives 357 and 3,57. copysign
    // makes the nudge point away from zero, so -3,56625 gives -3,57; it scales with the amount and
    // is never below 1e-7 cents.
    const double c = v * 100.0;
    return std::round(c + std::copysign(1e-7 * std::max(1.0, std::fabs(c)), c)) / 100.0;
}

// The marked tickets of the ranges (the same ranges as the pending ones).
QString CondicionesMarcadas(const TFiltroAlbaranes& f)
{
    // Relies on the pending conditions holding the exact text "(HCT.IDALBARAN IS NULL)"; without
    // it the replace changes nothing.
    QString w = CondicionesPendientes(f);
    w.replace(QStringLiteral("(HCT.IDALBARAN IS NULL)"), QStringLiteral("(HCT.IDALBARAN IS NOT NULL)"));
    return w;
}

// The amounts of one ticket line as the till charged them, with base and VAT that add up.
void ImportesLinea(TLineaAlbaran& l, bool preciosConIva, const QVariant& totalLinea)
{
    // Fills both amounts, both bases and the discount of a line. Each quantity is worked the same
    // way; esLinea marks the quantity the line uses (the first one, or the second for double
    // stock), so the till's stored total replaces only that one.
    const double pct = l.PORCENTAJEIVA / 100;
    auto calcular = [&](double cant, bool esLinea, double& importe, double& base) {
        const double bruto = l.PRECIO * cant;
        const double neto = bruto - bruto * l.DESCUENTO1 / 100;
        // Example with VAT: 0,375 at 9,51 without a stored total gives an amount of 3,57 and, at
        // 21 %, a base of 3,57 / 1,21 = 2,950 rounded to 2,95.
        if (preciosConIva) {
            // What the ticket line charged; its own total when the till stored one.
            importe = esLinea && totalLinea.isValid() && !totalLinea.isNull()
                ? Centimos(totalLinea.toDouble())
                : Centimos(neto);
            base = Centimos(importe / (1 + pct));
        } else {
            // Prices without VAT: the net is the base, the VAT of the line's rate goes on top.
            base = Centimos(neto);
            // Example without VAT: a base of 3,57 gets VAT 0,7497 rounded to 0,75, so the amount
            // is 4,32.
            importe = Centimos(base + Centimos(base * pct));
        }
    };
    const bool doble = l.DOBLESTOCK != 0;
    calcular(l.UNIDADES, !doble, l.IMPORTE, l.BASEIMPONIBLE);
    calcular(l.UNIDADES2, doble, l.IMPORTE2, l.BASEIMPONIBLE2);
    // Discount is gross at list price less what was charged: price 10, quantity 2 and 10 % give 20
    // - 18 = 2,00; a stored total of 17,99 makes it 2,01.
    const double bruto = Centimos(l.PRECIO * l.CantidadLinea());
    l.DESCUENTOS = Centimos(bruto - (preciosConIva ? l.ImporteLinea() : l.BaseLinea()));
}

} // namespace

namespace {

// Whether a note is in Vorlan7 SQL, committed or still being written by another transaction:
// a read that stops at a row another transaction has not committed (no record versions, no
// wait) finds the note's uncommitted row as a lock conflict.
bool AlbaranEscritoOEnCurso(fb::Statement& existe, qint64 idAlbaran)
{
    // A positive count means the note is committed; a held row, deadlock or lock conflict means
    // another transaction is writing it, and also answers true.
    existe.setInt(QStringLiteral("ParIdAlbaran"), idAlbaran);
    try {
        return UnaFila(existe) && existe.value(0).toInt() > 0;
    } catch (const fb::FbError& e) {
        if (e.rowHeld() || e.hasCode(fb::isc::deadlock) || e.hasCode(fb::isc::lock_conflict))
            return true;
        throw;
    }
}

} // namespace

// Returns to pending the tickets of the ranges marked with notes that do not exist in the
// management database, and returns how many ticket rows it released. Marks whose note is committed
// or still being written are left alone, and so are marks another transaction already holds. The
// history transaction commits at the end; the reading transaction on the management database is
// rolled back.
int TDatosInformes::ReconciliarMarcas(const TFiltroAlbaranes& filtro)
{
    fb::Transaction& hist = sitio_.Conexiones.IBTransactionHistorico;
    fb::Transaction& v7 = sitio_.Conexiones.IBTransactionV7SQL;
    hist.ensureStarted();
    std::vector<qint64> notas;
    {
        // Ids of the notes named by marked tickets in the ranges.
        fb::Statement st(hist);
        st.prepare(SentenciaAlbaranesMarcados(CondicionesMarcadas(filtro)));
        ParametrosSentencia p{st};
        ParametrosPendientes(p, filtro);
        st.execute();
        while (st.fetch())
            notas.push_back(st.value(0).toLongLong());
    }
    if (notas.empty())
        return 0;
    // The notes of those marks that exist.
    QSet<qint64> existen;
    v7.ensureStarted();
    // Notes found in the management database, read in slices by their id column.
    PorTramos(
        v7, SentenciaIdsAlbaranesVenta(), notas,
        [&](fb::Statement& st) {
            st.execute();
            while (st.fetch())
                existen.insert(st.value(0).toLongLong());
        },
        QStringLiteral("IDALBARANESVENTA"));
    std::vector<qint64> sinNota;
    for (qint64 id : notas)
        if (!existen.contains(id))
            sinNota.push_back(id);
    if (sinNota.empty())
        return 0;
    // A note another process is writing has its marks committed before the note itself: its
    // uncommitted row says so, and its marks are left to it.
    fb::Transaction sucia(sitio_.Conexiones.IBDBVorlan7SQL,
                          fb::TransactionParams{true, false, true, false, 0});
    // Ticket rows released, summed over the notes cleared.
    int limpiados = 0;
    {
        // Existence is read in the no-wait transaction, retaining and releasing in the history
        // one, so the release commits with the history work.
        fb::Statement existe(sucia), retener(hist), up(hist);
        existe.prepare(SentenciaExisteAlbaranVenta());
        retener.prepare(SentenciaRetenerMarcasAlbaran());
        up.prepare(SentenciaLiberarMarcasAlbaran());
        for (qint64 id : sinNota) {
            if (AlbaranEscritoOEnCurso(existe, id))
                continue;
            // Two lists or runs clearing the same marks: the one that holds them does it.
            retener.setInt(QStringLiteral("ParIdAlbaran"), id);
            try {
                // Executed first so this transaction holds the marks' rows; a held row, deadlock
                // or update conflict means another holder, and the note is left to it.
                retener.execute();
            } catch (const fb::FbError& e) {
                if (e.rowHeld() || e.hasCode(fb::isc::deadlock) || e.hasCode(fb::isc::update_conflict))
                    continue;
                throw;
            }
            up.setInt(QStringLiteral("ParIdAlbaran"), id);
            up.execute();
            limpiados += int(up.rowsAffected());
        }
    }
    // The reading transaction wrote nothing; rolling it back ends it.
    if (sucia.inTransaction())
        sucia.rollback();
    // Commits the released marks and lets go of the rows held.
    if (hist.inTransaction())
        hist.commitRetaining();
    return limpiados;
}

// Reports a pass's outcome through the notices, once: failed notes, then tickets without a
// customer, tickets in other runs' notes, tickets still held and a stop. Held ticket ids are first
// read again to tell a ticket another run has marked since from one still pending.
void TDatosInformes::avisarFinal(TResultadoAlbaranes& r, traspasos::TReceptorAvisos& avisos)
{
    // The failed notes in one notice: which, why, and that their tickets wait for the next run.
    if (!r.Fallos.empty()) {
        constexpr size_t kNombrados = 10;
        QStringList notas;
        for (size_t i = 0; i < r.Fallos.size() && i < kNombrados; ++i)
            notas << r.Fallos[i].Mensaje;
        if (r.Fallos.size() > kNombrados)
            notas << QStringLiteral("... y %1 albaranes más.").arg(r.Fallos.size() - kNombrados);
        const QString texto = r.Fallos.size() == 1
            ? QStringLiteral("No se ha generado 1 albarán; sus tickets siguen pendientes y pasarán a albarán "
                             "en la próxima generación.")
            : QStringLiteral("No se han generado %1 albaranes; sus tickets siguen pendientes y pasarán a "
                             "albarán en la próxima generación.")
                  .arg(r.Fallos.size());
        // Each failed note's message is kept apart from the next by a blank line.
        avisos.Fallo(texto, notas.join(QStringLiteral("\r\n\r\n")));
    }
    // The tickets another transaction held: in another run's note by now, or still pending.
    if (!r.IdsEnUso.empty()) {
        try {
            fb::Transaction& hist = sitio_.Conexiones.IBTransactionHistorico;
            hist.ensureStarted();
            PorTramos(hist, SentenciaEstadoTickets(), r.IdsEnUso, [&](fb::Statement& st) {
                st.execute();
                while (st.fetch()) {
                    // A marked ticket counts as another run's; a pending one is named by its
                    // series and number in columns 2 and 3.
                    if (!st.isNull(1))
                        ++r.TicketsDeOtraGeneracion;
                    else
                        r.TicketsEnUso << NombreTicket(Texto(st.value(2)), st.value(3));
                }
            });
        } catch (const std::exception& e) {
            // A lost connection while reading stops the classification: the flag is set and the
            // tickets not yet read are not named.
            if (!fb::connectionLost(e))
                throw;
            r.ConexionPerdida = true;
        }
    }
    if (!r.TicketsSinCliente.isEmpty())
        avisos.Advertencia(
            QStringLiteral("%1 ticket(s) sin cliente no pasan a albarán y siguen pendientes hasta que se les "
                           "asigne un cliente:\r\n%2")
                .arg(r.TicketsSinCliente.size())
                .arg(r.TicketsSinCliente.join(QStringLiteral(", "))));
    if (r.TicketsDeOtraGeneracion > 0)
        avisos.Aviso(QStringLiteral("%1 tickets ya estaban en albaranes de otra generación")
                         .arg(Millares(r.TicketsDeOtraGeneracion)));
    if (!r.TicketsEnUso.isEmpty())
        avisos.Advertencia(
            QStringLiteral("Otro programa tiene en uso %1 tickets: no han pasado a albarán en "
                           "esta generación; si la otra no los incluye, pasarán a albarán en "
                           "la próxima.\r\n%2")
                .arg(Millares(r.TicketsEnUso.size()))
                .arg(TextoTickets(r.TicketsEnUso.mid(0, kTicketsNombrados), size_t(r.TicketsEnUso.size()))));
    if (r.Detenida)
        avisos.Aviso(QStringLiteral("Generación de albaranes detenida: %1 de %2 albaranes generados; los "
                                    "tickets que faltan siguen pendientes.")
                         .arg(r.AlbaranesEscritos)
                         .arg(r.AlbaranesPrevistos));
}

TResultadoAlbaranes TDatosInformes::GenerarTodos(const TFiltroAlbaranes& filtro,
                                                 traspasos::TReceptorAvisos& avisos)
{
    // Both passes, with the results table emptied first so it lists only this run's notes.
    VaciarAlbaranesGenerados();
    return ejecutar(filtro, true, true, avisos);
}

TResultadoAlbaranes TDatosInformes::GenerarAlbaranes(const TFiltroAlbaranes& filtro,
                                                     traspasos::TReceptorAvisos& avisos)
{
    // Normal pass only; earlier results stay in the table.
    return ejecutar(filtro, true, false, avisos);
}

TResultadoAlbaranes TDatosInformes::GenerarAlbaranesFacturados(const TFiltroAlbaranes& filtro,
                                                               traspasos::TReceptorAvisos& avisos)
{
    // Invoiced tickets only; earlier results stay in the table.
    return ejecutar(filtro, false, true, avisos);
}

QString TDatosInformes::TextoConexionPerdida(const QString& ruta, const QString& detalle)
{
    // The two-argument arg fills %1 and %2 at once, so a percent sign in the path is not read as a
    // marker.
    return QStringLiteral("Se ha perdido la conexión con la base de datos %1.\r\n"
                          "La generación de albaranes se ha detenido: los albaranes ya generados se "
                          "conservan y los tickets que faltan pasarán a albarán en la próxima generación."
                          "\r\n\r\n%2")
        .arg(ruta, detalle);
}

void TDatosInformes::conexionPerdida(const std::exception& e, TResultadoAlbaranes& res,
                                     traspasos::TReceptorAvisos& avisos)
{
    // The database named is the one that no longer answers.
    QString ruta;
    // Each connected database gets a trivial select in a throwaway transaction; the first one that
    // fails is named, disconnected ones are skipped.
    for (fb::Database* db : {&sitio_.Conexiones.IBDBHistorico, &sitio_.Conexiones.IBDBVorlan7SQL}) {
        try {
            if (!db->connected())
                continue;
            fb::Transaction prueba(*db);
            fb::Statement st(prueba);
            st.prepare(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
            UnaFila(st);
            prueba.rollback();
        } catch (const std::exception&) {
            ruta = db->path();
            break;
        }
    }
    // With neither probe failing, the history database is named.
    if (ruta.isEmpty())
        ruta = sitio_.Conexiones.IBDBHistorico.path();
    // Engine errors give their own message; any other error gives what().
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    const ErrorAlbaran aviso(TextoConexionPerdida(ruta, bd ? bd->message() : QString::fromUtf8(e.what())));
    res.ConexionPerdida = true;
    res.ErrorPasada = QString::fromUtf8(aviso.what());
    avisos.Fallo(aviso);
}

// One pass of a run: whether it is the invoiced pass, its notes, and the note context of each till
// by till id.
struct TDatosInformes::Plan {
    bool facturado = false;
    std::vector<Grupo> grupos;
    QHash<int, TContextoAlbaran> contextos;
};

// Runs up to two passes. It checks that both databases are open, forgets the per-run lookups,
// commits what other steps left and releases orphan marks; then it plans the normal and invoiced
// passes before writing any, so the counts cover every note set out. Setup failures report and
// return at once; a lost connection or a stop skips the passes still to write.
TResultadoAlbaranes TDatosInformes::ejecutar(const TFiltroAlbaranes& filtro, bool normales, bool facturados,
                                             traspasos::TReceptorAvisos& avisos)
{
    TResultadoAlbaranes res;
    fb::Transaction& v7 = sitio_.Conexiones.IBTransactionV7SQL;
    fb::Transaction& hist = sitio_.Conexiones.IBTransactionHistorico;
    detener_ = false;
    hechosRun_ = totalRun_ = 0;
    // Restores Contexto and CommitPorLlamada on every way out, exceptions included; escribir
    // changes Contexto for each note.
    struct Restaurar {
        TDatosInformes* self;
        std::optional<TContextoAlbaran> ctx;
        bool commit;
        ~Restaurar()
        {
            self->Contexto = ctx;
            self->CommitPorLlamada = commit;
        }
    } restaurar{this, Contexto, CommitPorLlamada};
    // Writers must not commit on their own during a run: batches commit the marks and notes
    // together.
    CommitPorLlamada = false;

    try {
        if (!sitio_.Conexiones.IBDBVorlan7SQL.connected() || !sitio_.Conexiones.IBDBHistorico.connected())
            throw ErrorAlbaran(
                QStringLiteral("Las bases de datos de Vorlan7 SQL y del histórico deben estar abiertas."));
        // Test for a reconnection first, then drop the lookups anyway, so each run reads
        // companies, articles and users afresh.
        d_->comprobarConexiones();
        d_->olvidarConsultas();
        // What other steps left pending is theirs: committed before the first note.
        if (v7.inTransaction())
            v7.commitRetaining();
        if (hist.inTransaction())
            hist.commitRetaining();
        // Marks of a note cut off between its two commits go back to pending first.
        res.MarcasHuerfanas = ReconciliarMarcas(filtro);
    } catch (const std::exception& e) {
        if (fb::connectionLost(e))
            conexionPerdida(e, res, avisos);
        else {
            res.ErrorPasada = TextoError(e);
            avisos.Fallo(e);
        }
        avisarFinal(res, avisos);
        return res;
    }

    // Both passes are read before the first note, so the run counts every note it sets out to
    // write; each note takes only its tickets still pending when it is written.
    Plan planes[2];
    bool listos[2] = {false, false};
    // Planning reads every ticket of a pass before its first note is written.
    if (normales)
        listos[0] = planificar(filtro, false, planes[0], res, avisos);
    // After a lost connection the invoiced pass is not planned.
    if (facturados && !res.ConexionPerdida)
        listos[1] = planificar(filtro, true, planes[1], res, avisos);
    for (const Plan& p : planes)
        totalRun_ += int(p.grupos.size());
    res.AlbaranesPrevistos = totalRun_;
    // The pre-note table is emptied only when the normal pass runs, the pass that fills it.
    if (normales)
        qvRxMDPreAlbaranes.emptyTable();
    for (int k = 0; k < 2; ++k)
        if (listos[k] && !res.ConexionPerdida && !detener_)
            escribir(planes[k], res, avisos);
    // Stopped means a stop was asked with notes left; a stop after the last note is not reported.
    res.Detenida = detener_ && hechosRun_ < totalRun_;
    if (totalRun_ > 0 && !res.ConexionPerdida)
        MostrarEstado(
            QStringLiteral("Albaranes generados: %1 de %2").arg(res.AlbaranesEscritos).arg(totalRun_),
            QStringLiteral("Nº Registro: %1 de %2").arg(hechosRun_).arg(totalRun_));
    avisarFinal(res, avisos);
    return res;
}

// Reads the note context of each till, then the tickets of the ranges, and groups them into notes.
// A till missing from the contexts gives an all-zero context, the value QHash gives for an absent
// key. Any failure empties the pass and returns false, after a lost-connection notice or the
// error's own notice.
bool TDatosInformes::planificar(const TFiltroAlbaranes& filtro, bool facturado, Plan& plan,
                                TResultadoAlbaranes& res, traspasos::TReceptorAvisos& avisos)
{
    fb::Transaction& hist = sitio_.Conexiones.IBTransactionHistorico;
    plan.facturado = facturado;
    std::vector<Grupo>& grupos = plan.grupos;
    QHash<int, TContextoAlbaran>& contextos = plan.contextos;
    try {
        // The note context of every till of the ranges.
        {
            fb::Statement st(hist);
            st.prepare(SentenciaCajasAlbaran());
            st.execute();
            while (st.fetch()) {
                // Columns: till id, company, prices with VAT, warehouse, official series, private
                // series, till code.
                TContextoAlbaran c;
                c.Empresa = Entero(st.value(1));
                c.PreciosConIVA = Entero(st.value(2));
                c.Almacen = Entero(st.value(3));
                c.SerieAlbaranOficial = Entero(st.value(4));
                c.SerieAlbaranPrivado = Entero(st.value(5));
                c.CodigoCaja = Texto(st.value(6));
                contextos.insert(Entero(st.value(0)), c);
            }
        }

        // The tickets of the ranges, grouped into notes by id: a note's lines are read only when
        // it is written, so a pass holds one note's lines at a time.
        fb::Statement st(hist);
        st.prepare(SentenciaTicketsAlbaranes(CondicionesPendientes(filtro), facturado));
        ParametrosSentencia p{st};
        ParametrosPendientes(p, filtro);
        st.execute();

        // One note per series kind, customer and agent. Tills of the ranges share a note
        // unless they differ in what its header holds once: company, note series and
        // whether the prices include VAT.
        struct Clave {
            int oficial, cliente, agente, empresa, serie, conIva;
            bool operator==(const Clave&) const = default;
        };
        struct HashClave {
            size_t operator()(const Clave& c) const
            {
                // Hashes the same six members operator== compares, so equal keys land together.
                return qHashMulti(0, c.oficial, c.cliente, c.agente, c.empresa, c.serie, c.conIva);
            }
        };
        // Key to the position of its note in grupos; positions stay valid while push_back moves
        // the vector.
        std::unordered_map<Clave, size_t, HashClave> indice;
        while (st.fetch()) {
            const qint64 idTicket = st.value(5).toLongLong();
            // Ticket ids come from column 5; a null customer in column 1 leaves the ticket out of
            // every note.
            if (st.isNull(1)) {
                // No customer, no note: named once and left pending.
                res.TicketsSinCliente << NombreTicket(Texto(st.value(9)), st.value(10));
                continue;
            }
            const int oficial = Entero(st.value(0));
            const int cliente = Entero(st.value(1));
            const int agente = Entero(st.value(4));
            const int caja = Entero(st.value(6));
            const TContextoAlbaran ctx = contextos.value(caja);
            // Example: two tills of one company, with the same official series and prices with
            // VAT, selling to customer 7 with agent 3 share one official note; a till pricing
            // without VAT gives a second note.
            const Clave k{oficial,
                          cliente,
                          agente,
                          ctx.Empresa,
                          oficial == 1 ? ctx.SerieAlbaranOficial : ctx.SerieAlbaranPrivado,
                          ctx.PreciosConIVA};
            auto it = indice.find(k);
            if (it == indice.end()) {
                Grupo g;
                g.OficialSN = oficial;
                g.IdCliente = cliente;
                g.IdAgente = agente;
                g.IdCaja = caja;
                g.CodigoCliente = Texto(st.value(2));
                g.NombreCliente = Texto(st.value(3));
                g.CodigoTienda = Texto(st.value(7));
                g.CodigoCaja = Texto(st.value(8));
                grupos.push_back(std::move(g));
                it = indice.emplace(k, grupos.size() - 1).first;
            }
            Grupo& g = grupos[it->second];
            g.tickets.push_back(idTicket);
            // Only the first ten tickets are named; the rest are counted by TextoTickets.
            if (g.primerosTickets.size() < kTicketsNombrados)
                g.primerosTickets << NombreTicket(Texto(st.value(9)), st.value(10));
        }
    } catch (const std::exception& e) {
        // Groups read before the failure are dropped, so the pass writes nothing.
        grupos.clear();
        if (fb::connectionLost(e)) {
            conexionPerdida(e, res, avisos);
            return false;
        }
        const QString texto = TextoError(e);
        res.ErrorPasada = res.ErrorPasada.isEmpty() ? texto : res.ErrorPasada + kRN + texto;
        avisos.Fallo(e);
        return false;
    }

    // Official series first, then customer code, then agent (then the header's context).
    std::stable_sort(grupos.begin(), grupos.end(), [&](const Grupo& a, const Grupo& b) {
        if (a.OficialSN != b.OficialSN)
            return a.OficialSN > b.OficialSN;
        if (a.CodigoCliente != b.CodigoCliente)
            return a.CodigoCliente < b.CodigoCliente;
        if (a.IdCliente != b.IdCliente)
            return a.IdCliente < b.IdCliente;
        if (a.IdAgente != b.IdAgente)
            return a.IdAgente < b.IdAgente;
        if (a.CodigoTienda != b.CodigoTienda)
            return a.CodigoTienda < b.CodigoTienda;
        return a.CodigoCaja < b.CodigoCaja;
    });
    return true;
}

// Writes a planned pass in batches. For each note it sets savepoints on both transactions, reads
// the still-pending lines of its tickets, writes header, lines, payment and calculation, and marks
// the tickets; tickets taken or held by another transaction make it undo and write the note again
// without them. A failed note is undone to its savepoint; a batch commits the marks first, then
// the notes, and only then are its notes counted and added to the results. A lost connection ends
// the pass with its notice; other errors go on to the caller.
void TDatosInformes::escribir(Plan& plan, TResultadoAlbaranes& res, traspasos::TReceptorAvisos& avisos)
{
    fb::Transaction& v7 = sitio_.Conexiones.IBTransactionV7SQL;
    fb::Transaction& hist = sitio_.Conexiones.IBTransactionHistorico;
    const bool facturado = plan.facturado;
    const std::vector<Grupo>& grupos = plan.grupos;
    const QHash<int, TContextoAlbaran>& contextos = plan.contextos;

    // The parameter slots of the line statements, found once per statement.
    std::map<int, std::vector<std::vector<int>>> huecos;
    auto sentenciaLineas = [&](int tam) -> std::pair<fb::Statement*, const std::vector<std::vector<int>>*> {
        // The statement text depends on the size and the pass, so each combination is a cached
        // statement of its own.
        fb::Statement& st = d_->sentencia(hist, SentenciaLineasTicketsPendientes(tam, facturado));
        auto& h = huecos[tam];
        if (h.empty())
            for (int k = 0; k < tam; ++k)
                h.push_back(st.paramSlots(QStringLiteral("Id%1").arg(k)));
        return {&st, &h};
    };

    // The lines of a note's tickets that are still pending, merged as they are read: by article
    // code, price and discount, each in the order read within; not invoiced, a line equal to the
    // last one of its place (article, price, discount, VAT, double stock, no serial numbers) adds
    // to it.
    auto leerNota = [&](const Grupo& g, const QSet<qint64>& excluidos) {
        // Reads the group's tickets less the excluded ones, in slices, and builds the note from
        // the rows returned.
        Nota n;
        std::vector<qint64> ids;
        ids.reserve(g.tickets.size());
        for (qint64 id : g.tickets)
            if (!excluidos.contains(id))
                ids.push_back(id);
        qint64 ultimo = 0;
        for (size_t i = 0; i < ids.size();) {
            // Three statement sizes, the last slice padded with its last id: three prepares a run.
            const size_t quedan = ids.size() - i;
            // Example: 300 ids use the 256 statement twice, the second time with 44 ids and the
            // last one repeated 212 times; 16 ids use the 16 statement, 1 id the 1 statement. A
            // repeated id inside IN brings no extra rows.
            const int tam = quedan <= 1 ? 1 : (quedan <= 16 ? 16 : 256);
            auto [stp, h] = sentenciaLineas(tam);
            fb::Statement& st = *stp;
            for (int k = 0; k < tam; ++k)
                st.setValue((*h)[size_t(k)], QVariant(ids[std::min(i + size_t(k), ids.size() - 1)]));
            i += std::min(quedan, size_t(tam));
            st.execute();
            while (st.fetch()) {
                const qint64 idTicket = st.value(0).toLongLong();
                // A new ticket id starts that ticket's payments, added once; this relies on each
                // ticket's rows coming one after another.
                if (idTicket != ultimo) {
                    ultimo = idTicket;
                    n.tickets.push_back(idTicket);
                    n.Cobrado += Real(st.value(4));
                    n.CobradoTarjeta += Real(st.value(5));
                    // The invoice series and number of the first ticket seen stand for the note in
                    // the invoiced pass's reference.
                    if (n.tickets.size() == 1) {
                        n.SerieFactura = Texto(st.value(2));
                        n.NumeroFactura = st.value(3);
                    }
                }
                // Column 19 null means a ticket without lines: it still counts for payments and
                // marks.
                if (st.isNull(19))
                    continue; // a ticket without lines
                TLineaAlbaran l;
                l.ALMACEN = st.value(1);
                l.ARTICULO = st.value(7);
                l.IVA = st.value(8);
                l.PORCENTAJEIVA = Real(st.value(9));
                l.DOBLESTOCK = Entero(st.value(10));
                l.CODIGOARTICULO = Texto(st.value(11));
                l.NOMBREARTICULO = st.isNull(12) ? QString() : st.value(12).toString();
                l.NUMEROSERIE = Texto(st.value(13));
                l.DESCUENTO1 = Real(st.value(14));
                l.PRECIO = Real(st.value(15));
                l.UNIDADES = Real(st.value(16));
                l.UNIDADES2 = Real(st.value(17));
                // Unit cost times each quantity gives the line's two costs.
                const double coste = Real(st.value(18));
                l.COSTO = coste * l.UNIDADES;
                l.COSTO2 = coste * l.UNIDADES2;
                // Column 6 is the till's prices-with-VAT flag for this row, column 20 the till's
                // stored line total.
                ImportesLinea(l, Entero(st.value(6)) == 1, st.value(20));
                std::vector<TLineaAlbaran>& sitio =
                    n.lineas[OrdenLinea{l.CODIGOARTICULO, l.PRECIO, l.DESCUENTO1}];
                // Only the normal pass merges, and only into the last line of the place. Example:
                // two equal rows of article A at price 2 become one line with summed units; a row
                // with a serial number stays alone, and the next equal row starts a new line after
                // it.
                if (!facturado && !sitio.empty()) {
                    TLineaAlbaran& u = sitio.back();
                    if (l.NUMEROSERIE.isEmpty() && u.NUMEROSERIE.isEmpty() && u.ARTICULO == l.ARTICULO &&
                        u.IVA == l.IVA && u.PORCENTAJEIVA == l.PORCENTAJEIVA &&
                        u.DOBLESTOCK == l.DOBLESTOCK) {
                        // Cents added up stay cents.
                        u.UNIDADES += l.UNIDADES;
                        u.UNIDADES2 += l.UNIDADES2;
                        u.IMPORTE = Centimos(u.IMPORTE + l.IMPORTE);
                        u.IMPORTE2 = Centimos(u.IMPORTE2 + l.IMPORTE2);
                        u.BASEIMPONIBLE = Centimos(u.BASEIMPONIBLE + l.BASEIMPONIBLE);
                        u.BASEIMPONIBLE2 = Centimos(u.BASEIMPONIBLE2 + l.BASEIMPONIBLE2);
                        u.COSTO += l.COSTO;
                        u.COSTO2 += l.COSTO2;
                        u.DESCUENTOS = Centimos(u.DESCUENTOS + l.DESCUENTOS);
                        continue;
                    }
                }
                sitio.push_back(std::move(l));
            }
        }
        return n;
    };

    // Marks the note's tickets. Those another run marked meanwhile go to `tomados`, those whose
    // row another transaction holds to `enUso`: both are given back to the note.
    auto marcar = [&](const std::vector<qint64>& ids, int idAlbaran, std::vector<qint64>& tomados,
                      std::vector<qint64>& enUso) {
        // The note's series, number and date come from the management transaction that wrote it,
        // where the uncommitted header is visible.
        fb::Statement& a = d_->sentencia(v7, SentenciaDatosAlbaranVenta());
        a.setInt(QStringLiteral("IdAlbaran"), idAlbaran);
        if (!UnaFila(a))
            throw ErrorAlbaran(QStringLiteral("El albarán %1 no existe en Vorlan7 SQL.").arg(idAlbaran));
        const QVariant serie = a.value(0), numero = a.value(1), fecha = a.value(2);
        hist.ensureStarted();
        fb::Statement& st = d_->sentencia(hist, SentenciaMarcarTicketAlbaran());
        st.setInt(QStringLiteral("ParIdAlbaran"), idAlbaran);
        st.setValue(QStringLiteral("ParSerieAlbaran"), serie);
        st.setValue(QStringLiteral("ParNumeroAlbaran"), numero);
        st.setValue(QStringLiteral("ParFechaAlbaran"), fecha);
        const std::vector<int> hueco = st.paramSlots(QStringLiteral("ParIdTicket"));
        int marcados = 0;
        for (qint64 id : ids) {
            // One slot list for the ticket parameter, found once; the other parameters stay set
            // for every ticket.
            st.setValue(hueco, QVariant(id));
            try {
                st.execute();
            } catch (const fb::FbError& e) {
                // A row another transaction holds, or any of these conflicts, leaves that ticket
                // unmarked and in enUso.
                if (e.rowHeld() || e.hasCode(fb::isc::deadlock) || e.hasCode(fb::isc::update_conflict) ||
                    e.hasCode(fb::isc::lock_conflict)) {
                    enUso.push_back(id);
                    continue;
                }
                throw;
            }
            // One row updated means this note marked it; any other count puts the ticket in
            // tomados.
            if (st.rowsAffected() == 1)
                ++marcados;
            else
                tomados.push_back(id);
        }
        return marcados;
    };

    const QString titulo = facturado ? QStringLiteral("Generando albaranes de tickets facturados")
                                     : QStringLiteral("Generando albaranes de tickets");
    // Records a failed note for the end notice, naming all the group's tickets, including those
    // other runs may have taken.
    auto fallo = [&](const Grupo& g, const std::exception& e) {
        TFalloAlbaran f;
        f.Facturado = facturado;
        f.IdCliente = g.IdCliente;
        f.CodigoCliente = g.CodigoCliente;
        f.NombreCliente = g.NombreCliente;
        f.IdAgente = g.IdAgente;
        f.OficialSN = g.OficialSN;
        f.IdsTickets = g.tickets;
        f.Tickets = g.primerosTickets;
        // A refused row keeps the engine's reason under the line's own text; a held row or a cut
        // connection is said in Spanish, the engine's words last.
        auto* bd = dynamic_cast<const fb::FbError*>(&e);
        // A plain engine refusal keeps its own message; a held row, a lost connection or any other
        // error goes through TextoError.
        const QString detalle = bd && !bd->rowHeld() && !fb::connectionLost(e) ? bd->message()
                                                                               : TextoError(e);
        f.Mensaje =
            QStringLiteral(
                "No se ha generado el albarán del cliente %1 %2 (tienda %3, caja %4; tickets %5).\r\n%6")
                .arg(g.CodigoCliente.isEmpty() ? QString::number(g.IdCliente) : g.CodigoCliente,
                     g.NombreCliente, g.CodigoTienda, g.CodigoCaja,
                     TextoTickets(g.primerosTickets, g.tickets.size()), detalle);
        // Said once with the run's other failures, at its end.
        res.Fallos.push_back(f);
    };
    // Rolls back both transactions retaining them, ignoring errors, since a lost connection may
    // already have ended them.
    auto deshacerTodo = [&] {
        for (fb::Transaction* tr : {&v7, &hist}) {
            try {
                if (tr->inTransaction())
                    tr->rollbackRetaining();
            } catch (...) {
            }
        }
    };
    // A note written in the management transaction and marked in the history one, waiting for
    // its batch's commits.
    struct Escrita {
        // The group written, the note id, its lines and the tickets marked, with the tickets held
        // by others to classify at the end.
        const Grupo* g;
        int id, lineas, marcados;
        std::vector<qint64> enUso;
    };
    // Times a note is built again when another run took some of its tickets while it was written.
    constexpr int kIntentosNota = 4;
    // Last note committed; the note query is left on it when the pass ends.
    int ultimoId = 0;
    // Notes go in batches: the marks of a batch commit together, then its notes together, so a
    // note costs a share of two forced writes instead of two. A batch starts at one note and
    // doubles up to kNotasPorLote: the first notes of a run are confirmed at once, and what a
    // failed commit takes grows only with the run.
    size_t porLote = 1;
    try {
        // inicio advances to fin after each batch, including a batch shortened by a stop.
        for (size_t inicio = 0; inicio < grupos.size();) {
            // A stop signal ends the run here, between two batches with their marks; a stop asked
            // from the window too.
            traspasos::ComprobarDetencion();
            if (detener_)
                break;
            size_t fin = std::min(grupos.size(), inicio + porLote);
            std::vector<Escrita> escritas;
            try {
                for (size_t i = inicio; i < fin; ++i) {
                    const Grupo& g = grupos[i];
                    // One-based position of the note within the whole run, for the progress texts.
                    const int numero = hechosRun_ + int(i - inicio) + 1;
                    MostrarEstado(titulo, QStringLiteral("Nº Registro: %1 de %2").arg(numero).arg(totalRun_));
                    // Every writer reads this till's context instead of the history datasets while
                    // the note is written.
                    Contexto = contextos.value(g.IdCaja);
                    bool guardados = false;
                    try {
                        // Its open commits the management transaction: only with no note pending.
                        if (escritas.empty() && !qEmpresas.active())
                            AbrirEmpresaTienda();
                        // Both savepoints are set before anything of the note is written, so an
                        // undo leaves the batch's earlier notes in place.
                        PuntoDeGuardado(v7);
                        PuntoDeGuardado(hist);
                        guardados = true;
                        QSet<qint64> excluidos;
                        std::vector<qint64> enUso;
                        bool escrita = false;
                        // Each attempt reads the note again, without the tickets excluded so far.
                        for (int intento = 1;; ++intento) {
                            Nota n = leerNota(g, excluidos);
                            if (n.tickets.empty())
                                break; // every ticket went to another run's notes or is held
                            std::vector<const TLineaAlbaran*> lineas;
                            for (const auto& [orden, sitio] : n.lineas)
                                for (const TLineaAlbaran& l : sitio)
                                    lineas.push_back(&l);
                            // The pre-note table holds only the note being written and is emptied
                            // on each attempt.
                            if (!facturado) {
                                // The pre-note rows of the note being written.
                                qvRxMDPreAlbaranes.emptyTable();
                                for (const TLineaAlbaran* l : lineas)
                                    qvRxMDPreAlbaranes.appendRecord({g.OficialSN,       g.IdCliente,
                                                                     g.IdAgente,        l->PRECIO,
                                                                     l->DESCUENTO1,     l->CODIGOARTICULO,
                                                                     l->NOMBREARTICULO, g.CodigoCliente,
                                                                     g.NombreCliente,   l->UNIDADES,
                                                                     l->IMPORTE,        l->COSTO,
                                                                     l->ARTICULO,       QVariant(),
                                                                     l->DESCUENTOS,     l->BASEIMPONIBLE,
                                                                     l->DOBLESTOCK,     l->IMPORTE2,
                                                                     l->BASEIMPONIBLE2, l->COSTO2,
                                                                     l->UNIDADES2,      l->IVA,
                                                                     l->PORCENTAJEIVA,  QVariant(),
                                                                     QVariant(),        QVariant(),
                                                                     QVariant(),        l->ALMACEN,
                                                                     QVariant(),        l->NUMEROSERIE});
                            }
                            // Totals are rounded to cents after each line, as the merged lines
                            // are.
                            double importe = 0, descuentos = 0;
                            for (const TLineaAlbaran* l : lineas) {
                                importe = Centimos(importe + l->ImporteLinea());
                                descuentos = Centimos(descuentos + l->DESCUENTOS);
                            }
                            // The invoiced pass names the first ticket's invoice, such as
                            // "Facturado: A/15"; the normal pass a fixed text.
                            const QString referencia = facturado ? QStringLiteral("Facturado: ") +
                                    n.SerieFactura + u'/' + Texto(n.NumeroFactura)
                                                                 : QStringLiteral("Acumulado Tickets TPV");
                            // The first line in order gives the warehouse; a note without lines
                            // gives 0, and the header then takes the till's warehouse.
                            const int almacen = lineas.empty() ? 0 : Entero(lineas.front()->ALMACEN);
                            const int idAlbaran = InsertarAlbaranVenta(
                                g.IdCliente, almacen, importe, descuentos, g.OficialSN == 1, referencia);
                            // 0 comes from the customer foreign key in InsertarAlbaranVenta.
                            if (idAlbaran == 0)
                                throw ErrorAlbaran(QStringLiteral("El cliente %1 no existe en Vorlan7 SQL.")
                                                       .arg(g.IdCliente));
                            for (const TLineaAlbaran* l : lineas)
                                InsertarLineaAlbaranVenta(idAlbaran, *l);
                            InsertarCobroAlbaran(g.IdCliente, idAlbaran, n.Cobrado, n.CobradoTarjeta);
                            CalcularAlbaranVenta(idAlbaran);
                            if (AntesDeMarcarAlbaran)
                                AntesDeMarcarAlbaran(idAlbaran);
                            std::vector<qint64> tomados, retenidos;
                            const int marcados = marcar(n.tickets, idAlbaran, tomados, retenidos);
                            // Every ticket marked: the note is kept. Example: 10 tickets, 2 marked
                            // by another run before the read and 1 held give 7 written and 1 in
                            // enUso, so 10 - 7 - 1 = 2 count as another run's.
                            if (tomados.empty() && retenidos.empty()) {
                                res.TicketsDeOtraGeneracion += int(g.tickets.size() - n.tickets.size() -
                                                                   enUso.size());
                                escritas.push_back({&g, idAlbaran, int(lineas.size()), marcados, enUso});
                                escrita = true;
                                break;
                            }
                            // The fourth attempt with tickets taken or held makes the note fail
                            // instead of trying again.
                            if (intento == kIntentosNota)
                                throw ErrorAlbaran(
                                    QStringLiteral("Otro proceso ha marcado ya alguno de sus tickets."));
                            // Written again without the tickets another run took or holds meanwhile.
                            VolverAlPuntoDeGuardado(v7);
                            VolverAlPuntoDeGuardado(hist);
                            // The savepoints are set again for the next attempt.
                            PuntoDeGuardado(v7);
                            PuntoDeGuardado(hist);
                            for (qint64 id : tomados)
                                excluidos.insert(id);
                            for (qint64 id : retenidos) {
                                excluidos.insert(id);
                                enUso.push_back(id);
                            }
                        }
                        // No attempt wrote the note: every ticket is another run's or held; the
                        // held ones are classified at the end.
                        if (!escrita) {
                            res.TicketsDeOtraGeneracion += int(g.tickets.size() - enUso.size());
                            res.IdsEnUso.insert(res.IdsEnUso.end(), enUso.begin(), enUso.end());
                        }
                    } catch (const std::exception& e) {
                        // A lost connection goes to the outer handlers, which undo the batch and
                        // end the pass.
                        if (fb::connectionLost(e))
                            throw;
                        // Only this note goes; the batch's earlier notes stay pending. Without both
                        // savepoints, or should the undo fail, the whole batch goes.
                        bool deshecha = false;
                        // Only with both savepoints set, and both undos done, is the note undone
                        // alone.
                        if (guardados) {
                            try {
                                VolverAlPuntoDeGuardado(v7);
                                VolverAlPuntoDeGuardado(hist);
                                deshecha = true;
                            } catch (const std::exception&) {
                            }
                        }
                        if (!deshecha) {
                            deshacerTodo();
                            for (const Escrita& n : escritas)
                                fallo(*n.g, e);
                            escritas.clear();
                        }
                        fallo(g, e);
                    }
                    // Emitted for each note of the batch, written or not.
                    emit AlbaranEnCurso(numero, totalRun_);
                    // A stop asked meanwhile: the batch ends with this note and commits.
                    if (detener_ || sys::stopSignal()) {
                        fin = i + 1;
                        break;
                    }
                }
                if (!escritas.empty()) {
                    try {
                        // The marks first: notes cut off after them leave marks of notes that do
                        // not exist, which the next run clears; the other order would write them twice.
                        // Until the notes commit, their uncommitted rows keep another process's
                        // reconcile off these marks.
                        hist.commitRetaining();
                        // Runs for each note of the batch between the two commits.
                        if (AntesDeConfirmarAlbaran)
                            for (const Escrita& n : escritas)
                                AntesDeConfirmarAlbaran(n.id);
                        v7.commitRetaining();
                    } catch (const std::exception& e) {
                        // A failed commit undoes both transactions and fails every note of the
                        // batch; a lost connection goes on to the outer handler.
                        deshacerTodo();
                        if (fb::connectionLost(e))
                            throw;
                        for (const Escrita& n : escritas)
                            fallo(*n.g, e);
                        escritas.clear();
                    }
                }
            } catch (...) {
                // Anything else (a stop, a lost connection) leaves no note of the batch behind
                // without its commits.
                deshacerTodo();
                throw;
            }
            // Notes are counted and listed only after both commits.
            for (const Escrita& n : escritas) {
                ++res.AlbaranesEscritos;
                res.LineasEscritas += n.lineas;
                res.TicketsMarcados += n.marcados;
                res.IdsEnUso.insert(res.IdsEnUso.end(), n.enUso.begin(), n.enUso.end());
                ultimoId = n.id;
                try {
                    // The results row is read after the commit; failing to read it only raises a
                    // notice, the note stays written.
                    anadirResultado(n.id);
                } catch (const std::exception& e) {
                    if (fb::connectionLost(e))
                        throw;
                    // The note is written: only its row in the results is missing.
                    avisos.Fallo(e);
                }
            }
            // Progress advances for every note of the batch, failed ones included.
            for (size_t i = inicio; i < fin; ++i)
                emit AlbaranTerminado(++hechosRun_, totalRun_);
            inicio = fin;
            // Doubles the batch for the next round, up to kNotasPorLote.
            porLote = std::min(porLote * 2, kNotasPorLote);
        }
    } catch (const std::exception& e) {
        // Only a lost connection is handled here; other errors leave escribir unhandled.
        if (!fb::connectionLost(e))
            throw;
        conexionPerdida(e, res, avisos);
        return;
    }
    // The note query shows the pass's last note; failing to open it only raises a notice.
    if (ultimoId != 0) {
        try {
            qAlbaranVenta.close();
            qAlbaranVenta.setParam(QStringLiteral("IDALBARANESVENTA"), ultimoId);
            qAlbaranVenta.open();
        } catch (const std::exception& e) {
            avisos.Fallo(e);
        }
    }
}

void TDatosInformes::anadirResultado(int idAlbaran)
{
    // The same query text as the note query, on a cached statement; a note without a row adds
    // nothing.
    fb::Statement& st = d_->sentencia(sitio_.Conexiones.IBTransactionV7SQL, SentenciaAlbaranGenerado());
    st.setInt(QStringLiteral("IDALBARANESVENTA"), idAlbaran);
    st.execute();
    if (!st.fetch())
        return;
    data::DataSet& r = qvRxMDAlbaranesDeTickets;
    r.insert();
    for (int i = 0; i < st.columnCount(); ++i) {
        const fb::Column& c = st.column(i);
        // Columns are matched by alias or, without one, by name, trimmed; results fields without a
        // column stay empty.
        const QString nombre = (c.alias.isEmpty() ? c.name : c.alias).trimmed();
        if (data::Field* f = r.findField(nombre))
            f->setValue(st.value(i));
    }
    r.post();
    st.closeCursor();
}
