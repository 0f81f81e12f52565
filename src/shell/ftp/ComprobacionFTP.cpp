/*
 * Runs the FTP poll with the site's saved FTP address, user and password, fetching packages into
 * the program's "XML" folder and reading the folders from the send configuration file.
 */
#include "shell/ftp/ComprobacionFTP.h"
#include "platform/sys/Sistema.h"
#include "transfer/engine/ContextoSitio.h"

QString CarpetaPaquetesFTP()
{
    return sys::programFile(QStringLiteral("XML"));
}

TResumenComprobacionFTP ComprobarFTPCarpetas(TContextoSitio& sitio)
{
    TOpcionesComprobacionFTP opciones;
    opciones.Servidor = sitio.Parametros.FTP_Direccion;
    opciones.Usuario = sitio.Parametros.FTP_Usuario;
    opciones.Clave = sitio.Parametros.FTP_Clave;
    opciones.CarpetaLocal = CarpetaPaquetesFTP();
    opciones.FicheroCarpetas = FicheroConfiguracionEnvios();
    return ComprobarFTP(sitio, opciones);
}
