// main: core
// links: tramexa_transfer_engine tramexa_transfer_roads tramexa_transfer_masterscore tramexa_transfer_notessql tramexa_components_searchsql tramexa_sitiodemo tramexa_shell_upgrade tramexa_shell_masterssql tramexa_shell_resendsql tramexa_shell_configsql
// The statements the module runs, as the windows and data modules write them, prepare and run
// on the demo databases: every table, column, alias and function they name is in the layouts.
#include "FbTestDb.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "shell/config/SentenciasConfiguracion.h"
#include "shell/masters/SentenciasHistorico.h"
#include "shell/resend/SentenciasRepeticion.h"
#include "SitioPrueba.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "components/lookup/qvSentenciasBusqueda.h"
#include "components/search/PreferenciasScan.h"
#include "components/search/qvSentenciasArticulos.h"
#include "transfer/engine/DatosInformes.h"
#include "transfer/engine/SentenciasInformes.h"
#include "transfer/notes/SentenciasAlbaranes.h"
#include "transfer/masters/FiltrosTraspaso.h"
#include "transfer/masters/SentenciasMaestros.h"
#include "services/settings/VariosTablas.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sitiodemo;

namespace {

class Sentencias : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        OpcionesSitio o;
        o.escriturasForzadas = false;
        o.fechaBase = QDate(2026, 3, 2);
        o.tipo = TipoSitio::Tienda;
        rutas_ = new RutasSitio(crearBasesSitio(dir_->path(), o));
        // What the start-up upgrade adds and the send statements use: the program's own list.
        fb::Database historico;
        historico.attach(rutas_->historico);
        for (const QString& sentencia : SentenciasActualizacionHistorico)
            historico.executeImmediate(sentencia);
    }
    static void TearDownTestSuite()
    {
        delete rutas_;
        delete dir_;
    }
    void SetUp() override
    {
        g.attach(rutas_->gestion);
        h.attach(rutas_->historico);
    }
    fb::Database g, h; // management, history
    static QTemporaryDir* dir_;
    static RutasSitio* rutas_;
};
QTemporaryDir* Sentencias::dir_ = nullptr;
RutasSitio* Sentencias::rutas_ = nullptr;

// Sample values for the parameters by name (`propios` first); anything else stays null.
void parametros(fb::Statement& st, const QVariantMap& propios)
{
    const std::map<QString, QVariant> valores = {
        {"PARTIENDA", qint64(kBaseIdsTienda + 1)},
        {"PARCAJA", qint64(kBaseIdsTienda + 1)},
        {"PARCODIGOTIENDA", QString("0001")},
        {"PARCODIGOCAJA", QString("01")},
        {"PARTIENDAINICIAL", QString("0001")},
        {"PARTIENDAFINAL", QString("0001")},
        {"PARCAJAINICIAL", QString("01")},
        {"PARCAJAFINAL", QString("02")},
        {"PARFECHAINICIAL", QDateTime(QDate(2026, 2, 26), QTime(0, 0))},
        {"PARFECHAFINAL", QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59))},
        {"PARCODIGO", QString("100001")},
        {"PARVERSION", QString("x")},
        {"IDTABLAIVA", qint64(kBaseIdsTienda + 1)},
        {"IDTICKET", qint64(kBaseIdsTienda + 1)},
        {"PARPREFERENCIAS", qint64(75)},
        {"PARUSUARIO", qint64(1)},
        {"PAREMPRESA", qint64(1)},
        {"PARBUSCAR", QString("%")},
        {"PARBUSCARMAY", QString("%")},
        {"PARBUSCARMIN", QString("%")}};
    for (const QString& p : st.paramNames()) {
        if (propios.contains(p)) {
            st.setValue(p, propios.value(p));
            continue;
        }
        const auto it = valores.find(p.toUpper());
        if (it != valores.end())
            st.setValue(p, it->second);
    }
}

// Prepares the statement; runs it too when `minimoFilas` is not -2 (a select must then give at
// least that many rows, -1: any).
void probar(fb::Database& db, const QString& sql, int minimoFilas, const QVariantMap& propios = {})
{
    SCOPED_TRACE(sql.left(120).toStdString());
    fb::Transaction tr(db);
    fb::Statement st(tr);
    try {
        st.prepare(sql);
        if (minimoFilas != -2) {
            parametros(st, propios);
            st.execute();
            if (st.isSelect()) {
                int filas = 0;
                while (st.fetch())
                    ++filas;
                if (minimoFilas >= 0) {
                    EXPECT_GE(filas, minimoFilas);
                }
            }
        }
    } catch (const fb::FbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    tr.rollback();
}

// What a lookup edit runs for a typed code, and what its search window lists.
void probarBusqueda(fb::Database& db, const QStringList& lineas, int minimoFilas)
{
    const TqvAnalisisScan a = qvAnalizarScan(lineas);
    TqvOpcionesScan o;
    o.CampoCodigo = a.CampoCodigo;
    o.CampoNombre = a.CampoNombre;
    probar(db, qvConstruirSQLSinVentana(lineas, {}).texto, minimoFilas);
    probar(db, qvConstruirSQLScan(a, o, 0).Resultado, minimoFilas);
}

// One statement of a table: where it runs, the rows the demo data must give (-1: any) and
// parameter values of its own.
struct Caso {
    fb::Database& db;
    QString sql;
    int minimoFilas;
    QVariantMap propios = {};
};

} // namespace

// The article search's selectors, with the texts the window runs.
TEST_F(Sentencias, ArticleSearchSelectorsAsTheCodeWritesThem)
{
    const struct {
        QString sql;
        int minimoFilas;
    } casos[] = {{qvSentenciaArbolArticulos(false), 12},
                 {qvSentenciaArbolArticulos(true), 12},
                 {qvSentenciaFamiliasArticulos(), 12},
                 {qvSentenciaAlmacenesArticulos(), 2},
                 {qvSentenciaTarifasArticulos(), 2}};
    for (const auto& c : casos)
        probar(g, c.sql, c.minimoFilas);
}

// The data modules' own datasets, with the texts they gave them: select run, the others prepared.
TEST_F(Sentencias, DataModuleDatasetsAsTheCodeWritesThem)
{
    TSitioPrueba dt;
    TDatosInformes informes(dt.Contexto, dt.Historico);
    TqvIBDataSet preferencias; // the article search's column preferences
    qvPrepararPreferencias(preferencias, nullptr);
    const struct {
        fb::Database& db;
        const data::DbDataSet* ds;
        int minimoFilas;
    } casos[] = {{h, &dt.Historico.tTiendasHistorico, 1},
                 {h, &dt.Historico.tCajasHistorico, 2},
                 {h, &dt.Historico.tSeriesHistorico, 2},
                 {h, &dt.Historico.qvIBDataSetEnvios, 0},
                 {h, &dt.Historico.qConsultaEnvios, 0},
                 {h, &dt.Historico.qPendientesEnvio, -1},
                 {g, &informes.qEmpresas, 1},
                 {g, &informes.qAlbaranVenta, -1},
                 {g, &preferencias, 0}};
    for (const auto& c : casos) {
        ASSERT_FALSE(c.ds->selectSql().isEmpty());
        probar(c.db, c.ds->selectSql(), c.minimoFilas);
        for (const QString& otra :
             {c.ds->insertSql(), c.ds->modifySql(), c.ds->deleteSql(), c.ds->refreshSql()})
            if (!otra.isEmpty())
                probar(c.db, otra, -2);
    }
}

// The transfer data module's fixed texts, and the six statements of a send as it fills them.
TEST_F(Sentencias, TransferDataModuleAsTheCodeWritesThem)
{
    const QVariantMap tabla = {{QStringLiteral("Tabla"), QStringLiteral("ARTICULOS")}};
    const QVariantMap serie = {{QStringLiteral("ParCodigo"), QStringLiteral("A1")},
                               {QStringLiteral("ParOficial"), kBaseIdsTienda + 1}};
    const Caso casos[] = {
        // Reception: existence checks and lookups.
        {h, SentenciaExisteTicket(), 1},
        {h, SentenciaExisteMovimientoCaja(), 0},
        {h, SentenciaBuscarCaja(), 1},
        {h, SentenciaBuscarSerie(), 1, serie},
        {h, SentenciaBuscarSerieCaja(), 1, serie},
        {g, SentenciaBuscarArticulo(), 1},
        {g, SentenciaTiposIva(), 1},
        {g, SentenciaBuscarClienteCodigo(), -1},
        // Send: the customers of a package and the marking of its rows.
        {g, SentenciaClientesEnvio(QStringLiteral("*"), QStringLiteral("1,2")), -1},
        {h,
         SentenciaMarcarEnviados(QStringLiteral("HISTORICOCABECERASTICKET"), QStringLiteral("IDTICKET"),
                                 QStringLiteral("0")),
         -1},
        {h,
         SentenciaMarcarEnviados(QStringLiteral("HISTORICOMOVIMIENTOSCAJA"),
                                 QStringLiteral("IDMOVIMIENTOSCAJA"), QStringLiteral("0")),
         -1},
        {h,
         SentenciaMarcarEnviados(QStringLiteral("TPV_HISTORICOVALES"), QStringLiteral("IDVALE_VALE"),
                                 QStringLiteral("0")),
         -1},
        {h, SentenciaRegistrarEnvio(), -2},
        // Master data: the trigger switch's three families, the interval writes, the photos.
        {g, SentenciaTriggersImportacion(), 3},
        {g, SentenciaLeerIntervalos(QStringLiteral("IMPORTEVENTACONIVA,IMPORTEOFERTA")), 0},
        {g, SentenciaBorrarIntervalo(), -1},
        {g, SentenciaAcortarIntervalo(), -1},
        {g,
         SentenciaCopiarIntervalo({QStringLiteral("TARIFAARTICULO"), QStringLiteral("DESDE"),
                                   QStringLiteral("HASTA"), QStringLiteral("IMPORTEVENTACONIVA")}),
         -1},
        {g, SentenciaTopeIntervalo(), 1},
        {g, SentenciaFotosArticulos(), 1},
        {g, SentenciaReservarIds(QStringLiteral("GENIDARTICULOS"), 0), 1},
        // The columns of a table file, with and without the notes and offer columns.
        {g, SentenciaCamposTabla(false, false), 10, tabla},
        {g, SentenciaCamposTabla(true, true), 10, tabla},
    };
    for (const auto& c : casos)
        probar(c.db, c.sql, c.minimoFilas, c.propios);

    // A send of a date range: the store's unsent tickets, and the range's vouchers and movements.
    TSitioPrueba dt;
    dt.TicketsEnvio.RellenarSentenciasEnvio(QDate(2026, 2, 26), QDate(2026, 3, 2));
    const struct {
        const QStringList* lineas;
        int minimoFilas;
    } envio[] = {{&dt.TicketsEnvio.SQLTotalesTicket, 1}, {&dt.TicketsEnvio.SQLCabecerasTicket, -1},
                 {&dt.TicketsEnvio.SQLLineasTicket, -1}, {&dt.TicketsEnvio.SQLIdsClientes, -1},
                 {&dt.TicketsEnvio.SQLVales, -1},        {&dt.TicketsEnvio.SQLMovimientosCaja, 20}};
    for (const auto& c : envio)
        probar(h, c.lineas->join(QStringLiteral("\r\n")), c.minimoFilas);
}

// The delivery-note road: pending tickets of the ranges, the marks, the note's lookups.
TEST_F(Sentencias, DeliveryNoteRoadAsTheCodeWritesThem)
{
    const QString pendientes = CondicionesAlbaranesPendientes(true);
    const QString porIds = QStringLiteral(" WHERE HCT.IDTICKET IN (:Id0)");
    const Caso casos[] = {
        {h, SentenciaTotalesPendientes(pendientes), 1},
        {h, SentenciaTicketsPendientes(CondicionesAlbaranesPendientes(false)), 1},
        {h, SentenciaResumenPendientes(pendientes), 1},
        {h, SentenciaAlbaranesMarcados(pendientes), -1},
        {h, SentenciaTicketsAlbaranes(pendientes, false), 1},
        {h, SentenciaTicketsAlbaranes(pendientes, true), -1},
        {h, SentenciaLineasTicketsPendientes(1, false), -1},
        {h, SentenciaLineasTicketsPendientes(3, true), -1},
        {h, SentenciaCajasAlbaran(), 2},
        {h, SentenciaCobrosTickets() + porIds, 1},
        {g, SentenciaIdsAlbaranesVenta() + QStringLiteral(" WHERE IDALBARANESVENTA IN (:Id0)"), -1},
        {h, SentenciaFacturaDirecta(), -1},
        {h, SentenciaMarcarTicketAlbaran(), -1},
        {h, SentenciaEstadoTickets() + porIds, -1},
        {h, SentenciaRetenerMarcasAlbaran(), -1},
        {g, SentenciaExisteAlbaranVenta(), 1},
        {h, SentenciaLiberarMarcasAlbaran(), -1},
        {g,
         SentenciaParametrosProcedimiento(),
         1,
         {{QStringLiteral("Proc"), QStringLiteral("PRINSERTARALBARANVENTA")}}},
        {g, SentenciaUsuarios(), 3},
        {g, SentenciaEmpresaAlbaran(), 1, {{QStringLiteral("IdEmpresa"), 1}}},
        {g, SentenciaIvaPortes(), 1},
        {g, SentenciaClienteAlbaran(), -1},
        {g, SentenciaArticuloLinea(), 1},
        {g, SentenciaDatosAlbaranVenta(), -1},
        {g, SentenciaAlbaranGenerado(), -1},
        // The windows: the lines of a ticket and the listings; then the store and till lookups.
        {h, SentenciaLineasTicketHistorico(), 1},
        {h, SentenciaListadosAlbaranes(), 0},
    };
    for (const auto& c : casos)
        probar(c.db, c.sql, c.minimoFilas, c.propios);
    probarBusqueda(h, SentenciaBuscarTiendasHistorico(), 1);
    probarBusqueda(h, SentenciaBuscarCajasHistorico(), -1);
}

// The export of each table as the windows build it: every box ticked (the rows are there), and
// a code in every range (every join and condition), then the scale file and the range lookups.
TEST_F(Sentencias, MasterDataExportAsTheCodeWritesThem)
{
    const auto exportar = [&](const QString& tabla, const TConsultaTabla& c, const TFiltro& f,
                              int minimoFilas) {
        SCOPED_TRACE(tabla.toStdString());
        probar(g, SentenciaCuentaExportacion(tabla, c.where), 1, f.parametros);
        probar(g, SentenciaExportacion(QStringLiteral("*"), tabla, c.where, c.orderBy), minimoFilas,
               f.parametros);
    };
    const TRango conCodigos{false, QStringLiteral("0"), QStringLiteral("9")};

    TEstadoExportacionArticulos articulos;
    articulos.todo = true;
    TEstadoExportacionArticulos rangos;
    for (TRango* r :
         {&rangos.articulos, &rangos.familias, &rangos.fabricantes, &rangos.gamas, &rangos.intervalos,
          &rangos.marcas, &rangos.tarifas, &rangos.ivas, &rangos.gruposFamilias, &rangos.actividades})
        *r = conCodigos;
    rangos.fechaUltimoEnvio = QDateTime(QDate(2000, 1, 1), QTime(0, 1));
    for (const TEstadoExportacionArticulos* estado : {&articulos, &rangos}) {
        TFiltrosArticulos filtros;
        for (int p = 1; p <= 12; ++p) {
            filtros[size_t(p)] = ConstruirFiltro(*estado, p, filtros);
            const int minimo = estado == &rangos ? -1 : p == taArticulos ? 200 : p == taFormatos ? 20 : 1;
            exportar(TablaDeTipo(TablasArticulos, p), ConsultaArticulos(p, filtros[size_t(p)]),
                     filtros[size_t(p)], minimo);
        }
    }

    TEstadoExportacionClientes clientes;
    TEstadoExportacionClientes rangosClientes;
    for (TRango* r : {&rangosClientes.clientes, &rangosClientes.regimenesIVA, &rangosClientes.formasPago,
                      &rangosClientes.bancos, &rangosClientes.carteras, &rangosClientes.tarifas,
                      &rangosClientes.tiposClientes, &rangosClientes.zonas, &rangosClientes.agentes,
                      &rangosClientes.rutas, &rangosClientes.codigosPostales, &rangosClientes.gruposClientes})
        *r = conCodigos;
    for (const TEstadoExportacionClientes* estado : {&clientes, &rangosClientes}) {
        TFiltrosClientes filtros;
        for (int p = 1; p <= 6; ++p) {
            filtros[size_t(p)] = ConstruirFiltro(*estado, p, filtros);
            const int minimo = estado == &rangosClientes ? -1 : p == tcClientes ? 34 : -1;
            exportar(TablaDeTipo(TablasClientes, p), ConsultaClientes(p, filtros[size_t(p)]),
                     filtros[size_t(p)], minimo);
        }
    }

    probar(g, SentenciaFicheroDibal() + CondicionTarifaDibal(), 200,
           {{QStringLiteral("ParTarifa"), QStringLiteral("00")}});
    for (const char* tabla :
         {"ACTIVIDADESARTICULOS", "GRUPOSFAMILIAS", "FAMILIASARTICULOS", "GAMAS", "MARCAS", "FABRICANTES",
          "TABLAIVA", "ARTICULOS", "TARIFAS", "REGIMENESIVA", "FORMASPAGO", "BANCOS", "CARTERAS",
          "TIPOSCLIENTES", "ZONAS", "AGENTESVENTA", "RUTAS", "GRUPOSCLIENTES", "CLIENTES"})
        probarBusqueda(g, SentenciaCodigoNombre(QLatin1String(tabla)), -1);
    // Each interval bound is selected twice: the search's ORDER BY must still find its column.
    probarBusqueda(g, SentenciaBuscarIntervalo(QStringLiteral("DESDE")), 1);
    probarBusqueda(g, SentenciaBuscarIntervalo(QStringLiteral("HASTA")), 1);
    probarBusqueda(g, SentenciaBuscarCodigosPostales(), 1);
}

// The program's windows: the start-up upgrade's marker, the send repetition, the settings and
// the history masters.
TEST_F(Sentencias, ShellWindowsAsTheCodeWritesThem)
{
    probar(h, SentenciaMarcaActualizacion(), 1);
    probar(h, SentenciaExisteRestriccion(), 1);

    probar(h, SentenciaTicketsDelEnvio(), 1);
    probarBusqueda(h, SentenciaBuscarEnvios(), 0);
    TSitioPrueba dt;
    dt.TicketsEnvio.RellenarSentenciasPaquete(CondicionEnvioRepetido("HCT.NUMERO_ENVIO"),
                                              CondicionEnvioRepetido("HVT.NUMERO_ENVIO"),
                                              CondicionEnvioRepetido("HMC.NUMERO_ENVIO"));
    for (const QStringList* lineas : {&dt.TicketsEnvio.SQLTotalesTicket, &dt.TicketsEnvio.SQLCabecerasTicket,
                                      &dt.TicketsEnvio.SQLLineasTicket, &dt.TicketsEnvio.SQLIdsClientes,
                                      &dt.TicketsEnvio.SQLVales, &dt.TicketsEnvio.SQLMovimientosCaja})
        probar(h, lineas->join(QStringLiteral("\r\n")), -1);

    probarBusqueda(h, SentenciaBuscarTiendas(), 1);
    probarBusqueda(g, SentenciaBuscarTarifasDibal(), 2);
    probarBusqueda(g, SentenciaBuscarAlmacenes(), 2);
    probarBusqueda(g, SentenciaBuscarMonedas(), 1);
    probarBusqueda(g, SentenciaBuscarTarifasVenta(), 2);
    probarBusqueda(g, SentenciaBuscarClientes(), 34);
    for (const auto& [tabla, id] : {std::pair{"ALMACENES", "IDALMACENES"}, std::pair{"MONEDAS", "IDMONEDAS"},
                                    std::pair{"TARIFAS", "IDTARIFAS"}, std::pair{"CLIENTES", "IDCLIENTES"}})
        probar(g, SentenciaCodigoNombreMaestro(QLatin1String(tabla), QLatin1String(id)), -1);
}
