// The hand-over to the e-mail client, built with the mail windows
// (tramexa_services_deliverywindows) and installed for EnviarEMail: the engine never links it.
#include "services/delivery/EnvioEMail.h"
#include "services/delivery/VariosEnvios.h"
#include "services/mail/GestorEMail.h"
#include "platform/ini/IniFile.h"
#include "services/settings/VariosTablas.h"

namespace {

void EnviarConGestor(TConfiguracionCorreo& correo, const QString& direccion, const QString& fichero,
                     const QString& asunto, const QString& texto)
{
    TFormEmail email(correo, nullptr);
    if (!direccion.isEmpty()) {
        ini::IniFile lista(FicheroListaDireccionesEMail());
        const QString s = QStringLiteral("Configuracion");
        lista.writeString(s, QStringLiteral("DireccionEMail"), direccion);
        lista.writeString(s, QStringLiteral("NombreArchivo"), fichero);
        lista.writeString(s, QStringLiteral("AsuntoEMail"), asunto);
        lista.writeString(s, QStringLiteral("TextoEMail"), texto);
        lista.writeInteger(s, QStringLiteral("IndiceFiltroQRDefecto"), 2);
        lista.save();
        email.FicheroAdjunto = fichero;
        email.TipoEnvio = QStringLiteral("XML");
        email.EnviarCorreo();
    } else {
        email.exec();
    }
}

} // namespace

void InstalarEnvioEMailVentanas()
{
    InstalarEnvioEMail(EnviarConGestor);
}
