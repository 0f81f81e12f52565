#include "transfer/roads/EnvioVentas.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/DatosTraspasos.h"
#include <QDateTime>

namespace {

const QString kFormatoImporte = QStringLiteral("#,###.##");

QDateTime inicioDia(const QDate& d)
{
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

} // namespace

TEnvioVentas::TEnvioVentas(TOpcionesEnvioVentas opciones) : opciones_(std::move(opciones))
{
    pendientes_.setObjectName(QStringLiteral("qvRxMDatos"));
    pendientes_.addField(QStringLiteral("EnviarSN"), data::FieldType::SmallInt)->setVisible(false);
    pendientes_.addField(QStringLiteral("FECHAALTA"), data::FieldType::DateTime);
    pendientes_.addField(QStringLiteral("NUMEROTICKETS"), data::FieldType::Integer);
    pendientes_.addField(QStringLiteral("CODIGOSERIE"), data::FieldType::String, 2);
    pendientes_.addField(QStringLiteral("CODIGOCAJA"), data::FieldType::String, 4);
    pendientes_.addField(QStringLiteral("NOMBRECAJA"), data::FieldType::String, 35);
    pendientes_.addField(QStringLiteral("CODIGOTIENDA"), data::FieldType::String, 4);
    pendientes_.addField(QStringLiteral("NOMBRETIENDA"), data::FieldType::String, 35);
    for (const char* n : {"TOTALTICKET", "TOTALCOBRADO", "TOTALCOBRADOTARJETA", "TOTALCOBRADOCREDITO"})
        pendientes_.addField(QLatin1String(n), data::FieldType::Float)->setDisplayFormat(kFormatoImporte);

    totales_.setObjectName(QStringLiteral("qTotalesTickets"));
    totales_.UniDirectional = true;
    totales_.setBufferChunks(100);
    if (DatosTraspasos)
        totales_.setTransaction(&DatosTraspasos->IBTransactionHistorico);
    try {
        if (DatosTraspasos)
            DatosTraspasos->ConectarBDHistorico(ParametrosEnvio.RutaBDHistorico);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

TEnvioVentas::~TEnvioVentas()
{
    Cerrar();
}

void TEnvioVentas::Cerrar()
{
    if (cerrado_)
        return;
    cerrado_ = true;
    try {
        if (totales_.active())
            totales_.close();
        if (DatosTraspasos)
            DatosTraspasos->ConectarBDHistorico(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

bool TEnvioVentas::CargarPendientes()
{
    try {
        if (totales_.active())
            totales_.close();
        DatosTraspasos->AbrirPendientesEnvio(inicioDia(opciones_.Desde), inicioDia(opciones_.Hasta));
        data::DataSet& q = DatosTraspasos->qPendientesEnvio;
        pendientes_.close();
        pendientes_.open();
        pendientes_.emptyTable();
        pendientes_.disableControls();
        struct Desbloqueo {
            data::DataSet& ds;
            ~Desbloqueo() { ds.enableControls(); }
        } desbloqueo{pendientes_};
        for (q.first(); !q.eof(); q.next()) {
            pendientes_.append();
            for (int i = 0; i < q.fieldCount(); ++i) {
                const data::Field* f = q.field(i);
                if (pendientes_.ExisteCampo(f->name()))
                    pendientes_.fieldByName(f->name())->setValue(f->value());
            }
            pendientes_.post();
        }
        pendientes_.first();
        return true;
    } catch (const std::exception& e) {
        if (pendientes_.editing())
            pendientes_.cancel();
        MostrarErrorBD(e);
        return false;
    }
}

void TEnvioVentas::PrepararConsultas()
{
    try {
        DatosTraspasos->RellenarSentenciasEnvio(opciones_.Desde, opciones_.Hasta);
        if (DatosTraspasos->IBTransactionHistorico.inTransaction())
            DatosTraspasos->IBTransactionHistorico.commitRetaining();
        totales_.close();
        totales_.unprepare();
        totales_.setSelectSql(DatosTraspasos->SQLTotalesTicket.join(QStringLiteral("\r\n")));
        totales_.setParam(QStringLiteral("ParCodigoTienda"), ParametrosEnvio.CodigoTienda);
        totales_.open();
        for (int i = 0; i < totales_.fieldCount(); ++i)
            totales_.field(i)->setDisplayFormat(kFormatoImporte);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

QString TEnvioVentas::Referencia()
{
    return QStringLiteral("Envío de Tickets: Tienda %1 (%2)")
        .arg(ParametrosEnvio.CodigoTienda, QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
}

TResultadoEnvioVentas
TEnvioVentas::Enviar(const std::function<TEntregaVentas(const QString& referencia)>& entregar)
{
    TResultadoEnvioVentas r;
    try {
        PrepararConsultas();
        const TEntregaVentas entrega = entregar(Referencia());
        if (!entrega.Entregado) {
            r.Fallo = entrega.Fallo.isEmpty() ? QStringLiteral("Envío cancelado por el usuario")
                                              : entrega.Fallo;
        } else {
            ParametrosEnvio.EMail = entrega.EMail;
            TqvIBDataSet& envios = DatosTraspasos->qvIBDataSetEnvios;
            envios.close();
            envios.open();
            envios.append();
            envios.fieldByName(QStringLiteral("REFERENCIA"))->setValue(entrega.Referencia.left(50));
            envios.fieldByName(QStringLiteral("RUTA_FICHERO"))->setValue(entrega.ArchivoEnviado);
            envios.fieldByName(QStringLiteral("OBSERVACIONES"))->setValue(entrega.Observaciones);
            envios.fieldByName(QStringLiteral("FECHA_ENVIO"))->setValue(QDateTime::currentDateTime());
            const struct {
                const char* columna;
                const char* total;
            } totales[] = {{"TOTAL_EFECTIVO", "TOTALCOBRADO"},
                           {"TOTAL_TARJETA", "TOTALCOBRADOTARJETA"},
                           {"TOTAL_CREDITO", "TOTALCOBRADOCREDITO"},
                           {"TOTAL_TICKETS", "TOTALTICKET"}};
            for (const auto& t : totales) {
                const data::Field* f = totales_.active() ? totales_.findField(QLatin1String(t.total))
                                                         : nullptr;
                envios.fieldByName(QLatin1String(t.columna))
                    ->setValue(f && !f->isNull() ? f->asFloat() : 0.0);
            }
            envios.post();
            const int numero = envios.fieldByName(QStringLiteral("IDENVIOS"))->asInteger();
            MarcarTicketsEnviados(numero);
            envios.close();
            r.TicketsEnviados = int(DatosTraspasos->IdsTicketsPaquete.size());
            r.Enviado = true;
        }
    } catch (const std::exception& e) {
        r = {};
        r.Fallo = QStringLiteral("No se ha podido registrar el envío: ") + QString::fromUtf8(e.what());
        MostrarErrorBD(e);
    }
    totales_.close();
    return r;
}

void TEnvioVentas::MarcarTicketsEnviados(int numeroEnvio)
{
    if (opciones_.Estado)
        opciones_.Estado(QStringLiteral("  Marcando Tickets enviados ..."));
    DatosTraspasos->MarcarEnviadosPaquete(numeroEnvio);
}
