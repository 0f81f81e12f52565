#include "services/delivery/VariosEnvios.h"
#include "platform/error/Error.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/delivery/VentanaZIP.h"
#include "services/settings/VariosTablas.h"
#include "services/dialogs/VariosDialogos.h"
#include "platform/ini/IniFile.h"
#include "platform/net/FtpCliente.h"
#include "platform/net/FtpListado.h"
#include "platform/sys/Sistema.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <memory>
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
    // Every member must be there: a package without one of its tables (or without the scale
    // file with the scale switch on) would be taken for a whole one.
    QStringList faltan;
    for (const QString& f : std::as_const(lista))
        if (!QFileInfo(f).isFile())
            faltan << QFileInfo(f).fileName();
    if (!faltan.isEmpty()) {
        MostrarErrorZIP(
            true,
            QStringLiteral("No se encuentra %1 %2: no se ha generado el fichero %3")
                .arg(faltan.size() == 1 ? QStringLiteral("el fichero") : QStringLiteral("los ficheros"),
                     faltan.join(QStringLiteral(", ")), archivo));
        return false;
    }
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

namespace {

// Connects and logs in. The client's error goes on as it is: it names the server and the cause
// (a certificate's reason, the server's own reply at login), and a second title would only
// bury them.
std::unique_ptr<net::FtpCliente> conectar(const QString& usuario, const QString& clave,
                                          const QString& servidor)
{
    net::CuentaFtp cuenta;
    SepararServidorFTP(servidor, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = usuario;
    cuenta.clave = clave;
    auto ftp = std::make_unique<net::FtpCliente>(cuenta);
    ftp->setProgreso(ProgresoConRepintado());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ftp->comprobarCarpeta(QString());
    return ftp;
}

// Enters the folder, making it (level by level) when the server has none yet, as the head
// office's poll does with the store folders it visits.
void entrarCreando(net::FtpCliente& ftp, const QString& servidor, const QString& carpeta)
{
    if (carpeta.isEmpty())
        return;
    try {
        ftp.comprobarCarpeta(carpeta);
        return;
    } catch (const net::ErrorRed& e) {
        if (e.conexionRota())
            throw;
    }
    const bool absoluta = carpeta.startsWith(QLatin1Char('/'));
    QString ruta = absoluta ? QStringLiteral("/") : QString();
    for (const QString& parte : carpeta.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        ruta += (ruta.isEmpty() || ruta.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + parte;
        try {
            ftp.comprobarCarpeta(ruta);
            continue;
        } catch (const net::ErrorRed& e) {
            if (e.conexionRota())
                throw;
        }
        try {
            ftp.crearCarpeta(ruta);
        } catch (const net::ErrorRed& e) {
            if (e.conexionRota())
                throw;
            QString texto =
                QStringLiteral("No se ha podido crear la carpeta %1 en el servidor %2").arg(ruta, servidor);
            if (!e.respuesta().isEmpty())
                texto += QStringLiteral("\nRespuesta del servidor: ") + e.respuesta();
            throw net::ErrorRed(texto, e.codigo(), e.respuesta());
        }
    }
    ftp.comprobarCarpeta(carpeta);
}

// Temporary files of ours that an upload cut off more than a day ago; one that is younger may
// be another sender's upload in progress. Failing to clear them is no failure.
void borrarTemporalesAbandonados(net::FtpCliente& ftp, const QString& carpeta)
{
    try {
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        for (const QString& n : ftp.listarNombresOcultos(carpeta))
            if (net::FtpCliente::esTemporalAbandonado(n, ahora))
                ftp.borrar(carpeta.isEmpty() ? n : carpeta + QLatin1Char('/') + n);
    } catch (const net::ErrorRed&) {
    }
}

// Whether the folder holds a file of that name. An empty folder some servers refuse to list
// by names (450/550 "no files") is tried with the detailed listing before it counts as a
// failure.
bool hayFichero(net::FtpCliente& ftp, const QString& carpeta, const QString& nombre)
{
    QStringList nombres;
    try {
        nombres = ftp.listarNombres(carpeta);
    } catch (const net::ErrorRed& e) {
        if (e.conexionRota())
            throw;
        for (const QString& linea : ftp.listarDetalle(carpeta)) {
            const net::EntradaListado entrada = net::AnalizarLineaListado(linea);
            if (entrada.valida && !entrada.carpeta)
                nombres << entrada.nombre;
        }
    }
    return PaqueteSinRecoger(nombres, nombre);
}

void subirYCerrar(net::FtpCliente& ftp, const QString& fichero, const QString& carpeta)
{
    borrarTemporalesAbandonados(ftp, carpeta);
    ftp.subir(fichero, carpeta, QFileInfo(fichero).fileName());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ftp.desconectar();
}

} // namespace

void EnviarFicheroFTP(const QString& fichero, const QString& usuario, const QString& clave,
                      const QString& servidor, const QString& carpeta)
{
    const std::unique_ptr<net::FtpCliente> ftp = conectar(usuario, clave, servidor);
    entrarCreando(*ftp, servidor, carpeta);
    subirYCerrar(*ftp, fichero, carpeta);
}

bool PaqueteSinRecoger(const QStringList& nombres, const QString& nombre)
{
    for (const QString& n : nombres)
        if (n.section(QLatin1Char('/'), -1) == nombre)
            return true;
    return false;
}

QString TextoPaqueteSinRecoger(const QString& carpeta, const QString& nombre)
{
    return QStringLiteral("La carpeta FTP \"%1\" ya tiene un fichero %2 que la tienda aún no ha recogido. "
                          "No se ha enviado para no sustituirlo.")
        .arg(carpeta, nombre);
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
    const QString nombre = QFileInfo(fichero).fileName();
    QString sinSesion; // once the login failed, the other folders would fail the same way
    for (const QString& carpeta : std::as_const(carpetas)) {
        if (!sinSesion.isEmpty()) {
            errores << carpeta + QStringLiteral(": ") + sinSesion;
            continue;
        }
        std::unique_ptr<net::FtpCliente> ftp;
        try {
            ftp = conectar(parametros.FTP_Usuario, parametros.FTP_Clave, parametros.FTP_Direccion);
        } catch (const net::ErrorRed& e) {
            sinSesion = e.message();
            errores << carpeta + QStringLiteral(": ") + sinSesion;
            continue;
        }
        try {
            entrarCreando(*ftp, parametros.FTP_Direccion, carpeta);
            // A package the store has not fetched yet stays: an incremental one in its place
            // would lose the rows changed before this export's date.
            if (hayFichero(*ftp, carpeta, nombre)) {
                errores << carpeta + QStringLiteral(": ") + TextoPaqueteSinRecoger(carpeta, nombre);
                continue;
            }
            subirYCerrar(*ftp, fichero, carpeta);
        } catch (const net::ErrorRed& e) {
            errores << carpeta + QStringLiteral(": ") + e.message();
        } catch (const std::exception& e) {
            errores << carpeta + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    if (fallos)
        *fallos = errores;
    return errores.isEmpty();
}

namespace {
TEnvioEMail envioEMail = nullptr;
}

void InstalarEnvioEMail(TEnvioEMail envio)
{
    envioEMail = envio;
}

void EnviarEMail(TConfiguracionCorreo& correo, const QString& direccion, const QString& fichero,
                 const QString& asunto, const QString& texto)
{
    if (!envioEMail)
        throw Error(QStringLiteral("No se puede enviar el correo: el gestor de correo no está disponible."));
    envioEMail(correo, direccion, fichero, asunto, texto);
}
