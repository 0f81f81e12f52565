#pragma once
// The connection pair of a site: its Vorlan7 SQL management database and its history database,
// their transactions, the login both share and the price trigger switch.
#include "platform/fb/Fb.h"
#include <QString>
#include <functional>
#include <vector>

namespace traspasos {
class TReceptorAvisos;
}

class TConexionesSitio {
public:
    TConexionesSitio() = default;
    ~TConexionesSitio();
    TConexionesSitio(const TConexionesSitio&) = delete;
    TConexionesSitio& operator=(const TConexionesSitio&) = delete;

    fb::Database IBDBVorlan7SQL;
    fb::Transaction IBTransactionV7SQL{IBDBVorlan7SQL};
    fb::Transaction IBTTriggers{IBDBVorlan7SQL};
    fb::Database IBDBHistorico;
    fb::Transaction IBTransactionHistorico{IBDBHistorico};

    // Login of both databases. The user defaults to "SYSDBA"; there is no built-in password.
    QString UsuarioBD = QStringLiteral("SYSDBA");
    QString ClaveBD;
    // An unattended run (command-line job) never asks for other credentials.
    bool Desatendido = false;
    // The login prompt of an interactive run: gets the path, may change user and password,
    // and answers false when the user cancels. Without one, a failed open is not retried.
    std::function<bool(const QString& ruta, QString& usuario, QString& clave)> PedirLogin;

    // Closes the Vorlan7 SQL connection (rolling back what its transactions did not commit; a
    // connection found lost goes quietly) and, given a path, opens it there. Returns whether the
    // connection is open. A second failed open is thrown to the caller. Every run commits where it
    // means to and a close rolls back the rest.
    bool ConectarBDV7(const QString& ruta);
    bool ConectarBDHistorico(const QString& ruta);
    // The last open of the Vorlan7 SQL database found price triggers off while no import held
    // the database's import lock, switched them back on and said so in the log.
    bool TriggersReparados = false;
    // How many triggers of the three price families are off now.
    int TriggersInactivos();
    // An import step lost its connection (told once, naming the database): what follows it in
    // the same run is not tried. Cleared by the next open of a database.
    bool ConexionPerdida = false;

    // 1 switches the three price trigger families off, 0 on; committed in IBTTriggers.
    void ActivarTriggers(short desactivar);
    // ActivarTriggers, then IBTransactionV7SQL committed when running and started.
    void CambiarTriggersTransaccionNueva(short desactivar);

    // Tells the failure that ends an import step; a lost connection names `bd` and sets
    // ConexionPerdida. Returns the text told.
    QString FalloImportacion(traspasos::TReceptorAvisos& avisos, const std::exception& e,
                             const fb::Database& bd);

    // What must let go of a database before it closes (open datasets), called on each change of
    // the connection; a part registers itself for its life and goes with the returned number.
    int AlCambiarBDV7(std::function<void()> f) { return anadir(alCambiarV7_, std::move(f)); }
    int AlCambiarBDHistorico(std::function<void()> f) { return anadir(alCambiarHistorico_, std::move(f)); }
    void QuitarAviso(int n);

private:
    using Avisos = std::vector<std::pair<int, std::function<void()>>>;
    int anadir(Avisos& lista, std::function<void()> f);
    static void avisar(const Avisos& lista);
    void conectar(fb::Database& db, const QString& ruta);
    void repararTriggers();
    Avisos alCambiarV7_, alCambiarHistorico_;
    int siguienteAviso_ = 0;
};
