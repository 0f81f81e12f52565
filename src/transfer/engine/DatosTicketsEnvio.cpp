// A store's ticket send in the transfer data module: the six table files of a package, and the
// marks on the rows it carried.
#include "transfer/engine/DatosTicketsEnvio.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/system/VariosSistemaFechas.h"
#include <algorithm>

namespace {

// Firebird refuses IN lists of more than 1500 values.
constexpr int kIdsPorSentencia = 1000;

// A value counts as missing when it is invalid or null; idsDe skips such values, so a column with
// null ids yields fewer ids than rows.
bool esNulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Adds a separator only when the folder ends with neither '/' nor '\\': "envio" with "Vales.QV"
// gives "envio/Vales.QV", while "envio\\" gives "envio\\Vales.QV".
QString unirRuta(const QString& carpeta, const QString& fichero)
{
    if (carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\')))
        return carpeta + fichero;
    return carpeta + QLatin1Char('/') + fichero;
}

// The same text goes both to the dataset and to enlazarParametros, so the parameter names found
// there are exactly those the dataset runs with.
QString textoSentencia(const QStringList& lineas)
{
    return lineas.join(QStringLiteral("\r\n"));
}

// Old parameters are cleared, and translate lists the named parameters the text uses. Only
// ParCodigoTienda and ParNumeroEnvio are bound, matched case-insensitively, and each only when the
// text names it. This lets one routine serve both a range send (NumeroEnvioPaquete 0) and a
// repetition. Any other name is left unbound.
void enlazarParametros(data::ClientDataSet& cds, const QString& sql, int numeroEnvio,
                       const QString& codigoTienda)
{
    cds.clearParams();
    QStringList nombres;
    fb::Statement::translate(sql, &nombres);
    for (const QString& n : nombres) {
        if (n.compare(QLatin1String("ParCodigoTienda"), Qt::CaseInsensitive) == 0)
            cds.setParam(n, codigoTienda);
        else if (n.compare(QLatin1String("ParNumeroEnvio"), Qt::CaseInsensitive) == 0)
            cds.setParam(n, numeroEnvio);
    }
}

// The ids of one column of an open dataset.
std::vector<qint64> idsDe(data::ClientDataSet& cds, const QString& campo)
{
    std::vector<qint64> ids;
    // A dataset without the column gives an empty list rather than an error.
    if (cds.findField(campo) == nullptr)
        return ids;
    // Walks from the first row to eof, so the result does not depend on where the cursor was left.
    for (cds.first(); !cds.eof(); cds.next()) {
        const QVariant v = cds.fieldByName(campo)->value();
        if (!esNulo(v))
            ids.push_back(v.toLongLong());
    }
    return ids;
}

// Half-open range [desde, hasta): ids {7, 9, 12} with desde 1 and hasta 3 give "9,12". An empty
// range gives an empty string.
QString listaIds(const std::vector<qint64>& ids, size_t desde, size_t hasta)
{
    QStringList partes;
    for (size_t i = desde; i < hasta; ++i)
        partes << QString::number(ids[i]);
    return partes.join(QLatin1Char(','));
}

} // namespace

// The callback clears the statement cache, so a cached statement is never reused on the history
// connection that replaced its own. The handle is kept for the destructor.
TDatosTicketsEnvio::TDatosTicketsEnvio(TContextoSitio& sitio, TFicherosTabla& ficheros)
    : sitio_(sitio), bd_(sitio.Conexiones), ficheros_(ficheros)
{
    // Statements go before the connection they belong to changes.
    aviso_ = bd_.AlCambiarBDHistorico([this] { sentencias_.clear(); });
}

TDatosTicketsEnvio::~TDatosTicketsEnvio()
{
    // Removing the notice here means the connection never calls back into a destroyed object.
    bd_.QuitarAviso(aviso_);
}

// A ticket is unsent while it has no send number (null or 0) and ENVIADO is not 1, nulls
// included: the pending list, the package and the marking all use this one meaning.
const QString CondicionTicketNoEnviado = QStringLiteral(
    "((HCT.NUMERO_ENVIO IS NULL) OR (HCT.NUMERO_ENVIO = 0)) AND "
    "((HCT.ENVIADO IS NULL) OR (HCT.ENVIADO <> 1))");

void TDatosTicketsEnvio::RellenarSentenciasEnvio(const QDate& desde, const QDate& hasta)
{
    // The days by their date: from the first day's start to the start of the day after the last,
    // the rows f_StripTime(...) BETWEEN the two days takes, as a range the date's index serves.
    const QString rango = QStringLiteral("((%1 >= \"%2\") AND (%1 < \"%3\"))");
    // inicio is the start of desde and fin is the start of the day after hasta. When desde equals
    // hasta, the range covers exactly that one day.
    const QString inicio = FechaInicioDia(desde), fin = FechaInicioDia(hasta.addDays(1));
    const QString tienda = QStringLiteral("(T.CODIGOTIENDA = :ParCodigoTienda)");
    // Only tickets carry the unsent condition. Vouchers and cash movements below are filtered by
    // store and date alone.
    const QString tickets = QStringLiteral("WHERE ((%1 AND\r\n(%2) AND\r\n%3))\r\n")
                                .arg(tienda, CondicionTicketNoEnviado,
                                     rango.arg(QStringLiteral("HCT.FechaAlta"), inicio, fin));
    const QString vales = QStringLiteral("WHERE ((%1 AND\r\n%2))\r\n")
                              .arg(tienda, rango.arg(QStringLiteral("HVT.FECHAALTA_VALE"), inicio, fin));
    const QString caja = QStringLiteral("WHERE ((%1 AND\r\n%2))\r\n")
                             .arg(tienda, rango.arg(QStringLiteral("HMC.FECHAMOVIMIENTO"), inicio, fin));
    RellenarSentenciasPaquete(tickets, vales, caja);
    // Set after the statements are filled: 0 marks a range send, so a ParNumeroEnvio named in a
    // text would be bound to 0.
    NumeroEnvioPaquete = 0;
}

void TDatosTicketsEnvio::RellenarSentenciasPaquete(const QString& tickets, const QString& vales,
                                                   const QString& caja)
{
    // The store filter names T.CODIGOTIENDA, so every statement that takes the ticket clause joins
    // TIENDAS as T. The till and series joins bring their codes into the files.
    const QStringList uniones = {QStringLiteral("   LEFT OUTER JOIN CAJAS C"),
                                 QStringLiteral("   ON  (HCT.CAJA = C.IDCAJAS)"),
                                 QStringLiteral("   LEFT OUTER JOIN TIENDAS T"),
                                 QStringLiteral("   ON  (HCT.TIENDA = T.IDTIENDAS)"),
                                 QStringLiteral("   LEFT OUTER JOIN SERIESTICKET ST"),
                                 QStringLiteral("   ON  (HCT.SERIETICKET = ST.IDSERIESTICKET)")};
    // The last column has no trailing comma because it ends the select list just before FROM.
    const QStringList columnas = {
        QStringLiteral("       ST.CODIGOSERIE,"), QStringLiteral("       ST.OFICIALSN,"),
        QStringLiteral("       C.CODIGOCAJA,"),   QStringLiteral("       C.NOMBRECAJA,"),
        QStringLiteral("       T.CODIGOTIENDA,"), QStringLiteral("       T.NOMBRETIENDA")};

    // A single row of sums and a ticket count over the same tickets that the headers file carries.
    SQLTotalesTicket =
        QStringList{QStringLiteral("SELECT SUM(HCT.TOTALCOBRADO) as TotalCobrado,"),
                    QStringLiteral("       SUM(HCT.TOTALCOBRADOTARJETA) as TotalCobradoTarjeta,"),
                    QStringLiteral("       SUM(HCT.TOTALCOBRADOCREDITO) as TotalCobradoCredito,"),
                    QStringLiteral("       SUM(HCT.TOTALTICKET) as TotalTicket,"),
                    QStringLiteral("       COUNT(HCT.IDTICKET) as NumeroTickets"),
                    QStringLiteral("FROM HISTORICOCABECERASTICKET HCT")} +
        uniones + QStringList{tickets};
    SQLCabecerasTicket = QStringList{QStringLiteral("SELECT HCT.*,")} + columnas +
        QStringList{QStringLiteral("FROM HISTORICOCABECERASTICKET HCT")} + uniones +
        QStringList{tickets, QStringLiteral("ORDER BY C.CODIGOCAJA, HCT.FechaAlta, HCT.IDTICKET;")};
    // The inner joins take a line only when its header passes the ticket clause. Each line repeats
    // its header's customer and sales agent.
    SQLLineasTicket = QStringList{QStringLiteral("SELECT"),
                                  QStringLiteral("HCT.CLIENTE as IdCliente,"),
                                  QStringLiteral("HCT.CODIGOCLIENTE as CodigoCliente,"),
                                  QStringLiteral("HCT.NOMBRECLIENTE as NombreCliente,"),
                                  QStringLiteral("HCT.AGENTEVENTA as IdAgente,"),
                                  QStringLiteral("HLT.*"),
                                  QStringLiteral("FROM HISTORICOLINEASTICKET HLT"),
                                  QStringLiteral("  INNER JOIN HISTORICOCABECERASTICKET HCT"),
                                  QStringLiteral("  ON  (HLT.TICKET = HCT.IDTICKET)"),
                                  QStringLiteral("  INNER JOIN TIENDAS T"),
                                  QStringLiteral("  ON  (HCT.TIENDA = T.IDTIENDAS)"),
                                  tickets,
                                  QStringLiteral("ORDER BY HLT.TICKET, HLT.NUMEROLINEA;")};
    // Read by IdsClientesTickets to choose which customers go into Clientes.QV.
    SQLIdsClientes = QStringList{QStringLiteral("SELECT DISTINCT HCT.CLIENTE as IdCliente"),
                                 QStringLiteral("FROM HISTORICOCABECERASTICKET HCT"),
                                 QStringLiteral("   LEFT OUTER JOIN TIENDAS T"),
                                 QStringLiteral("   ON  (HCT.TIENDA = T.IDTIENDAS)"),
                                 tickets,
                                 QStringLiteral("ORDER BY HCT.CLIENTE;")};
    // Vouchers join through their own till, store and series columns, so the shared column list
    // still finds its C, T and ST aliases.
    SQLVales = QStringList{QStringLiteral("SELECT HVT.*,")} + columnas +
        QStringList{QStringLiteral("FROM TPV_HISTORICOVALES HVT"),
                    QStringLiteral("   LEFT OUTER JOIN CAJAS C"),
                    QStringLiteral("   ON  (HVT.CAJA_VALE = C.IDCAJAS)"),
                    QStringLiteral("   LEFT OUTER JOIN TIENDAS T"),
                    QStringLiteral("   ON  (HVT.TIENDA_VALE = T.IDTIENDAS)"),
                    QStringLiteral("   LEFT OUTER JOIN SERIESTICKET ST"),
                    QStringLiteral("   ON  (HVT.SERIEVALE_VALE = ST.IDSERIESTICKET)"),
                    vales,
                    QStringLiteral("ORDER BY C.CODIGOCAJA, HVT.FECHAALTA_VALE, HVT.IDVALE_VALE;")};
    SQLMovimientosCaja = QStringList{QStringLiteral("SELECT HMC.*,")} + columnas +
        QStringList{QStringLiteral("FROM HISTORICOMOVIMIENTOSCAJA HMC"),
                    QStringLiteral("   LEFT OUTER JOIN CAJAS C"),
                    QStringLiteral("   ON  (HMC.CAJA = C.IDCAJAS)"),
                    QStringLiteral("   LEFT OUTER JOIN TIENDAS T"),
                    QStringLiteral("   ON  (HMC.TIENDA = T.IDTIENDAS)"),
                    QStringLiteral("   LEFT OUTER JOIN SERIESTICKET ST"),
                    QStringLiteral("   ON  (HMC.SERIETICKET = ST.IDSERIESTICKET)"),
                    caja,
                    QStringLiteral("ORDER BY C.CODIGOCAJA, HMC.FECHAMOVIMIENTO, HMC.IDMOVIMIENTOSCAJA;")};
}

void TDatosTicketsEnvio::RellenarSentenciasRepeticion(int numeroEnvio)
{
    // Each table's clause is built on its own alias's NUMERO_ENVIO column.
    RellenarSentenciasPaquete(CondicionEnvioRepetido("HCT.NUMERO_ENVIO"),
                              CondicionEnvioRepetido("HVT.NUMERO_ENVIO"),
                              CondicionEnvioRepetido("HMC.NUMERO_ENVIO"));
    // Set after the clauses, so enlazarParametros binds ParNumeroEnvio to the send being repeated.
    NumeroEnvioPaquete = numeroEnvio;
}

qint64 TDatosTicketsEnvio::TicketsDelEnvio(int numeroEnvio)
{
    // A cached statement on the history transaction. Its cursor is closed after the read so that
    // the next call can execute it again.
    fb::Statement& st = sentencias_.get(bd_.IBTransactionHistorico, SentenciaTicketsDelEnvio());
    st.setString(QStringLiteral("ParCodigoTienda"), sitio_.Parametros.CodigoTienda);
    st.setInt(QStringLiteral("ParNumeroEnvio"), numeroEnvio);
    st.execute();
    // The first column of the first row, or 0 when the query returns no row.
    const qint64 n = st.fetch() ? st.value(0).toLongLong() : 0;
    st.closeCursor();
    return n;
}

std::vector<qint64> TDatosTicketsEnvio::IdsClientesTickets()
{
    data::ClientDataSet q;
    q.setTransaction(&bd_.IBTransactionHistorico);
    const QString sql = textoSentencia(SQLIdsClientes);
    q.setCommandText(sql);
    enlazarParametros(q, sql, NumeroEnvioPaquete, sitio_.Parametros.CodigoTienda);
    q.open();
    std::vector<qint64> ids = idsDe(q, QStringLiteral("IDCLIENTE"));
    q.close();
    // Sorted and with duplicates removed: fetched ids {5, 3, 5} with a null become {3, 5}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QString TDatosTicketsEnvio::ObtenerIdsClientesTickets()
{
    const std::vector<qint64> ids = IdsClientesTickets();
    // A comma-separated list, or an empty string when the send has no customers.
    return listaIds(ids, 0, ids.size());
}

bool TDatosTicketsEnvio::GenerarFicherosEnvio(const QString& carpeta, traspasos::TReceptorAvisos& avisos)
{
    // Cleared first, so ids of an earlier package never carry over to MarcarEnviadosPaquete for
    // this one.
    IdsTicketsPaquete.clear();
    IdsMovimientosPaquete.clear();
    IdsValesPaquete.clear();
    try {
        // The customers come from the management database, so it is connected before Clientes.QV
        // is read.
        bd_.ConectarBDV7(sitio_.Parametros.RutaBDV7);

        // Customers of the send, from the store's management database; the ids come from
        // the database, and go in slices so a long list stays within the engine's limit.
        const std::vector<qint64> clientes = IdsClientesTickets();
        // With no customer ids, no Clientes.QV is written at all.
        if (!clientes.empty()) {
            const QString columnas = ficheros_.ListaCamposTabla(QStringLiteral("CLIENTES"), false, true, true,
                                                                false);
            data::ClientDataSet cds;
            cds.setTransaction(&bd_.IBTransactionV7SQL);
            std::vector<data::PacketField> campos;
            std::vector<data::Row> filas;
            // For 2500 ids the slices are [0,1000), [1000,2000) and [2000,2500), giving three
            // queries. Their rows are joined into one file, whose fields come from the last slice.
            for (size_t i = 0; i < clientes.size(); i += kIdsPorSentencia) {
                const size_t fin = std::min(clientes.size(), i + kIdsPorSentencia);
                cds.setCommandText(SentenciaClientesEnvio(columnas, listaIds(clientes, i, fin)));
                cds.open();
                data::Packet p = cds.toPacket();
                cds.close();
                campos = p.fields;
                for (auto& r : p.rows)
                    filas.push_back(std::move(r));
            }
            // The pointers are taken only after every slice's rows are in filas; adding rows
            // afterwards could move them and leave the pointers dangling.
            std::vector<const data::Row*> punteros;
            punteros.reserve(filas.size());
            for (const auto& r : filas)
                punteros.push_back(&r);
            data::writePacketFile(unirRuta(carpeta, QStringLiteral("Clientes.QV")), campos, punteros);
        }

        struct Fichero {
            const QStringList* sql;
            const char* nombre;
            const char* campoId;
            std::vector<qint64>* ids;
        };
        // Ids are kept only for the three tables that MarcarEnviadosPaquete marks. Lines and
        // totals follow their headers.
        const Fichero ficheros[] = {
            {&SQLCabecerasTicket, "Cabeceras_Ticket.QV", "IDTICKET", &IdsTicketsPaquete},
            {&SQLLineasTicket, "Lineas_Ticket.QV", nullptr, nullptr},
            {&SQLTotalesTicket, "Totales_Ticket.QV", nullptr, nullptr},
            {&SQLVales, "Vales.QV", "IDVALE_VALE", &IdsValesPaquete},
            {&SQLMovimientosCaja, "Movimientos_Caja.QV", "IDMOVIMIENTOSCAJA", &IdsMovimientosPaquete},
        };
        for (const Fichero& f : ficheros) {
            data::ClientDataSet cds;
            cds.setTransaction(&bd_.IBTransactionHistorico);
            const QString sql = textoSentencia(*f.sql);
            cds.setCommandText(sql);
            enlazarParametros(cds, sql, NumeroEnvioPaquete, sitio_.Parametros.CodigoTienda);
            cds.open();
            // The ids are read from the same open dataset that was saved, so the marks cover
            // exactly the rows the files hold.
            cds.saveToFile(unirRuta(carpeta, QString::fromLatin1(f.nombre)));
            if (f.ids)
                *f.ids = idsDe(cds, QString::fromLatin1(f.campoId));
            cds.close();
        }
        return true;
    } catch (const std::exception& e) {
        avisos.Fallo(e);
        return false;
    }
}

void TDatosTicketsEnvio::MarcarEnviadosPaquete(int numeroEnvio, fb::Transaction* transaccion)
{
    // The caller's transaction when given; otherwise the history transaction, committed slice by
    // slice below.
    fb::Transaction& tr = transaccion ? *transaccion : bd_.IBTransactionHistorico;
    struct Marca {
        const char* tabla;
        const char* id;
        const std::vector<qint64>* ids;
    };
    const Marca marcas[] = {
        {"HISTORICOCABECERASTICKET", "IDTICKET", &IdsTicketsPaquete},
        {"HISTORICOMOVIMIENTOSCAJA", "IDMOVIMIENTOSCAJA", &IdsMovimientosPaquete},
        {"TPV_HISTORICOVALES", "IDVALE_VALE", &IdsValesPaquete},
    };
    for (const Marca& m : marcas) {
        const std::vector<qint64>& ids = *m.ids;
        // An empty id list runs no statement. Slices use the same size as in GenerarFicherosEnvio.
        for (size_t i = 0; i < ids.size(); i += kIdsPorSentencia) {
            const size_t fin = std::min(ids.size(), i + kIdsPorSentencia);
            // Only rows without a send number: a row keeps the number of its first send. Each
            // slice has its own text, on a transaction the caller may end: not kept.
            fb::Statement st(tr);
            // The statement is built anew for each slice, because each slice's id list changes its
            // text.
            st.prepare(
                SentenciaMarcarEnviados(QLatin1String(m.tabla), QLatin1String(m.id), listaIds(ids, i, fin)));
            st.setInt(QStringLiteral("ParIdEnvio"), numeroEnvio);
            st.execute();
            // With its own transaction, each slice is committed as soon as it runs, so a later
            // failure leaves the earlier slices marked.
            if (!transaccion)
                tr.commitRetaining();
        }
    }
}
