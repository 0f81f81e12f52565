// The master-data import driver: one table file per call, rows in id order, each row through
// the upsert of its table type, the id maps filled and freed as the package order needs.
#include "transfer/engine/DatosMaestros.h"
#include "platform/error/Error.h"
#include "platform/error/TextosError.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "platform/fb/FbError.h"
#include <algorithm>
#include <exception>
#include <utility>

namespace {

qint64 claveOrden(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? std::numeric_limits<qint64>::min() : v.toLongLong();
}

// References translated through the map of another master of the same package.
struct ReferenciaMaestro {
    const char* tabla;
    const char* columna;
    const char* maestro;
};
const ReferenciaMaestro kReferencias[] = {
    {"ARTICULOS", "FAMILIA", "FAMILIASARTICULOS"},
    {"ARTICULOS", "GAMA", "GAMAS"},
    {"ARTICULOS", "MARCA", "MARCAS"},
    {"ARTICULOS", "FABRICANTE", "FABRICANTES"},
    {"ARTICULOS", "IVA", "TABLAIVA"},
    {"FAMILIASARTICULOS", "GRUPOFAMILIA", "GRUPOSFAMILIAS"},
    {"FAMILIASARTICULOS", "ACTIVIDAD", "ACTIVIDADESARTICULOS"},
    {"FORMASPAGO", "CARTERA", "CARTERAS"},
    {"CLIENTES", "REGIMENIVA", "REGIMENESIVA"},
    {"CLIENTES", "TARIFA", "TARIFAS"},
    {"CLIENTES", "BANCOREMESA", "BANCOS"},
    {"CLIENTES", "CARTERA", "CARTERAS"},
    {"CLIENTES", "FORMAPAGO", "FORMASPAGO"},
    {"CLIENTES", "FORMAPAGOVACACIONES", "FORMASPAGO"},
};

// A stop signal or a failure thrown between two rows of a tariff-article's bands: what the open
// group did goes back, so the store keeps all of that article's old prices (committed rows stay).
class TDeshacerAlSalirConError {
public:
    explicit TDeshacerAlSalirConError(fb::Transaction& tr) : tr_(tr) {}
    ~TDeshacerAlSalirConError()
    {
        if (std::uncaught_exceptions() <= antes_)
            return;
        try {
            tr_.rollback();
        } catch (const std::exception&) {
            // a lost connection: the server has dropped the group already
        }
    }
    TDeshacerAlSalirConError(const TDeshacerAlSalirConError&) = delete;
    TDeshacerAlSalirConError& operator=(const TDeshacerAlSalirConError&) = delete;

private:
    fb::Transaction& tr_;
    const int antes_ = std::uncaught_exceptions();
};

void liberarMapas(std::array<TRegistroIDs, 13>& mapas, std::initializer_list<int> tipos)
{
    for (int t : tipos)
        TRegistroIDs().swap(mapas[size_t(t)]);
}

} // namespace

void TDatosMaestros::escribirGrupoIntervalos(const QString& tabla, int tarifaArticulo, int recibido,
                                             const std::vector<const TFilaTraspaso*>& grupo)
{
    try {
        const TResumenTabla c = ActualizarIntervalosTarifaArticulo(tabla, tarifaArticulo, grupo);
        if (bd_.IBTransactionV7SQL.inTransaction())
            bd_.IBTransactionV7SQL.commitRetaining();
        UltimoResumen.Insertados += c.Insertados;
        UltimoResumen.Actualizados += c.Actualizados;
        UltimoResumen.Borrados += c.Borrados;
    } catch (const std::exception& e) {
        const auto* bdError = dynamic_cast<const fb::FbError*>(&e);
        if (bdError && fb::connectionLost(e))
            throw traspasos::TConexionPerdida(bd_.IBDBVorlan7SQL.path(), bdError->message());
        // Held by another connection, say: this tariff-article keeps its prices as they were
        // and the import goes on with the next.
        if (bd_.IBTransactionV7SQL.inTransaction())
            bd_.IBTransactionV7SQL.rollbackRetaining();
        // A row refused for itself is named; bands another connection holds name their
        // tariff-article, whose prices all stay as they were.
        const auto* bd = dynamic_cast<const fb::FbError*>(&e);
        const TFilaTraspaso* f = bd && bd->rowHeld() ? nullptr : UltimaFilaIntervalo();
        if (f) {
            falloFila(e, tabla, *f);
            UltimoResumen.Rechazados += int(grupo.size()) - 1;
        } else {
            UltimoResumen.Rechazados += int(grupo.size());
            fallo(Error(QStringLiteral("No se han podido sustituir los precios por tramos de la "
                                       "tarifa-artículo %1 (TARIFAARTICULO %2 en el fichero): %3")
                            .arg(tarifaArticulo)
                            .arg(recibido)
                            .arg(TextoError(e))));
        }
    }
}

QStringList TDatosMaestros::TablasReferidas(const QString& tabla)
{
    // Besides the references of kReferencias, the keys of the tariff-articles, their bands and
    // the formats.
    static const char* const kClaves[][2] = {{"TARIFASARTICULOS", "TARIFAS"},
                                             {"TARIFASARTICULOS", "ARTICULOS"},
                                             {"INTERVALOSTARIFASARTICULOS", "TARIFASARTICULOS"},
                                             {"FORMATOS", "ARTICULOS"}};
    QStringList r;
    for (const ReferenciaMaestro& m : kReferencias)
        if (tabla.compare(QLatin1String(m.tabla), Qt::CaseInsensitive) == 0 &&
            !r.contains(QLatin1String(m.maestro)))
            r << QString::fromLatin1(m.maestro);
    for (const auto& c : kClaves)
        if (tabla.compare(QLatin1String(c[0]), Qt::CaseInsensitive) == 0)
            r << QString::fromLatin1(c[1]);
    return r;
}

void TDatosMaestros::fallo(const std::exception& e)
{
    fallos_ << TextoError(e);
    avisos_.Fallo(e);
}

void TDatosMaestros::fallo(const QString& queFallo, const std::exception& e)
{
    fallos_ << TextoError(e);
    avisos_.Fallo(queFallo, fallos_.last());
}

TDatosMaestros::TResultadoTabla TDatosMaestros::ImportarTabla(int tipo, const QString& tabla,
                                                              const QString& titulo, const QString& carpeta,
                                                              bool fotos, bool soloNuevos, bool ofertas)
{
    fallos_.clear();
    TResultadoTabla r;
    r.Importada = importarTabla(tipo, tabla, titulo, carpeta, fotos, soloNuevos, ofertas);
    r.Fallos = std::exchange(fallos_, {});
    return r;
}

bool TDatosMaestros::importarTabla(int tipo, const QString& tabla, const QString& titulo,
                                   const QString& carpeta, bool fotos, bool soloNuevos, bool ofertas)
{
    if (tipo < taActividades || tipo > taFormatos)
        return true;
    // A table that does not come leaves no map of an older package behind, nor the rows an
    // older one inserted.
    TRegistroIDs().swap(MapasIds[size_t(tipo)]);
    if (tipo == taArticulos) {
        articulosNuevos_.clear();
        paresNuevos_.clear();
    } else if (tipo == taTarifasArticulos) {
        tarifasArticulosNuevas_.clear();
        paresNuevos_.clear();
    }
    UltimoResumen = {};
    std::optional<TTablaFichero> fichero;
    // A file refused whole is said as the table not imported, the reader's words below.
    const QString noImportada = QStringLiteral("No se ha importado la tabla %1.").arg(titulo);
    try {
        fichero = TFicherosTabla::LeerFicheroTabla(carpeta, tabla);
    } catch (const std::exception& e) {
        fallo(noImportada, e);
        return false;
    }
    if (!fichero)
        return true;

    try {
        // A file without the columns its rows are found by would insert every row again.
        for (const QString& clave : columnasClave(tipo, tabla)) {
            if (fichero->columnas->indice(clave) < 0) {
                fallo(
                    noImportada,
                    Error(QStringLiteral("El fichero %1 no tiene la columna %2: la tabla no se ha importado.")
                              .arg(TFicherosTabla::BuscarFicheroTabla(carpeta, tabla), clave)));
                return false;
            }
        }
        // Rows go in the order of the column they are grouped by, wherever the file puts it:
        // the intervals by their tariff-article (one purge per group), the others by their id
        // (the map is searched by halving). The first column when the file has neither.
        const int orden = std::max(0,
                                   fichero->columnas->indice(tipo == taIntervalos
                                                                 ? QStringLiteral("TARIFAARTICULO")
                                                                 : QStringLiteral("ID") + tabla));
        std::stable_sort(fichero->filas.begin(), fichero->filas.end(),
                         [orden](const TFilaTraspaso& a, const TFilaTraspaso& b) {
                             return claveOrden(a.valores.at(size_t(orden))) <
                                 claveOrden(b.valores.at(size_t(orden)));
                         });
        ficheros_.RegistrosTabla = int(fichero->filas.size());
        if (ficheros_.RegistrosTabla == 0)
            return true;
        SentenciasConstruidas = 0;
        prepararListasCompartidas(tipo, tabla, ofertas, *fichero->columnas, carpeta);
        return importarFilas(tipo, tabla, titulo, carpeta, fotos, soloNuevos, fichero->filas);
    } catch (const traspasos::TConexionPerdida& e) {
        bd_.ConexionPerdida = true;
        fallo(e);
        return false;
    } catch (const std::exception& e) {
        if (fb::connectionLost(e)) {
            bd_.ConexionPerdida = true;
            fallo(traspasos::TConexionPerdida(bd_.IBDBVorlan7SQL.path(),
                                              static_cast<const fb::FbError&>(e).message()));
        } else {
            fallo(e);
        }
        return false;
    }
}

QStringList TDatosMaestros::columnasClave(int tipo, const QString& tabla)
{
    if (tipo == taArticulos || (tipo == tcClientes && tabla != QLatin1String("FABRICANTES")))
        return {QStringLiteral("CODIGO")};
    if (tipo == taTarifasArticulos)
        return {QStringLiteral("TARIFA"), QStringLiteral("ARTICULO")};
    if (tipo == taIntervalos)
        return {QStringLiteral("TARIFAARTICULO"), QStringLiteral("DESDE"), QStringLiteral("HASTA")};
    if (tipo == taFormatos && tabla == QLatin1String("FORMATOS"))
        return {QStringLiteral("ARTICULO"), QStringLiteral("CODIGO")};
    // The other masters are found by their code, or by their id when the table has no code.
    const QStringList campos =
        ficheros_.ListaCamposTabla(tabla, false, true, true, true).split(QLatin1Char(','));
    if (campos.contains(QStringLiteral("CODIGO=:CODIGO")))
        return {QStringLiteral("CODIGO")};
    return {QStringLiteral("ID") + tabla};
}

void TDatosMaestros::prepararListasCompartidas(int tipo, const QString& tabla, bool ofertas,
                                               const TColumnasFila& fichero, const QString& carpeta)
{
    const QStringList todas =
        ficheros_.ListaCamposTabla(tabla, false, ofertas, true, true).split(QLatin1Char(','));
    const QStringList propias = columnasFijadasAlInsertar(tipo, tabla);
    // A reference to a master whose table the package does not bring has no translation:
    // an existing row keeps what it refers to here (a new one still gets the upsert's value).
    QStringList conservadas;
    for (const ReferenciaMaestro& r : kReferencias)
        if (tabla.compare(QLatin1String(r.tabla), Qt::CaseInsensitive) == 0 &&
            TFicherosTabla::BuscarFicheroTabla(carpeta, QString::fromLatin1(r.maestro)).isEmpty())
            conservadas << QString::fromLatin1(r.columna);
    const bool conGenerador = tabla.toUpper() != QLatin1String("INTERVALOSTARIFASARTICULOS");
    QStringList campos, valores, asignaciones;
    for (int i = 0; i < todas.size(); ++i) {
        const QString campo = todas.at(i).section(QLatin1Char('='), 0, 0);
        if (campo.isEmpty())
            continue;
        const bool id = i == 0 && conGenerador; // a new row's id comes from its generator
        const bool enFichero = fichero.indice(campo) >= 0;
        if (id || enFichero || propias.contains(campo, Qt::CaseInsensitive)) {
            campos << tabla + QLatin1Char('.') + campo;
            valores << (id ? QStringLiteral(":ParIdNuevo") : QLatin1Char(':') + campo);
        }
        if (id || (enFichero && !conservadas.contains(campo, Qt::CaseInsensitive)))
            asignaciones << campo + QStringLiteral("=:") + campo;
    }
    generadorNuevos_ = conGenerador ? QStringLiteral("GENID") + tabla : QString();
    siguienteIdNuevo_ = 0;
    ultimoIdReservado_ = -1;
    bloqueIds_ = 0;
    ListaCamposInsert = campos.join(QLatin1Char(','));
    ListaValoresInsert = valores.join(QLatin1Char(','));
    ListaAsignacionesUpdate = asignaciones.join(QLatin1Char(','));
}

bool TDatosMaestros::importarFilas(int tipo, const QString& tabla, const QString& titulo,
                                   const QString& carpeta, bool fotos, bool soloNuevos,
                                   std::vector<TFilaTraspaso>& filas)
{
    if (tipo == taArticulos || tipo == taTarifasArticulos || tipo == taIntervalos)
        bd_.CambiarTriggersTransaccionNueva(1);

    const bool clientes = tipo == tcClientes && tabla != QLatin1String("FABRICANTES");
    const QString columnaId = QStringLiteral("ID") + tabla;
    const int total = ficheros_.RegistrosTabla;
    TRegistroIDs& mapa = MapasIds[size_t(tipo)];
    if (tipo != taIntervalos)
        mapa.reserve(size_t(total));
    const QString carpetaFotos = (CarpetaFotos.isEmpty() ? carpeta : CarpetaFotos) + QLatin1Char('/');
    // The intervals of one tariff-article go in together: its bands by the band rule, written
    // where they differ, or none of it when one write fails (its rows then count as refused).
    const auto recibidoEn = [&](int i) {
        return traspasos::IdDe(filas[size_t(i)].valor(QStringLiteral("TARIFAARTICULO")));
    };
    const TDeshacerAlSalirConError deshacer(bd_.IBTransactionV7SQL);
    int finGrupo = 0; // rows before it are done

    for (int i = 0; i < total; ++i) {
        const TFilaTraspaso& fila = filas[size_t(i)];
        if (tipo == taIntervalos) {
            if (i >= finGrupo) {
                const QVariant recibido = fila.valor(QStringLiteral("TARIFAARTICULO"));
                const auto tarifaArticulo = BuscarNuevoId(MapasIds[taTarifasArticulos],
                                                          traspasos::IdDe(recibido));
                if (!tarifaArticulo)
                    throw traspasos::ErrorTraduccion(tabla, QStringLiteral("TARIFAARTICULO"), recibido);
                std::vector<const TFilaTraspaso*> grupo;
                finGrupo = i;
                while (finGrupo < total && recibidoEn(finGrupo) == recibidoEn(i))
                    grupo.push_back(&filas[size_t(finGrupo++)]);
                // 0: its tariff-article was not written here (an error, or only new rows).
                if (*tarifaArticulo != 0)
                    escribirGrupoIntervalos(tabla, *tarifaArticulo, traspasos::IdDe(recibido), grupo);
            }
        } else {
            ultimaAccion_ = Accion::Ninguna;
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
            if (ultimaAccion_ == Accion::Insertada)
                ++UltimoResumen.Insertados;
            else if (ultimaAccion_ == Accion::Actualizada)
                ++UltimoResumen.Actualizados;
            mapa.push_back({traspasos::IdDe(fila.valor(columnaId)), nuevo, total});
        }
        traspasos::ComprobarDetencion();
        avisos_.Progreso(i, total, titulo, false);
    }

    if (bd_.IBTransactionV7SQL.inTransaction())
        bd_.IBTransactionV7SQL.commit();

    if (clientes) {
        liberarMapas(MapasIds, {tcRegimenesIva, tcTarifas, tcBancos, tcCarteras, tcFormasPago});
    } else if (tipo == taArticulos) {
        bd_.CambiarTriggersTransaccionNueva(1);
        liberarMapas(MapasIds,
                     {taActividades, taGruposFamilias, taFamilias, taGamas, taMarcas, taFabricantes, taIvas});
    } else if (tipo == taTarifasArticulos) {
        bd_.CambiarTriggersTransaccionNueva(0);
        liberarMapas(MapasIds, {taTarifas}); // the articles' map serves the formats still
    } else if (tipo == taIntervalos) {
        bd_.CambiarTriggersTransaccionNueva(0);
        liberarMapas(MapasIds,
                     {taActividades, taGruposFamilias, taFamilias, taGamas, taMarcas, taFabricantes, taIvas,
                      taTarifas, taTarifasArticulos});
    } else if (tipo == taFormatos && tabla == QLatin1String("FORMATOS")) {
        liberarMapas(MapasIds, {taArticulos});
    }
    return true;
}
