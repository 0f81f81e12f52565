// Upserts of the master tables: each row is looked up in this database, updated or inserted,
// its references translated through the id maps of the tables imported before it.
#include "transfer/engine/DatosTraspasos.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include <QDateTime>
#include <QFile>
#include <stdexcept>

namespace {

// This is the alias every lookup gives its count column. buscarExistente reads the column by this
// name.
const QString kCuenta = QStringLiteral("CUENTA");

bool esNulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

// Closing any cursor left open by the previous row lets each upsert execute its statements again.
void TDatosTraspasos::cerrarSentencias()
{
    IBSQLSelect->closeCursor();
    IBSQLInsert->closeCursor();
    IBSQLEdit->closeCursor();
}

// All three statements share one transaction, which commitRetainingV7 reaches through IBSQLSelect.
void TDatosTraspasos::enlazarSentencias(fb::Transaction& tr)
{
    IBSQLSelect->setTransaction(tr);
    IBSQLInsert->setTransaction(tr);
    IBSQLEdit->setTransaction(tr);
}

// A table's statements are prepared once, by its first row's upsert. While SentenciasConstruidas
// is 1 every later row reuses them, along with the choices made for that first row, such as match
// by code or by id, or with or without FOTO.
void TDatosTraspasos::construirSentencias(const QString& select, const QString& insert, const QString& update)
{
    IBSQLSelect->prepare(select);
    IBSQLInsert->prepare(insert);
    IBSQLEdit->prepare(update);
    SentenciasConstruidas = 1;
}

// The row's values go to the parameters of the same name; a column without a parameter is
// passed over, a null floating-point column goes as 0.
void TDatosTraspasos::asignarParametros(fb::Statement& st, const TFilaTraspaso& fila)
{
    st.clearParams();
    for (int i = 0; i < fila.columnCount(); ++i) {
        const QString& campo = fila.nombre(i);
        // The statement decides which columns are written. A column of the row with no parameter
        // of that name, such as one missing from the field lists, is not written.
        if (!st.hasParam(campo))
            continue;
        const QVariant& v = fila.valores[size_t(i)];
        if (esNulo(v) && fila.flotante(i))
            st.setDouble(campo, 0.0);
        else
            st.setValue(campo, v);
    }
}

// This commits through the select's transaction, which enlazarSentencias made the same for the
// insert and the update, and keeps that transaction open for the next row.
void TDatosTraspasos::commitRetainingV7()
{
    IBSQLSelect->transaction().commitRetaining();
}

// RETURNING the id column is what lets ejecutarInsert read the id given here.
QString TDatosTraspasos::sentenciaInsertConId(const QString& tabla, const QString& id) const
{
    return QStringLiteral("INSERT INTO %1(%2)\r\nVALUES (%3)\r\nRETURNING %4")
        .arg(tabla, ListaCamposInsert, ListaValoresInsert, id);
}

// Runs the lookup of the row already here; returns its count and, when asked, its id.
int TDatosTraspasos::buscarExistente(int* idEncontrado)
{
    IBSQLSelect->execute();
    int cuenta = 0;
    // When no row is found, the count is 0 and *idEncontrado is left as it was. Column 0 is the id
    // of the row found in every lookup built here except the intervals' lookup, which only counts
    // and passes no pointer.
    if (IBSQLSelect->fetch()) {
        if (idEncontrado)
            *idEncontrado = IBSQLSelect->value(0).toInt();
        cuenta = IBSQLSelect->value(kCuenta).toInt();
    }
    IBSQLSelect->closeCursor();
    return cuenta;
}

// The update returns the id the lookup found here, and the driver maps the received id to it.
int TDatosTraspasos::ejecutarUpdate(int idTienda)
{
    IBSQLEdit->execute();
    commitRetainingV7();
    return idTienda;
}

// Runs the insert and reads the new id it returns.
int TDatosTraspasos::ejecutarInsert()
{
    IBSQLInsert->execute();
    int id = 0;
    // The result is 0 when the insert returns no row, which the map then records as not written.
    if (IBSQLInsert->fetch())
        id = IBSQLInsert->value(0).toInt();
    IBSQLInsert->closeCursor();
    commitRetainingV7();
    return id;
}

// The generic upsert returns the id here of the row written, or 0 when the row failed. The driver
// stores that result against the received id.
int TDatosTraspasos::ActualizarRegistroPorId(const QString& tabla, const TFilaTraspaso& fila)
{
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        // Masters are matched by their code: the same id may name another row here, and a
        // master made here under its own id must not come twice.
        const bool porCodigo = fila.columnas->indice(QStringLiteral("CODIGO")) >= 0;
        // The lookup by code or by id is fixed by the first row of the table. Later rows reuse
        // that prepared select whatever columns they bring.
        if (SentenciasConstruidas == 0)
            construirSentencias(porCodigo ? QStringLiteral("SELECT %1, COUNT(%1) AS CUENTA FROM %2\r\n"
                                                           "WHERE %2.CODIGO = :ParCodigo\r\nGROUP BY %1\r\n"
                                                           "ORDER BY %1;")
                                                .arg(id, tabla)
                                          : QStringLiteral("SELECT %1, COUNT(%1) AS CUENTA FROM %2\r\n"
                                                           "WHERE %1 = :ParId\r\nGROUP BY %1;")
                                                .arg(id, tabla),
                                sentenciaInsertConId(tabla, id),
                                QStringLiteral("UPDATE %1 SET %2\r\nWHERE %3 = :ParId")
                                    .arg(tabla, ListaAsignacionesUpdate, id));

        if (porCodigo)
            IBSQLSelect->setValue(QStringLiteral("ParCodigo"), fila.valor(QStringLiteral("CODIGO")));
        else
            IBSQLSelect->setValue(QStringLiteral("ParId"), fila.valor(id));
        int idEncontrado = 0;
        const int cuenta = buscarExistente(&idEncontrado);
        const bool actualizar = cuenta > 0;
        // The row's values go to the statement that will run. The translated references set below
        // then overwrite the received ids in those columns.
        fb::Statement& st = actualizar ? *IBSQLEdit : *IBSQLInsert;
        asignarParametros(st, fila);

        // References of the tables that have them; the others go as received.
        if (tabla == QLatin1String("FORMASPAGO")) {
            // A payment form's CARTERA must have a map entry. Without one, ErrorTraduccion is
            // thrown, naming the column and the received value.
            const auto cartera = BuscarNuevoId(MapasIds[tcCarteras],
                                               traspasos::IdDe(fila.valor(QStringLiteral("CARTERA"))));
            if (!cartera)
                throw traspasos::ErrorTraduccion(tabla, QStringLiteral("CARTERA"),
                                                 fila.valor(QStringLiteral("CARTERA")));
            st.setInt(QStringLiteral("CARTERA"), *cartera);
        } else if (tabla == QLatin1String("FAMILIASARTICULOS")) {
            const QVariant grupoRecibido = fila.valor(QStringLiteral("GRUPOFAMILIA"));
            const auto grupo = BuscarNuevoId(MapasIds[taGruposFamilias], traspasos::IdDe(grupoRecibido));
            // On update, a GRUPOFAMILIA that is untranslated or maps to 0 falls back to 1. On
            // insert it must translate, and a translation of 0 is written as 0.
            if (actualizar) {
                st.setInt(QStringLiteral("GRUPOFAMILIA"), grupo && *grupo != 0 ? *grupo : 1);
            } else {
                if (!grupo)
                    throw traspasos::ErrorTraduccion(tabla, QStringLiteral("GRUPOFAMILIA"), grupoRecibido);
                st.setInt(QStringLiteral("GRUPOFAMILIA"), *grupo);
            }
            const QVariant actividadRecibida = fila.valor(QStringLiteral("ACTIVIDAD"));
            // A null activity stays null. Any other value must translate.
            if (esNulo(actividadRecibida)) {
                st.setNull(QStringLiteral("ACTIVIDAD"));
            } else {
                const auto actividad = BuscarNuevoId(MapasIds[taActividades],
                                                     traspasos::IdDe(actividadRecibida));
                if (!actividad)
                    throw traspasos::ErrorTraduccion(tabla, QStringLiteral("ACTIVIDAD"), actividadRecibida);
                st.setInt(QStringLiteral("ACTIVIDAD"), *actividad);
            }
        }

        // The id column and ParId both get the id found here, so a row matched by code keeps its
        // local id. For example, received ID 7 with CODIGO A1 found here as 42 becomes UPDATE …
        // SET ID=42 … WHERE ID = 42, and the map gets 7→42.
        if (actualizar) {
            IBSQLEdit->setInt(id, idEncontrado);
            IBSQLEdit->setInt(QStringLiteral("ParId"), idEncontrado);
            return ejecutarUpdate(idEncontrado);
        }
        return ejecutarInsert();
    } catch (const std::exception& e) {
        // A failed row returns 0, so its map entry marks it as not written, and the driver goes on
        // with the next row.
        traspasos::MostrarFallo(e);
        return 0;
    }
}

// This is the upsert of an article matched by CODIGO, with translated references, defaults and
// optionally its photo. It returns the id here, or 0 when the row failed or was kept as it was.
int TDatosTraspasos::ActualizarArticulo(const QString& tabla, bool soloNuevos, bool fotos,
                                        const TFilaTraspaso& fila, const QString& carpeta)
{
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        // FOTO enters the insert and update only if the fotos flag was set on the call that built
        // the statements, which is the table's first article.
        if (SentenciasConstruidas == 0)
            construirSentencias(
                QStringLiteral("SELECT %1.%2, COUNT(%1.%2) AS CUENTA FROM %1\r\n"
                               "WHERE (%1.CODIGO = :ParCodigo)\r\nGROUP BY %1.%2;")
                    .arg(tabla, id),
                QStringLiteral("INSERT INTO %1(%2%3)\r\nVALUES (%4%5)\r\nRETURNING %6")
                    .arg(tabla, ListaCamposInsert, fotos ? QStringLiteral(",FOTO") : QString(),
                         ListaValoresInsert, fotos ? QStringLiteral(",:FOTO") : QString(), id),
                QStringLiteral("UPDATE %1 SET %2%3\r\nWHERE %1.CODIGO = :ParCodigo")
                    .arg(tabla, ListaAsignacionesUpdate, fotos ? QStringLiteral(",FOTO=:FOTO") : QString()));

        const QString codigo = fila.valor(QStringLiteral("CODIGO")).toString();
        IBSQLSelect->setString(QStringLiteral("ParCodigo"), codigo);
        int idTienda = 0;
        const int cuenta = buscarExistente(&idTienda);
        const bool existe = cuenta > 0;
        // An existing article is left as it is when only new ones are wanted. Its 0 in the map
        // makes its tariffs and formats be passed over later.
        if (existe && soloNuevos)
            return 0;

        fb::Statement& st = existe ? *IBSQLEdit : *IBSQLInsert;
        asignarParametros(st, fila);
        struct Referencia {
            const char* columna;
            int tipo;
        };
        // Each reference is set to its translation. A reference with no map entry is written as
        // null rather than failing the row.
        static const Referencia referencias[] = {{"FAMILIA", taFamilias},
                                                 {"GAMA", taGamas},
                                                 {"MARCA", taMarcas},
                                                 {"FABRICANTE", taFabricantes},
                                                 {"IVA", taIvas}};
        for (const Referencia& r : referencias) {
            const QString columna = QString::fromLatin1(r.columna);
            const auto nuevo = BuscarNuevoId(MapasIds[size_t(r.tipo)], traspasos::IdDe(fila.valor(columna)));
            st.setValue(columna, nuevo ? QVariant(*nuevo) : QVariant());
        }
        // IVA_INTRACOMUNITARIO, PROVEEDORHABITUAL, ALMACENEXCLUSIVO and the ten characteristics
        // are always cleared. The siNulo defaults fill only the columns the row left null.
        st.setNull(QStringLiteral("IVA_INTRACOMUNITARIO"));
        const auto siNulo = [&](const QString& columna, const QVariant& valor) {
            if (fila.esNulo(columna))
                st.setValue(columna, valor);
        };
        siNulo(QStringLiteral("AfectaStock"), 1);
        siNulo(QStringLiteral("PaginaCatalogo"), 0);
        siNulo(QStringLiteral("Concepto"), 1);
        siNulo(QStringLiteral("UsoCompra"), 1);
        siNulo(QStringLiteral("UsoVenta"), 1);
        // A missing last-purchase date becomes the moment of the import.
        siNulo(QStringLiteral("FechaUltimaCompra"), QDateTime::currentDateTime());
        siNulo(QStringLiteral("TIPODIMENSIONARTICULO"), QStringLiteral("A"));
        st.setNull(QStringLiteral("PROVEEDORHABITUAL"));
        st.setNull(QStringLiteral("ALMACENEXCLUSIVO"));
        for (int i = 1; i <= 10; ++i)
            st.setNull(QStringLiteral("CARACTERISTICAARTICULO%1").arg(i));

        if (fotos) {
            // carpeta already ends in '/', so code A1 reads <carpeta>/Fotos/A1.bmp.
            const QString ruta = carpeta + QStringLiteral("Fotos/") + codigo + QStringLiteral(".bmp");
            QFile foto(ruta);
            // "*" stands for no article; a code that is no plain file name has no photo.
            if (codigo != QLatin1String("*") && CodigoValidoParaFichero(codigo) && foto.exists()) {
                // A photo that exists but cannot be opened fails the whole article row, and the
                // handler below reports it.
                if (!foto.open(QIODevice::ReadOnly))
                    throw std::runtime_error(QStringLiteral("No se pudo leer la foto %1: %2")
                                                 .arg(ruta, foto.errorString())
                                                 .toStdString());
                st.setBlob(QStringLiteral("FOTO"), foto.readAll());
            } else {
                st.setNull(QStringLiteral("FOTO"));
            }
        }

        if (!existe)
            return ejecutarInsert();
        // An existing article is updated by its code, and its id column is rewritten with the id
        // found here.
        IBSQLEdit->setString(QStringLiteral("ParCodigo"), codigo);
        IBSQLEdit->setInt(id, idTienda);
        return ejecutarUpdate(idTienda);
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
        return 0;
    }
}

// This is the upsert of a customer matched by CODIGO. It returns the id here, including that of an
// existing customer kept as it was, or 0 when the row failed.
int TDatosTraspasos::ActualizarCliente(const QString& tabla, bool soloNuevos, const TFilaTraspaso& fila)
{
    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        if (SentenciasConstruidas == 0)
            construirSentencias(QStringLiteral("SELECT %2, COUNT(%2) AS CUENTA FROM %1\r\n"
                                               "WHERE %1.CODIGO = :ParCodigo\r\nGROUP BY %2;")
                                    .arg(tabla, id),
                                sentenciaInsertConId(tabla, id),
                                QStringLiteral("UPDATE %1 SET %2\r\nWHERE CODIGO = :ParCodigo")
                                    .arg(tabla, ListaAsignacionesUpdate));

        const QVariant codigo = fila.valor(QStringLiteral("CODIGO"));
        IBSQLSelect->setValue(QStringLiteral("ParCodigo"), codigo);
        int idTienda = 0;
        const int cuenta = buscarExistente(&idTienda);
        const bool existe = cuenta > 0;
        // The ticket import translates customers through this map: a customer left as it
        // is still maps to its id here.
        if (existe && soloNuevos)
            return idTienda;

        fb::Statement& st = existe ? *IBSQLEdit : *IBSQLInsert;
        asignarParametros(st, fila);
        struct Referencia {
            const char* columna;
            int tipo;
            bool unoAlInsertar;
        };
        // unoAlInsertar gives a new customer 1 in that column when its reference does not
        // translate to a non-zero id.
        static const Referencia referencias[] = {
            {"REGIMENIVA", tcRegimenesIva, true}, {"TARIFA", tcTarifas, true},
            {"BANCOREMESA", tcBancos, false},     {"CARTERA", tcCarteras, true},
            {"FORMAPAGO", tcFormasPago, true},    {"FORMAPAGOVACACIONES", tcFormasPago, false}};
        for (const Referencia& r : referencias) {
            const QString columna = QString::fromLatin1(r.columna);
            const auto nuevo = BuscarNuevoId(MapasIds[size_t(r.tipo)], traspasos::IdDe(fila.valor(columna)));
            // On update a column gets its translation, or null. On insert it gets a non-zero
            // translation, otherwise 1 or null as marked. For example, a new customer whose TARIFA
            // has no entry gets TARIFA 1 and a null BANCOREMESA.
            if (existe)
                st.setValue(columna, nuevo ? QVariant(*nuevo) : QVariant());
            else if (nuevo && *nuevo != 0)
                st.setInt(columna, *nuevo);
            else
                st.setValue(columna, r.unoAlInsertar ? QVariant(1) : QVariant());
        }
        struct PorDefecto {
            const char* columna;
            QVariant valor;
        };
        // Each of these defaults is written only when the row brings that column null.
        static const PorDefecto defectos[] = {{"AlbaranValorado", 0},    {"FacturaAgrupada", 1},
                                              {"FacturaAcumulada", 0},   {"FacturaPorAlbaran", 0},
                                              {"TransporteIncluido", 0}, {"ClienteFuturo", 0},
                                              {"CopiasFactura", 0},      {"Descuento1", 0.0},
                                              {"Descuento2", 0.0},       {"Comision", 0.0},
                                              {"ClienteX", 0},           {"DtoTotalPieFactura", 0.0},
                                              {"Acceso_Web", 1},         {"Tercero_SalarioMensual", 0.0},
                                              {"Tercero_TitularSN", 0}};
        for (const PorDefecto& d : defectos) {
            const QString columna = QString::fromLatin1(d.columna);
            if (fila.esNulo(columna))
                st.setValue(columna, d.valor);
        }

        if (!existe)
            return ejecutarInsert();
        // An existing customer is updated by its code, and its id column is rewritten with the id
        // found here.
        IBSQLEdit->setInt(id, idTienda);
        IBSQLEdit->setValue(QStringLiteral("ParCodigo"), codigo);
        return ejecutarUpdate(idTienda);
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
        return 0;
    }
}

int TDatosTraspasos::ActualizarTarifaArticulo(const QString& tabla, const TFilaTraspaso& fila)
{
    // A reference without translation ends the table: it is thrown to the driver.
    const QVariant tarifaRecibida = fila.valor(QStringLiteral("TARIFA"));
    const QVariant articuloRecibido = fila.valor(QStringLiteral("ARTICULO"));
    // TARIFA and ARTICULO must both have map entries, or the throw, made outside this method's
    // try, ends the table.
    const auto tarifa = BuscarNuevoId(MapasIds[taTarifas], traspasos::IdDe(tarifaRecibida));
    if (!tarifa)
        throw traspasos::ErrorTraduccion(tabla, QStringLiteral("TARIFA"), tarifaRecibida);
    const auto articulo = BuscarNuevoId(MapasIds[taArticulos], traspasos::IdDe(articuloRecibido));
    if (!articulo)
        throw traspasos::ErrorTraduccion(tabla, QStringLiteral("ARTICULO"), articuloRecibido);
    // An article translated to 0 was kept or failed here, so its tariff is passed over with 0 in
    // the map.
    if (*articulo == 0)
        return 0;

    const QString id = QStringLiteral("ID") + tabla;
    try {
        cerrarSentencias();
        // The lookup and the update share this WHERE, so a tariff-article is identified by its
        // translated tariff and article.
        const QString where = QStringLiteral("WHERE (%1.TARIFA = :ParTarifa) AND \r\n"
                                             "      (%1.ARTICULO = :ParArticulo)")
                                  .arg(tabla);
        if (SentenciasConstruidas == 0)
            construirSentencias(
                QStringLiteral("SELECT %2, COUNT(%2) AS CUENTA FROM %1\r\n%3\r\nGROUP BY %2;")
                    .arg(tabla, id, where),
                sentenciaInsertConId(tabla, id),
                QStringLiteral("UPDATE %1 SET %2\r\n%3").arg(tabla, ListaAsignacionesUpdate, where));

        IBSQLSelect->setInt(QStringLiteral("ParTarifa"), *tarifa);
        IBSQLSelect->setInt(QStringLiteral("ParArticulo"), *articulo);
        int idTienda = 0;
        const int cuenta = buscarExistente(&idTienda);
        // Both the written columns and the WHERE parameters get the translated ids, replacing the
        // received ones.
        if (cuenta > 0) {
            asignarParametros(*IBSQLEdit, fila);
            IBSQLEdit->setInt(id, idTienda);
            IBSQLEdit->setInt(QStringLiteral("TARIFA"), *tarifa);
            IBSQLEdit->setInt(QStringLiteral("ParTarifa"), *tarifa);
            IBSQLEdit->setInt(QStringLiteral("ARTICULO"), *articulo);
            IBSQLEdit->setInt(QStringLiteral("ParArticulo"), *articulo);
            return ejecutarUpdate(idTienda);
        }
        asignarParametros(*IBSQLInsert, fila);
        IBSQLInsert->setInt(QStringLiteral("TARIFA"), *tarifa);
        IBSQLInsert->setInt(QStringLiteral("ARTICULO"), *articulo);
        return ejecutarInsert();
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
        return 0;
    }
}

int TDatosTraspasos::ActualizarFormato(const QString& tabla, const TFilaTraspaso& fila)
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
                QStringLiteral("SELECT %2, COUNT(%2) AS CUENTA FROM %1\r\n"
                               "WHERE (%1.ARTICULO = :ParArticulo) AND (%1.CODIGO = :ParCodigo)\r\n"
                               "GROUP BY %2\r\nORDER BY %2;")
                    .arg(tabla, id),
                sentenciaInsertConId(tabla, id),
                QStringLiteral("UPDATE %1 SET %2\r\nWHERE %3 = :ParId")
                    .arg(tabla, ListaAsignacionesUpdate, id));
        IBSQLSelect->setInt(QStringLiteral("ParArticulo"), *articulo);
        IBSQLSelect->setValue(QStringLiteral("ParCodigo"), fila.valor(QStringLiteral("CODIGO")));
        int idTienda = 0;
        const int cuenta = buscarExistente(&idTienda);
        // The lookup matches by article and code, and the update then targets the id it found.
        fb::Statement& st = cuenta > 0 ? *IBSQLEdit : *IBSQLInsert;
        asignarParametros(st, fila);
        st.setInt(QStringLiteral("ARTICULO"), *articulo);
        if (cuenta == 0)
            return ejecutarInsert();
        IBSQLEdit->setInt(id, idTienda);
        IBSQLEdit->setInt(QStringLiteral("ParId"), idTienda);
        return ejecutarUpdate(idTienda);
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
        return 0;
    }
}

void TDatosTraspasos::ActualizarIntervaloTarifa(const QString& tabla, const TFilaTraspaso& fila)
{
    const QVariant recibido = fila.valor(QStringLiteral("TARIFAARTICULO"));
    const auto tarifaArticulo = BuscarNuevoId(MapasIds[taTarifasArticulos], traspasos::IdDe(recibido));
    if (!tarifaArticulo)
        throw traspasos::ErrorTraduccion(tabla, QStringLiteral("TARIFAARTICULO"), recibido);
    // A null DESDE or HASTA reads as 0.
    const double desde = fila.valor(QStringLiteral("DESDE")).toDouble();
    const double hasta = fila.valor(QStringLiteral("HASTA")).toDouble();
    try {
        cerrarSentencias();
        // This lookup only counts, with no id column, so buscarExistente is called without a
        // pointer.
        if (SentenciasConstruidas == 0)
            construirSentencias(QStringLiteral("SELECT COUNT(TARIFAARTICULO) AS CUENTA FROM %1\r\n"
                                               "WHERE (%1.TARIFAARTICULO = :ParTarifaArticulo)\r\n"
                                               "AND (%1.DESDE = :ParDesde)")
                                    .arg(tabla),
                                QStringLiteral("INSERT INTO %1(%2)\r\nVALUES (%3)")
                                    .arg(tabla, ListaCamposInsert, ListaValoresInsert),
                                QStringLiteral("UPDATE %1\r\nSET %2\r\n"
                                               "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND\r\n"
                                               "      (DESDE = :ParDesde) AND (HASTA = :ParHasta)")
                                    .arg(tabla, ListaAsignacionesUpdate));

        // Each interval is committed on its own; the statements start the transaction again.
        IBSQLSelect->setInt(QStringLiteral("ParTarifaArticulo"), *tarifaArticulo);
        IBSQLSelect->setDouble(QStringLiteral("ParDesde"), desde);
        const int cuenta = buscarExistente();
        fb::Statement& st = cuenta > 0 ? *IBSQLEdit : *IBSQLInsert;
        asignarParametros(st, fila);
        st.setInt(QStringLiteral("TARIFAARTICULO"), *tarifaArticulo);
        if (cuenta > 0) {
            st.setInt(QStringLiteral("ParTarifaArticulo"), *tarifaArticulo);
            st.setDouble(QStringLiteral("ParDesde"), desde);
            st.setDouble(QStringLiteral("ParHasta"), hasta);
        } else {
            st.setDouble(QStringLiteral("DESDE"), desde);
            st.setDouble(QStringLiteral("HASTA"), hasta);
            // A received top interval with another lower bound replaces the one the purge
            // kept, or the tariff-article would end with two overlapping top intervals.
            if (!qBorrarTope_ || !qBorrarTope_->prepared()) {
                qBorrarTope_ = std::make_unique<fb::Statement>(IBTransactionV7SQL);
                // The cast condition makes the delete remove the current top interval only when
                // the received HASTA is itself the top. A received finite interval leaves the top
                // in place.
                qBorrarTope_->prepare(QStringLiteral(
                    "DELETE FROM INTERVALOSTARIFASARTICULOS\r\n"
                    "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND (HASTA = f_TopeIntervalo())\r\n"
                    "AND (CAST(:ParHasta AS DOUBLE PRECISION) = f_TopeIntervalo())"));
            }
            qBorrarTope_->setInt(QStringLiteral("ParTarifaArticulo"), *tarifaArticulo);
            qBorrarTope_->setDouble(QStringLiteral("ParHasta"), hasta);
            qBorrarTope_->execute();
        }
        // This commit also ends qBorrarTope_'s delete, which runs on the same V7 transaction as
        // the statement.
        st.execute();
        st.transaction().commit();
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
    }
}

// Every interval of the tariff-article except the top one is deleted on the IBTTriggers
// transaction, so the received intervals replace the old ones. The top interval is replaced only
// when a received top interval comes.
void TDatosTraspasos::BorrarIntervalosTarifaArticulo(int idTarifaArticulo)
{
    try {
        if (!qBorrarIntervalos_ || !qBorrarIntervalos_->prepared()) {
            qBorrarIntervalos_ = std::make_unique<fb::Statement>(IBTTriggers);
            qBorrarIntervalos_->prepare(QStringLiteral(
                "DELETE FROM INTERVALOSTARIFASARTICULOS\r\n"
                "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND (HASTA != f_TopeIntervalo())"));
        }
        qBorrarIntervalos_->setInt(QStringLiteral("ParTarifaArticulo"), idTarifaArticulo);
        qBorrarIntervalos_->execute();
        // Nothing deleted, nothing to commit: the next purge or the trigger switch ends it.
        if (qBorrarIntervalos_->rowsAffected() > 0)
            IBTTriggers.commit();
    } catch (const std::exception& e) {
        // A failed purge is reported, and the import goes on to write the received intervals.
        traspasos::MostrarFallo(e);
    }
}
