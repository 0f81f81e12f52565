#include "shell/trabajos/InicioSitio.h"
#include "platform/fb/FbError.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "transfer/engine/ContextoSitio.h"
#include <utility>

void AplicarLoginBD(TContextoSitio& sitio)
{
    sitio.Conexiones.UsuarioBD = sitio.Parametros.UsuarioBD;
    sitio.Conexiones.ClaveBD = sitio.Parametros.ClaveBD;
}

std::optional<int> LeerAjustesSitio(TContextoSitio& sitio)
{
    const std::optional<int> minutos = LeerConfiguracionEnviosInicio(sitio.Parametros);
    if (!minutos)
        return minutos;
    AplicarLoginBD(sitio);
    return minutos;
}

QString TextoEstadoError(const std::exception& e)
{
    // The engine speaks English: the Spanish text chosen by its code first, its own after.
    const QString original = QString::fromUtf8(e.what()).simplified();
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    if (!bd)
        return TextoError(e).simplified();
    const TextosAviso t = TextosErrorBD(*bd);
    QString espanol = t.corto;
    const QString largo = QString(t.largo).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
    if (!largo.isEmpty() && largo != original && largo != bd->message().simplified())
        espanol += QStringLiteral(". ") + largo;
    // The engine's words once, last.
    if (espanol.contains(original))
        return espanol;
    return espanol + QStringLiteral(" (") + original + QLatin1Char(')');
}

namespace {

// Reads the settings (the configuration window first when an interactive run has none);
// false when a job found none, which it has said.
bool leerAjustes(TContextoSitio& sitio, bool trabajo, const TOpcionesInicioSitio& o, TInicioSitio& r)
{
    const auto intervalo = [&o](std::optional<int> minutos) {
        if (minutos && o.Intervalo)
            o.Intervalo(*minutos);
    };
    if (const std::optional<int> minutos = LeerAjustesSitio(sitio)) {
        r.AjustesEncontrados = true;
        intervalo(minutos);
    } else if (trabajo) {
        r.FaltaConfiguracion = r.Error = true;
        MostrarMensajeDlg(QStringLiteral("No existe el fichero de configuración %1: el trabajo no se "
                                         "realiza. Configure los envíos desde el programa.")
                              .arg(FicheroConfiguracionEnvios()),
                          mtError, mbOK);
        return false;
    } else {
        if (o.Configurar)
            o.Configurar();
        intervalo(LeerAjustesSitio(sitio));
    }
    if (!sitio.Parametros.ErrorClaveEnvios.isEmpty())
        MostrarAviso(QStringLiteral("No se pudo leer la clave del FTP"), sitio.Parametros.ErrorClaveEnvios);
    if (!sitio.Parametros.ErrorClaveBD.isEmpty())
        MostrarAviso(QStringLiteral("No se pudo leer la clave de la base de datos"),
                     sitio.Parametros.ErrorClaveBD);
    return true;
}

// The price triggers of the management database that a killed import left off: until they are
// on again the till sells without them, so every start looks, and the connection switches them
// on (and says so in the log) when no import holds the database. A database that does not open
// here is told by whatever uses it next; the start asks for no login for this.
void repararTriggers(TContextoSitio& sitio)
{
    const QString ruta = sitio.Parametros.RutaBDV7;
    if (ruta.isEmpty())
        return;
    TConexionesSitio& c = sitio.Conexiones;
    const auto pedir = std::exchange(c.PedirLogin, nullptr);
    try {
        c.ConectarBDV7(ruta);
    } catch (const std::exception&) {
    }
    try {
        c.ConectarBDV7(QString());
    } catch (const std::exception&) {
    }
    c.PedirLogin = pedir;
}

} // namespace

TInicioSitio IniciarSitio(TContextoSitio& sitio, const TArgumentosInicio& argumentos,
                          const TOpcionesInicioSitio& opciones)
{
    TInicioSitio r;
    sitio.Central = argumentos.ModoCentral;
    try {
        if (!leerAjustes(sitio, argumentos.Trabajo != TTrabajo::Ninguno, opciones, r))
            return r;
        // After the reading, which may have copied the program's settings over the site's.
        if (!sitio.Central) {
            sitio.Parametros.FechaDesde = argumentos.FechaDesde;
            sitio.Parametros.FechaHasta = argumentos.FechaHasta;
        }
        // In every mode and before any job or road: the lock table first, which the trigger
        // check asks.
        ActualizarBDGestion(sitio);
        repararTriggers(sitio);
        ActualizarBDHistorico(sitio);
    } catch (const std::exception& e) {
        r.Error = true;
        try {
            if (opciones.Fallo)
                opciones.Fallo(e);
            else
                MostrarErrorBD(e);
        } catch (const std::exception&) {
            // A box that cannot be shown must not end the start-up: the reason stands below.
        }
        r.Motivo = TextoEstadoError(e);
    }
    return r;
}
