#pragma once
// Send settings of the run ("Envio_TPV.ini"), the stored FTP password and the date suffix of
// package names.
#include "services/settings/ConfiguracionEMail.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ini {
class IniFile;
}

struct TParametrosEnvio {
    QString RutaBDV7;
    QString RutaBDHistorico;
    QString CodigoTienda;
    QString NombreTienda;
    QString NombreFicheroZIP;
    QString EMail;
    QString FTP_Usuario;
    QString FTP_Clave; // in clear for the run; stored protected
    QString FTP_Direccion;
    QString FTP_Carpeta;
    // Login of both databases: [Conexion] UsuarioBD (default "SYSDBA") and ClaveBD (stored
    // protected like FTP_Clave; in clear for the run only).
    QString UsuarioBD = QStringLiteral("SYSDBA");
    QString ClaveBD;
    // Why the stored FTP password of the last reading of the file could not be read, or "" when
    // it could. The password is then empty; the start-up tells the user.
    QString ErrorClaveEnvios;
    // The same for the stored database password (ClaveBD).
    QString ErrorClaveBD;
    bool Sufijo_Fecha = false;
    bool Enviar_Email = false;
    bool Enviar_FTP = false;
    bool Generar_Fichero_CSV_DIBAL = false;
    QDate FechaDesde;
    QDate FechaHasta;
    QDateTime FechaUltimoEnvio;
    QString CampoDelimitador;
    QString ColumnaIdArticulos;
    QString ColumnaNombre;
    QString ColumnaIva;
    QString ColumnaPVP;
    QString ColumnaDobleStock;
    QString ColumnaFamilia;
    QString ColumnaGama;
    QString ColumnaMarca;
    QString ColumnaNombre_Largo;
    QString ColumnaTextoTicket;
    QString ColumnaEAN;
    QString ColumnaPartnumber;
    QString Tarifa;
    QString LineaInicioFichero;
    QString RutaFicheroCSVDIVBAL;
    // The mail client's accounts ("Mail.ini", not this file): read by the mail manager when it
    // opens, shared by its editor and set-up window for the site's run.
    TConfiguracionCorreo Correo;
};

// The columns of the Dibal scale file, in the order of the configuration lists.
inline constexpr std::array<const char*, 12> ColumnasDibal = {
    "IdArticulos", "TextoTicket", "DobleStock", "Nombre",       "Iva", "PVP",
    "Familia",     "Gama",        "Marca",      "Nombre_Largo", "EAN", "Partnumber"};

// Highest number of the "Carpeta" keys of the store folders.
inline constexpr int MaxCarpetasFTP = 20;

// Full path of "Envio_TPV.ini" in the program folder.
QString FicheroConfiguracionEnvios();

// Loads the file into `p` when it exists (does nothing otherwise); a file that exists but
// cannot be read throws ini::IniError.
void LeerConfiguracionEnvios(TParametrosEnvio& p);

// The main window's readers. Both return TiempoComprobacion, or nothing when there is no file.
// At start-up: everything LeerConfiguracionEnvios reads, plus FechaUltimoEnvio.
std::optional<int> LeerConfiguracionEnviosInicio(TParametrosEnvio& p);
// After the configuration window: [Conexion] without FTP_Carpeta; no Dibal values.
std::optional<int> RecargarConfiguracionEnvios(TParametrosEnvio& p);

// Pieces of the readers, for windows that read the file on their own.
void LeerSeccionConexion(const ini::IniFile& fichero, bool conCarpetaFTP, TParametrosEnvio& p);
void LeerSeccionDibal(const ini::IniFile& fichero, TParametrosEnvio& p);
int LeerTiempoComprobacion(const ini::IniFile& fichero);     // default 1, bounded to 1..59
QDateTime LeerFechaUltimoEnvio(const ini::IniFile& fichero); // default 01/01/2000 00:00:01
void GrabarFechaUltimoEnvio(ini::IniFile& fichero, const QDateTime& fecha);
// The store folders: "Carpeta0" upwards to the first missing key (20 at the latest), without
// the values "PROCESADOS".
QStringList LeerCarpetasFTP(const ini::IniFile& fichero);
// Replaces the store folders: the keys "Carpeta0" to "Carpeta20" removed, then the folders
// (without "PROCESADOS") written under consecutive numbers from 0, at most 21.
void GrabarCarpetasFTP(ini::IniFile& fichero, const QStringList& carpetas);
// The default package path: program folder + "/Envio_TPV_" + today as dd-MM-yyyy + ".zip".
QString NombreFicheroZIPPorDefecto(const QDate& hoy = QDate::currentDate());

// The stored form of a password: "" for "", else protected for the current user as Base64.
// Throws secure::SecureError when the user's key cannot be made.
QString CodificarClave(const QString& clave);
// The password from a stored value: the protected form, or the older digit form. A value that
// cannot be read (another user's key, damaged, cut short) gives "" and *error says why.
QString DecodificarClave(const QString& almacenada, QString* error = nullptr);

// nombre + "_" + date as dd-MM-yyyy + "_" + time as HH_mm_ss (a name fit for a file).
QString AnadirSufijoFecha(const QString& nombre, const QDateTime& ahora = QDateTime::currentDateTime());
