#pragma once
// A store's sales send over a date range: the days that still hold unsent tickets (per day,
// series and till), the totals of the range, the delivery of its package (the send window's
// work, handed in by the caller) and, after a good delivery, the record in ENVIOS_CENTRAL and
// the mark of the tickets it packed. The window "Exportación de Ventas" and job "2" run it.
#include "components/datasets/qvIBDataSet.h"
#include "components/datasets/qvRxMemoryData.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTickets.h"
#include "transfer/roads/SinUsuario.h"
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

struct TOpcionesEnvioVentas {
    QDate Desde{1899, 12, 30}; // day 1 of the date scale, until the caller sets the range
    QDate Hasta = QDate::currentDate();
    std::function<void(const QString&)> Estado; // the status line, when someone watches
    // Nobody at the screen (job "2" until its send window): for the run's life no database login
    // is asked and, unless the caller routes them already, the dialogs go to "Tramexa.log". The
    // send window the caller hands in opens its own way.
    bool Desatendido = false;
};

// What the delivery of the package did: the send window's answer.
struct TEntregaVentas {
    bool Entregado = false;   // the package was written and every delivery chosen went through
    bool Empaquetado = false; // the package was written
    QString Fallo;            // why not; empty on a cancel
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
};

// Writes the ticket table files of the prepared send, packs them and delivers the package by
// e-mail and FTP. Whatever can refuse the send is asked before anything is written; a package
// that could not be written whole is not delivered, and a failed delivery leaves no package.
// Every failure is shown and comes back in Fallo.
// The table files are those the statements of `tickets` select.
TEntregaVentas EntregarPaqueteVentas(TDatosTickets& tickets, const TPaqueteVentas& paquete);

// The six table files of a package, in archive order.
const QStringList& FicherosPaqueteVentas();

struct TResultadoEnvioVentas {
    bool Enviado = false; // delivered, recorded and its tickets marked
    QString Fallo;        // why the send was not made: a cancel or the failure
    int TicketsEnviados = 0;
};

class TEnvioVentas {
public:
    // Connects the site's history database for the run's lifetime (a failure is shown); Cerrar
    // or the destructor lets it go.
    explicit TEnvioVentas(TContextoSitio& sitio, TOpcionesEnvioVentas opciones = {});
    ~TEnvioVentas();
    TEnvioVentas(const TEnvioVentas&) = delete;
    TEnvioVentas& operator=(const TEnvioVentas&) = delete;

    TOpcionesEnvioVentas& Opciones() { return opciones_; }

    // The pending days of the range into Pendientes; false when they could not be read
    // (already reported).
    bool CargarPendientes();
    TqvRxMemoryData& Pendientes() { return pendientes_; }

    // The send statements and the totals of the range as it stands now; errors are shown.
    void PrepararConsultas();
    TqvIBQuery& Totales() { return totales_; }

    // "Envío de Tickets: Tienda 0001 (16-12-2026)"
    QString Referencia() const;
    // The send's statements and the ids of what its package holds, for the delivery.
    TDatosTickets& Tickets() { return tickets_; }

    // Prepares the range, has `entregar` deliver its package and, when it did, records and
    // marks the send.
    TResultadoEnvioVentas Enviar(const std::function<TEntregaVentas(const QString& referencia)>& entregar);
    void MarcarTicketsEnviados(int numeroEnvio);

    void Cerrar();

private:
    TContextoSitio& sitio_;
    TFicherosTabla ficheros_{sitio_};
    TDatosMaestros maestros_{sitio_, ficheros_};
    TDatosTickets tickets_{sitio_, ficheros_, maestros_};
    TDatosHistorico historico_{sitio_};
    TOpcionesEnvioVentas opciones_;
    TqvRxMemoryData pendientes_;
    TqvIBQuery totales_;
    bool cerrado_ = false;
    TSinUsuario sinUsuario_;
};
