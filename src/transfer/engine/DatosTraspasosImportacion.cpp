// The master-data import driver: one table file per call, rows in id order, each row through
// the upsert of its table type, the id maps filled and freed as the package order needs.
#include "transfer/engine/DatosTraspasos.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include <algorithm>

namespace {

qint64 claveOrden(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? std::numeric_limits<qint64>::min() : v.toLongLong();
}

void liberarMapas(std::array<TRegistroIDs, 13>& mapas, std::initializer_list<int> tipos)
{
    for (int t : tipos)
        TRegistroIDs().swap(mapas[size_t(t)]);
}

} // namespace

void TDatosTraspasos::ImportarTabla(int tipo, const QString& tabla, const QString& titulo,
                                    const QString& carpeta, bool fotos, bool soloNuevos, bool ofertas)
{
    if (tipo < 1 || tipo > 12)
        return;
    // A table that does not come leaves no map of an older package behind.
    TRegistroIDs().swap(MapasIds[size_t(tipo)]);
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
        enlazarSentencias(IBTransactionV7SQL);
        // The file is walked in the order of its first column (the id column of a master).
        std::stable_sort(fichero->filas.begin(), fichero->filas.end(),
                         [](const TFilaTraspaso& a, const TFilaTraspaso& b) {
                             return claveOrden(a.valores.at(0)) < claveOrden(b.valores.at(0));
                         });
        RegistrosTabla = int(fichero->filas.size());
        if (RegistrosTabla == 0)
            return;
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
    if (tipo == 8 || tipo == 10 || tipo == 11)
        CambiarTriggersTransaccionNueva(1);

    const bool clientes = tipo == 6 && tabla != QLatin1String("FABRICANTES");
    const QString columnaId = QStringLiteral("ID") + tabla;
    const int total = RegistrosTabla;
    TRegistroIDs& mapa = MapasIds[size_t(tipo)];
    if (tipo != 11)
        mapa.reserve(size_t(total));
    const QString carpetaFotos = carpeta + QLatin1Char('/');
    std::optional<int> anterior;

    for (int i = 0; i < total; ++i) {
        const TFilaTraspaso& fila = filas[size_t(i)];
        if (tipo == 11) {
            const QVariant recibido = fila.valor(QStringLiteral("TARIFAARTICULO"));
            const auto tarifaArticulo = BuscarNuevoId(MapasIds[10], traspasos::IdDe(recibido));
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
            if (tipo == 8)
                nuevo = ActualizarArticulo(tabla, soloNuevos, fotos, fila, carpetaFotos);
            else if (tipo == 10)
                nuevo = ActualizarTarifaArticulo(tabla, fila);
            else if (clientes)
                nuevo = ActualizarCliente(tabla, soloNuevos, fila);
            else if (tipo == 12 && tabla == QLatin1String("FORMATOS"))
                nuevo = ActualizarFormato(tabla, fila);
            else
                nuevo = ActualizarRegistroPorId(tabla, fila);
            mapa.push_back({traspasos::IdDe(fila.valor(columnaId)), nuevo, total});
        }
        traspasos::Progreso(i, total, titulo, false);
    }

    if (IBTransactionV7SQL.inTransaction())
        IBTransactionV7SQL.commit();

    if (clientes) {
        liberarMapas(MapasIds, {1, 2, 3, 4, 5});
    } else if (tipo == 8) {
        CambiarTriggersTransaccionNueva(1);
        liberarMapas(MapasIds, {1, 2, 3, 4, 5, 6, 7});
    } else if (tipo == 10) {
        CambiarTriggersTransaccionNueva(0);
        liberarMapas(MapasIds, {9}); // the articles' map serves the formats still
    } else if (tipo == 11) {
        CambiarTriggersTransaccionNueva(0);
        liberarMapas(MapasIds, {1, 2, 3, 4, 5, 6, 7, 9, 10});
    } else if (tipo == 12 && tabla == QLatin1String("FORMATOS")) {
        liberarMapas(MapasIds, {8});
    }
}
