#include "shell/ftp/ComprobacionFTP.h"
#include "platform/sys/Sistema.h"
#include "services/settings/ParametrosEnvio.h"

QString CarpetaPaquetesFTP()
{
    return sys::programFile(QStringLiteral("XML"));
}

TResumenComprobacionFTP ComprobarFTPCarpetas()
{
    TOpcionesComprobacionFTP opciones;
    opciones.Servidor = ParametrosEnvio.FTP_Direccion;
    opciones.Usuario = ParametrosEnvio.FTP_Usuario;
    opciones.Clave = ParametrosEnvio.FTP_Clave;
    opciones.CarpetaLocal = CarpetaPaquetesFTP();
    opciones.FicheroCarpetas = FicheroConfiguracionEnvios();
    return ComprobarFTP(opciones);
}
