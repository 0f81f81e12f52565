/*
 * Turns the state of the export windows' range groups into join text, WHERE text and named
 * parameter values for one table position, and pairs that text with an ORDER BY for the export.
 * For articles, kMaestrosCondicion, kArticulos and kTarifas tie each master to its table position,
 * its range member, its code column and its parameter name. Joins, conditions and single-master
 * filters are all built from those same entries. Customers use kMaestrosClientes and five more
 * single entries in the same way. The composite positions only check whether the filters already
 * built for earlier positions are empty, and use that to decide which joins to add.
 */
#include "transfer/masters/FiltrosTraspaso.h"
#include "services/settings/VariosTablas.h"
#include <algorithm>

namespace {

// Every piece made by union_ ends with this CRLF, so joins can be appended one after another and
// an ORDER BY can start on its own line.
const QString kFinLinea = QStringLiteral("\r\n");

// Two lines, each followed by kFinLinea, such as a join and its ON clause.
QString union_(const char* primera, const char* segunda)
{
    return QLatin1String(primera) + kFinLinea + QLatin1String(segunda) + kFinLinea;
}

// The same column is used for both bounds; only the intervals range gives each bound its own
// column.
void anadirRango(TFiltro& f, const QString& columna, const QString& nombre, const TRango& r)
{
    AnadirCondicionesRango(f, columna, columna, nombre, r);
}

// ---- articles ----

const QString& joinFamilias()
{
    // Built once, on the first call, as a function-local static.
    static const QString s = union_("LEFT OUTER JOIN FamiliasArticulos",
                                    "ON (Articulos.Familia = FamiliasArticulos.IdFamiliasArticulos)");
    return s;
}

// One article master: posicion is the table position of its own table, and rango selects its
// TRango inside the window state.
struct TMaestroArticulos {
    int posicion;
    const TRango TEstadoExportacionArticulos::*rango;
    const char* columna;
    const char* nombre;
};

// The masters in the order of their range conditions in the article-bound tables.
const TMaestroArticulos kMaestrosCondicion[] = {
    {taActividades, &TEstadoExportacionArticulos::actividades, "ActividadesArticulos.CODIGO", "Actividades"},
    {taGruposFamilias, &TEstadoExportacionArticulos::gruposFamilias, "GruposFamilias.CODIGO",
     "GruposFamilias"},
    {taFamilias, &TEstadoExportacionArticulos::familias, "FamiliasArticulos.CODIGO", "Familias"},
    {taGamas, &TEstadoExportacionArticulos::gamas, "Gamas.CODIGO", "Gamas"},
    {taMarcas, &TEstadoExportacionArticulos::marcas, "Marcas.CODIGO", "Marcas"},
    {taFabricantes, &TEstadoExportacionArticulos::fabricantes, "Fabricantes.CODIGO", "Fabricantes"},
    {taIvas, &TEstadoExportacionArticulos::ivas, "TablaIva.CODIGO", "IVAs"},
};

const TMaestroArticulos kArticulos = {taArticulos, &TEstadoExportacionArticulos::articulos,
                                      "Articulos.CODIGO", "Articulos"};
const TMaestroArticulos kTarifas = {taTarifas, &TEstadoExportacionArticulos::tarifas, "Tarifas.CODIGO",
                                    "Tarifas"};

// Adds nothing when the master's box is ticked or both codes are empty, so it can be called for
// every master without a check first.
void condicion(TFiltro& f, const TEstadoExportacionArticulos& e, const TMaestroArticulos& m)
{
    anadirRango(f, QLatin1String(m.columna), QLatin1String(m.nombre), e.*m.rango);
}

// Used only by the default case of ConstruirFiltro. Positions that are neither in
// kMaestrosCondicion nor taTarifas return nullptr, and their filter stays empty.
const TMaestroArticulos* maestroDePosicion(int posicion)
{
    for (const TMaestroArticulos& m : kMaestrosCondicion)
        if (m.posicion == posicion)
            return &m;
    return posicion == taTarifas ? &kTarifas : nullptr;
}

// Families once for any of the three family masters, then activities, family groups, ranges,
// brands, makers and VAT types, each when that master is filtered.
QString joinsMaestros(const TFiltrosArticulos& a)
{
    QString s;
    // A non-empty a[p] means that master's own filter got at least one code condition. Activities
    // and family groups are reached only through FamiliasArticulos, so its join is added once,
    // before theirs, when any of the three is filtered.
    if (!a[taFamilias].vacio() || !a[taActividades].vacio() || !a[taGruposFamilias].vacio())
        s += joinFamilias();
    if (!a[taActividades].vacio())
        s += union_("LEFT OUTER JOIN  ActividadesArticulos",
                    "ON (ACTIVIDADESARTICULOS.IDACTIVIDADESARTICULOS = FAMILIASARTICULOS.ACTIVIDAD)");
    if (!a[taGruposFamilias].vacio())
        s += union_("LEFT OUTER JOIN GruposFamilias",
                    "ON (FamiliasArticulos.GRUPOFAMILIA = GruposFamilias.IDGRUPOSFAMILIAS)");
    if (!a[taGamas].vacio())
        s += union_("LEFT OUTER JOIN Gamas", "ON (Articulos.Gama = Gamas.IdGamas)");
    if (!a[taMarcas].vacio())
        s += union_("LEFT OUTER JOIN Marcas", "ON (Articulos.Marca = Marcas.IdMarcas)");
    if (!a[taFabricantes].vacio())
        s += union_("LEFT OUTER JOIN Fabricantes", "ON (Articulos.Fabricante = Fabricantes.IdFabricantes)");
    if (!a[taIvas].vacio())
        s += union_("LEFT OUTER JOIN TablaIVA", "ON (Articulos.IVA = TablaIVA.IdTablaIVA)");
    return s;
}

// Positions 10 and 11 share everything after their first join.
void cuerpoPrecios(TFiltro& f, const TEstadoExportacionArticulos& e, const TFiltrosArticulos& a)
{
    if (!a[taArticulos].vacio())
        f.texto += union_("LEFT OUTER JOIN Articulos",
                          "ON (TarifasArticulos.Articulo = Articulos.IdArticulos)");
    f.texto += joinsMaestros(a);
    if (!a[taTarifas].vacio())
        f.texto += union_("LEFT OUTER JOIN Tarifas", "ON (TarifasArticulos.Tarifa = Tarifas.IdTarifas)");
    // The WHERE is always opened here, because the conditions below are appended with no check;
    // with no codes at all it remains a bare WHERE (1=1).
    f.texto += WhereInicial;
    // The conditions follow the order of kMaestrosCondicion, then articles, then rates. Masters
    // without a code add nothing.
    for (const TMaestroArticulos& m : kMaestrosCondicion)
        condicion(f, e, m);
    condicion(f, e, kArticulos);
    condicion(f, e, kTarifas);
}

// ---- customers ----

struct TMaestroClientes {
    // join1 and join2 are the two lines of the master's join, passed to union_.
    const TRango TEstadoExportacionClientes::*rango;
    const char* columna;
    const char* nombre;
    const char* join1;
    const char* join2;
};

// Positions 1..5 in package order.
const TMaestroClientes kMaestrosClientes[] = {
    {&TEstadoExportacionClientes::regimenesIVA, "RegimenesIVA.CODIGO", "RegimenesIVA",
     "LEFT OUTER JOIN RegimenesIVA", "ON (Clientes.RegimenIVA = RegimenesIVA.IdRegimenesIVA)"},
    {&TEstadoExportacionClientes::tarifas, "Tarifas.CODIGO", "Tarifas", "LEFT OUTER JOIN Tarifas",
     "ON (Clientes.Tarifa = Tarifas.IdTarifas)"},
    {&TEstadoExportacionClientes::bancos, "Bancos.CODIGO", "Bancos", "LEFT OUTER JOIN Bancos",
     "ON (Clientes.BancoRemesa = Bancos.IdBancos)"},
    {&TEstadoExportacionClientes::carteras, "Carteras.CODIGO", "Carteras", "LEFT OUTER JOIN Carteras",
     "ON (Clientes.Cartera = Carteras.IdCarteras)"},
    {&TEstadoExportacionClientes::formasPago, "FormasPago.CODIGO", "FormasPago", "LEFT OUTER JOIN FormasPago",
     "ON (Clientes.FormaPago = FormasPago.IdFormasPago)"},
};

const TMaestroClientes kGruposClientes = {
    &TEstadoExportacionClientes::gruposClientes, "GruposClientes.CODIGO", "GruposClientes",
    "LEFT OUTER JOIN GruposClientes", "ON (Clientes.GrupoClientes = GruposClientes.IdGruposClientes)"};
const TMaestroClientes kTiposClientes = {&TEstadoExportacionClientes::tiposClientes, "TiposClientes.CODIGO",
                                         "TiposClientes", "LEFT OUTER JOIN TiposClientes",
                                         "ON (Clientes.TipoCliente = TiposClientes.IdTiposClientes)"};
const TMaestroClientes kZonas = {&TEstadoExportacionClientes::zonas, "Zonas.CODIGO", "Zonas",
                                 "LEFT OUTER JOIN Zonas", "ON (Clientes.Zona = Zonas.IdZonas)"};
const TMaestroClientes kRutas = {&TEstadoExportacionClientes::rutas, "Rutas.CODIGO", "Rutas",
                                 "LEFT OUTER JOIN Rutas", "ON (Clientes.Ruta = Rutas.IdRutas)"};
const TMaestroClientes kAgentes = {&TEstadoExportacionClientes::agentes, "AgentesVenta.CODIGO", "Agentes",
                                   "LEFT OUTER JOIN AgentesVenta",
                                   "ON (Clientes.AgenteVenta = AgentesVenta.IdAgentesVenta)"};

} // namespace

// Worked example: nombre "Marcas", desde "A", empty hasta gives "AND (Marcas.CODIGO >=
// :ParMarcasDesde) " and sets ParMarcasDesde = "A". Each bound is checked on its own, so a range
// can be open at either end.
void AnadirCondicionesRango(TFiltro& f, const QString& columnaDesde, const QString& columnaHasta,
                            const QString& nombre, const TRango& r)
{
    if (const QString d = r.codigoDesde(); !d.isEmpty()) {
        const QString p = QStringLiteral("Par") + nombre + QStringLiteral("Desde");
        f.texto += QStringLiteral("AND (") + columnaDesde + QStringLiteral(" >= :") + p +
            QStringLiteral(") ");
        f.parametros.insert(p, d);
    }
    if (const QString h = r.codigoHasta(); !h.isEmpty()) {
        const QString p = QStringLiteral("Par") + nombre + QStringLiteral("Hasta");
        f.texto += QStringLiteral("AND (") + columnaHasta + QStringLiteral(" <= :") + p +
            QStringLiteral(") ");
        f.parametros.insert(p, h);
    }
}

// Seconds are dropped and written as 00, so 14:07:42 becomes 14:07:00 and the condition begins up
// to 59 seconds early. The date goes into the text in quotes, not as a parameter.
QString CondicionUltimoEnvio(const QDateTime& fecha)
{
    // Made from a date value, never from typed text; seconds are always zero.
    return QStringLiteral(" AND (Articulos.FECHAMODIFICACION >= \"") +
        fecha.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(":00\") ");
}

// Worked example: last send 10:00, server now 09:00 (its clock stepped back), 3 h of UTC time
// since the send. desde becomes 09:00. atraso = 10800 − (−3600) = 14400, so margen = 14700 and the
// result is 04:55.
QDateTime InicioCambios(const QDateTime& ultimoEnvio, const QDateTime& servidor, const QDateTime& envioUtc,
                        const QDateTime& ahoraUtc)
{
    // An invalid last-send date is returned as it is, still invalid.
    if (!ultimoEnvio.isValid())
        return ultimoEnvio;
    // The server's times are wall-clock readings: compared as they read, never through this
    // PC's own zone.
    const auto comoLeida = [](const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC); };
    qint64 margen = kMargenReloj;
    QDateTime desde = ultimoEnvio;
    if (servidor.isValid()) {
        if (comoLeida(servidor) < comoLeida(ultimoEnvio))
            desde = servidor;
        if (envioUtc.isValid() && ahoraUtc.isValid()) {
            // The real seconds elapsed minus how far the server clock moved. It is 0 when both
            // advanced equally and positive when the server fell behind.
            const qint64 atraso =
                envioUtc.secsTo(ahoraUtc) - comoLeida(ultimoEnvio).secsTo(comoLeida(servidor));
            // 300 seconds are added on top of the measured lag, and kMargenReloj stays the
            // minimum.
            margen = std::max(margen, atraso + 300);
        }
    }
    return desde.addSecs(-margen);
}

// Only these three positions have a fixed order here; the others get their order from OrdenPorId
// in ConsultaArticulos.
QString OrdenExportacion(int posicion)
{
    switch (posicion) {
    case taArticulos:
        return kFinLinea + QStringLiteral("ORDER BY Articulos.IDARTICULOS");
    case taTarifasArticulos:
        return kFinLinea + QStringLiteral("ORDER BY TarifasArticulos.IDTARIFASARTICULOS");
    case taIntervalos:
        return kFinLinea +
            QStringLiteral("ORDER BY IntervalosTarifasArticulos.TARIFAARTICULO,"
                           "IntervalosTarifasArticulos.DESDE, IntervalosTarifasArticulos.HASTA");
    default:
        return QString();
    }
}

// For example, "Marcas" gives "\r\nORDER BY Marcas.IDMarcas".
QString OrdenPorId(const QString& tabla)
{
    return kFinLinea + QStringLiteral("ORDER BY ") + tabla + QStringLiteral(".ID") + tabla;
}

TFiltro ConstruirFiltro(const TEstadoExportacionArticulos& e, int posicion, const TFiltrosArticulos& a)
{
    TFiltro f;
    switch (posicion) {
    case taArticulos: {
        f.texto = joinsMaestros(a);
        // The WHERE opens only when some master carries a code, because otherwise the text holds
        // joins only; the later branches open it on demand and keep the flag in step.
        bool where = false;
        for (const TMaestroArticulos& m : kMaestrosCondicion)
            where = where || (e.*m.rango).conCodigo();
        if (where)
            f.texto += WhereInicial;
        for (const TMaestroArticulos& m : kMaestrosCondicion)
            condicion(f, e, m);
        if (!e.articulos.todos) {
            if (!where)
                f.texto += WhereInicial;
            where = true;
            condicion(f, e, kArticulos);
        }
        if (!e.todo) {
            if (!where)
                f.texto += WhereInicial;
            f.texto += CondicionUltimoEnvio(e.fechaUltimoEnvio);
        }
        break;
    }
    case taTarifasArticulos:
        cuerpoPrecios(f, e, a);
        if (!e.todo)
            f.texto += CondicionUltimoEnvio(e.fechaUltimoEnvio);
        break;
    case taIntervalos:
        // The intervals table reaches prices only through TarifasArticulos, so this join comes
        // first and the shared price joins follow.
        f.texto = union_(
            "LEFT OUTER JOIN TarifasArticulos",
            "ON (IntervalosTarifasArticulos.TarifaArticulo = TarifasArticulos.IdTarifasArticulos)");
        cuerpoPrecios(f, e, a);
        // The lower code is compared with the Desde column and the upper code with the Hasta
        // column, under the parameters ParIntervalosDesde and ParIntervalosHasta.
        if (!e.intervalos.todos)
            AnadirCondicionesRango(f, QStringLiteral("IntervalosTarifasArticulos.Desde"),
                                   QStringLiteral("IntervalosTarifasArticulos.Hasta"),
                                   QStringLiteral("Intervalos"), e.intervalos);
        if (!e.todo)
            f.texto += CondicionUltimoEnvio(e.fechaUltimoEnvio);
        break;
    case taFormatos:
        // Formatos is filtered only by articles, and its WHERE is always opened.
        if (!a[taArticulos].vacio())
            f.texto += union_("INNER JOIN Articulos", "ON (Formatos.Articulo = Articulos.IdArticulos)");
        f.texto += WhereInicial;
        if (!e.articulos.todos)
            condicion(f, e, kArticulos);
        break;
    default:
        // A single-master filter holds only AND conditions with no WHERE; ConsultaArticulos puts
        // WhereInicial in front of it.
        if (const TMaestroArticulos* m = maestroDePosicion(posicion); m && !(e.*m->rango).todos)
            condicion(f, e, *m);
        break;
    }
    return f;
}

// The four composite positions already carry their joins and their WHERE. Every other position
// gets WhereInicial in front and an ORDER BY on its table's ID.
TConsultaTabla ConsultaArticulos(int posicion, const TFiltro& filtro)
{
    switch (posicion) {
    case taArticulos:
    case taTarifasArticulos:
    case taIntervalos:
    case taFormatos:
        return {filtro.texto, OrdenExportacion(posicion)};
    default:
        return {WhereInicial + filtro.texto, OrdenPorId(TablaDeTipo(TablasArticulos, posicion))};
    }
}

TFiltro ConstruirFiltro(const TEstadoExportacionClientes& e, int posicion, const TFiltrosClientes& a)
{
    TFiltro f;
    // Package masters are read from kMaestrosClientes[posicion - 1], so the tc values from
    // tcRegimenesIva to tcFormasPago must match that array's order.
    if (posicion >= tcRegimenesIva && posicion <= tcFormasPago) {
        const TMaestroClientes& m = kMaestrosClientes[posicion - 1];
        const TRango& r = e.*m.rango;
        if (!r.todos) {
            // For VAT regimes, the package filter writes the column in upper case instead of using
            // the entry's column.
            const QString columna = posicion == tcRegimenesIva ? QStringLiteral("REGIMENESIVA.CODIGO")
                                                               : QLatin1String(m.columna);
            anadirRango(f, columna, QLatin1String(m.nombre), r);
        }
        return f;
    }
    // Positions outside the package masters and tcClientes get an empty filter.
    if (posicion != tcClientes)
        return f;

    // Joins: the five package masters when filtered, the other five when they carry a code.
    for (int p = tcRegimenesIva; p <= tcFormasPago; ++p)
        if (!a[size_t(p)].vacio())
            f.texto += union_(kMaestrosClientes[p - 1].join1, kMaestrosClientes[p - 1].join2);
    // These five masters have no filter of their own, so their joins follow their own codes
    // instead of a[p].
    const TMaestroClientes* otros[] = {&kGruposClientes, &kTiposClientes, &kZonas, &kRutas, &kAgentes};
    for (const TMaestroClientes* m : otros)
        if ((e.*m->rango).conCodigo())
            f.texto += union_(m->join1, m->join2);

    // The WHERE is needed only when some master carries a code, since only then do the calls below
    // add text.
    bool where = false;
    for (const TMaestroClientes& m : kMaestrosClientes)
        where = where || (e.*m.rango).conCodigo();
    for (const TMaestroClientes* m : otros)
        where = where || (e.*m->rango).conCodigo();
    if (where)
        f.texto += WhereInicial;
    // VAT regimes, rates, banks, portfolios and payment methods, in this order.
    for (int p : {tcRegimenesIva, tcTarifas, tcBancos, tcCarteras, tcFormasPago})
        anadirRango(f, QLatin1String(kMaestrosClientes[p - 1].columna),
                    QLatin1String(kMaestrosClientes[p - 1].nombre), e.*kMaestrosClientes[p - 1].rango);
    for (const TMaestroClientes* m : {&kGruposClientes, &kTiposClientes, &kAgentes, &kZonas, &kRutas})
        anadirRango(f, QLatin1String(m->columna), QLatin1String(m->nombre), e.*m->rango);
    // The postal code column is on Clientes itself, so it needs no join.
    if (!e.codigosPostales.todos) {
        if (!where)
            f.texto += WhereInicial;
        where = true;
        anadirRango(f, QStringLiteral("Clientes.CODIGOPOSTAL"), QStringLiteral("CodigosPostales"),
                    e.codigosPostales);
    }
    if (!e.clientes.todos) {
        if (!where)
            f.texto += WhereInicial;
        anadirRango(f, QStringLiteral("Clientes.CODIGO"), QStringLiteral("Clientes"), e.clientes);
    }
    return f;
}

// The customers filter already holds its joins and its WHERE, while a package master's filter
// holds only conditions. Both are ordered by their table's ID.
TConsultaTabla ConsultaClientes(int posicion, const TFiltro& filtro)
{
    const QString tabla = TablaDeTipo(TablasClientes, posicion);
    if (posicion == tcClientes)
        return {filtro.texto, OrdenPorId(tabla)};
    return {WhereInicial + filtro.texto, OrdenPorId(tabla)};
}
