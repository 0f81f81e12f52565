// History masters, send records and pending tickets of the transfer data module.
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTicketsEnvio.h"
#include "services/settings/ParametrosEnvio.h"

namespace {

// The first name in each column list is the table's key: sentenciasTabla takes columnas.first()
// for the update, delete and refresh conditions, so the key must stay first in every list here.
const QStringList kColumnasTiendas = {"IDTIENDAS",    "CODIGOTIENDA",  "NOMBRETIENDA",
                                      "RAZONSOCIAL",  "DIRECCION",     "LOCALIDAD",
                                      "CODIGOPOSTAL", "PROVINCIA",     "PAIS",
                                      "TELEFONO1",    "TELEFONO2",     "FAX",
                                      "EMAIL1",       "EMAIL2",        "PAGINAWEB",
                                      "NIF",          "FECHAALTA",     "EMPRESA",
                                      "CLAVEARQUEO",  "CLAVECIERRE",   "CLAVEFACTURACION",
                                      "LOGOTIPO",     "PREGUNTACLAVE", "RESPUESTACLAVE",
                                      "CLAVEGENERAL"};

// Every CAJAS column the till dataset writes (PARARENPRECIO is read only).
const QStringList kColumnasCajas = {"IDCAJAS",
                                    "CODIGOCAJA",
                                    "NOMBRECAJA",
                                    "VENTACREDITOSN",
                                    "HORAINICIOCAMBIOSERIEDOC",
                                    "HORAFINCAMBIOSERIEDOC",
                                    "PERMITIRDESCUENTOS",
                                    "PERMITIRCAMBIOPVP",
                                    "CLAVEACCESOCAJA",
                                    "SERIEFACTURA",
                                    "NUMEROFACTURA",
                                    "GENERARDISKETTE",
                                    "ACTUALIZARSTOCK",
                                    "IMPRIMIRLINEALINEA",
                                    "PARARENCANTIDAD",
                                    "TURNOINICIO",
                                    "TURNOFIN",
                                    "MODELOTICKETNORMAL",
                                    "MODELOTICKETTARJETA",
                                    "MODELOTICKETCREDITO",
                                    "MODELOTICKETCOBRO",
                                    "MODELOTICKETFACTURA",
                                    "IMPRESORANORMAL",
                                    "IMPRESORATARJETA",
                                    "IMPRESORACREDITO",
                                    "IMPRESORACOBRO",
                                    "IMPRESORAFACTURA",
                                    "TARIFAVENTAS",
                                    "MONEDA",
                                    "SERIEOFICIAL",
                                    "SERIEPRIVADO",
                                    "TIENDA",
                                    "VISOR",
                                    "CAJON",
                                    "BASCULA",
                                    "ALMACEN",
                                    "CLIENTEDEFECTO",
                                    "CLIENTEOCASIONAL",
                                    "IMPORTEAPERTURA",
                                    "APERTURABILLETES500",
                                    "APERTURABILLETES200",
                                    "APERTURABILLETES100",
                                    "APERTURABILLETES50",
                                    "APERTURABILLETES20",
                                    "APERTURABILLETES10",
                                    "APERTURABILLETES5",
                                    "APERTURAMONEDAS2E",
                                    "APERTURAMONEDAS1E",
                                    "APERTURAMONEDAS50C",
                                    "APERTURAMONEDAS20C",
                                    "APERTURAMONEDAS10C",
                                    "APERTURAMONEDAS5C",
                                    "APERTURAMONEDAS2C",
                                    "APERTURAMONEDAS1C",
                                    "PRECIOSCONIVA",
                                    "SERIEALBARANOFICIAL",
                                    "SERIEALBARANPRIVADO",
                                    "ACUMULARARTICULOS",
                                    "EXTRACTOENLINEA",
                                    "VENTARAPIDA"};

// IDSERIESTICKET first, so the series statements find a row by it; the other four columns become
// the update's assignments.
const QStringList kColumnasSeries = {"IDSERIESTICKET", "CODIGOSERIE", "NOMBRESERIE", "NUMERO", "OFICIALSN"};

// IDENVIOS first: it is the key the send records are updated and deleted by, and the column
// setGenerator pairs with GENIDENVIOS_CENTRAL.
const QStringList kColumnasEnvios = {"IDENVIOS",       "FECHA_ENVIO",   "OBSERVACIONES",
                                     "REFERENCIA",     "RUTA_FICHERO",  "TOTAL_CREDITO",
                                     "TOTAL_EFECTIVO", "TOTAL_TARJETA", "TOTAL_TICKETS"};

// Builds the values list of an insert by putting a colon and the prefix before each column and
// joining them with commas; for {"IDENVIOS","FECHA_ENVIO"} with no prefix it gives
// ":IDENVIOS,:FECHA_ENVIO", and with prefix "OLD_" ":OLD_IDENVIOS,:OLD_FECHA_ENVIO". An empty list
// gives an empty string.
QString parametros(const QStringList& columnas, const QString& prefijo = QString())
{
    QStringList p;
    for (const QString& c : columnas)
        p << QLatin1Char(':') + prefijo + c;
    return p.join(QLatin1Char(','));
}

// Insert, update by the old key, delete and refresh of a table over its columns.
void sentenciasTabla(TqvIBDataSet& ds, const QString& tabla, const QStringList& columnas,
                     const QString& refresco = QString())
{
    // columnas must not be empty, since first() on an empty QStringList is not allowed.
    const QString clave = columnas.first();
    QStringList asignaciones;
    // The key is left out of the assignments, so an update never rewrites it; kColumnasSeries
    // gives four, from "CODIGOSERIE = :CODIGOSERIE" to "OFICIALSN = :OFICIALSN".
    for (const QString& c : columnas.mid(1))
        asignaciones << c + QStringLiteral(" = :") + c;
    ds.setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(tabla, columnas.join(QLatin1Char(',')), parametros(columnas)));
    // The row is found by the key value it had before the edit, e.g. "update SERIESTICKET set ...
    // where IDSERIESTICKET = :OLD_IDSERIESTICKET".
    ds.setModifySql(QStringLiteral("update %1 set %2 where %3 = :OLD_%3")
                        .arg(tabla, asignaciones.join(QLatin1Char(',')), clave));
    ds.setDeleteSql(QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(tabla, clave));
    // The default refresh re-reads the bare row by its key; a dataset whose select adds joined
    // columns passes its own so those come back after a post.
    ds.setRefreshSql(refresco.isEmpty() ? QStringLiteral("select * from %1 where %2 = :%2").arg(tabla, clave)
                                        : refresco);
}

// Shared settings of the master datasets on the history transaction: a buffer of 100 rows and a
// commit on scroll, delete and post. A caller that wants other values sets them after this call,
// which would otherwise overwrite them.
void politicaMaestro(TqvIBDataSet& ds, fb::Transaction& tr)
{
    ds.setTransaction(&tr);
    ds.setBufferChunks(100);
    ds.CommitOnScroll = true;
    ds.CommitOnDelete = true;
    ds.CommitOnPost = true;
    ds.ControlTransacciones = true;
    ds.ControlAuditoria = false;
    ds.IdUsuarioActivo = -1;
}

// Ends with no WHERE so each user appends its own. The inner join on Tiendas leaves out tills
// whose TIENDA matches no store; the left joins keep tills with no series or turn, their names
// coming back null.
const QString kSelectCajas = QStringLiteral(
    "select C.*,\r\nT.CodigoTienda,\r\nT.NombreTienda,\r\n"
    "StOficial.CodigoSerie as CodigoSerieOficial,\r\nStOficial.NombreSerie as NombreSerieOficial,\r\n"
    "StPrivado.CodigoSerie as CodigoSeriePrivado,\r\nStPrivado.NombreSerie as NombreSeriePrivado,\r\n"
    "TurnoInicio.CodigoTurno as CodigoTurnoInicio,\r\nTurnoInicio.NombreTurno as NombreTurnoInicio,\r\n"
    "TurnoFin.CodigoTurno as CodigoTurnoFin,\r\nTurnoFin.NombreTurno as NombreTurnoFin\r\n"
    "FROM CAJAS C\r\n  INNER JOIN Tiendas T\r\n  ON (C.TIENDA = T.IDTIENDAS)\r\n"
    "  LEFT OUTER JOIN SeriesTicket StOficial\r\n  ON (C.SERIEOFICIAL = StOficial.IDSERIESTICKET)\r\n"
    "  LEFT OUTER JOIN SeriesTicket StPrivado\r\n  ON (C.SERIEPRIVADO = StPrivado.IDSERIESTICKET)\r\n"
    "  LEFT OUTER JOIN Turnos TurnoInicio\r\n  ON (C.TURNOINICIO = TURNOINICIO.IDTURNOS)\r\n"
    "  LEFT OUTER JOIN Turnos TurnoFin\r\n  ON (C.TURNOFIN = TURNOFIN.IDTURNOS)\r\n");

} // namespace

// The datasets are set up before registering, and the registration makes every change of the
// history connection close all six first; its number is kept for the destructor.
TDatosHistorico::TDatosHistorico(TContextoSitio& sitio) : sitio_(sitio), bd_(sitio.Conexiones)
{
    prepararHistorico();
    aviso_ = bd_.AlCambiarBDHistorico([this] { Cerrar(); });
}

TDatosHistorico::~TDatosHistorico()
{
    // Takes the callback off the connection pair, which outlives this object, so a later change of
    // database never calls Cerrar on a destroyed module.
    bd_.QuitarAviso(aviso_);
}

void TDatosHistorico::Cerrar()
{
    // Only the six datasets are closed; the ds* sources just point at them.
    for (data::DataSet* ds :
         std::initializer_list<data::DataSet*>{&tTiendasHistorico, &tCajasHistorico, &tSeriesHistorico,
                                               &qvIBDataSetEnvios, &qConsultaEnvios, &qPendientesEnvio})
        ds->close();
}

void TDatosHistorico::prepararHistorico()
{
    // Every dataset of this module works in this one history transaction.
    fb::Transaction& tr = bd_.IBTransactionHistorico;

    politicaMaestro(tTiendasHistorico, tr);
    tTiendasHistorico.setSelectSql(QStringLiteral("select * from TIENDAS"));
    sentenciasTabla(tTiendasHistorico, QStringLiteral("TIENDAS"), kColumnasTiendas);
    tTiendasHistorico.setGenerator(QStringLiteral("IDTIENDAS"), QStringLiteral("GENIDTIENDAS"));
    tTiendasHistorico.onNewRecord = [](data::DataSet& ds) { tTiendasHistoricoNewRecord(ds); };
    dsTiendasHistorico.setDataSet(&tTiendasHistorico);

    politicaMaestro(tCajasHistorico, tr);
    // ParTIENDA is filled by AbrirCajasTienda, so the tills listed are those of one store.
    tCajasHistorico.setSelectSql(kSelectCajas + QStringLiteral("WHERE (TIENDA = :ParTIENDA);"));
    // The refresh reuses the joined select, so a posted till comes back with its store, series and
    // turn codes and names.
    sentenciasTabla(tCajasHistorico, QStringLiteral("CAJAS"), kColumnasCajas,
                    kSelectCajas + QStringLiteral("WHERE\r\n  C.IDCAJAS = :IDCAJAS"));
    tCajasHistorico.setGenerator(QStringLiteral("IDCAJAS"), QStringLiteral("GENIDCAJAS"));
    tCajasHistorico.onNewRecord = [this](data::DataSet& ds) { tCajasHistoricoNewRecord(ds); };
    dsCajasHistorico.setDataSet(&tCajasHistorico);

    politicaMaestro(tSeriesHistorico, tr);
    // Lists the official and the private series of one till; ParCaja appears in both subselects.
    tSeriesHistorico.setSelectSql(QStringLiteral(
        "select ST.* \r\nfrom SERIESTICKET ST\r\n"
        "WHERE (ST.IDSERIESTICKET in (SELECT C.SERIEOFICIAL FROM CAJAS C WHERE C.IDCAJAS = :ParCaja)) OR\r\n"
        "      (ST.IDSERIESTICKET in (SELECT C.SERIEPRIVADO FROM CAJAS C WHERE C.IDCAJAS = :ParCaja))"));
    sentenciasTabla(tSeriesHistorico, QStringLiteral("SERIESTICKET"), kColumnasSeries);
    tSeriesHistorico.setGenerator(QStringLiteral("IDSERIESTICKET"), QStringLiteral("GENIDSERIESTICKET"));
    dsSeriesHistorico.setDataSet(&tSeriesHistorico);

    politicaMaestro(qvIBDataSetEnvios, tr);
    // Set after politicaMaestro, which would put it back to true: a deleted send record is not
    // committed at once, unlike the other masters.
    qvIBDataSetEnvios.CommitOnDelete = false;
    qvIBDataSetEnvios.setSelectSql(QStringLiteral("select * from ENVIOS_CENTRAL"));
    sentenciasTabla(qvIBDataSetEnvios, QStringLiteral("ENVIOS_CENTRAL"), kColumnasEnvios);
    qvIBDataSetEnvios.setGenerator(QStringLiteral("IDENVIOS"), QStringLiteral("GENIDENVIOS_CENTRAL"));

    // Read-only lookup of one send record by id: no commit policy, no write statements, opened by
    // AbrirEnvio.
    qConsultaEnvios.setTransaction(&tr);
    qConsultaEnvios.setSelectSql(
        QStringLiteral("SELECT *\r\nFROM ENVIOS_CENTRAL\r\nWHERE (IDENVIOS = :ParEnvio)"));
    dsEnvios.setDataSet(&qConsultaEnvios);

    // One row per day, series, till and store, with ticket count and totals; %1 is
    // CondicionTicketNoEnviado, so only tickets not yet sent count. With the comparison on
    // T.CODIGOTIENDA in the WHERE, tickets whose store is not found are left out despite the left
    // join. Example: days 3 March 10:15 to 5 March 18:00 take FechaAlta from 3 March 00:00 up to,
    // not including, 6 March 00:00, so all three days whole.
    qPendientesEnvio.setTransaction(&tr);
    // The days as a range on FechaAlta (what f_StripTime(FechaAlta) BETWEEN the two days takes),
    // which the date's index serves: the list costs what the days hold, not the history.
    qPendientesEnvio.setSelectSql(
        QStringLiteral("SELECT f_StripTime(HCT.FechaAlta) as FechaAlta,\r\n"
                       "       ST.CODIGOSERIE,\r\n       C.CODIGOCAJA,\r\n       C.NOMBRECAJA,\r\n"
                       "       T.CODIGOTIENDA,\r\n       T.NOMBRETIENDA,\r\n"
                       "       COUNT(HCT.IDTICKET) as NUMEROTICKETS,\r\n"
                       "       SUM(HCT.TOTALTICKET) as TOTALTICKET,\r\n"
                       "       SUM(HCT.TOTALCOBRADO) as TOTALCOBRADO,\r\n"
                       "       SUM(HCT.TOTALCOBRADOTARJETA) as TOTALCOBRADOTARJETA,\r\n"
                       "       SUM(HCT.TOTALCOBRADOCREDITO) as TOTALCOBRADOCREDITO\r\n"
                       "FROM HISTORICOCABECERASTICKET HCT\r\n"
                       "   LEFT OUTER JOIN CAJAS C\r\n   ON  (HCT.CAJA = C.IDCAJAS)\r\n"
                       "   LEFT OUTER JOIN TIENDAS T\r\n   ON  (HCT.TIENDA = T.IDTIENDAS)\r\n"
                       "   LEFT OUTER JOIN SERIESTICKET ST\r\n   ON (HCT.SERIETICKET = ST.IDSERIESTICKET)\r\n"
                       "WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND (%1)\r\n"
                       "AND (HCT.FechaAlta >= f_StripTime(:ParFechaInicial)) AND "
                       "(HCT.FechaAlta < f_StripTime(:ParFechaFinal) + 1))\r\n"
                       "GROUP BY f_StripTime(HCT.FechaAlta), ST.CODIGOSERIE, C.CODIGOCAJA, C.NOMBRECAJA, "
                       "T.CODIGOTIENDA,T.NOMBRETIENDA\r\n"
                       "ORDER BY f_StripTime(HCT.FechaAlta);")
            .arg(CondicionTicketNoEnviado));
}

// A new store starts with its four password columns set to a single space; a column the dataset
// lacks is skipped.
void TDatosHistorico::tTiendasHistoricoNewRecord(data::DataSet& ds)
{
    for (const char* c : {"CLAVEARQUEO", "CLAVECIERRE", "CLAVEFACTURACION", "CLAVEGENERAL"})
        if (data::Field* f = ds.findField(QLatin1String(c)))
            f->setAsString(QStringLiteral(" "));
}

void TDatosHistorico::tCajasHistoricoNewRecord(data::DataSet& ds)
{
    // Every Float and SmallInt field starts at 0 first; the named values set below overwrite it,
    // so IMPRIMIRLINEALINEA and PRECIOSCONIVA end at 1 whatever their type.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        data::Field* f = ds.field(i);
        if (f->type() == data::FieldType::Float || f->type() == data::FieldType::SmallInt)
            f->setAsInteger(0);
    }
    // Sets a field only when the dataset has it, so a column missing from the select is skipped
    // rather than failing the new record.
    const auto poner = [&ds](const char* campo, const QVariant& v) {
        if (data::Field* f = ds.findField(QLatin1String(campo)))
            f->setValue(v);
    };
    poner("IMPRIMIRLINEALINEA", 1);
    for (const char* c :
         {"APERTURABILLETES500", "APERTURABILLETES200", "APERTURABILLETES100", "APERTURABILLETES50",
          "APERTURABILLETES20", "APERTURABILLETES10", "APERTURABILLETES5", "APERTURAMONEDAS2E",
          "APERTURAMONEDAS1E", "APERTURAMONEDAS50C", "APERTURAMONEDAS20C", "APERTURAMONEDAS10C",
          "APERTURAMONEDAS5C", "APERTURAMONEDAS2C", "APERTURAMONEDAS1C"})
        poner(c, 0);
    poner("PRECIOSCONIVA", 1);
    poner("SERIEFACTURA", QStringLiteral("O"));
    poner("NUMEROFACTURA", 1);
    // The till belongs to the store being browsed; 0 when none is current.
    int tienda = 0;
    // A closed or empty store dataset leaves the till's store at 0.
    if (tTiendasHistorico.active() && !tTiendasHistorico.isEmpty())
        tienda = tTiendasHistorico.fieldByName(QStringLiteral("IDTIENDAS"))->asInteger();
    poner("TIENDA", tienda);
    poner("CLAVEACCESOCAJA", QStringLiteral(" "));
}

// An id of 0 changes nothing: the dataset stays as it was, still showing the previous store's
// tills if it was open.
void TDatosHistorico::AbrirCajasTienda(int idTienda)
{
    if (idTienda == 0)
        return;
    // Closed before the parameter is set, so the next open runs the select with the new store.
    tCajasHistorico.close();
    tCajasHistorico.setParam(QStringLiteral("ParTIENDA"), idTienda);
    tCajasHistorico.open();
}

// Same guard as AbrirCajasTienda: a till id of 0 keeps the series already shown.
void TDatosHistorico::AbrirSeriesCaja(int idCaja)
{
    if (idCaja == 0)
        return;
    tSeriesHistorico.close();
    tSeriesHistorico.setParam(QStringLiteral("ParCAJA"), idCaja);
    tSeriesHistorico.open();
}

// No guard on 0: the lookup is reopened for whatever id is given and shows no row when none
// matches.
void TDatosHistorico::AbrirEnvio(int idEnvio)
{
    qConsultaEnvios.close();
    qConsultaEnvios.setParam(QStringLiteral("ParEnvio"), idEnvio);
    qConsultaEnvios.open();
}

// The store is always the site's own CodigoTienda from its settings; the two date-times go in
// whole and the query takes their days.
void TDatosHistorico::AbrirPendientesEnvio(const QDateTime& desde, const QDateTime& hasta)
{
    qPendientesEnvio.close();
    qPendientesEnvio.setParam(QStringLiteral("ParCodigoTienda"), sitio_.Parametros.CodigoTienda);
    qPendientesEnvio.setParam(QStringLiteral("ParFechaInicial"), desde);
    qPendientesEnvio.setParam(QStringLiteral("ParFechaFinal"), hasta);
    qPendientesEnvio.open();
}
