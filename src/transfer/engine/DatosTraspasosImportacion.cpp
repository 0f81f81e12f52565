// The master-data import driver: one table file per call, rows in id order, each row through
// the upsert of its table type, the id maps filled and freed as the package order needs.
#include "transfer/engine/DatosTraspasos.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include <algorithm>

namespace {

// This is the sort key of a row. An invalid or null first value sorts as the lowest qint64, so
// rows without an id go first. Other values use toLongLong, which yields 0 for text that is not a
// number.
qint64 claveOrden(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? std::numeric_limits<qint64>::min() : v.toLongLong();
}

// Each listed map is replaced by a new empty TRegistroIDs, so later tables can no longer translate
// through it.
void liberarMapas(std::array<TRegistroIDs, 13>& mapas, std::initializer_list<int> tipos)
{
    for (int t : tipos)
        TRegistroIDs().swap(mapas[size_t(t)]);
}

} // namespace

void TDatosTraspasos::ImportarTabla(int tipo, const QString& tabla, const QString& titulo,
                                    const QString& carpeta, bool fotos, bool soloNuevos, bool ofertas)
{
    // Only types from taActividades to taFormatos are imported. Any other type returns before its
    // map is touched.
    if (tipo < taActividades || tipo > taFormatos)
        return;
    // A table that does not come leaves no map of an older package behind.
    TRegistroIDs().swap(MapasIds[size_t(tipo)]);
    // A failed read is reported and ends the call. An empty result means there is no file, and the
    // call returns with this type's map already emptied.
    std::optional<TTablaFichero> fichero;
    try {
        fichero = LeerFicheroTabla(carpeta, tabla);
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
        return;
    }
    if (!fichero)
        return;

    try {
        // The three statements must share the V7 transaction before use, because commitRetainingV7
        // commits through the select's transaction for all of them.
        enlazarSentencias(IBTransactionV7SQL);
        // The file is walked in the order of its first column (the id column of a master).
        std::stable_sort(fichero->filas.begin(), fichero->filas.end(),
                         [](const TFilaTraspaso& a, const TFilaTraspaso& b) {
                             return claveOrden(a.valores.at(0)) < claveOrden(b.valores.at(0));
                         });
        RegistrosTabla = int(fichero->filas.size());
        if (RegistrosTabla == 0)
            return;
        // Resetting to 0 makes the first row's upsert prepare this table's statements. The three
        // field lists go into those statements, so they are set before importarFilas runs.
        SentenciasConstruidas = 0;
        ListaCamposInsert = ListaCamposTabla(tabla, false, ofertas, true, false);
        ListaValoresInsert = ListaCamposTabla(tabla, true, ofertas, true, false);
        ListaAsignacionesUpdate = ListaCamposTabla(tabla, false, ofertas, true, true);
        importarFilas(tipo, tabla, titulo, carpeta, fotos, soloNuevos, fichero->filas);
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
    }
}

void TDatosTraspasos::importarFilas(int tipo, const QString& tabla, const QString& titulo,
                                    const QString& carpeta, bool fotos, bool soloNuevos,
                                    std::vector<TFilaTraspaso>& filas)
{
    // Articles, their tariffs and intervals run with CambiarTriggersTransaccionNueva(1). After the
    // loop, tariffs and intervals set it to 0, and articles set 1 again.
    if (tipo == taArticulos || tipo == taTarifasArticulos || tipo == taIntervalos)
        CambiarTriggersTransaccionNueva(1);

    // A FABRICANTES table under the tcClientes type is not treated as customers. It takes the
    // generic upsert and frees none of the customer maps.
    const bool clientes = tipo == tcClientes && tabla != QLatin1String("FABRICANTES");
    const QString columnaId = QStringLiteral("ID") + tabla;
    const int total = RegistrosTabla;
    TRegistroIDs& mapa = MapasIds[size_t(tipo)];
    // Intervals push nothing into their own map, so only the other types reserve one entry per
    // row.
    if (tipo != taIntervalos)
        mapa.reserve(size_t(total));
    const QString carpetaFotos = carpeta + QLatin1Char('/');
    // This holds the tariff-article whose intervals were last purged. Consecutive rows of the same
    // tariff-article purge it only once.
    std::optional<int> anterior;

    for (int i = 0; i < total; ++i) {
        const TFilaTraspaso& fila = filas[size_t(i)];
        if (tipo == taIntervalos) {
            const QVariant recibido = fila.valor(QStringLiteral("TARIFAARTICULO"));
            const auto tarifaArticulo = BuscarNuevoId(MapasIds[taTarifasArticulos],
                                                      traspasos::IdDe(recibido));
            // A tariff-article with no map entry cannot be translated. The throw ends the whole
            // table in ImportarTabla's handler.
            if (!tarifaArticulo)
                throw traspasos::ErrorTraduccion(tabla, QStringLiteral("TARIFAARTICULO"), recibido);
            // 0: its tariff-article was not written here (an error, or only new rows).
            if (*tarifaArticulo != 0) {
                if (anterior != tarifaArticulo) {
                    BorrarIntervalosTarifaArticulo(*tarifaArticulo);
                    anterior = tarifaArticulo;
                }
                ActualizarIntervaloTarifa(tabla, fila);
            }
        } else {
            int nuevo = 0;
            if (tipo == taArticulos)
                nuevo = ActualizarArticulo(tabla, soloNuevos, fotos, fila, carpetaFotos);
            else if (tipo == taTarifasArticulos)
                nuevo = ActualizarTarifaArticulo(tabla, fila);
            else if (clientes)
                nuevo = ActualizarCliente(tabla, soloNuevos, fila);
            else if (tipo == taFormatos && tabla == QLatin1String("FORMATOS"))
                nuevo = ActualizarFormato(tabla, fila);
            else
                nuevo = ActualizarRegistroPorId(tabla, fila);
            // Each row adds its received id, its id here and the row total to the map. A failed
            // upsert also adds an entry, with 0 as its id here, so later tables see that row as
            // not written.
            mapa.push_back({traspasos::IdDe(fila.valor(columnaId)), nuevo, total});
        }
        traspasos::Progreso(i, total, titulo, false);
    }

    // The upserts commit retaining as they go, so this commits whatever transaction is still open
    // at the end.
    if (IBTransactionV7SQL.inTransaction())
        IBTransactionV7SQL.commit();

    // Once a table is done, the maps that only it needed are freed. The customers' own map is
    // kept.
    if (clientes) {
        liberarMapas(MapasIds, {tcRegimenesIva, tcTarifas, tcBancos, tcCarteras, tcFormasPago});
    } else if (tipo == taArticulos) {
        CambiarTriggersTransaccionNueva(1);
        liberarMapas(MapasIds,
                     {taActividades, taGruposFamilias, taFamilias, taGamas, taMarcas, taFabricantes, taIvas});
    } else if (tipo == taTarifasArticulos) {
        CambiarTriggersTransaccionNueva(0);
        liberarMapas(MapasIds, {taTarifas}); // the articles' map serves the formats still
    } else if (tipo == taIntervalos) {
        CambiarTriggersTransaccionNueva(0);
        liberarMapas(MapasIds,
                     {taActividades, taGruposFamilias, taFamilias, taGamas, taMarcas, taFabricantes, taIvas,
                      taTarifas, taTarifasArticulos});
    } else if (tipo == taFormatos && tabla == QLatin1String("FORMATOS")) {
        // Formats are the last users of the articles' map.
        liberarMapas(MapasIds, {taArticulos});
    }
}
