#pragma once
// One ticket package of a store into the history database: the ZIP checked and unpacked next to
// itself, its totals read and its tables loaded (the preview), then its customers, tickets and
// cash movements written. The window "Importación de Ventas" and the FTP poll both run it; the
// window shows what it loaded and what it did, the poll logs it.
#include "transfer/engine/DatosTicketsRecepcion.h"
#include <QString>
#include <functional>

namespace traspasos {
class TReceptorAvisos;
}

struct TOpcionesImportacionTickets {
    QString Paquete; // the ZIP of tickets
    // Nobody at the screen: the caller logs the counts itself. By hand the road writes them to
    // the log; the notice of the counts (Aviso) is the window's.
    bool Desatendido = false;
    bool MostrarProgreso = false; // the unpacking's progress window
    // Every package given was checked whole by the caller (the poll, after its download): it is
    // not read a second time before its unpacking.
    bool Comprobados = false;
    // The package's members were unpacked beside it by that check: they are read as they are,
    // and the package is unpacked only when one of its tables is missing there.
    bool Descomprimido = false;
    // The management database stays attached from one package to the next, until Cerrar (the
    // poll attaches it once for all its packages, as it does the history).
    bool MantenerGestion = false;
    // Where the road's notices go (the caller's receiver, taken as the road is made): required,
    // none stops the program.
    traspasos::TReceptorAvisos* Avisos = nullptr;
};

struct TResultadoImportacionTickets {
    bool Importado = false; // a package was loaded and handed to the import
    TResultadoImportacion Tickets, Movimientos;
    bool ErrorClientes = false;
    QString Motivo; // why nothing was imported, when it was not
    // The text of each failure told, in order: the package that could not be read or the
    // database that could not be opened, the customers', tickets' and movements' (a row the
    // database refused, the step that failed).
    QStringList Fallos;
    // "importado: 12 tickets, 84 líneas (36 descartadas), 1 movimiento de caja" and the
    // unknown tills: the line of the log and of the poll.
    QString Resumen() const;
    // The one notice of a hand import: "importado: 12 tickets, 84 líneas, 3 movimientos de caja
    // (2 ya recibidos)", then the unknown tills and the tickets whose customer is missing.
    QString Aviso() const;
    // Something of the package did not go in, beyond what had been received already.
    bool Perdidas() const;
    // "El paquete trae 4 líneas sin su ticket y 1 ticket repetido: no se han importado."; empty
    // when it holds nothing wrongly.
    QString DefectosPaquete() const;
    bool Completo() const
    {
        return Importado && !ErrorClientes && !Tickets.Error && !Movimientos.Error &&
            Tickets.CajasDesconocidas.isEmpty() && Movimientos.CajasDesconocidas.isEmpty();
    }
    // Complete, and nothing failed on the way (no row refused, no customer left out).
    bool Limpio() const { return Completo() && Fallos.isEmpty(); }
};

// "1 paquete", "2 paquetes": a count with its noun in singular or plural.
QString CuentaTraspaso(int n, const QString& singular, const QString& plural);

// What the package's totals file says.
struct TTotalesPaqueteTickets {
    double TotalCobrado = 0, TotalTicket = 0, TotalCobradoTarjeta = 0, TotalCobradoCredito = 0;
    QString NumeroTickets;
};

class TImportacionPaqueteTickets {
public:
    explicit TImportacionPaqueteTickets(TContextoSitio& sitio, TOpcionesImportacionTickets opciones = {});
    ~TImportacionPaqueteTickets();
    TImportacionPaqueteTickets(const TImportacionPaqueteTickets&) = delete;
    TImportacionPaqueteTickets& operator=(const TImportacionPaqueteTickets&) = delete;

    // Connects the site's history database for the run's lifetime (tried once; a failure is
    // told); it comes back on Cerrar. Cargar, Importar and Ejecutar open it themselves; a window
    // opens it as it is made.
    bool Abrir();

    TOpcionesImportacionTickets& Opciones() { return opciones_; }
    void CambiarPaquete(const QString& paquete); // another package: the loaded one no longer counts
    QString Carpeta() const;                     // where the package is unpacked

    // The preview: checks, unpacks and loads the package; false when it could not be read
    // (already reported).
    bool Cargar();
    bool Cargado() const { return cargado_ && archivoCargado_ == opciones_.Paquete; }
    const TTotalesPaqueteTickets& Totales() const { return totales_; }
    // A preview the caller could not finish: its unpacked files go.
    void Descartar();

    // Connects the management database, loads the package when it is not (with `cargar`, the
    // caller's own preview, when given), imports it and removes its unpacked files. True once
    // the import ran, whatever it counted; failures are told, the counts are in Resultado.
    bool Importar(const std::function<bool()>& cargar = {});
    const TResultadoImportacionTickets& Resultado() const { return resultado_; }

    // The unattended run: Cargar, then Importar.
    TResultadoImportacionTickets Ejecutar();

    // Lets go of the package's tables and the history connection. Also on destruction.
    void Cerrar();

private:
    void borrarFicheros() const;
    // Told and kept in the result.
    void fallo(const QString& texto);
    void fallo(const std::exception& e);

    TContextoSitio& sitio_;
    TOpcionesImportacionTickets opciones_;
    traspasos::TReceptorAvisos& avisos_;
    TFicherosTabla ficheros_{sitio_};
    TDatosMaestros maestros_{sitio_, ficheros_, avisos_};
    TDatosTicketsRecepcion tickets_{sitio_, ficheros_, maestros_, avisos_, opciones_.Desatendido};

    TTotalesPaqueteTickets totales_;
    TResultadoImportacionTickets resultado_;
    bool cargado_ = false;
    QString archivoCargado_; // the archive whose files are loaded
    bool abierto_ = false;   // Abrir tried
    bool gestion_ = false;   // the management database attached by this road and kept
    bool cerrado_ = false;
};
