// The head office's reception of a store's tickets in the transfer data module: the package's
// customers, tickets and cash movements into its history database.
#include "transfer/engine/DatosTicketsRecepcion.h"
#include "transfer/engine/Avisos.h"
#include "platform/error/TextosError.h"
#include "platform/error/Error.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "services/settings/ParametrosEnvio.h"
#include <QHash>
#include <map>
#include <set>
#include <functional>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace {

const QString kMarcaCodigo = QStringLiteral("\x01<ninguno>\x01");

bool esNulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// What a refused insert of a received row means. The unique key of the received rows has the
// last word against another process importing the same rows: a copy it committed first makes
// this one a duplicate; while its copy is not committed yet, the refusal is a lock conflict,
// and the row is looked up again once that process is done.
enum class Rechazo { Repetida, Esperar, Fallo };
constexpr int kEsperasConflicto = 100;
constexpr unsigned long kPausaConflictoMs = 50;

Rechazo rechazo(const std::exception& e, int esperas)
{
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    if (bd == nullptr)
        return Rechazo::Fallo;
    if (bd->hasCode(fb::isc::lock_conflict) || bd->hasCode(fb::isc::deadlock))
        return esperas < kEsperasConflicto ? Rechazo::Esperar : Rechazo::Fallo;
    if (bd->hasCode(fb::isc::unique_key_violation) || bd->hasCode(fb::isc::no_dup))
        return Rechazo::Repetida;
    return Rechazo::Fallo;
}

// The connection went inside a ticket or a movement: its half goes back (the server drops it
// anyway), and no later close can commit any of it.
void deshacerSinConexion(fb::Transaction& tr)
{
    try {
        tr.rollback();
    } catch (const std::exception&) {
        // lost: the handle is gone with it
    }
}

} // namespace

// Rows of the reception are committed in groups: on a disk of forced writes a commit costs more
// than a ticket's rows. Each ticket (or cash movement) runs in a savepoint, so one the database
// refuses is undone alone. A stop or a lost connection loses at most the open group; the
// package's next import brings it, and finds the committed ones received already.
class TDatosTicketsRecepcion::TGrupo {
public:
    // `alConfirmar` runs after each commit: the counts of what is in the database.
    TGrupo(TDatosTicketsRecepcion& r, int porGrupo, std::function<void()> alConfirmar)
        : r_(r), tr_(r.bd_.IBTransactionHistorico), porGrupo_(porGrupo), alConfirmar_(std::move(alConfirmar))
    {
    }
    void Empezar()
    {
        ejecutar(QStringLiteral("SAVEPOINT RECEPCION"));
        abierta_ = true;
    }
    // The row is whole: it stays with its group. Its savepoint is open until the release
    // went through: a failed release is undone as a refused row is.
    void Terminar()
    {
        if (r_.AntesDeCerrarFila)
            r_.AntesDeCerrarFila(false);
        ejecutar(QStringLiteral("RELEASE SAVEPOINT RECEPCION ONLY"));
        abierta_ = false;
        if (pendientes_++ == 0)
            edad_.start();
    }
    // Undoes the open row. When its rollback fails the half row would go in with the group's
    // commit: the whole group goes back instead, and the run ends with it.
    void Deshacer()
    {
        if (!abierta_)
            return;
        if (r_.AntesDeCerrarFila)
            r_.AntesDeCerrarFila(true);
        try {
            ejecutar(QStringLiteral("ROLLBACK TO SAVEPOINT RECEPCION"));
            abierta_ = false;
        } catch (const std::exception& e) {
            abierta_ = false;
            deshecho_ = true;
            pendientes_ = 0;
            deshacerSinConexion(tr_);
            if (fb::connectionLost(e))
                throw;
            throw Error(QStringLiteral("No se ha podido deshacer una fila rechazada en la base de datos "
                                       "histórica; se ha deshecho todo lo no confirmado de la "
                                       "importación.\r\n%1")
                            .arg(TextoError(e)));
        }
    }
    bool Lleno() const
    {
        return pendientes_ >= porGrupo_ || (pendientes_ > 0 && edad_.elapsed() >= kMsGrupo);
    }
    // Commits what the group holds; the transaction is ended, not retained. After the group
    // went back the counts stay those of the last commit.
    void Confirmar()
    {
        Deshacer();
        if (deshecho_)
            return;
        if (tr_.inTransaction())
            tr_.commit();
        pendientes_ = 0;
        alConfirmar_();
    }
    // On the way out of a failed or stopped run: the whole rows go in when the connection allows.
    void ConfirmarSiSePuede() noexcept
    {
        try {
            Confirmar();
        } catch (const std::exception&) {
            // The connection is gone: its group with it, brought again by the next import.
        }
    }

private:
    // Another import waits on the rows of an open group at most this long (it waits 5 s).
    static constexpr qint64 kMsGrupo = 1000;
    void ejecutar(const QString& sql) { r_.sentencias_.get(tr_, sql).execute(); }
    TDatosTicketsRecepcion& r_;
    fb::Transaction& tr_;
    int porGrupo_;
    std::function<void()> alConfirmar_;
    int pendientes_ = 0;
    bool abierta_ = false;
    bool deshecho_ = false; // the group went back whole: nothing more is committed
    QElapsedTimer edad_;
};

TDatosTicketsRecepcion::TDatosTicketsRecepcion(TContextoSitio& sitio, TFicherosTabla& ficheros,
                                               TDatosMaestros& maestros, traspasos::TReceptorAvisos& avisos,
                                               bool desatendido)
    : sitio_(sitio), bd_(sitio.Conexiones), ficheros_(ficheros), maestros_(maestros), avisos_(avisos),
      desatendido_(desatendido)
{
    // Statements go before the connection they belong to changes; those of the other database
    // stay prepared, so a poll prepares the history's once for all its packages.
    alCambiar_[0] = bd_.AlCambiarBDV7([this] { sentencias_.clear(bd_.IBTransactionV7SQL); });
    alCambiar_[1] = bd_.AlCambiarBDHistorico([this] {
        existenciaHistorico_ = insercionHistorico_ = nullptr;
        insercionCabeceras_.clear();
        insercionLineas_.clear();
        insercionMovimientos_.clear();
        sentencias_.clear(bd_.IBTransactionHistorico);
    });
}

TDatosTicketsRecepcion::~TDatosTicketsRecepcion()
{
    for (int aviso : alCambiar_)
        bd_.QuitarAviso(aviso);
}

namespace {

// The columns the existence checks and the till lookups need: without one, every reception
// would insert the same rows again.
const char* const kColumnasCabeceras[] = {"IDTICKET", "NUMEROTICKET", "CODIGOTIENDA", "CODIGOCAJA"};
const char* const kColumnasLineas[] = {"TICKET", "NUMEROLINEA"};
const char* const kColumnasMovimientos[] = {"CODIGOTIENDA", "CODIGOCAJA", "FECHAMOVIMIENTO",
                                            "TIPOMOVIMIENTO"};

template <size_t N>
void comprobarColumnas(const std::optional<TTablaCompacta>& t, const QString& fichero,
                       const char* const (&columnas)[N])
{
    if (!t)
        return;
    for (const char* c : columnas)
        if (t->columnas->indice(QLatin1String(c)) < 0)
            throw Error(
                QStringLiteral("El fichero %1 no tiene la columna %2.").arg(fichero, QLatin1String(c)));
}

} // namespace

void TDatosTicketsRecepcion::CargarPaqueteTickets(const QString& carpeta)
{
    // Nothing of an earlier package stays loaded, whatever fails below.
    IBCDSImportacionTickets.reset();
    IBCDSImportacionLineasTicket.reset();
    IBCDSImportacionMovCaja.reset();
    clientesPaquete_ = EstadoClientes::Pendiente;
    carpetaPaquete_.clear();
    auto cabeceras = TFicherosTabla::LeerFicheroTablaCompacta(carpeta, QStringLiteral("Cabeceras_Ticket"));
    auto lineas = TFicherosTabla::LeerFicheroTablaCompacta(carpeta, QStringLiteral("Lineas_Ticket"));
    auto movimientos = TFicherosTabla::LeerFicheroTablaCompacta(carpeta, QStringLiteral("Movimientos_Caja"));
    comprobarColumnas(cabeceras,
                      TFicherosTabla::BuscarFicheroTabla(carpeta, QStringLiteral("Cabeceras_Ticket")),
                      kColumnasCabeceras);
    comprobarColumnas(lineas, TFicherosTabla::BuscarFicheroTabla(carpeta, QStringLiteral("Lineas_Ticket")),
                      kColumnasLineas);
    comprobarColumnas(movimientos,
                      TFicherosTabla::BuscarFicheroTabla(carpeta, QStringLiteral("Movimientos_Caja")),
                      kColumnasMovimientos);
    IBCDSImportacionTickets = std::move(cabeceras);
    IBCDSImportacionLineasTicket = std::move(lineas);
    IBCDSImportacionMovCaja = std::move(movimientos);
    carpetaPaquete_ = carpeta;
}

TCajaCentral TDatosTicketsRecepcion::BuscarCaja(const QString& codigoTienda, const QString& codigoCaja)
{
    fb::Statement& st = sentencias_.get(bd_.IBTransactionHistorico, SentenciaBuscarCaja());
    st.setString(QStringLiteral("ParCodigoTienda"), codigoTienda);
    st.setString(QStringLiteral("ParCodigoCaja"), codigoCaja);
    st.execute();
    TCajaCentral c;
    if (st.fetch()) {
        c.IdCaja = traspasos::IdDe(st.value(0));
        c.Tienda = traspasos::IdDe(st.value(1));
        c.Moneda = traspasos::IdDe(st.value(2));
        c.Almacen = traspasos::IdDe(st.value(3));
        c.SerieOficial = traspasos::IdDe(st.value(4));
        c.SeriePrivado = traspasos::IdDe(st.value(5));
    }
    st.closeCursor();
    return c;
}

TCajaCentral TDatosTicketsRecepcion::BuscarCajaTienda(const QString& codigoTienda, const QString& codigoCaja)
{
    return BuscarCaja(codigoTienda, codigoCaja);
}

// The first column of the first row of a prepared one-parameter lookup, 0 when none.
int TDatosTicketsRecepcion::buscarId(fb::Transaction& tr, const QString& sql, const QVariant& valor)
{
    fb::Statement& q = sentencias_.get(tr, sql);
    q.setValue(q.paramNames().first(), valor);
    q.execute();
    const int id = q.fetch() ? traspasos::IdDe(q.value(0)) : 0;
    q.closeCursor();
    return id;
}

int TDatosTicketsRecepcion::BuscarSerie(const QString& codigoSerie)
{
    return buscarId(bd_.IBTransactionHistorico, SentenciaBuscarSerie(), codigoSerie);
}

int TDatosTicketsRecepcion::BuscarArticulo(const QString& codigoArticulo)
{
    return buscarId(bd_.IBTransactionV7SQL, SentenciaBuscarArticulo(), codigoArticulo);
}

int TDatosTicketsRecepcion::BuscarSerieCaja(const TCajaCentral& caja, const QString& codigoSerie,
                                            bool oficial)
{
    const int propia = oficial ? caja.SerieOficial : caja.SeriePrivado;
    if (codigoSerie.isEmpty())
        return propia;
    fb::Statement& q = sentencias_.get(bd_.IBTransactionHistorico, SentenciaBuscarSerieCaja());
    q.setString(QStringLiteral("ParCodigo"), codigoSerie);
    q.setInt(QStringLiteral("ParOficial"), caja.SerieOficial);
    q.setInt(QStringLiteral("ParPrivado"), caja.SeriePrivado);
    q.execute();
    int encontrada = 0;
    while (q.fetch()) {
        const int id = traspasos::IdDe(q.value(0));
        if (encontrada == 0 || id == propia)
            encontrada = id;
    }
    q.closeCursor();
    // A code the till's series do not have: the till's own series all the same, never one of
    // another store.
    return encontrada != 0 ? encontrada : propia;
}

std::vector<TTipoIvaCentral> TDatosTicketsRecepcion::TiposIva()
{
    std::vector<TTipoIvaCentral> tipos;
    fb::Statement q(bd_.IBTransactionV7SQL);
    q.prepare(SentenciaTiposIva());
    q.execute();
    while (q.fetch())
        tipos.push_back({traspasos::IdDe(q.value(0)), q.value(1), q.value(2)});
    return tipos;
}

int TDatosTicketsRecepcion::BuscarIVA(const QVariant& idIva, const QVariant& porcentajeIva)
{
    return ElegirIVA(TiposIva(), idIva, porcentajeIva, QVariant());
}

// Closes the two statements and, for the first row of a table, prepares them.
void TDatosTicketsRecepcion::prepararSentenciasHistorico(const QString& existencia, const QString& insercion)
{
    for (fb::Statement* st : {existenciaHistorico_, insercionHistorico_})
        if (st)
            st->closeCursor();
    if (existenciaHistorico_)
        return;
    existenciaHistorico_ = &sentencias_.get(bd_.IBTransactionHistorico, existencia);
    insercionHistorico_ = &sentencias_.get(bd_.IBTransactionHistorico, insercion);
}

// Runs the existence check of the current table: true when its CUENTA is above 0.
bool TDatosTicketsRecepcion::existeFilaHistorico()
{
    fb::Statement& st = *existenciaHistorico_;
    st.execute();
    const bool existe = st.fetch() && st.value(QStringLiteral("CUENTA")).toInt() > 0;
    st.closeCursor();
    return existe;
}

// Runs the insert and returns the id its RETURNING gives (0 without one); its group commits it.
int TDatosTicketsRecepcion::insertarHistorico()
{
    fb::Statement& st = *insercionHistorico_;
    st.execute();
    const int id = st.fetch() ? traspasos::IdDe(st.value(0)) : 0;
    st.closeCursor();
    return id;
}

// The header's columns, then what the head office gives it. The store's customer id means
// nothing here: the customer of the same code does (0: none).
void TDatosTicketsRecepcion::asignarCabecera(fb::Statement& ins, const TParametrosFila& parametros,
                                             const TFilaCompacta& cabecera, int tienda, int moneda,
                                             int almacen, int serie, int caja, int cliente)
{
    parametros.Asignar(ins, cabecera);
    ins.setInt(QStringLiteral("TIENDA"), tienda);
    ins.setInt(QStringLiteral("CAJA"), caja);
    ins.setInt(QStringLiteral("SERIETICKET"), serie);
    ins.setInt(QStringLiteral("ALMACEN"), almacen);
    ins.setInt(QStringLiteral("MONEDA"), moneda);
    for (const char* nulo : {"NUMERO_ENVIO", "IDALBARAN"})
        if (ins.hasParam(QLatin1String(nulo)))
            ins.setNull(QLatin1String(nulo));
    if (ins.hasParam(QStringLiteral("CLIENTE")))
        ins.setValue(QStringLiteral("CLIENTE"), cliente != 0 ? QVariant(cliente) : QVariant());
}

int TDatosTicketsRecepcion::ActualizarMovimientoCaja(TGrupo& grupo, const TFilaCompacta& movimiento,
                                                     int tienda, int caja, int serie, QStringList& fallos)
{
    for (int esperas = 0;; ++esperas) {
        try {
            prepararSentenciasHistorico(SentenciaExisteMovimientoCaja(), insercionMovimientos_);
            fb::Statement& existe = *existenciaHistorico_;
            existe.setInt(QStringLiteral("ParTienda"), tienda);
            existe.setInt(QStringLiteral("ParCaja"), caja);
            existe.setValue(QStringLiteral("ParFecha"), movimiento.valor(QStringLiteral("FECHAMOVIMIENTO")));
            existe.setValue(QStringLiteral("ParTipoMovimiento"),
                            movimiento.valor(QStringLiteral("TIPOMOVIMIENTO")).toString());
            // Two real movements of one instant differ in amount or concept; only a true
            // repeat is discarded.
            existe.setValue(QStringLiteral("ParImporte"),
                            movimiento.valor(QStringLiteral("IMPORTEMOVIMIENTO")));
            existe.setValue(QStringLiteral("ParConcepto"), movimiento.valor(QStringLiteral("CONCEPTO")));
            if (existeFilaHistorico()) {
                movimientoRepetido_ = true;
                return 0;
            }
            fb::Statement& ins = *insercionHistorico_;
            if (!parametrosMovimiento_)
                parametrosMovimiento_.emplace(ins, *movimiento.tabla->columnas);
            parametrosMovimiento_->Asignar(ins, movimiento);
            ins.setInt(QStringLiteral("TIENDA"), tienda);
            ins.setInt(QStringLiteral("CAJA"), caja);
            // The store's series id names no series here: the head office's of the same code.
            if (ins.hasParam(QStringLiteral("SERIETICKET"))) {
                if (serie != 0)
                    ins.setInt(QStringLiteral("SERIETICKET"), serie);
                else
                    ins.setNull(QStringLiteral("SERIETICKET"));
            }
            if (ins.hasParam(QStringLiteral("NUMERO_ENVIO")))
                ins.setNull(QStringLiteral("NUMERO_ENVIO"));
            grupo.Empezar();
            const int id = insertarHistorico();
            grupo.Terminar();
            return id;
        } catch (const std::exception& e) {
            if (fb::connectionLost(e)) {
                deshacerSinConexion(bd_.IBTransactionHistorico);
                throw;
            }
            insercionHistorico_->closeCursor();
            grupo.Deshacer();
            const Rechazo r = rechazo(e, esperas);
            if (r == Rechazo::Esperar) {
                // The other import may be waiting on this group's rows in turn.
                grupo.Confirmar();
                QThread::msleep(kPausaConflictoMs);
                continue; // looked up again: the other process's copy, once committed, is found
            }
            if (r == Rechazo::Fallo)
                fallos << traspasos::FalloFila(avisos_, e, QStringLiteral("HISTORICOMOVIMIENTOSCAJA"),
                                               bd_.IBDBHistorico.path());
            else
                movimientoRepetido_ = true;
            return 0;
        }
    }
}

namespace {

// A row of the package's headers or lines with the received ticket id it belongs to.
struct FilaDeTicket {
    int ticket = 0;
    int fila = 0;
    bool operator<(const FilaDeTicket& o) const
    {
        return ticket != o.ticket ? ticket < o.ticket : fila < o.fila;
    }
    static bool antes(const FilaDeTicket& f, int ticket) { return f.ticket < ticket; }
};

// The till of the movements being read, looked up only when the store or till code changes
// (the store's order makes that rare); an unknown one is named once in the result.
struct CajaEnCurso {
    QString tienda = kMarcaCodigo;
    QString caja = kMarcaCodigo;
    TCajaCentral datos;

    template <class Buscar>
    const TCajaCentral& de(const TFilaCompacta& fila, TResultadoImportacion& resultado, Buscar buscar)
    {
        const QString codigoTienda = fila.valor(QStringLiteral("CODIGOTIENDA")).toString();
        const QString codigoCaja = fila.valor(QStringLiteral("CODIGOCAJA")).toString();
        if (codigoCaja != caja || codigoTienda != tienda) {
            caja = codigoCaja;
            tienda = codigoTienda;
            datos = buscar(codigoTienda, codigoCaja);
            const QString aviso = TextoCajaDesconocida(codigoTienda, codigoCaja);
            if (datos.IdCaja == 0 && !resultado.CajasDesconocidas.contains(aviso))
                resultado.CajasDesconocidas << aviso;
        }
        return datos;
    }
};

void avisarCajasDesconocidas(traspasos::TReceptorAvisos& receptor, const QStringList& avisos,
                             const QString& que)
{
    if (avisos.isEmpty())
        return;
    receptor.Advertencia(QStringLiteral("Atención, %1 descartados:\r\n\r\n").arg(que) +
                         avisos.join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\n\r\nDé de alta la caja y vuelva a importar el paquete."));
}

// The counts of one part of an import.
void informarCuenta(traspasos::TReceptorAvisos& receptor, const QString& que, int procesados, int descartados)
{
    const QString cuenta = QStringLiteral("Total %1 Procesados : %2\r\nTotal %1 Descartados: %3")
                               .arg(que)
                               .arg(procesados)
                               .arg(descartados);
    if (descartados > 0)
        receptor.Advertencia(
            QStringLiteral("Atención, %1 no procesados.\r\n-------------------------------------\r\n\r\n")
                .arg(que) +
            cuenta);
    else
        receptor.Aviso(cuenta);
}

} // namespace

namespace {

// The head office's ticket numbers of one till and series within a span: read once instead of
// one existence query per ticket (the range walks the unique key's index).
const QString kNumerosRecibidos = QStringLiteral(
    "SELECT NUMEROTICKET FROM HISTORICOCABECERASTICKET\r\n"
    "WHERE (TIENDA = :ParTienda) AND (CAJA = :ParCaja) AND (SERIETICKET = :ParSerie) AND\r\n"
    "      (NUMEROTICKET BETWEEN :ParDesde AND :ParHasta)");

} // namespace

// What the head office has, from its two databases. The answers a package asks again (its
// till, its series, a customer's code, an article) are kept for the run.
class TDatosTicketsRecepcion::TCentralBD : public TCentralTickets {
public:
    // The span of the package's ticket numbers of each store and till code ("tienda|caja").
    using Rangos = QHash<QString, std::pair<qint64, qint64>>;
    TCentralBD(TDatosTicketsRecepcion& r, fb::Statement& existe, Rangos rangos)
        : r_(r), existe_(existe), rangos_(std::move(rangos)),
          huecoTienda_(existe.paramSlots(QStringLiteral("ParTienda"))),
          huecoCaja_(existe.paramSlots(QStringLiteral("ParCaja"))),
          huecoSerie_(existe.paramSlots(QStringLiteral("ParSerie"))),
          huecoNumero_(existe.paramSlots(QStringLiteral("ParNumero")))
    {
    }
    // Looked up only when the store or till code changes: the store's order makes that rare.
    TCajaCentral Caja(const QString& codigoTienda, const QString& codigoCaja) override
    {
        if (codigoCaja != caja_ || codigoTienda != tienda_) {
            caja_ = codigoCaja;
            tienda_ = codigoTienda;
            datosCaja_ = r_.BuscarCaja(codigoTienda, codigoCaja);
            const auto rango = rangos_.constFind(codigoTienda + QLatin1Char('|') + codigoCaja);
            rango_ = rango == rangos_.cend() ? std::pair<qint64, qint64>{1, 0} : *rango;
        }
        return datosCaja_;
    }
    int Serie(const TCajaCentral& caja, const QString& codigoSerie, bool oficial) override
    {
        const QString clave = QStringLiteral("%1|%2|").arg(caja.IdCaja).arg(int(oficial)) + codigoSerie;
        auto it = series_.find(clave);
        if (it == series_.end())
            it = series_.insert(clave, r_.BuscarSerieCaja(caja, codigoSerie, oficial));
        return *it;
    }
    // Asked after the till of the same ticket (Caja): its numbers within the span of the
    // package's tickets of that till are read once; the tickets this run writes join them.
    bool Recibido(const TCajaCentral& caja, int serie, const QVariant& numero) override
    {
        bool esNumero = false;
        const qint64 n = numero.isNull() ? 0 : numero.toLongLong(&esNumero);
        if (!esNumero || n < rango_.first || n > rango_.second)
            return RecibidoEnBD(caja, serie, numero);
        return numeros(caja, serie).count(n) > 0;
    }
    void Escrito(const TCajaCentral& caja, int serie, const QVariant& numero)
    {
        bool esNumero = false;
        const qint64 n = numero.isNull() ? 0 : numero.toLongLong(&esNumero);
        if (esNumero)
            numeros(caja, serie).insert(n);
    }
    // The database's answer now: after waiting on another import, what it committed counts.
    bool RecibidoEnBD(const TCajaCentral& caja, int serie, const QVariant& numero)
    {
        existe_.setValue(huecoTienda_, caja.Tienda);
        existe_.setValue(huecoCaja_, caja.IdCaja);
        existe_.setValue(huecoSerie_, serie);
        existe_.setValue(huecoNumero_, numero);
        existe_.execute();
        const bool presente = existe_.fetch() && existe_.value(0).toInt() > 0;
        existe_.closeCursor();
        return presente;
    }
    std::optional<int> ClienteTraducido(int clienteRecibido) override
    {
        return BuscarNuevoId(r_.maestros_.MapasIds[tcClientes], clienteRecibido);
    }
    int ClientePorCodigo(const QString& codigo) override
    {
        auto it = clientes_.find(codigo);
        if (it == clientes_.end())
            it = clientes_.insert(
                codigo, r_.buscarId(r_.bd_.IBTransactionV7SQL, SentenciaBuscarClienteCodigo(), codigo));
        return *it;
    }
    int Articulo(const QString& codigo)
    {
        auto it = articulos_.find(codigo);
        if (it == articulos_.end())
            it = articulos_.insert(codigo, r_.BuscarArticulo(codigo));
        return *it;
    }

private:
    std::unordered_set<qint64>& numeros(const TCajaCentral& caja, int serie)
    {
        const auto clave = std::make_tuple(caja.Tienda, caja.IdCaja, serie);
        auto it = numeros_.find(clave);
        if (it != numeros_.end())
            return it->second;
        std::unordered_set<qint64>& leidos = numeros_[clave];
        fb::Statement& q = r_.sentencias_.get(r_.bd_.IBTransactionHistorico, kNumerosRecibidos);
        q.setInt(QStringLiteral("ParTienda"), caja.Tienda);
        q.setInt(QStringLiteral("ParCaja"), caja.IdCaja);
        q.setInt(QStringLiteral("ParSerie"), serie);
        q.setValue(QStringLiteral("ParDesde"), rango_.first);
        q.setValue(QStringLiteral("ParHasta"), rango_.second);
        q.execute();
        while (q.fetch())
            leidos.insert(q.value(0).toLongLong());
        q.closeCursor();
        return leidos;
    }

    TDatosTicketsRecepcion& r_;
    fb::Statement& existe_;
    const Rangos rangos_;
    std::pair<qint64, qint64> rango_{1, 0}; // of the till asked last: empty
    std::map<std::tuple<int, int, int>, std::unordered_set<qint64>> numeros_;
    const std::vector<int> huecoTienda_, huecoCaja_, huecoSerie_, huecoNumero_;
    QString tienda_ = kMarcaCodigo, caja_ = kMarcaCodigo;
    TCajaCentral datosCaja_;
    QHash<QString, int> series_, clientes_, articulos_;
};

// The loaded package's headers and lines in the order the import walks them, with the columns
// it reads. The headers go in the order of their ids, the lines by their ticket, both in file
// order among equals: a ticket's lines are one run of `lineas`. A line of no header is counted
// and left out.
struct TDatosTicketsRecepcion::TPaqueteOrdenado {
    const TTablaCompacta& ficheroCabeceras;
    const TTablaCompacta* ficheroLineas = nullptr;
    std::vector<FilaDeTicket> cabeceras, lineas;
    int lineasSinCabecera = 0;
    int cTienda = -1, cCaja = -1, cNumero = -1, cOficial = -1, cSerie = -1, cCliente = -1,
        cCodigoCliente = -1;
    int cNumeroLinea = -1, cArticulo = -1, cIva = -1, cPorcentajeIva = -1, cRecargo = -1;

    TPaqueteOrdenado(const TTablaCompacta& c, const TTablaCompacta* l) : ficheroCabeceras(c), ficheroLineas(l)
    {
        const auto columnaCabecera = [&](const char* n) { return c.columnas->indice(QLatin1String(n)); };
        const auto columnaLinea = [&](const char* n) {
            return l ? l->columnas->indice(QLatin1String(n)) : -1;
        };
        cTienda = columnaCabecera("CODIGOTIENDA");
        cCaja = columnaCabecera("CODIGOCAJA");
        cNumero = columnaCabecera("NUMEROTICKET");
        cOficial = columnaCabecera("OFICIALSN");
        cSerie = columnaCabecera("CODIGOSERIE");
        cCliente = columnaCabecera("CLIENTE");
        cCodigoCliente = columnaCabecera("CODIGOCLIENTE");
        cNumeroLinea = columnaLinea("NUMEROLINEA");
        cArticulo = columnaLinea("CODIGOARTICULO");
        cIva = columnaLinea("IVA");
        cPorcentajeIva = columnaLinea("PORCENTAJEIVA");
        cRecargo = columnaLinea("PORCENTAJERECARGO");
        const int total = c.filas(), columnaId = columnaCabecera("IDTICKET");
        cabeceras.resize(size_t(total));
        for (int i = 0; i < total; ++i)
            cabeceras[size_t(i)] = {traspasos::IdDe(c.valor(i, columnaId)), i};
        std::sort(cabeceras.begin(), cabeceras.end());
        if (!l)
            return;
        const int columnaTicket = l->columnas->indice(QStringLiteral("TICKET"));
        lineas.reserve(size_t(l->filas()));
        for (int i = 0; i < l->filas(); ++i) {
            const int ticket = traspasos::IdDe(l->valor(i, columnaTicket));
            const auto cab = std::lower_bound(cabeceras.begin(), cabeceras.end(), ticket,
                                              FilaDeTicket::antes);
            if (cab != cabeceras.end() && cab->ticket == ticket)
                lineas.push_back({ticket, i});
            else
                ++lineasSinCabecera;
        }
        std::sort(lineas.begin(), lineas.end());
    }
    // A second header of the id before it: its lines went with the first.
    bool IdRepetido(size_t i) const { return i > 0 && cabeceras[i - 1].ticket == cabeceras[i].ticket; }
    // The header at `i` with its lines, as the decision reads it.
    void Leer(size_t i, TTicketRecibido& ticket) const
    {
        const int fila = cabeceras[i].fila, id = cabeceras[i].ticket;
        const auto cabecera = [&](int columna) { return ficheroCabeceras.valor(fila, columna); };
        ticket.CodigoTienda = cabecera(cTienda).toString();
        ticket.CodigoCaja = cabecera(cCaja).toString();
        ticket.Numero = cabecera(cNumero);
        ticket.Oficial = cabecera(cOficial).toInt() == 1;
        ticket.CodigoSerie = cabecera(cSerie).toString();
        ticket.Cliente = traspasos::IdDe(cabecera(cCliente));
        ticket.CodigoCliente = cabecera(cCodigoCliente).toString();
        ticket.Lineas.clear();
        for (auto it = std::lower_bound(lineas.begin(), lineas.end(), id, FilaDeTicket::antes);
             it != lineas.end() && it->ticket == id; ++it) {
            const auto linea = [&](int columna) { return ficheroLineas->valor(it->fila, columna); };
            ticket.Lineas.push_back({it->fila, linea(cNumeroLinea), linea(cArticulo).toString(), linea(cIva),
                                     linea(cPorcentajeIva), linea(cRecargo)});
        }
    }
    // The span of the package's numbers of each till, for the head office's to be read once.
    TCentralBD::Rangos Rangos() const
    {
        TCentralBD::Rangos rangos;
        for (int i = 0; i < ficheroCabeceras.filas(); ++i) {
            bool esNumero = false;
            const QVariant numero = ficheroCabeceras.valor(i, cNumero);
            const qint64 n = numero.isNull() ? 0 : numero.toLongLong(&esNumero);
            if (!esNumero)
                continue;
            const QString clave = ficheroCabeceras.valor(i, cTienda).toString() + QLatin1Char('|') +
                ficheroCabeceras.valor(i, cCaja).toString();
            auto it = rangos.find(clave);
            if (it == rangos.end())
                rangos.insert(clave, {n, n});
            else
                *it = {std::min(it->first, n), std::max(it->second, n)};
        }
        return rangos;
    }
};

// The two inserts of a ticket, each value by the position of its parameter, found once.
struct TDatosTicketsRecepcion::TInsercionTickets {
    fb::Statement& cabecera;
    fb::Statement& linea;
    TParametrosFila parametrosCabecera, parametrosLinea;
    std::vector<int> huecoTicket, huecoArticulo, huecoIva;
};

// The counts of the run; `confirmado` holds them as of the last commit.
struct TDatosTicketsRecepcion::TCuentasTickets {
    int procesados = 0, descartados = 0, repetidos = 0, lineasProcesadas = 0, lineasDescartadas = 0,
        lineasRepetidas = 0;
    void En(TResultadoImportacion& r) const
    {
        r.TicketsProcesados = procesados;
        r.TicketsDescartados = descartados;
        r.TicketsRepetidos = repetidos;
        r.LineasProcesadas = lineasProcesadas;
        r.LineasDescartadas = lineasDescartadas;
        r.LineasRepetidas = lineasRepetidas;
    }
};

// Customers that could not be written leave out only the tickets whose customer the head office
// does not have: the others go in, and the package stays for a retry.
void TDatosTicketsRecepcion::importarClientesPaquete(TResultadoImportacion& resultado)
{
    const TDatosMaestros::TResultadoTabla clientes = maestros_.ImportarTabla(
        tcClientes, QStringLiteral("CLIENTES"), QStringLiteral("Clientes"), carpetaPaquete_, false, true,
        true);
    resultado.Fallos << clientes.Fallos;
    clientesPaquete_ = clientes ? EstadoClientes::Importados : EstadoClientes::Fallidos;
    resultado.ClientesFallidos = !clientes;
}

// The inserts of the history's ticket tables, their columns read from the catalogue once per
// connection: a poll's packages share the statements.
TDatosTicketsRecepcion::TInsercionTickets
TDatosTicketsRecepcion::prepararInsercionesTickets(const TPaqueteOrdenado& p)
{
    const QString tablaCabeceras = QStringLiteral("HISTORICOCABECERASTICKET");
    const QString tablaLineas = QStringLiteral("HISTORICOLINEASTICKET");
    if (insercionCabeceras_.isEmpty() || insercionLineas_.isEmpty()) {
        insercionCabeceras_ =
            QStringLiteral("INSERT INTO HISTORICOCABECERASTICKET(%1)\r\nVALUES (%2)\r\nRETURNING IDTICKET")
                .arg(ficheros_.ListaCamposTabla(tablaCabeceras, false, true, false, false),
                     ficheros_.ListaCamposTabla(tablaCabeceras, true, true, false, false));
        insercionLineas_ = QStringLiteral("INSERT INTO HISTORICOLINEASTICKET(%1)\r\nVALUES (%2)")
                               .arg(ficheros_.ListaCamposTabla(tablaLineas, false, true, false, false),
                                    ficheros_.ListaCamposTabla(tablaLineas, true, true, false, false));
    }
    fb::Statement& cabecera = sentencias_.get(bd_.IBTransactionHistorico, insercionCabeceras_);
    fb::Statement& linea = sentencias_.get(bd_.IBTransactionHistorico, insercionLineas_);
    return {cabecera,
            linea,
            TParametrosFila(cabecera, *p.ficheroCabeceras.columnas),
            p.ficheroLineas ? TParametrosFila(linea, *p.ficheroLineas->columnas) : TParametrosFila(),
            linea.paramSlots(QStringLiteral("TICKET")),
            linea.paramSlots(QStringLiteral("ARTICULO")),
            linea.paramSlots(QStringLiteral("IVA"))};
}

// Counts a ticket that stays out; true when the decision is to write it.
bool TDatosTicketsRecepcion::anotarDecision(const TDecisionTicket& d, TCuentasTickets& c,
                                            TResultadoImportacion& resultado)
{
    switch (d.Destino) {
    case TDecisionTicket::Escribir:
        return true;
    case TDecisionTicket::CajaDesconocida:
        if (!resultado.CajasDesconocidas.contains(d.Motivo))
            resultado.CajasDesconocidas << d.Motivo;
        break;
    case TDecisionTicket::Repetido:
        ++c.repetidos;
        break;
    case TDecisionTicket::SinCliente:
        resultado.TicketsSinCliente << d.Motivo;
        break;
    }
    ++c.descartados;
    c.lineasDescartadas += d.LineasDescartadas;
    return false;
}

// Writes the ticket whole, with all its lines, or not at all. A lock conflict with another
// import waits for it and looks again; a refusal of the database is told and kept in `fallos`.
TDatosTicketsRecepcion::TEscrito
TDatosTicketsRecepcion::escribirTicket(TGrupo& grupo, TCentralBD& central, TInsercionTickets& ins,
                                       const TPaqueteOrdenado& p, size_t i, const TDecisionTicket& d,
                                       const QVariant& numero, QStringList& fallos)
{
    const TFilaCompacta c{&p.ficheroCabeceras, p.cabeceras[i].fila};
    for (int esperas = 0;; ++esperas) {
        const char* tabla = "HISTORICOCABECERASTICKET";
        try {
            grupo.Empezar();
            asignarCabecera(ins.cabecera, ins.parametrosCabecera, c, d.Caja.Tienda, d.Caja.Moneda,
                            d.Caja.Almacen, d.Serie, d.Caja.IdCaja, d.Cliente);
            ins.cabecera.execute();
            const int idTicket = ins.cabecera.fetch() ? traspasos::IdDe(ins.cabecera.value(0)) : 0;
            ins.cabecera.closeCursor();
            tabla = "HISTORICOLINEASTICKET";
            for (const TLineaAEscribir& l : d.Lineas) {
                ins.parametrosLinea.Asignar(ins.linea, TFilaCompacta{p.ficheroLineas, l.Fila});
                ins.linea.setValue(ins.huecoTicket, idTicket);
                ins.linea.setValue(ins.huecoArticulo, central.Articulo(l.CodigoArticulo));
                ins.linea.setValue(ins.huecoIva, l.Iva);
                ins.linea.execute();
            }
            grupo.Terminar();
            central.Escrito(d.Caja, d.Serie, numero);
            return TEscrito::Escrito;
        } catch (const std::exception& e) {
            if (fb::connectionLost(e)) {
                deshacerSinConexion(bd_.IBTransactionHistorico);
                throw;
            }
            ins.cabecera.closeCursor();
            grupo.Deshacer();
            const Rechazo r = rechazo(e, esperas);
            if (r == Rechazo::Repetida)
                return TEscrito::Repetido;
            if (r == Rechazo::Fallo) {
                fallos << traspasos::FalloFila(avisos_, e, QLatin1String(tabla), bd_.IBDBHistorico.path());
                return TEscrito::Rechazado;
            }
            // The other import may be waiting on this group's rows in turn.
            grupo.Confirmar();
            QThread::msleep(kPausaConflictoMs);
            if (central.RecibidoEnBD(d.Caja, d.Serie, numero))
                return TEscrito::Repetido;
        }
    }
}

// Every header of the loaded package: decided, written or left out, and counted; the group
// commits as it fills and at the end.
void TDatosTicketsRecepcion::importarCabeceras(TGrupo& grupo, TCuentasTickets& c,
                                               TResultadoImportacion& resultado)
{
    const TPaqueteOrdenado p(*IBCDSImportacionTickets,
                             IBCDSImportacionLineasTicket ? &*IBCDSImportacionLineasTicket : nullptr);
    existenciaHistorico_ = insercionHistorico_ = nullptr;
    TInsercionTickets ins = prepararInsercionesTickets(p);
    const std::vector<TTipoIvaCentral> ivas = TiposIva();
    TCentralBD central(*this, sentencias_.get(bd_.IBTransactionHistorico, SentenciaExisteTicket()),
                       p.Rangos());
    c.lineasDescartadas = resultado.LineasSinCabecera = p.lineasSinCabecera;
    // The tickets of this package by till, series and number: a second header of one of them is
    // the package's fault, not a ticket the head office has.
    std::set<std::tuple<int, int, qint64>> vistos;
    TTicketRecibido ticket; // one for the run: its lines keep their room
    const int total = int(p.cabeceras.size());
    for (size_t i = 0; i < p.cabeceras.size(); ++i) {
        traspasos::Progreso(avisos_, int(i), total, QStringLiteral("Cabeceras de Ticket"), false);
        if (p.IdRepetido(i)) {
            ++c.descartados;
            ++resultado.CabecerasRepetidas;
            continue;
        }
        p.Leer(i, ticket);
        const int numLineas = int(ticket.Lineas.size());
        const TDecisionTicket d = DecidirTicket(ticket, central, resultado.ClientesFallidos, ivas);
        if ((d.Destino == TDecisionTicket::Escribir || d.Destino == TDecisionTicket::Repetido) &&
            !esNulo(ticket.Numero) &&
            !vistos.insert(std::make_tuple(d.Caja.IdCaja, d.Serie, ticket.Numero.toLongLong())).second) {
            ++c.descartados;
            ++resultado.CabecerasRepetidas;
            c.lineasDescartadas += numLineas;
            continue;
        }
        if (!anotarDecision(d, c, resultado))
            continue;
        switch (escribirTicket(grupo, central, ins, p, i, d, ticket.Numero, resultado.Fallos)) {
        case TEscrito::Escrito:
            ++c.procesados;
            c.lineasProcesadas += int(d.Lineas.size());
            c.lineasDescartadas += d.LineasDescartadas;
            c.lineasRepetidas += d.LineasDescartadas;
            break;
        case TEscrito::Repetido:
            ++c.repetidos;
            [[fallthrough]];
        case TEscrito::Rechazado:
            ++c.descartados;
            c.lineasDescartadas += numLineas;
            break;
        }
        if (grupo.Lleno())
            grupo.Confirmar();
    }
    grupo.Confirmar();
}

// The boxes of the counts of a hand import that gives none of its own.
void TDatosTicketsRecepcion::informarTickets(const TResultadoImportacion& r)
{
    if (!InformarCuentas || desatendido_)
        return;
    avisarCajasDesconocidas(avisos_, r.CajasDesconocidas, QStringLiteral("tickets"));
    if (!r.TicketsSinCliente.isEmpty())
        avisos_.Advertencia(
            QStringLiteral("Atención, tickets descartados: la central no tiene su cliente.\r\n\r\n") +
            r.TicketsSinCliente.join(QStringLiteral("\r\n")));
    informarCuenta(avisos_, QStringLiteral("Tickets"), r.TicketsProcesados, r.TicketsDescartados);
    if (r.TicketsProcesados > 0)
        avisos_.Aviso(QStringLiteral("Total Líneas Procesadas : %1\r\nTotal Líneas Descartadas: %2")
                          .arg(r.LineasProcesadas)
                          .arg(r.LineasDescartadas));
}

void TDatosTicketsRecepcion::AbrirGestion()
{
    const fb::Database& gestion = bd_.IBDBVorlan7SQL;
    if (gestion.connected() && !gestion.lost() && gestion.path() == sitio_.Parametros.RutaBDV7)
        return;
    bd_.ConectarBDV7(sitio_.Parametros.RutaBDV7);
}

void TDatosTicketsRecepcion::soltarGestion() noexcept
{
    try {
        if (!MantenerGestion) {
            bd_.ConectarBDV7(QString());
            return;
        }
        for (fb::Transaction* tr : {&bd_.IBTransactionV7SQL, &bd_.IBTTriggers})
            if (tr->inTransaction())
                tr->rollback();
    } catch (const std::exception&) {
        // A connection lost: its next use attaches it again.
    }
}

const fb::Database& TDatosTicketsRecepcion::perdida() const
{
    return bd_.IBDBVorlan7SQL.lost() && !bd_.IBDBHistorico.lost() ? bd_.IBDBVorlan7SQL : bd_.IBDBHistorico;
}

TResultadoImportacion TDatosTicketsRecepcion::ImportarTickets()
{
    TResultadoImportacion resultado;
    std::optional<traspasos::TEspera> espera;
    // Outside the try: what was written before a failure is counted too, as of the last commit.
    TCuentasTickets cuentas, confirmado;
    TGrupo grupo(*this, TicketsPorGrupo, [&] { confirmado = cuentas; });
    // Without a loaded package there is no folder to take customers from.
    if (carpetaPaquete_.isEmpty())
        return resultado;
    try {
        AbrirGestion();
        // Tickets without their customers would be written with the customer lost.
        importarClientesPaquete(resultado);
        if (!IBCDSImportacionTickets || IBCDSImportacionTickets->filas() == 0) {
            if (MantenerGestion)
                soltarGestion();
            return resultado;
        }
        comprobarColumnas(IBCDSImportacionTickets, QStringLiteral("Cabeceras_Ticket.QV"), kColumnasCabeceras);
        comprobarColumnas(IBCDSImportacionLineasTicket, QStringLiteral("Lineas_Ticket.QV"), kColumnasLineas);
        espera.emplace(avisos_);
        importarCabeceras(grupo, cuentas, resultado);
        cuentas.En(resultado);
        // The wait window goes first: a box under it would not be seen.
        espera.reset();
        informarTickets(resultado);
        soltarGestion();
    } catch (const traspasos::TDetenido&) {
        // A polite stop keeps the whole tickets: it comes between two of them.
        grupo.ConfirmarSiSePuede();
        if (MantenerGestion)
            soltarGestion();
        throw;
    } catch (const std::exception& e) {
        espera.reset();
        // The tickets done before a failure outside them stay; with the connection, the open group goes.
        if (!fb::connectionLost(e) && dynamic_cast<const traspasos::TConexionPerdida*>(&e) == nullptr)
            grupo.ConfirmarSiSePuede();
        resultado.Error = true;
        confirmado.En(resultado);
        resultado.Fallos << bd_.FalloImportacion(avisos_, e, perdida());
        if (MantenerGestion)
            soltarGestion();
    }
    return resultado;
}

TResultadoImportacion TDatosTicketsRecepcion::ImportarMovimientosCaja()
{
    TResultadoImportacion resultado;
    std::optional<traspasos::TEspera> espera;
    // What the database holds: the counts as of the last commit of a group.
    int procesados = 0, descartados = 0, repetidos = 0;
    TResultadoImportacion confirmado;
    const auto anotar = [&] {
        confirmado.MovimientosProcesados = procesados;
        confirmado.MovimientosDescartados = descartados;
        confirmado.MovimientosRepetidos = repetidos;
    };
    TGrupo grupo(*this, TicketsPorGrupo, anotar);
    try {
        if (!IBCDSImportacionMovCaja || IBCDSImportacionMovCaja->filas() == 0)
            return resultado;
        // Cash movements name no customer: they go in whatever the package's customers did.
        comprobarColumnas(IBCDSImportacionMovCaja, QStringLiteral("Movimientos_Caja.QV"),
                          kColumnasMovimientos);
        const TTablaCompacta& movimientos = *IBCDSImportacionMovCaja;
        const int total = movimientos.filas();
        existenciaHistorico_ = insercionHistorico_ = nullptr;
        parametrosMovimiento_.reset();
        if (insercionMovimientos_.isEmpty())
            insercionMovimientos_ =
                QStringLiteral("INSERT INTO HISTORICOMOVIMIENTOSCAJA(%1)\r\nVALUES (%2)\r\n"
                               "RETURNING IDMOVIMIENTOSCAJA")
                    .arg(ficheros_.ListaCamposTabla(QStringLiteral("HISTORICOMOVIMIENTOSCAJA"), false, true,
                                                    false, false),
                         ficheros_.ListaCamposTabla(QStringLiteral("HISTORICOMOVIMIENTOSCAJA"), true, true,
                                                    false, false));
        espera.emplace(avisos_);
        CajaEnCurso enCurso;
        QHash<QString, int> series;
        // A movement without a series at the store has none here either.
        const auto serieMovimiento = [this, &series](const TFilaCompacta& m, const TCajaCentral& caja) {
            if (esNulo(m.valor(QStringLiteral("SERIETICKET"))))
                return 0;
            const bool oficial = m.valor(QStringLiteral("OFICIALSN")).toInt() == 1;
            const QString codigo = m.valor(QStringLiteral("CODIGOSERIE")).toString();
            const QString clave = QStringLiteral("%1|%2|").arg(caja.IdCaja).arg(int(oficial)) + codigo;
            auto it = series.find(clave);
            if (it == series.end())
                it = series.insert(clave, codigo.isEmpty() ? 0 : BuscarSerieCaja(caja, codigo, oficial));
            return *it;
        };
        for (int i = 0; i < total; ++i) {
            const TFilaCompacta m{&movimientos, i};
            const TCajaCentral caja = enCurso.de(
                m, resultado, [this](const QString& t, const QString& k) { return BuscarCajaTienda(t, k); });
            movimientoRepetido_ = false;
            const int nuevo = caja.IdCaja == 0
                ? 0
                : ActualizarMovimientoCaja(grupo, m, caja.Tienda, caja.IdCaja, serieMovimiento(m, caja),
                                           resultado.Fallos);
            nuevo != 0 ? ++procesados : ++descartados;
            if (nuevo == 0 && movimientoRepetido_)
                ++repetidos;
            if (grupo.Lleno())
                grupo.Confirmar();
            traspasos::Progreso(avisos_, i, total, QStringLiteral("Movimientos de Caja"), false);
        }
        grupo.Confirmar();
        resultado.MovimientosProcesados = procesados;
        resultado.MovimientosDescartados = descartados;
        resultado.MovimientosRepetidos = repetidos;
        espera.reset();
        if (InformarCuentas && !desatendido_) {
            avisarCajasDesconocidas(avisos_, resultado.CajasDesconocidas,
                                    QStringLiteral("movimientos de caja"));
            informarCuenta(avisos_, QStringLiteral("Movimientos"), procesados, descartados);
        }
        soltarGestion();
    } catch (const traspasos::TDetenido&) {
        // A polite stop keeps the whole movements.
        grupo.ConfirmarSiSePuede();
        throw;
    } catch (const std::exception& e) {
        espera.reset();
        if (!fb::connectionLost(e) && dynamic_cast<const traspasos::TConexionPerdida*>(&e) == nullptr)
            grupo.ConfirmarSiSePuede();
        resultado.Error = true;
        resultado.MovimientosProcesados = confirmado.MovimientosProcesados;
        resultado.MovimientosDescartados = confirmado.MovimientosDescartados;
        resultado.MovimientosRepetidos = confirmado.MovimientosRepetidos;
        resultado.Fallos << bd_.FalloImportacion(avisos_, e, perdida());
    }
    return resultado;
}
