#pragma once
// A site for the tests: its context and every part of its transfer data in one object, so a test
// reaches the connections, the ticket road and the history datasets by one name.
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTicketsEnvio.h"
#include "transfer/engine/DatosTicketsRecepcion.h"

class TSitioPrueba : public TContextoSitio,
                     public TFicherosTabla,
                     public TDatosMaestros,
                     public TDatosTicketsEnvio,
                     public TDatosTicketsRecepcion,
                     public TDatosHistorico {
public:
    // A site on settings of its own.
    TSitioPrueba()
        : TFicherosTabla(sitio()), TDatosMaestros(sitio(), ficheros()), TDatosTicketsEnvio(sitio(), ficheros()),
          TDatosTicketsRecepcion(sitio(), ficheros(), maestros()), TDatosHistorico(sitio())
    {
    }
    // A site on settings its test holds, so the test (or a second site) reads what the run wrote.
    explicit TSitioPrueba(TParametrosEnvio& parametros)
        : TContextoSitio(parametros), TFicherosTabla(sitio()), TDatosMaestros(sitio(), ficheros()),
          TDatosTicketsEnvio(sitio(), ficheros()), TDatosTicketsRecepcion(sitio(), ficheros(), maestros()),
          TDatosHistorico(sitio())
    {
    }

    fb::Database& IBDBVorlan7SQL = Conexiones.IBDBVorlan7SQL;
    fb::Transaction& IBTransactionV7SQL = Conexiones.IBTransactionV7SQL;
    fb::Transaction& IBTTriggers = Conexiones.IBTTriggers;
    fb::Database& IBDBHistorico = Conexiones.IBDBHistorico;
    fb::Transaction& IBTransactionHistorico = Conexiones.IBTransactionHistorico;
    QString& UsuarioBD = Conexiones.UsuarioBD;
    QString& ClaveBD = Conexiones.ClaveBD;
    bool& Desatendido = Conexiones.Desatendido;
    bool& ConexionPerdida = Conexiones.ConexionPerdida;
    bool ConectarBDV7(const QString& ruta, bool modoCommit)
    {
        return Conexiones.ConectarBDV7(ruta, modoCommit);
    }
    bool ConectarBDHistorico(const QString& ruta) { return Conexiones.ConectarBDHistorico(ruta); }
    void ActivarTriggers(short desactivar) { Conexiones.ActivarTriggers(desactivar); }

private:
    TContextoSitio& sitio() { return *this; }
    TFicherosTabla& ficheros() { return *this; }
    TDatosMaestros& maestros() { return *this; }
};
