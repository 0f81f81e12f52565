#pragma once
// A site for the tests: its context and every part of its transfer data in one object, each part
// by its name, so a test says which one it works with (`dt.Maestros.ImportarTabla`,
// `dt.TicketsRecepcion.ImportarTickets`).
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTicketsEnvio.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosTicketsRecepcion.h"

// The receiver the site's parts report to: the recorder a test names (Receptor), else the dialogs.
class TAvisosSitioPrueba : public traspasos::TAvisosReenviados {
public:
    TAvisosSitioPrueba() : TAvisosReenviados(dialogos_) {}

private:
    traspasos::TAvisosDialogos dialogos_;
};

class TSitioPrueba {
public:
    // A site on settings of its own.
    TSitioPrueba() = default;
    // A site on settings its test holds, so the test (or a second site) reads what the run wrote.
    explicit TSitioPrueba(TParametrosEnvio& parametros) : Contexto(parametros) {}
    TSitioPrueba(const TSitioPrueba&) = delete;
    TSitioPrueba& operator=(const TSitioPrueba&) = delete;

    TContextoSitio Contexto;
    TAvisosSitioPrueba Avisos; // what the units given a receiver tell
    TFicherosTabla Ficheros{Contexto};
    TDatosMaestros Maestros{Contexto, Ficheros, Avisos};
    TDatosTicketsEnvio TicketsEnvio{Contexto, Ficheros};
    TDatosTicketsRecepcion TicketsRecepcion{Contexto, Ficheros, Maestros, Avisos};
    TDatosHistorico Historico{Contexto};
    // The connection pair, which most tests reach.
    TConexionesSitio& Conexiones = Contexto.Conexiones;
};
