#pragma once
// A store's sales send over a date range: the days that still hold unsent tickets (per day,
// series and till), the totals of the range, the delivery of its package (the send window's
// work, handed in by the caller) and, after a good delivery, the record in ENVIOS_CENTRAL and
// the mark of the tickets it packed. The window "Exportación de Ventas" and job "2" run it.
#include "components/datasets/qvIBDataSet.h"
#include "components/datasets/qvRxMemoryData.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTicketsEnvio.h"
#include "transfer/roads/SinUsuario.h"
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace traspasos {
class TReceptorAvisos;
}

struct TOpcionesEnvioVentas {
    QDate Desde{1899, 12, 30}; // day 1 of the date scale, until the caller sets the range
    QDate Hasta = QDate::currentDate();
    std::function<void(const QString&)> Estado; // the status line, when someone watches
    // Nobody at the screen (job "2" until its send window): for the run's life no database login
    // is asked and, unless the caller routes them already, the dialogs go to "Tramexa.log". The
    // send window the caller hands in opens its own way.
    bool Desatendido = false;
    // An earlier send to deliver again instead of the range (0: the range). Its package is
    // written from its marked rows; nothing is recorded or marked.
    int NumeroEnvio = 0;
    // Seconds the record and the marking wait for a row another program holds.
    int EsperaBloqueo = 10;
    // Where the road's notices go (the caller's receiver): required from the road's construction.
    traspasos::TReceptorAvisos* Avisos = nullptr;
};

// What the delivery of the package did: the send window's answer.
struct TEntregaVentas {
    // The package was written and reached the head office by one delivery chosen at least (or
    // none was chosen).
    bool Entregado = false;
    bool Empaquetado = false; // the package was written
    // Refused before anything was written (a text the record cannot hold, no FTP folder...):
    // what was typed can be corrected and accepted again.
    bool Rechazado = false;
    QString Fallo;             // why not; empty on a cancel. Already shown when not empty.
    QStringList FallosEntrega; // the deliveries that failed while another went through, shown
    QString Referencia, Observaciones, EMail;
    QString ArchivoEnviado; // the package written (folder, name, ".zip")
};

// The package of a prepared send as the person confirmed it in the send window.
struct TPaqueteVentas {
    QString Carpeta; // ending with a separator
    QString Nombre;  // without ".zip"
    QString Referencia, Observaciones;
    // The captions the window gives both texts, for the reason of a refusal.
    QString EtiquetaReferencia = QStringLiteral("Referencia");
    QString EtiquetaObservaciones = QStringLiteral("Observaciones");
    bool PorEMail = false;
    QString EMail;
    bool PorFTP = false;
    QString FTPUsuario, FTPClave, FTPDireccion, FTPCarpeta;
    std::function<void(const QString&)> Paso; // "Generando fichero ZIP", ...
    std::function<void(int)> Empaquetando;    // the number of members, as the packing starts
    std::function<void(int)> ProgresoZip;     // the percentage of the member being packed
    // Where the delivery's failures go: required.
    traspasos::TReceptorAvisos* Avisos = nullptr;
};

// Writes the ticket table files of the prepared send, packs them and delivers the package by
// e-mail and FTP. Whatever can refuse the send is asked before anything is written; a package
// that could not be written whole is not delivered, and a failed delivery leaves no package.
// Every failure is shown and comes back in Fallo.
// The table files are those the statements of `tickets` select.
TEntregaVentas EntregarPaqueteVentas(TDatosTicketsEnvio& tickets, const TPaqueteVentas& paquete);

// The six table files of a package, in archive order.
const QStringList& FicherosPaqueteVentas();

struct TResultadoEnvioVentas {
    bool Enviado = false;   // delivered, recorded and its tickets marked (a repetition: delivered)
    bool Entregado = false; // the package reached the head office, recorded or not
    QString Fallo;          // why the send was not made: a cancel or the failure
    bool Avisado = false;   // the failure was shown already
    int TicketsEnviados = 0;
    int NumeroEnvio = 0;    // the send's record
    QString ArchivoEnviado; // the package delivered
};

class TEnvioVentas {
public:
    explicit TEnvioVentas(TContextoSitio& sitio, TOpcionesEnvioVentas opciones = {});
    ~TEnvioVentas();
    TEnvioVentas(const TEnvioVentas&) = delete;
    TEnvioVentas& operator=(const TEnvioVentas&) = delete;

    // Connects the site's history database for the run's lifetime (tried once; a failure is
    // told); Cerrar or the destructor lets it go. CargarPendientes, PrepararConsultas and Enviar
    // open it themselves; a window opens it as it is made.
    bool Abrir();

    TOpcionesEnvioVentas& Opciones() { return opciones_; }

    // The pending days of the range into Pendientes; false when they could not be read
    // (already reported).
    bool CargarPendientes();
    TqvRxMemoryData& Pendientes() { return pendientes_; }

    // The send statements and the totals of the range as it stands now; errors are shown.
    void PrepararConsultas();
    TqvIBQuery& Totales() { return totales_; }
    // After PrepararConsultas: the range holds no ticket, cash movement or voucher to send.
    bool PaqueteVacio();

    // "Envío de Tickets: Tienda 0001 (16-12-2026)"
    QString Referencia() const;
    // The send's statements and the ids of what its package holds, for the delivery.
    TDatosTicketsEnvio& Tickets() { return tickets_; }

    // Prepares the range (loading its pending days again when they were loaded for another
    // one, so what is listed is what is sent), has `entregar` deliver its package and, when it
    // reached the head office, records the send and marks its rows in one transaction. A
    // repetition (NumeroEnvio) only delivers.
    TResultadoEnvioVentas Enviar(const std::function<TEntregaVentas(const QString& referencia)>& entregar);
    void MarcarTicketsEnviados(int numeroEnvio, fb::Transaction* transaccion = nullptr);
    // The range the pending days were last loaded for, when they were.
    bool RangoCargado(QDate* desde = nullptr, QDate* hasta = nullptr) const;

    void Cerrar();

private:
    TContextoSitio& sitio_;
    TFicherosTabla ficheros_{sitio_};
    TDatosTicketsEnvio tickets_{sitio_, ficheros_};
    TDatosHistorico historico_{sitio_};
    TOpcionesEnvioVentas opciones_;
    TqvRxMemoryData pendientes_;
    TqvIBQuery totales_;
    bool abierto_ = false; // Abrir tried
    bool cerrado_ = false;
    std::optional<std::pair<QDate, QDate>> cargado_;
    TSinUsuario sinUsuario_;

    int registrar(const TEntregaVentas& entrega);
    traspasos::TReceptorAvisos& avisos() const;
};
