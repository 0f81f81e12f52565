#include "services/delivery/VariosEnvios.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/delivery/VentanaZIP.h"
#include "services/settings/VariosTablas.h"
#include "services/dialogs/VariosDialogos.h"
#include "platform/ini/IniFile.h"
#include "platform/net/FtpCliente.h"
#include "platform/sys/Sistema.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <stdexcept>

namespace {

template <std::size_t N>
void anadirTablas(QStringList& lista, const QString& carpeta, const std::array<QStringView, N>& tablas)
{
    for (QStringView t : tablas)
        lista << carpeta + t.toString() + QStringLiteral(".QV");
}

} // namespace

bool ComprimirFicherosTraspaso(const QString& archivo, bool clientes, bool bascula)
{
    QStringList lista;
    const QString carpeta = QFileInfo(archivo).absolutePath() + QLatin1Char('/');
    if (clientes)
        anadirTablas(lista, carpeta, TablasClientes);
    else if (bascula)
        anadirTablas(lista, carpeta, TablasArticulosZIP);
    else
        anadirTablas(lista, carpeta, TablasArticulos);
    try {
        TVentanaZIP* ventana = TVentanaZIP::Instalada();
        return ventana ? ventana->Comprimir(archivo, lista) : ComprimirSinVentana(archivo, lista);
    } catch (const std::exception& e) {
        MostrarErrorBD(e); // database errors by their code, the rest as any error
        return false;
    }
}

bool DescomprimirFichero(const QString& archivo, bool visible)
{
    QStringList lista;
    TVentanaZIP* ventana = visible ? TVentanaZIP::Instalada() : nullptr;
    return ventana ? ventana->Descomprimir(archivo, lista) : DescomprimirSinVentana(archivo, lista);
}

void SepararServidorFTP(const QString& direccion, QString& host, int& puerto)
{
    const QString d = direccion.trimmed();
    host = d;
    puerto = 21;
    qsizetype dosPuntos = -1;
    if (d.startsWith(QLatin1Char('['))) {
        const qsizetype cierre = d.indexOf(QLatin1Char(']'));
        if (cierre < 0)
            return;
        host = d.mid(1, cierre - 1);
        if (d.mid(cierre + 1).startsWith(QLatin1Char(':')))
            dosPuntos = cierre + 1;
    } else if (d.count(QLatin1Char(':')) == 1) {
        dosPuntos = d.indexOf(QLatin1Char(':'));
        host = d.left(dosPuntos);
    }
    if (dosPuntos >= 0) {
        bool ok = false;
        const int p = d.mid(dosPuntos + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536)
            puerto = p;
    }
}

void EnviarFicheroFTP(const QString& fichero, const QString& usuario, const QString& clave,
                      const QString& servidor, const QString& carpeta)
{
    net::CuentaFtp cuenta;
    SepararServidorFTP(servidor, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = usuario;
    cuenta.clave = clave;
    net::FtpCliente ftp(cuenta);
    ftp.setProgreso(ProgresoConRepintado());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        ftp.comprobarCarpeta(QString()); // connect and log in
    } catch (const net::ErrorRed& e) {
        QString texto = QStringLiteral("No se ha podido conectar con el servidor ") + servidor;
        if (!e.respuesta().isEmpty())
            texto += QStringLiteral("\nRespuesta del servidor: ") + e.respuesta();
        throw net::ErrorRed(texto, e.codigo(), e.respuesta());
    }
    // Temporary files of ours that an upload cut off more than a day ago; one that is
    // younger may be another sender's upload in progress. Failing to clear them is no failure.
    try {
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        for (const QString& n : ftp.listarNombresOcultos(carpeta))
            if (net::FtpCliente::esTemporalAbandonado(n, ahora))
                ftp.borrar(carpeta.isEmpty() ? n : carpeta + QLatin1Char('/') + n);
    } catch (const net::ErrorRed&) {
    }
    ftp.subir(fichero, carpeta, QFileInfo(fichero).fileName());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ftp.desconectar();
}

bool EnviarFicheroCarpetasFTP(const TParametrosEnvio& parametros, const QString& fichero, QStringList* fallos)
{
    QStringList errores;
    QStringList carpetas;
    try {
        carpetas = LeerCarpetasFTP(ini::IniFile(FicheroConfiguracionEnvios()));
    } catch (const ini::IniError& e) {
        errores << e.message();
    }
    QString servidorCaido; // once the server cannot be reached, the other folders wait
    for (const QString& carpeta : carpetas) {
        if (!servidorCaido.isEmpty()) {
            errores << carpeta + QStringLiteral(": ") + servidorCaido;
            continue;
        }
        try {
            EnviarFicheroFTP(fichero, parametros.FTP_Usuario, parametros.FTP_Clave, parametros.FTP_Direccion,
                             carpeta);
        } catch (const net::ErrorRed& e) {
            errores << carpeta + QStringLiteral(": ") + e.message();
            if (e.sinSesion())
                servidorCaido = e.message();
        } catch (const std::exception& e) {
            errores << carpeta + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    if (fallos)
        *fallos = errores;
    if (!errores.isEmpty())
        MostrarAviso(QStringLiteral("No se ha podido enviar el fichero %1 a todas las carpetas")
                         .arg(QFileInfo(fichero).fileName()),
                     errores.join(QStringLiteral("\r\n")));
    return errores.isEmpty();
}

namespace {
TEnvioEMail envioEMail = nullptr;
}

void InstalarEnvioEMail(TEnvioEMail envio)
{
    envioEMail = envio;
}

void EnviarEMail(const QString& direccion, const QString& fichero, const QString& asunto,
                 const QString& texto)
{
    if (!envioEMail)
        throw std::runtime_error("No se puede enviar el correo: el gestor de correo no está disponible.");
    envioEMail(direccion, fichero, asunto, texto);
}
