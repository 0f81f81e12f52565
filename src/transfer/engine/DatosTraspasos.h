/*
 * Joins a site's context, table files, masters, tickets and history into one QObject by multiple
 * inheritance. It re-exposes connection members and calls of Conexiones under their own names, so
 * callers reach them through this object. The bases are built in their listed order, and each
 * later base gets the earlier ones through sitio(), ficheros() and maestros().
 */
#pragma once
// The parts of one site's transfer data in one object, for the windows that still reach them
// through the program's single instance (DatosTraspasos).
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosTickets.h"
#include <QObject>

// The base order matters. TFicherosTabla is handed sitio(), and TDatosMaestros gets sitio() and
// ficheros(). Each base therefore receives only bases already constructed before it.
class TDatosTraspasos : public QObject,
                        public TContextoSitio,
                        public TFicherosTabla,
                        public TDatosMaestros,
                        public TDatosTickets,
                        public TDatosHistorico {
    Q_OBJECT
public:
    explicit TDatosTraspasos(QObject* parent = nullptr);
    ~TDatosTraspasos() override;

    // These references are bound to Conexiones when the object is built. Reads and writes through
    // them reach Conexiones' own objects, so the two names share one state.
    fb::Database& IBDBVorlan7SQL = Conexiones.IBDBVorlan7SQL;
    fb::Transaction& IBTransactionV7SQL = Conexiones.IBTransactionV7SQL;
    fb::Transaction& IBTTriggers = Conexiones.IBTTriggers;
    fb::Database& IBDBHistorico = Conexiones.IBDBHistorico;
    fb::Transaction& IBTransactionHistorico = Conexiones.IBTransactionHistorico;
    QString& UsuarioBD = Conexiones.UsuarioBD;
    QString& ClaveBD = Conexiones.ClaveBD;
    bool& Desatendido = Conexiones.Desatendido;
    std::function<bool(const QString&, QString&, QString&)>& PedirLogin = Conexiones.PedirLogin;
    bool& ConexionPerdida = Conexiones.ConexionPerdida;
    // These calls forward to Conexiones with their arguments unchanged.
    bool ConectarBDV7(const QString& ruta, bool modoCommit)
    {
        return Conexiones.ConectarBDV7(ruta, modoCommit);
    }
    bool ConectarBDHistorico(const QString& ruta) { return Conexiones.ConectarBDHistorico(ruta); }
    std::optional<fb::EndAction> AccionAutoParadaV7() const { return Conexiones.AccionAutoParadaV7(); }
    void ActivarTriggers(short desactivar) { Conexiones.ActivarTriggers(desactivar); }
    void CambiarTriggersTransaccionNueva(short d) { Conexiones.CambiarTriggersTransaccionNueva(d); }

private:
    // These views of this object as one of its bases are passed to the constructors of the later
    // bases while the object is still being built.
    TContextoSitio& sitio() { return *this; }
    TFicherosTabla& ficheros() { return *this; }
    TDatosMaestros& maestros() { return *this; }
};

// The module's single instance, created first at start-up.
extern TDatosTraspasos* DatosTraspasos;
