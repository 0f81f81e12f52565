// Upserts of the master tables: each row is looked up in this database, updated or inserted,
// its references translated through the id maps of the tables imported before it.
#include "transfer/engine/DatosMaestros.h"
#include "platform/error/Error.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "transfer/engine/TramosPrecios.h"
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// Columns an article or customer insert fills itself when the file brings no value.
struct PorDefecto {
    // Serves both as the name looked up in the file's row (nuloFila) and as the statement
    // parameter filled (fijar), so it must match the column and its parameter alike.
    const char* columna;
    // An invalid QVariant, as for FechaUltimaCompra, means no fixed value: ActualizarArticulo then
    // takes the store's own date or the current time.
    QVariant valor;
};
// Each entry is used only when the file's row lacks the column or brings it null; a value from the
// file always wins.
const PorDefecto kDefectosArticulo[] = {{"AfectaStock", 1},
                                        {"PaginaCatalogo", 0},
                                        {"Concepto", 1},
                                        {"UsoCompra", 1},
                                        {"UsoVenta", 1},
                                        {"FechaUltimaCompra", {}},
                                        {"TIPODIMENSIONARTICULO", QStringLiteral("A")}};
// ActualizarCliente applies these whenever the row's value is missing or null, on updates as well
// as on inserts.
const PorDefecto kDefectosCliente[] = {{"AlbaranValorado", 0},    {"FacturaAgrupada", 1},
                                       {"FacturaAcumulada", 0},   {"FacturaPorAlbaran", 0},
                                       {"TransporteIncluido", 0}, {"ClienteFuturo", 0},
                                       {"CopiasFactura", 0},      {"Descuento1", 0.0},
                                       {"Descuento2", 0.0},       {"Comision", 0.0},
                                       {"ClienteX", 0},           {"DtoTotalPieFactura", 0.0},
                                       {"Acceso_Web", 1},         {"Tercero_SalarioMensual", 0.0},
                                       {"Tercero_TitularSN", 0}};
// References a new customer takes as 1 when they have no translation.
const char* const kUnoAlInsertarCliente[] = {"REGIMENIVA", "TARIFA", "CARTERA", "FORMAPAGO"};

// Both a variant with no value at all (as valorFila returns for a column the file lacks) and a
// typed null count as null.
bool esNulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Only the three Qt date and time types count, so a text holding a date is compared as text.
bool esFecha(const QVariant& v)
{
    const int t = v.metaType().id();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

// Bool is counted as a number, so true and 1 compare equal in mismoValor.
bool esNumero(const QVariant& v)
{
    const int t = v.metaType().id();
    return t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::Int || t == QMetaType::LongLong ||
        t == QMetaType::Short || t == QMetaType::UInt || t == QMetaType::Bool;
}

// A value bound to a parameter and the one the store holds are the same: numbers to the
// precision of a double, dates as dates, texts but for the blanks a CHAR column pads them with.
bool mismoValor(const QVariant& a, const QVariant& b)
{
    // Two nulls are equal; a null never equals a value, not even 0 or an empty text.
    if (esNulo(a) || esNulo(b))
        return esNulo(a) == esNulo(b);
    if (a.metaType().id() == QMetaType::QByteArray || b.metaType().id() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // Both sides must convert to double, and at least one must really be a numeric type; this
    // keeps two numeric-looking texts, such as codes "007" and "7", from comparing equal.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB && (esNumero(a) || esNumero(b)))
        return x == y || std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
    // When one side is a date type and both convert, they are compared as date-times.
    if ((esFecha(a) || esFecha(b)) && a.canConvert<QDateTime>() && b.canConvert<QDateTime>())
        return a.toDateTime() == b.toDateTime();
    // Only trailing blanks are dropped: "ABC  " equals "ABC", but " ABC" does not.
    const auto sinBlancos = [](QString t) {
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    };
    return sinBlancos(a.toString()) == sinBlancos(b.toString());
}

} // namespace

// Returns the article defaults for taArticulos; for tcClientes, except when the table is
// FABRICANTES, the customer defaults plus the four references set to 1 on insert; for any other
// type, an empty list.
QStringList TDatosMaestros::columnasFijadasAlInsertar(int tipo, const QString& tabla)
{
    QStringList r;
    if (tipo == taArticulos) {
        for (const PorDefecto& d : kDefectosArticulo)
            r << QString::fromLatin1(d.columna);
    } else if (tipo == tcClientes && tabla != QLatin1String("FABRICANTES")) {
        for (const PorDefecto& d : kDefectosCliente)
            r << QString::fromLatin1(d.columna);
        for (const char* c : kUnoAlInsertarCliente)
            r << QString::fromLatin1(c);
    }
    return r;
}

// Keeps, per statement, the parameter slots of each name. A name the statement lacks is stored as
// an empty vector, so hasParam is asked only once for it and callers treat an empty result as no
// parameter.
const std::vector<int>& TDatosMaestros::huecos(fb::Statement& st, const QString& nombre)
{
    TPlanSentencia& p = plan(st);
    auto it = p.nombres.find(nombre);
    if (it == p.nombres.end())
        it = p.nombres.insert(nombre, st.hasParam(nombre) ? st.paramSlots(nombre) : std::vector<int>{});
    return *it;
}

// The column-to-parameter plan is built again only when the row's column set differs from the one
// the plan was last built for, so the rows of one file reuse it.
void TDatosMaestros::asignarFila(fb::Statement& st, const TFilaTraspaso& fila)
{
    TPlanSentencia& p = plan(st);
    if (p.columnas != fila.columnas) {
        // In file order, so a column named twice fills its parameter with the later value.
        p.fila.clear();
        // Only columns with a parameter enter the plan; each one records its index in the row, its
        // slots and whether it is floating-point.
        for (int i = 0; i < fila.columnCount(); ++i)
            if (const std::vector<int>& h = huecos(st, fila.nombre(i)); !h.empty())
                p.fila.push_back({i, h, fila.flotante(i)});
        p.columnas = fila.columnas;
    }
    // Parameters are cleared before the row is bound, so values bound for the previous row do not
    // stay in parameters this row does not fill.
    st.clearParams();
    for (const TPlanSentencia::Columna& c : p.fila) {
        const QVariant& v = fila.valores[size_t(c.indice)];
        if (c.flotante && esNulo(v))
            st.setValue(c.huecos, 0.0);
        else
            st.setValue(c.huecos, v);
    }
}

// A column the statement has no parameter for is passed over without error, so one reference or
// default list serves insert and update statements whose column lists differ.
void TDatosMaestros::fijar(fb::Statement& st, const QString& columna, const QVariant& valor)
{
    if (const std::vector<int>& h = huecos(st, columna); !h.empty())
        st.setValue(h, valor);
}

// Unlike fijar, a name with no known slots is still passed to the by-name setter.
void TDatosMaestros::poner(fb::Statement& st, const QString& nombre, const QVariant& valor)
{
    const std::vector<int>& h = huecos(st, nombre);
    if (h.empty())
        st.setValue(nombre, valor); // says which parameter is missing
    else
        st.setValue(h, valor);
}

// Caches column positions for the row's column set and clears the cache when that set changes. The
// result is negative when the file lacks the column.
int TDatosMaestros::indiceFila(const TFilaTraspaso& fila, const QString& columna)
{
    if (columnasIndices_ != fila.columnas) {
        indices_.clear();
        columnasIndices_ = fila.columnas;
    }
    auto it = indices_.find(columna);
    if (it == indices_.end())
        it = indices_.insert(columna, fila.columnas->indice(columna));
    return *it;
}

// A column the file lacks yields an invalid QVariant, which esNulo treats as null.
QVariant TDatosMaestros::valorFila(const TFilaTraspaso& fila, const QString& columna)
{
    const int i = indiceFila(fila, columna);
    return i < 0 ? QVariant() : fila.valores[size_t(i)];
}

// A missing column counts as null, so a default also applies when the file does not bring the
// column at all.
bool TDatosMaestros::nuloFila(const TFilaTraspaso& fila, const QString& columna)
{
    const int i = indiceFila(fila, columna);
    return i < 0 || esNulo(fila.valores[size_t(i)]);
}

// Builds a second SELECT reading, by id, the current values of every column the update assigns,
// and returns only the head of the key lookup. Example: "NOMBRE=:NOMBRE,PRECIO=:PRECIO" for MARCAS
// gives "SELECT MARCAS.NOMBRE, MARCAS.PRECIO FROM MARCAS WHERE MARCAS.IDMARCAS = :ParIdValores".
// It must run before construirSentencias, because the order of columnasComparadas_ fixes the order
// of existentes_.
QString TDatosMaestros::seleccionConValores(const QString& tabla, const QString& id, bool conFoto)
{
    // Recomputed for each table, so the compared columns never come from the previous table.
    columnasComparadas_.clear();
    QString columnas;
    QStringList asignadas = ListaAsignacionesUpdate.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With photos, FOTO is read too, so a photo that is unchanged does not force a write.
    if (conFoto)
        asignadas << QStringLiteral("FOTO=:FOTO");
    for (const QString& a : asignadas) {
        // The text before '=' is the column name; a column assigned twice is read once, compared
        // without regard to case.
        const QString c = a.section(QLatin1Char('='), 0, 0).trimmed();
        if (c.isEmpty() || columnasComparadas_.contains(c, Qt::CaseInsensitive))
            continue;
        columnasComparadas_ << c;
        columnas += (columnas.isEmpty() ? QString() : QStringLiteral(", ")) + tabla + QLatin1Char('.') + c;
    }
    // With no assignments there is no value query; leerValores then leaves existentes_ empty.
    seleccionValores_ = columnas.isEmpty()
        ? QString()
        : QStringLiteral("SELECT %1 FROM %2\r\nWHERE %2.ID%2 = :ParIdValores").arg(columnas, tabla);
    return QStringLiteral("SELECT ") + id;
}

// Finds a column's current stored value by name, ignoring case. The result is nullptr when the
// column is not among those compared or when no stored row was read.
const QVariant* TDatosMaestros::valorExistente(const QString& columna) const
{
    for (int i = 0; i < columnasComparadas_.size() && size_t(i) < existentes_.size(); ++i)
        if (columnasComparadas_.at(i).compare(columna, Qt::CaseInsensitive) == 0)
            return &existentes_[size_t(i)];
    return nullptr;
}

// Decides whether the update would write what is already stored. The statement's parameters must
// already hold this row's final values, and leerValores must have read the same stored row. The
// comparison plan is built once per statement.
bool TDatosMaestros::sinCambios(fb::Statement& st, const QString& asignaciones)
{
    TPlanSentencia& p = plan(st);
    if (!p.comparacionHecha) {
        p.comparacionHecha = true;
        p.comparar.clear();
        for (const QString& a : asignaciones.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString c = a.section(QLatin1Char('='), 0, 0).trimmed();
            // The text after '=' without its first character: the parameter name without ':'.
            const QString par = a.section(QLatin1Char('='), 1).trimmed().mid(1);
            const int i = int(columnasComparadas_.indexOf(c));
            const std::vector<int>& h = huecos(st, par);
            // One assignment that cannot be matched to a stored column or to a parameter marks the
            // whole statement as not comparable, so every row is written.
            if (i < 0 || h.empty()) {
                p.comparar.clear();
                p.comparar.push_back({-1, {}}); // not comparable: always written
                break;
            }
            p.comparar.push_back({i, h});
        }
    }
    // The sizes differ when no stored row was read (existentes_ was cleared) or the value query
    // returned fewer columns; the row is then written.
    if (existentes_.size() != size_t(columnasComparadas_.size()))
        return false;
    // Each assignment's bound value is read from its parameter's first slot and compared with the
    // stored value at the same position.
    for (const auto& [i, h] : p.comparar)
        if (i < 0 || !mismoValor(st.paramValue(h.front()), existentes_[size_t(i)]))
            return false;
    return true;
}

// Registers a callback with the connection holder; it drops every prepared statement and plan and
// clears the built flag, so the next row prepares them again on the new connection.
TDatosMaestros::TDatosMaestros(TContextoSitio& sitio, TFicherosTabla& ficheros,
                               traspasos::TReceptorAvisos& avisos)
    : bd_(sitio.Conexiones), ficheros_(ficheros), avisos_(avisos)
{
    // Statements go before the connection they belong to changes.
    avisoV7_ = bd_.AlCambiarBDV7([this] {
        // Zero makes the next upsert call construirSentencias again.
        SentenciasConstruidas = 0;
        select_ = insert_ = edit_ = nullptr;
        planes_.clear();
        sentencias_.clear();
    });
}

// Removing the callback keeps the connection holder from calling into an object that no longer
// exists.
TDatosMaestros::~TDatosMaestros()
{
    bd_.QuitarAviso(avisoV7_);
}

// Closes any cursor still open from the previous row; each upsert calls this first.
void TDatosMaestros::cerrarSentencias()
{
    for (fb::Statement* st : {select_, insert_, edit_})
        if (st)
            st->closeCursor();
}

// Statements come from a cache keyed by their text and are bound to the V7 transaction. The flag
// set to 1 makes every later row of the same table reuse them.
void TDatosMaestros::construirSentencias(const QString& select, const QString& insert, const QString& update)
{
    fb::Transaction& tr = bd_.IBTransactionV7SQL;
    // A new table: its statements' slots are found again (a cached text may be another's).
    planes_.clear();
    select_ = &sentencias_.get(tr, select);
    insert_ = &sentencias_.get(tr, insert);
    edit_ = &sentencias_.get(tr, update);
    SentenciasConstruidas = 1;
}

// The row's values go to the parameters of the same name; a column without a parameter is
// passed over, a null floating-point column goes as 0.
void TDatosMaestros::commitRetainingV7()
{
    // All three statements share the V7 transaction, so committing through select_ commits the
    // row's write. Retaining keeps the transaction and its prepared statements open, and each
    // row's write is committed on its own.
    select_->transaction().commitRetaining();
}

// RETURNING puts the new id in the first column, which is what ejecutarInsert reads.
QString TDatosMaestros::sentenciaInsertConId(const QString& tabla, const QString& id) const
{
    return QStringLiteral("INSERT INTO %1(%2)\r\nVALUES (%3)\r\nRETURNING %4")
        .arg(tabla, ListaCamposInsert, ListaValoresInsert, id);
}

// Runs the lookup of the row already here; returns how many rows match and, when asked, the
// lowest of their ids. The lookups select the plain ids: an index of the key finds them
// directly, where a GROUP BY or ORDER BY would walk the primary key of the whole table.
int TDatosMaestros::buscarExistente(int* idEncontrado)
{
    // existentes_ is cleared before the fetch, so when no row matches, sinCambios never compares
    // against the previous row's values.
    select_->execute();
    int cuenta = 0;
    std::optional<int> menor;
    existentes_.clear();
    while (select_->fetch()) {
        ++cuenta;
        const int id = select_->value(0).toInt();
        if (!menor || id < *menor)
            menor = id;
    }
    select_->closeCursor();
    // Only the row with the lowest id is read for comparison, and only that row is updated by the
    // callers that update by id.
    if (menor)
        leerValores(*menor);
    if (idEncontrado && menor)
        *idEncontrado = *menor;
    return cuenta;
}

// What the row found holds, by its id, for the update to be compared with: a look-up of every
// column for a code not here would cost each new row more than its id alone.
void TDatosMaestros::leerValores(int idTienda)
{
    existentes_.clear();
    if (seleccionValores_.isEmpty())
        return;
    fb::Statement& v = sentencias_.get(select_->transaction(), seleccionValores_);
    poner(v, QStringLiteral("ParIdValores"), idTienda);
    v.execute();
    if (v.fetch()) {
        // Sized to the shorter of the compared list and the columns returned; when nothing is
        // fetched, existentes_ stays empty.
        existentes_.resize(size_t(std::min(int(columnasComparadas_.size()), v.columnCount())));
        for (size_t i = 0; i < existentes_.size(); ++i)
            existentes_[i] = v.value(int(i));
    }
    v.closeCursor();
}

namespace {

// The engine compares codes without their trailing blanks.
QString claveCodigo(QString c)
{
    while (c.endsWith(QLatin1Char(' ')))
        c.chop(1);
    return c;
}

// A duplicate key is recognised by either of two engine error codes or by the engine's message
// text; any other exception type is not one.
bool claveDuplicada(const std::exception& e)
{
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    return bd && (bd->iscCode() == 335544665 || bd->iscCode() == 335544349 ||
                  bd->message().contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive));
}

} // namespace

// Reads the code and id of every row of the table into codigos_. Null codes are skipped, and when
// codes repeat, the lowest id is kept, as buscarExistente does.
void TDatosMaestros::leerCodigos(const QString& tabla)
{
    codigos_.clear();
    fb::Statement st(bd_.IBTransactionV7SQL);
    st.prepare(QStringLiteral("SELECT CODIGO, ID%1 FROM %1").arg(tabla));
    st.execute();
    while (st.fetch()) {
        if (st.isNull(0))
            continue;
        const QString c = claveCodigo(st.value(0).toString());
        const int id = st.value(1).toInt();
        const auto it = codigos_.find(c);
        if (it == codigos_.end() || id < *it)
            codigos_.insert(c, id);
    }
    st.closeCursor();
}

// UPDATE returns no id, so the stored id the caller passes in is returned unchanged.
int TDatosMaestros::ejecutarUpdate(int idTienda)
{
    edit_->execute();
    commitRetainingV7();
    ultimaAccion_ = Accion::Actualizada;
    return idTienda;
}

// Hands out ids from a block reserved on the generator and reserves a new block only when the
// current one is used up. Each reservation doubles the block size, from at least 1 up to 128.
int TDatosMaestros::idNuevo()
{
    if (siguienteIdNuevo_ > ultimoIdReservado_) {
        // Example: after a block of 8 the next block is 16; a block of 128 stays 128.
        bloqueIds_ = std::min(128, std::max(1, bloqueIds_ * 2));
        fb::Statement st(insert_->transaction());
        st.prepare(SentenciaReservarIds(generadorNuevos_, bloqueIds_));
        st.execute();
        if (!st.fetch())
            throw Error(QStringLiteral("No se pudo leer el generador %1.").arg(generadorNuevos_));
        // The value read is taken as the last id of the block. Example: block 16 and value 1016
        // give ids 1001 to 1016.
        ultimoIdReservado_ = st.value(0).toInt();
        st.closeCursor();
        siguienteIdNuevo_ = ultimoIdReservado_ - bloqueIds_ + 1;
    }
    return siguienteIdNuevo_++;
}

// Runs the insert and reads the new id it returns.
int TDatosMaestros::ejecutarInsert()
{
    // An id is taken from the generator only when a generator is named and the insert has a
    // ParIdNuevo parameter; otherwise the insert's own text decides the id.
    static const QString kIdNuevo = QStringLiteral("ParIdNuevo");
    if (!generadorNuevos_.isEmpty())
        if (const std::vector<int>& h = huecos(*insert_, kIdNuevo); !h.empty())
            insert_->setValue(h, QVariant::fromValue(qint64(idNuevo())));
    insert_->execute();
    int id = 0;
    // When the insert returns no row, the id stays 0.
    if (insert_->fetch())
        id = insert_->value(0).toInt();
    insert_->closeCursor();
    commitRetainingV7();
    ultimaAccion_ = Accion::Insertada;
    return id;
}

// Upserts a master row. When the file has CODIGO, it matches by code; otherwise by the file's id.
// Any match updates the lowest stored id found, and no match inserts. Returns the id here, or 0
// when the row is rejected through falloFila.
int TDatosMaestros::ActualizarRegistroPorId(const QString& tabla, const TFilaTraspaso& fila)
{
    // Example: table MARCAS gives id column IDMARCAS and lookup "SELECT IDMARCAS FROM MARCAS WHERE
    // MARCAS.CODIGO = :ParCodigo".
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        // Masters are matched by their code: the same id may name another row here, and a
        // master made here under its own id must not come twice.
        const bool porCodigo = indiceFila(fila, QStringLiteral("CODIGO")) >= 0;
        // The statements are built from the first row of the table, so whether matching is by code
        // or by id is fixed by that row's columns.
        if (SentenciasConstruidas == 0)
            construirSentencias(porCodigo
                                    ? QStringLiteral("%1 FROM %2\r\n"
                                                     "WHERE %2.CODIGO = :ParCodigo")
                                          .arg(seleccionConValores(tabla, id, false), tabla)
                                    : QStringLiteral("%3 FROM %2\r\nWHERE %1 = :ParId")
                                          .arg(id, tabla, seleccionConValores(tabla, id, false)),
                                sentenciaInsertConId(tabla, id),
                                QStringLiteral("UPDATE %1 SET %2\r\nWHERE %3 = :ParId")
                                    .arg(tabla, ListaAsignacionesUpdate, id));

        if (porCodigo)
            poner(*select_, QStringLiteral("ParCodigo"), valorFila(fila, QStringLiteral("CODIGO")));
        else
            poner(*select_, QStringLiteral("ParId"), valorFila(fila, id));
        int idEncontrado = 0;
        const int cuenta = buscarExistente(&idEncontrado);
        // One or more matches all lead to a single update, of the row found first by lowest id.
        const bool actualizar = cuenta > 0;
        fb::Statement& st = actualizar ? *edit_ : *insert_;
        asignarFila(st, fila);

        // References of the tables that have them; the others go as received.
        // A reference column the file lacks, or one the statement keeps (its master's table
        // did not come), is left as it is here.
        const auto trae = [&](const char* columna) {
            // A reference is handled only when the file has the column and the chosen statement
            // has a parameter for it.
            return fila.columnas->indice(QLatin1String(columna)) >= 0 && st.hasParam(QLatin1String(columna));
        };
        if (tabla == QLatin1String("FORMASPAGO") && trae("CARTERA") &&
            fila.esNulo(QStringLiteral("CARTERA"))) {
            st.setNull(QStringLiteral("CARTERA")); // a payment method of no portfolio stays so
        } else if (tabla == QLatin1String("FORMASPAGO") && trae("CARTERA")) {
            // A portfolio with no translation throws; the catch below then rejects the row.
            const auto cartera = BuscarNuevoId(MapasIds[tcCarteras],
                                               traspasos::IdDe(fila.valor(QStringLiteral("CARTERA"))));
            if (!cartera)
                throw traspasos::ErrorTraduccion(tabla, QStringLiteral("CARTERA"),
                                                 fila.valor(QStringLiteral("CARTERA")));
            st.setInt(QStringLiteral("CARTERA"), *cartera);
        } else if (tabla == QLatin1String("FAMILIASARTICULOS")) {
            const QVariant grupoRecibido = fila.valor(QStringLiteral("GRUPOFAMILIA"));
            const auto grupo = BuscarNuevoId(MapasIds[taGruposFamilias], traspasos::IdDe(grupoRecibido));
            if (!trae("GRUPOFAMILIA")) {
            } else if (actualizar) {
                st.setInt(QStringLiteral("GRUPOFAMILIA"), grupo && *grupo != 0 ? *grupo : 1);
            } else {
                if (!grupo)
                    throw traspasos::ErrorTraduccion(tabla, QStringLiteral("GRUPOFAMILIA"), grupoRecibido);
                st.setInt(QStringLiteral("GRUPOFAMILIA"), *grupo);
            }
            // A null activity is written as null; any other activity must translate, or the row is
            // rejected.
            const QVariant actividadRecibida = fila.valor(QStringLiteral("ACTIVIDAD"));
            if (!trae("ACTIVIDAD")) {
            } else if (esNulo(actividadRecibida)) {
                st.setNull(QStringLiteral("ACTIVIDAD"));
            } else {
                const auto actividad = BuscarNuevoId(MapasIds[taActividades],
                                                     traspasos::IdDe(actividadRecibida));
                if (!actividad)
                    throw traspasos::ErrorTraduccion(tabla, QStringLiteral("ACTIVIDAD"), actividadRecibida);
                st.setInt(QStringLiteral("ACTIVIDAD"), *actividad);
            }
        }

        if (actualizar) {
            // Both the id parameter of the update and its key take the id found here, not the
            // file's id.
            poner(*edit_, id, idEncontrado);
            poner(*edit_, QStringLiteral("ParId"), idEncontrado);
            // An unchanged row is neither written nor committed.
            if (sinCambios(*edit_, ListaAsignacionesUpdate))
                return idEncontrado;
            return ejecutarUpdate(idEncontrado);
        }
        return ejecutarInsert();
    } catch (const std::exception& e) {
        falloFila(e, tabla, fila);
        return 0;
    }
}

// Upserts an article by code. Its stored codes are read once per table into codigos_, and later
// lookups use that map. soloNuevos skips articles already here. With fotos, the photo is read from
// the folder's "Fotos" subfolder and written only when its file exists.
int TDatosMaestros::ActualizarArticulo(const QString& tabla, bool soloNuevos, bool fotos,
                                       const TFilaTraspaso& fila, const QString& carpeta)
{
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        // The code map is read before construirSentencias runs, because that call sets
        // SentenciasConstruidas to 1 and the second check would then fail.
        if (SentenciasConstruidas == 0) {
            // The store's articles by code, read once for the table: a look-up per row cost a
            // new article nearly half of its insert.
            leerCodigos(tabla);
            // Lookups use the map unless the duplicate-key retry below has switched to querying
            // the database.
            buscarEnBase_ = false;
        }
        if (SentenciasConstruidas == 0)
            construirSentencias(
                QStringLiteral("%2 FROM %1\r\nWHERE (%1.CODIGO = :ParCodigo)")
                    .arg(tabla, seleccionConValores(tabla, tabla + QLatin1Char('.') + id, fotos)),
                QStringLiteral("INSERT INTO %1(%2%3)\r\nVALUES (%4%5)\r\nRETURNING %6")
                    .arg(tabla, ListaCamposInsert, fotos ? QStringLiteral(",FOTO") : QString(),
                         ListaValoresInsert, fotos ? QStringLiteral(",:FOTO") : QString(), id),
                QStringLiteral("UPDATE %1 SET %2%3\r\nWHERE %1.CODIGO = :ParCodigo")
                    .arg(tabla, ListaAsignacionesUpdate, fotos ? QStringLiteral(",FOTO=:FOTO") : QString()));

        // A missing or null code becomes an empty text.
        const QString codigo = valorFila(fila, QStringLiteral("CODIGO")).toString();
        int idTienda = 0;
        bool existe = false;
        if (buscarEnBase_) {
            poner(*select_, QStringLiteral("ParCodigo"), codigo);
            existe = buscarExistente(&idTienda) > 0;
        } else if (const auto it = codigos_.constFind(claveCodigo(codigo)); it != codigos_.constEnd()) {
            existe = true;
            idTienda = *it;
            leerValores(idTienda);
        }
        // A skipped article returns 0, which the tariff and format imports take as an article to
        // pass over.
        if (existe && soloNuevos)
            return 0;

        // The photo, when asked for: its bytes, or none when no file came for the code.
        std::optional<QByteArray> foto;
        if (fotos) {
            // The folder is joined directly, so it must end with a separator. Example: "C:/pkg/"
            // and code "A100" give "C:/pkg/Fotos/A100.bmp".
            const QString ruta = carpeta + QStringLiteral("Fotos/") + codigo + QStringLiteral(".bmp");
            QFile f(ruta);
            // "*" stands for no article; a code that is no plain file name has no photo.
            if (codigo != QLatin1String("*") && TFicherosTabla::CodigoValidoParaFichero(codigo) &&
                f.exists()) {
                if (!f.open(QIODevice::ReadOnly))
                    throw Error(QStringLiteral("No se pudo leer la foto %1: %2").arg(ruta, f.errorString()));
                foto = f.readAll();
            }
        }
        // An update with no photo file leaves the store's photo as it is.
        fb::Statement& st = !existe ? *insert_
            : fotos && !foto
            ? sentencias_.get(bd_.IBTransactionV7SQL,
                              QStringLiteral("UPDATE %1 SET %2\r\nWHERE %1.CODIGO = :ParCodigo")
                                  .arg(tabla, ListaAsignacionesUpdate))
            : *edit_;
        // The references, forced nulls and defaults below are bound after the row, so they
        // override any value the file brings for those columns.
        asignarFila(st, fila);
        struct Referencia {
            QString columna;
            int tipo;
        };
        static const Referencia referencias[] = {{QStringLiteral("FAMILIA"), taFamilias},
                                                 {QStringLiteral("GAMA"), taGamas},
                                                 {QStringLiteral("MARCA"), taMarcas},
                                                 {QStringLiteral("FABRICANTE"), taFabricantes},
                                                 {QStringLiteral("IVA"), taIvas}};
        // A reference with no translation is written as null rather than rejecting the row; a
        // translation to 0 is written as 0.
        for (const Referencia& r : referencias) {
            const auto nuevo = BuscarNuevoId(MapasIds[size_t(r.tipo)], traspasos::IdDe(valorFila(fila, r.columna)));
            fijar(st, r.columna, nuevo ? QVariant(*nuevo) : QVariant());
        }
        static const QStringList nulas = [] {
            QStringList l{QStringLiteral("IVA_INTRACOMUNITARIO"), QStringLiteral("PROVEEDORHABITUAL"),
                          QStringLiteral("ALMACENEXCLUSIVO")};
            for (int i = 1; i <= 10; ++i)
                l << QStringLiteral("CARACTERISTICAARTICULO%1").arg(i);
            return l;
        }();
        // These columns are set to null on both insert and update whenever the statement has them,
        // whatever the file brings.
        for (const QString& c : nulas)
            fijar(st, c, QVariant());
        static const std::vector<std::pair<QString, QVariant>> defectos = [] {
            std::vector<std::pair<QString, QVariant>> l;
            for (const PorDefecto& d : kDefectosArticulo)
                l.push_back({QString::fromLatin1(d.columna), d.valor});
            return l;
        }();
        // A default applies only when the file's value is missing or null.
        for (const auto& [columna, valor] : defectos) {
            if (!nuloFila(fila, columna))
                continue;
            if (valor.isValid()) {
                fijar(st, columna, valor);
                continue;
            }
            // The date of a last purchase the head office does not know: now for a new article;
            // an article here keeps its own, so that the same package twice changes nothing.
            const QVariant* aqui = existe ? valorExistente(columna) : nullptr;
            fijar(st, columna, aqui && !esNulo(*aqui) ? *aqui : QVariant(QDateTime::currentDateTime()));
        }

        // A new article with photos on but no photo file still needs FOTO bound, because the
        // insert text lists it.
        if (foto)
            poner(st, QStringLiteral("FOTO"), *foto);
        else if (fotos && !existe)
            poner(st, QStringLiteral("FOTO"), QVariant()); // a new article without a photo file

        if (!existe) {
            int nuevo = 0;
            try {
                nuevo = ejecutarInsert();
            } catch (const std::exception& e) {
                // Only a duplicate key during a map-based run is retried. A second failure, with
                // buscarEnBase_ true, is rethrown and ends in this call's catch.
                if (buscarEnBase_ || !claveDuplicada(e))
                    throw;
                // Another connection made this code since the table began: the row goes as
                // for an article found here, looked up in the database.
                buscarEnBase_ = true;
                // The recursive call looks the code up in the database, finds the row the other
                // connection made and updates it. The flag is reset afterwards, so later rows go
                // back to the map.
                const int r = ActualizarArticulo(tabla, soloNuevos, fotos, fila, carpeta);
                buscarEnBase_ = false;
                return r;
            }
            // Recording the new code means a later row with the same code in this file updates the
            // article instead of inserting it again; articulosNuevos_ lets the tariff import skip
            // its lookup.
            codigos_.insert(claveCodigo(codigo), nuevo);
            articulosNuevos_.insert(nuevo);
            return nuevo;
        }
        // Both update texts are keyed by code; the id parameter takes the id here.
        poner(st, QStringLiteral("ParCodigo"), codigo);
        poner(st, id, idTienda);
        // FOTO is compared only when the chosen update writes it.
        if (sinCambios(st, ListaAsignacionesUpdate + (&st == edit_ && fotos ? QStringLiteral(",FOTO=:FOTO")
                                                                             : QString())))
            return idTienda;
        st.execute();
        commitRetainingV7();
        ultimaAccion_ = Accion::Actualizada;
        return idTienda;
    } catch (const std::exception& e) {
        falloFila(e, tabla, fila);
        return 0;
    }
}

// Upserts a customer by code, looking each row up in the database. References are translated, and
// defaults fill whatever the file leaves null. With soloNuevos, an existing customer is left as it
// is but its id here is returned.
int TDatosMaestros::ActualizarCliente(const QString& tabla, bool soloNuevos, const TFilaTraspaso& fila)
{
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        if (SentenciasConstruidas == 0)
            construirSentencias(
                QStringLiteral("%2 FROM %1\r\nWHERE %1.CODIGO = :ParCodigo")
                    .arg(tabla, seleccionConValores(tabla, id, false)),
                sentenciaInsertConId(tabla, id),
                QStringLiteral("UPDATE %1 SET %2\r\nWHERE CODIGO = :ParCodigo")
                    .arg(tabla, ListaAsignacionesUpdate));

        const QVariant codigo = valorFila(fila, QStringLiteral("CODIGO"));
        poner(*select_, QStringLiteral("ParCodigo"), codigo);
        int idTienda = 0;
        const int cuenta = buscarExistente(&idTienda);
        const bool existe = cuenta > 0;
        // The ticket import translates customers through this map: a customer left as it
        // is still maps to its id here.
        if (existe && soloNuevos)
            return idTienda;

        fb::Statement& st = existe ? *edit_ : *insert_;
        asignarFila(st, fila);
        struct Referencia {
            QString columna;
            int tipo;
            bool unoAlInsertar;
        };
        static const Referencia referencias[] = {{QStringLiteral("REGIMENIVA"), tcRegimenesIva, true},
                                                 {QStringLiteral("TARIFA"), tcTarifas, true},
                                                 {QStringLiteral("BANCOREMESA"), tcBancos, false},
                                                 {QStringLiteral("CARTERA"), tcCarteras, true},
                                                 {QStringLiteral("FORMAPAGO"), tcFormasPago, true},
                                                 {QStringLiteral("FORMAPAGOVACACIONES"), tcFormasPago, false}};
        // On update, a reference with no translation is written as null. On insert, one that does
        // not translate or translates to 0 becomes 1 for REGIMENIVA, TARIFA, CARTERA and
        // FORMAPAGO, and null for BANCOREMESA and FORMAPAGOVACACIONES.
        for (const Referencia& r : referencias) {
            const QString& columna = r.columna;
            const auto nuevo = BuscarNuevoId(MapasIds[size_t(r.tipo)], traspasos::IdDe(valorFila(fila, columna)));
            if (existe)
                fijar(st, columna, nuevo ? QVariant(*nuevo) : QVariant());
            else if (nuevo && *nuevo != 0)
                fijar(st, columna, *nuevo);
            else
                fijar(st, columna, r.unoAlInsertar ? QVariant(1) : QVariant());
        }
        static const std::vector<std::pair<QString, QVariant>> defectos = [] {
            std::vector<std::pair<QString, QVariant>> l;
            for (const PorDefecto& d : kDefectosCliente)
                l.push_back({QString::fromLatin1(d.columna), d.valor});
            return l;
        }();
        for (const auto& [columna, valor] : defectos)
            if (nuloFila(fila, columna))
                fijar(st, columna, valor);

        if (!existe)
            return ejecutarInsert();
        // The update is keyed by code; its id parameter takes the id found here.
        poner(*edit_, id, idTienda);
        poner(*edit_, QStringLiteral("ParCodigo"), codigo);
        if (sinCambios(*edit_, ListaAsignacionesUpdate))
            return idTienda;
        return ejecutarUpdate(idTienda);
    } catch (const std::exception& e) {
        falloFila(e, tabla, fila);
        return 0;
    }
}

// Upserts the price of a tariff and article pair. Both references are translated before the try,
// so their failure reaches the caller instead of rejecting the row. A new article's first price
// for a tariff is inserted without a lookup.
int TDatosMaestros::ActualizarTarifaArticulo(const QString& tabla, const TFilaTraspaso& fila)
{
    // A reference without translation ends the table: it is thrown to the driver.
    const QVariant tarifaRecibida = valorFila(fila, QStringLiteral("TARIFA"));
    const QVariant articuloRecibido = valorFila(fila, QStringLiteral("ARTICULO"));
    const auto tarifa = BuscarNuevoId(MapasIds[taTarifas], traspasos::IdDe(tarifaRecibida));
    if (!tarifa)
        throw traspasos::ErrorTraduccion(tabla, QStringLiteral("TARIFA"), tarifaRecibida);
    const auto articulo = BuscarNuevoId(MapasIds[taArticulos], traspasos::IdDe(articuloRecibido));
    if (!articulo)
        throw traspasos::ErrorTraduccion(tabla, QStringLiteral("ARTICULO"), articuloRecibido);
    // An article translated to 0 is passed over and not counted as rejected.
    if (*articulo == 0)
        return 0;

    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        const QString where = QStringLiteral("WHERE (%1.TARIFA = :ParTarifa) AND \r\n"
                                             "      (%1.ARTICULO = :ParArticulo)")
                                  .arg(tabla);
        if (SentenciasConstruidas == 0)
            construirSentencias(
                QStringLiteral("%2 FROM %1\r\n%3").arg(tabla, seleccionConValores(tabla, id, false), where),
                sentenciaInsertConId(tabla, id),
                QStringLiteral("UPDATE %1 SET %2\r\n%3").arg(tabla, ListaAsignacionesUpdate, where));

        // An article this run inserted has no price here yet (the price triggers are off, and
        // the key is unique should another connection add one): nothing to look up.
        const qint64 par = (qint64(*tarifa) << 32) | quint32(*articulo);
        // insert().second is true only the first time a pair is seen, so a second row of the same
        // pair looks up and updates what the first inserted.
        const bool nuevo = articulosNuevos_.count(*articulo) > 0 && paresNuevos_.insert(par).second;
        int idTienda = 0;
        int cuenta = 0;
        if (!nuevo) {
            poner(*select_, QStringLiteral("ParTarifa"), *tarifa);
            poner(*select_, QStringLiteral("ParArticulo"), *articulo);
            cuenta = buscarExistente(&idTienda);
        }
        // Both the assigned columns and the lookup parameters take the translated ids, so the
        // file's ids never reach the database.
        if (cuenta > 0) {
            asignarFila(*edit_, fila);
            poner(*edit_, id, idTienda);
            poner(*edit_, QStringLiteral("TARIFA"), *tarifa);
            poner(*edit_, QStringLiteral("ParTarifa"), *tarifa);
            poner(*edit_, QStringLiteral("ARTICULO"), *articulo);
            poner(*edit_, QStringLiteral("ParArticulo"), *articulo);
            if (sinCambios(*edit_, ListaAsignacionesUpdate))
                return idTienda;
            return ejecutarUpdate(idTienda);
        }
        asignarFila(*insert_, fila);
        poner(*insert_, QStringLiteral("TARIFA"), *tarifa);
        poner(*insert_, QStringLiteral("ARTICULO"), *articulo);
        const int nueva = ejecutarInsert();
        // Marks the new tariff-article so ActualizarIntervalosTarifaArticulo skips reading bands
        // it cannot yet have.
        tarifasArticulosNuevas_.insert(nueva);
        return nueva;
    } catch (const std::exception& e) {
        falloFila(e, tabla, fila);
        return 0;
    }
}

// Upserts an article's format, matched by article and code and updated by the id found. The
// article is translated before the try, so an untranslated article is passed over rather than
// rejected.
int TDatosMaestros::ActualizarFormato(const QString& tabla, const TFilaTraspaso& fila)
{
    // A format belongs to its article: translated, or passed over when its article did not
    // come in this package or was kept as it was.
    const auto articulo = BuscarNuevoId(MapasIds[taArticulos],
                                        traspasos::IdDe(fila.valor(QStringLiteral("ARTICULO"))));
    if (!articulo || *articulo == 0)
        return 0;
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        if (SentenciasConstruidas == 0)
            construirSentencias(
                QStringLiteral("%2 FROM %1\r\n"
                               "WHERE (%1.ARTICULO = :ParArticulo) AND (%1.CODIGO = :ParCodigo)")
                    .arg(tabla, seleccionConValores(tabla, id, false)),
                sentenciaInsertConId(tabla, id),
                QStringLiteral("UPDATE %1 SET %2\r\nWHERE %3 = :ParId")
                    .arg(tabla, ListaAsignacionesUpdate, id));
        poner(*select_, QStringLiteral("ParArticulo"), *articulo);
        poner(*select_, QStringLiteral("ParCodigo"), valorFila(fila, QStringLiteral("CODIGO")));
        int idTienda = 0;
        const int cuenta = buscarExistente(&idTienda);
        // The translated article is bound after the row, replacing the file's article id.
        fb::Statement& st = cuenta > 0 ? *edit_ : *insert_;
        asignarFila(st, fila);
        poner(st, QStringLiteral("ARTICULO"), *articulo);
        if (cuenta == 0)
            return ejecutarInsert();
        poner(*edit_, id, idTienda);
        poner(*edit_, QStringLiteral("ParId"), idTienda);
        if (sinCambios(*edit_, ListaAsignacionesUpdate))
            return idTienda;
        return ejecutarUpdate(idTienda);
    } catch (const std::exception& e) {
        falloFila(e, tabla, fila);
        return 0;
    }
}


// Replaces a tariff-article's price bands with the merge of its stored bands and the received
// ones. Parts of stored bands are copied first, then left-out bands deleted, then bands shortened,
// updated or inserted. Nothing is committed here, and exceptions are not caught.
TDatosMaestros::TResumenTabla
TDatosMaestros::ActualizarIntervalosTarifaArticulo(const QString& tabla, int tarifaArticulo,
                                                   const std::vector<const TFilaTraspaso*>& recibidas)
{
    // Points at a received row only while that row's statement is filled and run.
    filaIntervalo_ = nullptr;
    fb::Transaction& tr = bd_.IBTransactionV7SQL;
    // The band statements below run on this transaction directly, so it must be started.
    tr.ensureStarted();
    // The columns both sides of a band have besides its keys: what is compared and written.
    QStringList columnas;
    // The key columns are dropped, because their values come from the tariff-article and the
    // merged bounds, not from the file.
    for (const QString& a : ListaAsignacionesUpdate.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString c = a.section(QLatin1Char('='), 0, 0);
        if (c != QLatin1String("TARIFAARTICULO") && c != QLatin1String("DESDE") &&
            c != QLatin1String("HASTA"))
            columnas << c;
    }
    // The full column list is read from the table's definition once per table; names are trimmed
    // of their padding.
    if (SentenciasConstruidas == 0) {
        construirSentencias(SentenciaLeerIntervalos(columnas.join(QLatin1Char(','))),
                            QStringLiteral("INSERT INTO %1(%2)\r\nVALUES (%3)")
                                .arg(tabla, ListaCamposInsert, ListaValoresInsert),
                            QStringLiteral("UPDATE %1\r\nSET %2\r\n"
                                           "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND\r\n"
                                           "      (DESDE = :ParDesde)")
                                .arg(tabla, ListaAsignacionesUpdate));
        columnasTodas_.clear();
        for (const fb::RelationField& f : fb::relationFields(tr, tabla))
            columnasTodas_ << f.name.trimmed();
    }

    // The store's bands as they are now.
    struct Propio {
        double hasta;
        std::vector<QVariant> valores;
    };
    std::vector<TTramo> tienda;
    std::vector<Propio> propios;
    cerrarSentencias();
    // A tariff-article this run inserted has no bands here (its trigger is off, the key unique);
    // a second group of it reads what the first wrote.
    const bool sinBandas = tarifasArticulosNuevas_.erase(tarifaArticulo) > 0;
    if (!sinBandas) {
        poner(*select_, QStringLiteral("ParTarifaArticulo"), tarifaArticulo);
        select_->execute();
    }
    while (!sinBandas && select_->fetch()) {
        // Columns 0 and 1 are read as the band's start and end, and the compared columns follow in
        // the order of columnas.
        Propio p{select_->value(1).toDouble(), {}};
        for (int i = 0; i < columnas.size(); ++i)
            p.valores.push_back(select_->value(i + 2));
        // Origen indexes propios for stored bands and recibidas for received ones.
        tienda.push_back({select_->value(0).toDouble(), p.hasta, false, int(propios.size())});
        propios.push_back(std::move(p));
    }
    if (!sinBandas)
        select_->closeCursor();

    std::vector<TTramo> recibidos;
    for (size_t i = 0; i < recibidas.size(); ++i)
        recibidos.push_back({recibidas[i]->valor(QStringLiteral("DESDE")).toDouble(),
                             recibidas[i]->valor(QStringLiteral("HASTA")).toDouble(), true, int(i)});
    const std::vector<TTramo> nuevos = TramosResultantes(tienda, recibidos, SpanTramos(recibidos));

    const auto propioEn = [&tienda](double desde) -> const TTramo* {
        for (const TTramo& t : tienda)
            if (t.Desde == desde)
                return &t;
        return nullptr;
    };
    const auto enNuevos = [&nuevos](double desde) {
        return std::any_of(nuevos.begin(), nuevos.end(),
                           [desde](const TTramo& t) { return t.Desde == desde; });
    };
    const auto paramsBanda = [&](fb::Statement& st, double desde, double hasta) {
        st.setInt(QStringLiteral("ParTarifaArticulo"), tarifaArticulo);
        st.setDouble(QStringLiteral("ParDesde"), desde);
        if (st.hasParam(QStringLiteral("ParHasta")))
            st.setDouble(QStringLiteral("ParHasta"), hasta);
    };
    TResumenTabla cuentas;

    // The parts of store bands left past the span first, copied while their band is as it was.
    for (const TTramo& n : nuevos) {
        if (n.Recibido || tienda[size_t(n.Origen)].Desde == n.Desde)
            continue;
        fb::Statement& copiar = sentencias_.get(tr, SentenciaCopiarIntervalo(columnasTodas_));
        paramsBanda(copiar, tienda[size_t(n.Origen)].Desde, n.Hasta);
        copiar.setDouble(QStringLiteral("ParNuevoDesde"), n.Desde);
        copiar.execute();
        ++cuentas.Insertados;
    }
    // The store's bands the rule leaves out.
    for (const TTramo& t : tienda) {
        if (enNuevos(t.Desde))
            continue;
        fb::Statement& borrar = sentencias_.get(tr, SentenciaBorrarIntervalo());
        paramsBanda(borrar, t.Desde, t.Hasta);
        borrar.execute();
        ++cuentas.Borrados;
    }
    // The rest where it differs from what is there.
    for (const TTramo& n : nuevos) {
        const TTramo* ahora = propioEn(n.Desde);
        if (!n.Recibido) {
            // A stored band kept at its start but ending earlier is shortened in place.
            if (ahora && ahora->Origen == n.Origen && ahora->Hasta != n.Hasta) {
                fb::Statement& acortar = sentencias_.get(tr, SentenciaAcortarIntervalo());
                paramsBanda(acortar, n.Desde, n.Hasta);
                acortar.execute();
                ++cuentas.Actualizados;
            }
            continue;
        }
        const TFilaTraspaso& fila = *recibidas[size_t(n.Origen)];
        // A received band with the same bounds as a stored one is skipped when every compared
        // column matches.
        if (ahora && ahora->Hasta == n.Hasta) {
            const Propio& p = propios[size_t(ahora->Origen)];
            bool igual = true;
            for (int i = 0; igual && i < columnas.size(); ++i) {
                const int k = fila.columnas->indice(columnas.at(i));
                QVariant v = k < 0 ? QVariant() : fila.valores[size_t(k)];
                if (k >= 0 && esNulo(v) && fila.flotante(k))
                    v = 0.0; // as the row goes to its statement
                igual = mismoValor(v, p.valores[size_t(i)]);
            }
            if (igual)
                continue;
        }
        filaIntervalo_ = &fila;
        fb::Statement& st = ahora ? *edit_ : *insert_;
        // The key and bounds are set after the row's parameters, so they replace any values the
        // file brings for them.
        AsignarParametrosFila(st, fila);
        st.setInt(QStringLiteral("TARIFAARTICULO"), tarifaArticulo);
        st.setDouble(QStringLiteral("DESDE"), n.Desde);
        st.setDouble(QStringLiteral("HASTA"), n.Hasta);
        if (ahora) {
            st.setInt(QStringLiteral("ParTarifaArticulo"), tarifaArticulo);
            st.setDouble(QStringLiteral("ParDesde"), n.Desde);
        }
        st.execute();
        // An existing band at the same start is updated; otherwise the band is inserted.
        ++(ahora ? cuentas.Actualizados : cuentas.Insertados);
    }
    filaIntervalo_ = nullptr;
    return cuentas;
}

namespace {

// The column a database error is about, when its text names one.
QString columnaDelError(const QString& mensaje)
{
    // Matches either "column TABLE.COL", quoted or not, in group 1, or a problematic key value in
    // group 2. Example: 'validation error for column "CLIENTES"."NOMBRE"' gives NOMBRE.
    static const QRegularExpression columna(
        QStringLiteral(
            "column \"?[A-Z0-9_$]+\"?\\.\"?([A-Z0-9_$]+)\"?|Problematic key value is \\(\"([A-Z0-9_$]+)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = columna.match(mensaje);
    if (!m.hasMatch())
        return {};
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

// What the database's refusal means, in Spanish, by the words of its message.
QString motivoRechazo(const QString& m)
{
    // The first phrase that matches wins, so a message naming both truncation and a key is
    // reported as truncation.
    if (m.contains(QLatin1String("truncation"), Qt::CaseInsensitive))
        return QStringLiteral("un valor es más largo de lo que admite su columna");
    if (m.contains(QLatin1String("validation error for column"), Qt::CaseInsensitive))
        return QStringLiteral("falta un valor obligatorio o no es válido");
    if (m.contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive))
        return QStringLiteral("hace referencia a un registro que no existe");
    if (m.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive) ||
        m.contains(QLatin1String("duplicate value"), Qt::CaseInsensitive))
        return QStringLiteral("ya existe otra fila con la misma clave");
    if (m.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
        m.contains(QLatin1String("deadlock"), Qt::CaseInsensitive))
        return QStringLiteral("otra conexión tiene la fila bloqueada");
    if (m.contains(QLatin1String("CHECK constraint"), Qt::CaseInsensitive))
        return QStringLiteral("un valor no cumple una regla de la tabla");
    if (m.contains(QLatin1String("conversion error"), Qt::CaseInsensitive) ||
        m.contains(QLatin1String("numeric overflow"), Qt::CaseInsensitive))
        return QStringLiteral("un valor no cabe en el tipo de su columna");
    return QStringLiteral("la base de datos la ha rechazado");
}

} // namespace

// The text columns of the row longer than the table's columns of the same name admit.
QStringList TDatosMaestros::columnasDemasiadoLargas(const QString& tabla, const TFilaTraspaso& fila)
{
    QStringList r;
    try {
        fb::Statement st(bd_.IBTransactionV7SQL);
        st.prepare(QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = :Tabla AND F.RDB$CHARACTER_LENGTH IS NOT NULL"));
        // The name is upper-cased to match how the system tables store table names.
        st.setString(QStringLiteral("Tabla"), tabla.toUpper());
        st.execute();
        while (st.fetch()) {
            const QString columna = st.value(0).toString();
            const int largo = st.value(1).toInt();
            const int i = fila.columnas->indice(columna);
            if (i < 0 || fila.valores[size_t(i)].isNull())
                continue;
            const QString v = fila.valores[size_t(i)].toString();
            if (v.size() > largo)
                r << QStringLiteral("Columna %1: admite %2 caracteres y el valor tiene %3 (\"%4\").")
                         .arg(columna)
                         .arg(largo)
                         .arg(v.size())
                         .arg(v);
        }
    } catch (const std::exception&) {
        // Only a detail of the message: the refusal is told without it.
    }
    return r;
}

// Counts the row as rejected and builds a Spanish message naming the row, the reason, any columns
// involved and the engine's own text. A lost connection is rethrown from inside the callers'
// catch, so it ends the import instead of rejecting a row.
void TDatosMaestros::falloFila(const std::exception& e, const QString& tabla, const TFilaTraspaso& fila)
{
    ultimaAccion_ = Accion::Ninguna;
    ++UltimoResumen.Rechazados;
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    if (bd && fb::connectionLost(e))
        throw traspasos::TConexionPerdida(bd_.IBDBVorlan7SQL.path(), bd->message());
    // Which row: its code, else its id, else (a price interval) its tariff-article and bound.
    QString cual;
    if (fila.columnas->indice(QStringLiteral("CODIGO")) >= 0)
        cual = QStringLiteral("de código \"%1\"").arg(fila.valor(QStringLiteral("CODIGO")).toString());
    else if (fila.columnas->indice(QStringLiteral("ID") + tabla) >= 0)
        cual = QStringLiteral("de ID%1 %2").arg(tabla, fila.valor(QStringLiteral("ID") + tabla).toString());
    else if (fila.columnas->indice(QStringLiteral("TARIFAARTICULO")) >= 0)
        cual = QStringLiteral("de TARIFAARTICULO %1 y DESDE %2")
                   .arg(fila.valor(QStringLiteral("TARIFAARTICULO")).toString(),
                        fila.valor(QStringLiteral("DESDE")).toString());
    QString texto = QStringLiteral("No se ha importado la fila %1 de la tabla %2").arg(cual, tabla);
    if (!bd) {
        texto += QStringLiteral(": ") + QString::fromUtf8(e.what());
    } else {
        // The engine speaks English: the Spanish text by its code and the column first, its
        // own words after.
        QStringList motor, columnas;
        // Lines of the message that already start with "Columna " are kept apart from the engine's
        // own lines and listed as column details.
        for (const QString& l : bd->message().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            (l.startsWith(QLatin1String("Columna ")) ? columnas : motor) << l.trimmed();
        // Column lengths are queried only for a truncation whose message names no column.
        if (columnas.isEmpty() && bd->message().contains(QLatin1String("truncation"), Qt::CaseInsensitive))
            columnas = columnasDemasiadoLargas(tabla, fila);
        if (columnas.isEmpty()) {
            const QString c = columnaDelError(bd->message());
            if (!c.isEmpty())
                columnas << QStringLiteral("Columna %1.").arg(c);
        }
        texto += QStringLiteral(": ") + motivoRechazo(bd->message()) +
            QStringLiteral(" (código %1).").arg(bd->iscCode());
        if (!columnas.isEmpty())
            texto += QStringLiteral("\n") + columnas.join(QLatin1Char('\n'));
        texto += QStringLiteral("\nMensaje de la base de datos: ") + motor.join(QStringLiteral(" / "));
    }
    // Every rejection, whatever its cause, reaches fallo as one Error with the full text.
    fallo(Error(texto));
}
