#pragma once
// The start-up of a site, the same for the main window and the command-line jobs: the mode and
// dates of the command line, "Envio_TPV.ini" read into the site's settings and its database
// login, the passwords that could not be read, the price triggers of the management database
// switched back on when a killed import left them off (said in "Tramexa.log"), and the upgrade of
// both databases (the tables the roads rely on, made before any road runs). A job never
// waits at the configuration window: without its settings it does not run.
#include "shell/trabajos/ArgumentosInicio.h"
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class TContextoSitio;

struct TOpcionesInicioSitio {
    // An interactive run with no settings file: the configuration window, which writes it.
    std::function<void()> Configurar;
    // The poll interval in minutes, each time the settings are read.
    std::function<void(int minutos)> Intervalo;
    // Shows a failure of the start-up; MostrarErrorBD when empty.
    std::function<void(const std::exception&)> Fallo;
};

struct TInicioSitio {
    bool AjustesEncontrados = false; // the file was there at the first reading
    bool FaltaConfiguracion = false; // a job found no settings file (already said)
    bool Error = false;              // the start-up failed, or a job found no settings
    QString Motivo;                  // why it failed, for the status bar and the job's refusal
};

// Runs the start-up on the site for the command line `argumentos`.
TInicioSitio IniciarSitio(TContextoSitio& sitio, const TArgumentosInicio& argumentos,
                          const TOpcionesInicioSitio& opciones = {});

// Reads "Envio_TPV.ini" as at start-up into the site's settings and gives both connections
// its login. The poll interval in minutes, or nothing when there is no file.
std::optional<int> LeerAjustesSitio(TContextoSitio& sitio);
// The settings' database login onto the site's connections.
void AplicarLoginBD(TContextoSitio& sitio);

// An error on one line for the status bar and the log: TextoError's, and for a database error
// the engine's own text after the Spanish one.
QString TextoEstadoError(const std::exception& e);
