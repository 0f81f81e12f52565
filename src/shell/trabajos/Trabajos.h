#pragma once
// The command-line jobs. Each writes its start and its end to "Tramexa.log", shows no box (each
// becomes a line of the log), stops at its next row or step on SIGTERM, SIGINT or SIGHUP, and
// ends with 0 on success, 1 on failure, 2 for bad arguments. The jobs "3" and "4" run here
// whole, with no window; job "2" brings its send window in as the job's work.
#include "shell/trabajos/ArgumentosInicio.h"
#include <functional>

class TContextoSitio;
struct TInicioSitio;

// "Trabajo 3 (importación de artículos y precios)": what the job's lines start with.
QString NombreTrabajo(TTrabajo trabajo);

// The frame of every job around `trabajo`, its work (the start-up included): true when it
// went well. Returns the exit code.
int EjecutarTrabajo(TContextoSitio& sitio, const TArgumentosInicio& argumentos,
                    const std::function<bool()>& trabajo);

// Whether a job may act on this start-up; says why not. A job never acts on a start that failed.
bool TrabajoPosible(const TInicioSitio& inicio);

// Jobs "3" and "4": the site's start-up, then the master-data import of the package in the
// transfer folder. Returns the exit code: 1 also when another import holds the database (the
// job never waits for it).
int EjecutarImportacionMaestros(TContextoSitio& sitio, const TArgumentosInicio& argumentos);
