/*
 * Reads and writes the send settings in "Envio_TPV.ini" of the program folder, and turns stored
 * passwords into clear text and back. LeerSeccionConexion and LeerSeccionDibal fill a
 * TParametrosEnvio and are combined by three whole-file readers, each of which does nothing when
 * the file is absent. The store folders and the last send date have reader and writer pairs that
 * work on an already open file. DecodificarClave reads both the protected form made by
 * CodificarClave and an older all-digit form.
 */
#include "services/settings/ParametrosEnvio.h"
#include <algorithm>

#include "platform/ini/IniFile.h"
#include "platform/secure/Proteccion.h"
#include "platform/sys/Sistema.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kConexion = QStringLiteral("Conexion");
const QString kDibal = QStringLiteral("Bascula_Dibal");
const QString kSeleccionados = QStringLiteral("Bascula_Dibal_ListBoxSeleccionados");
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// i must be 0..11 and follows the order of ColumnasDibal, so campoColumna(p, 3) is ColumnaNombre,
// for the name "Nombre".
QString* campoColumna(TParametrosEnvio& p, int i)
{
    QString* campos[] = {&p.ColumnaIdArticulos,  &p.ColumnaTextoTicket, &p.ColumnaDobleStock,
                         &p.ColumnaNombre,       &p.ColumnaIva,         &p.ColumnaPVP,
                         &p.ColumnaFamilia,      &p.ColumnaGama,        &p.ColumnaMarca,
                         &p.ColumnaNombre_Largo, &p.ColumnaEAN,         &p.ColumnaPartnumber};
    return campos[i];
}

// The decimal digits 0-9 only (not any Unicode digit).
bool soloDigitos(const QString& s)
{
    // An empty string passes; DecodificarClave deals with "" before calling this.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Older stored form: two digits of length n, then n groups of four digits, each the code of a
// character in Windows-1252.
std::optional<QString> decodificarDigitos(const QString& s)
{
    // Example: "0200650066" has n 2 and needs 10 characters; the groups 0065 and 0066 give bytes
    // 65 and 66, read as "AB". A string cut short, or a group above 255, fails instead of giving
    // part of a password.
    const int n = s.left(2).toInt();
    if (s.size() < 2 + 4 * qsizetype(n))
        return std::nullopt;
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        const int code = s.mid(2 + 4 * i, 4).toInt();
        if (code > 255)
            return std::nullopt;
        bytes.append(char(code));
    }
    return ini::IniFile::fromWindows1252(bytes);
}

} // namespace

QString FicheroConfiguracionEnvios()
{
    return sys::programFile(QStringLiteral("Envio_TPV.ini"));
}

QString NombreFicheroZIPPorDefecto(const QDate& hoy)
{
    return QDir(sys::programFolder())
        .filePath(QStringLiteral("Envio_TPV_") + hoy.toString(QStringLiteral("dd-MM-yyyy")) +
                  QStringLiteral(".zip"));
}

void LeerSeccionConexion(const ini::IniFile& f, bool conCarpetaFTP, TParametrosEnvio& p)
{
    p.RutaBDV7 = f.readString(kConexion, QStringLiteral("RutaBDV7"));
    p.RutaBDHistorico = f.readString(kConexion, QStringLiteral("RutaBDHistorico"));
    p.CodigoTienda = f.readString(kConexion, QStringLiteral("CodigoTienda"));
    p.NombreTienda = f.readString(kConexion, QStringLiteral("NombreTienda"));
    p.Sufijo_Fecha = f.readBool(kConexion, QStringLiteral("Sufijo_Fecha"), true);
    p.NombreFicheroZIP = f.readString(kConexion, QStringLiteral("NombreFicheroZIP"),
                                      NombreFicheroZIPPorDefecto());
    p.EMail = f.readString(kConexion, QStringLiteral("EMail"));
    p.Enviar_Email = f.readBool(kConexion, QStringLiteral("Enviar_Email"), false);
    p.Enviar_FTP = f.readBool(kConexion, QStringLiteral("Enviar_FTP"), false);
    p.FTP_Usuario = f.readString(kConexion, QStringLiteral("FTP_Usuario"));
    // Both error fields are cleared before decoding because DecodificarClave writes an error only
    // on failure; without this, an earlier failure would outlive a good read.
    p.ErrorClaveEnvios.clear();
    p.FTP_Clave = DecodificarClave(f.readString(kConexion, QStringLiteral("FTP_Clave")), &p.ErrorClaveEnvios);
    p.FTP_Direccion = f.readString(kConexion, QStringLiteral("FTP_Direccion"));
    p.UsuarioBD = f.readString(kConexion, QStringLiteral("UsuarioBD")).trimmed();
    if (p.UsuarioBD.isEmpty())
        p.UsuarioBD = QStringLiteral("SYSDBA");
    p.ErrorClaveBD.clear();
    p.ClaveBD = DecodificarClave(f.readString(kConexion, QStringLiteral("ClaveBD")), &p.ErrorClaveBD);
    // With conCarpetaFTP false, FTP_Carpeta keeps its previous value.
    if (conCarpetaFTP)
        p.FTP_Carpeta = f.readString(kConexion, QStringLiteral("FTP_Carpeta"));
}

void LeerSeccionDibal(const ini::IniFile& f, TParametrosEnvio& p)
{
    p.Generar_Fichero_CSV_DIBAL = f.readBool(kDibal, QStringLiteral("Generar_Fichero_CSV_DIBAL"), false);
    // When the flag is off, every other Dibal field keeps its previous value.
    if (!p.Generar_Fichero_CSV_DIBAL)
        return;
    p.CampoDelimitador = f.readString(kDibal, QStringLiteral("CampoDelimitador"), QStringLiteral(";"));
    p.RutaFicheroCSVDIVBAL = f.readString(kDibal, QStringLiteral("RutaFicheroCSVDIVBAL"));
    p.Tarifa = f.readString(kDibal, QStringLiteral("Tarifa"), QStringLiteral("00"));
    p.LineaInicioFichero = f.readString(kDibal, QStringLiteral("LineaInicioFichero"), QStringLiteral("1"));
    // The twelve column fields are emptied first. Then each key "0" to "11" that names a column
    // fills that column's field with the name; unknown names are ignored and duplicates set the
    // same field again. A field is therefore non-empty exactly when its column is listed under
    // those keys.
    for (int i = 0; i < int(ColumnasDibal.size()); ++i)
        campoColumna(p, i)->clear();
    for (int k = 0; k < int(ColumnasDibal.size()); ++k) {
        const QString valor = f.readString(kSeleccionados, QString::number(k));
        for (int i = 0; i < int(ColumnasDibal.size()); ++i)
            if (valor == QLatin1String(ColumnasDibal[i]))
                *campoColumna(p, i) = valor;
    }
}

int LeerTiempoComprobacion(const ini::IniFile& f)
{
    // Whole minutes, 1 to 59: a zero or negative interval would poll without pause, and a value
    // written by hand above 59 reads as the longest the configuration window offers.
    return std::clamp(f.readInteger(kConexion, QStringLiteral("TiempoComprobacion"), 1), 1, 59);
}

QDateTime LeerFechaUltimoEnvio(const ini::IniFile& f)
{
    const QString texto = f.readString(kConexion, QStringLiteral("FechaUltimoEnvio"));
    // Formats are tried from the strict one GrabarFechaUltimoEnvio writes to looser ones, then a
    // date alone is taken as its midnight. An empty, missing or unparsable value gives the fixed
    // fallback.
    for (const char* formato : {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "d/M/yyyy H:mm"}) {
        const QDateTime d = QDateTime::fromString(texto, QLatin1String(formato));
        if (d.isValid())
            return d;
    }
    const QDate dia = QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
    if (dia.isValid())
        return dia.startOfDay();
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1));
}

void GrabarFechaUltimoEnvio(ini::IniFile& f, const QDateTime& fecha)
{
    f.writeString(kConexion, QStringLiteral("FechaUltimoEnvio"), fecha.toString(kFormatoFecha));
}

QStringList LeerCarpetasFTP(const ini::IniFile& f)
{
    QStringList carpetas;
    // Reading stops at the first missing number, so a gap hides every later key; a PROCESADOS
    // value is skipped without stopping the scan.
    for (int n = 0; n <= MaxCarpetasFTP; ++n) {
        const QString clave = QStringLiteral("Carpeta%1").arg(n);
        if (!f.valueExists(kConexion, clave))
            break;
        const QString valor = f.readString(kConexion, clave);
        if (valor != QLatin1String("PROCESADOS"))
            carpetas << valor;
    }
    return carpetas;
}

void GrabarCarpetasFTP(ini::IniFile& f, const QStringList& carpetas)
{
    // All 21 keys are removed first, so entries of an earlier, longer list cannot remain above the
    // new ones.
    for (int n = 0; n <= MaxCarpetasFTP; ++n)
        f.deleteKey(kConexion, QStringLiteral("Carpeta%1").arg(n));
    int n = 0;
    for (const QString& carpeta : carpetas) {
        if (carpeta == QLatin1String("PROCESADOS"))
            continue;
        // At most 21 folders are written, as Carpeta0 to Carpeta20; any after that are dropped.
        if (n > MaxCarpetasFTP)
            break;
        f.writeString(kConexion, QStringLiteral("Carpeta%1").arg(n++), carpeta);
    }
}

void LeerConfiguracionEnvios(TParametrosEnvio& p)
{
    const QString ruta = FicheroConfiguracionEnvios();
    if (!QFileInfo::exists(ruta))
        return;
    const ini::IniFile f(ruta);
    LeerSeccionConexion(f, true, p);
    LeerSeccionDibal(f, p);
}

std::optional<int> LeerConfiguracionEnviosInicio(TParametrosEnvio& p)
{
    const QString ruta = FicheroConfiguracionEnvios();
    if (!QFileInfo::exists(ruta))
        return std::nullopt;
    const ini::IniFile f(ruta);
    LeerSeccionConexion(f, true, p);
    LeerSeccionDibal(f, p);
    p.FechaUltimoEnvio = LeerFechaUltimoEnvio(f);
    return LeerTiempoComprobacion(f);
}

std::optional<int> RecargarConfiguracionEnvios(TParametrosEnvio& p)
{
    const QString ruta = FicheroConfiguracionEnvios();
    if (!QFileInfo::exists(ruta))
        return std::nullopt;
    const ini::IniFile f(ruta);
    // FTP_Carpeta, the Dibal fields and FechaUltimoEnvio keep the values already in p.
    LeerSeccionConexion(f, false, p);
    return LeerTiempoComprobacion(f);
}

QString CodificarClave(const QString& clave)
{
    // An empty password stays empty, which DecodificarClave reads back as "" without an error.
    if (clave.isEmpty())
        return QString();
    return QString::fromLatin1(secure::protect(clave.toUtf8()));
}

QString DecodificarClave(const QString& almacenada, QString* error)
{
    // error is set only on failure and never cleared here, so a caller reusing the string must
    // clear it first.
    auto fallo = [&](const QString& motivo) {
        if (error)
            *error = motivo;
        return QString();
    };
    if (almacenada.isEmpty())
        return QString();
    // An all-digit value is always taken as the older form and never reaches secure::unprotect,
    // even when it fails to decode.
    if (soloDigitos(almacenada)) {
        if (const auto clave = decodificarDigitos(almacenada))
            return *clave;
        return fallo(QStringLiteral("La clave guardada está incompleta o dañada"));
    }
    QString motivo;
    const auto bytes = secure::unprotect(almacenada.toLatin1(), &motivo);
    if (!bytes)
        return fallo(QStringLiteral("No es posible leer la clave guardada: ") + motivo);
    return QString::fromUtf8(*bytes);
}

QString AnadirSufijoFecha(const QString& nombre, const QDateTime& ahora)
{
    // With the time 14:05:09 the name ends in "_14_05_09", so it holds no colons.
    return nombre + QLatin1Char('_') + ahora.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char('_') +
        ahora.toString(QStringLiteral("HH_mm_ss"));
}
