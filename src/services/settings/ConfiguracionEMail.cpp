/*
 * Reads and writes the mail accounts kept in "Mail.ini" in the program folder. The private helpers
 * each read one port or one password of a section. leer fills the whole record and serves both
 * LeerMailIni overloads, which differ only in whether a bad port throws or falls back to its
 * default. GrabarMailIni writes the set-up window's part, protecting passwords with
 * CodificarClave, and then sets the record's ports from the typed texts.
 */
#include "services/settings/ConfiguracionEMail.h"

#include "services/settings/ParametrosEnvio.h"
#include "platform/ini/IniFile.h"
#include "platform/secure/Proteccion.h"
#include "platform/sys/Sistema.h"

ErrorConversion::ErrorConversion(const QString& message) : ::Error(message) {}

namespace {

const QString kPop3 = QStringLiteral("Pop3");
const QString kSmtp = QStringLiteral("Smtp");
const QString kEmail = QStringLiteral("Email");

// With salida, the stored text is handed back and a non-number gives the default's value, so "abc"
// under "110" returns 110 with salida holding "abc". Without salida the same text throws. A parsed
// number gets no range check.
int leerPuerto(const ini::IniFile& f, const QString& seccion, const QString& defecto,
               QString* salida = nullptr)
{
    const QString texto = f.readString(seccion, QStringLiteral("ServerPort"), defecto);
    bool ok = false;
    const int puerto = texto.toInt(&ok, 10);
    if (salida) {
        *salida = texto;
        return ok ? puerto : defecto.toInt();
    }
    if (!ok)
        throw ErrorConversion(QStringLiteral("\"%1\" no es un valor entero válido ([%2] ServerPort "
                                             "de %3)")
                                  .arg(texto, seccion, f.path()));
    return puerto;
}

// A value in the protected form must open; any other value is the plain password of an older
// file.
QString leerClave(const ini::IniFile& f, const QString& seccion, QString& errores, QString& error)
{
    // error holds only this section's failure, while errores gathers every section's failure, one
    // line each, joined by newlines.
    error.clear();
    const QString valor = f.readString(seccion, QStringLiteral("ServerPassword"), ClaveCorreoPorDefecto);
    // Only a protected-form value made of ASCII characters is opened. A value with any non-ASCII
    // character (its Latin-1 and UTF-8 bytes then differ), or in any other form, comes back
    // unchanged as a plain password.
    if (!secure::isProtectedForm(valor.toLatin1()) || valor.toLatin1() != valor.toUtf8())
        return valor;
    QString motivo;
    if (const auto bytes = secure::unprotect(valor.toLatin1(), &motivo))
        return QString::fromUtf8(*bytes);
    if (!errores.isEmpty())
        errores += QLatin1Char('\n');
    error = QStringLiteral("No es posible leer la clave de %1: %2").arg(seccion, motivo);
    errores += error;
    return QString();
}

// Unlike PuertoValido there is no range check: " 8080 " gives 8080, "70000" gives 70000 and "x"
// gives defecto.
int puertoTecleado(const QString& texto, int defecto)
{
    bool ok = false;
    const int puerto = texto.trimmed().toInt(&ok, 10);
    return ok ? puerto : defecto;
}

} // namespace

QString FicheroMail()
{
    return sys::programFile(QStringLiteral("Mail.ini"));
}

static QStringList leer(TConfiguracionCorreo& c, QString* pop3Texto, QString* smtpTexto)
{
    const ini::IniFile f(FicheroMail());
    QString errores, errorPop3, errorSmtp;

    const QString pop3Nombre = f.readString(kPop3, QStringLiteral("ServerName"), ServidorPop3PorDefecto);
    const int pop3Puerto = leerPuerto(f, kPop3, QStringLiteral("110"), pop3Texto);
    const QString pop3Usuario = f.readString(kPop3, QStringLiteral("ServerUser"), UsuarioCorreoPorDefecto);
    const QString pop3Clave = leerClave(f, kPop3, errores, errorPop3);
    const QString smtpNombre = f.readString(kSmtp, QStringLiteral("ServerName"), ServidorSmtpPorDefecto);
    const int smtpPuerto = leerPuerto(f, kSmtp, QStringLiteral("25"), smtpTexto);

    // Nothing changes in the record until the ports, which can fail the read, are known.
    c.Pop3ServerName = pop3Nombre;
    c.Pop3ServerPort = pop3Puerto;
    c.Pop3ServerUser = pop3Usuario;
    c.Pop3ServerPassword = pop3Clave;
    c.SmtpServerName = smtpNombre;
    c.SmtpServerPort = smtpPuerto;
    c.SmtpServerUser = f.readString(kSmtp, QStringLiteral("ServerUser"), UsuarioCorreoPorDefecto);
    c.SmtpServerPassword = leerClave(f, kSmtp, errores, errorSmtp);
    c.SMTPAuthenticationType = f.readInteger(kSmtp, QStringLiteral("SMTPAuthenticationType"), 0);
    c.PersonalEmail = f.readString(kEmail, QStringLiteral("PersonalEmail"), EMailPorDefecto);
    c.NamePersonalEmail = f.readString(kEmail, QStringLiteral("NamePersonalEmail"), NombreEMailPorDefecto);
    // An address already in the record is kept; only an empty one takes the file's value or
    // EMailPorDefecto.
    if (c.DireccionReenvio.isEmpty())
        c.DireccionReenvio = f.readString(kEmail, QStringLiteral("DireccionReenvio"), EMailPorDefecto);
    c.ErrorClaves = errores;
    c.ErrorClavePop3 = errorPop3;
    c.ErrorClaveSmtp = errorSmtp;

    QStringList pies;
    // There are always LineasPieMensaje entries, PieMensaje1 first, and a missing or empty key
    // becomes " ", so every line keeps its position.
    for (int n = 1; n <= LineasPieMensaje; ++n) {
        const QString linea = f.readString(kEmail, QStringLiteral("PieMensaje%1").arg(n));
        pies << (linea.isEmpty() ? QStringLiteral(" ") : linea);
    }
    return pies;
}

QStringList LeerMailIni(TConfiguracionCorreo& c)
{
    return leer(c, nullptr, nullptr);
}

QStringList LeerMailIni(TConfiguracionCorreo& c, QString& pop3Puerto, QString& smtpPuerto)
{
    return leer(c, &pop3Puerto, &smtpPuerto);
}

// Trims, then parses as decimal: " 587 " gives 587, while "0", "65536", "-1" or "12a" all give 0,
// which no accepted port can be.
int PuertoValido(const QString& texto)
{
    bool ok = false;
    const int puerto = texto.trimmed().toInt(&ok, 10);
    return ok && puerto >= 1 && puerto <= 65535 ? puerto : 0;
}

void GrabarMailIni(TConfiguracionCorreo& c, const QString& pop3Puerto, const QString& smtpPuerto)
{
    ini::IniFile f(FicheroMail());
    f.writeString(kPop3, QStringLiteral("ServerName"), c.Pop3ServerName);
    f.writeString(kPop3, QStringLiteral("ServerPort"), pop3Puerto);
    f.writeString(kPop3, QStringLiteral("ServerUser"), c.Pop3ServerUser);
    f.writeString(kPop3, QStringLiteral("ServerPassword"), CodificarClave(c.Pop3ServerPassword));
    f.writeString(kSmtp, QStringLiteral("ServerName"), c.SmtpServerName);
    f.writeString(kSmtp, QStringLiteral("ServerPort"), smtpPuerto);
    f.writeString(kSmtp, QStringLiteral("ServerUser"), c.SmtpServerUser);
    f.writeString(kSmtp, QStringLiteral("ServerPassword"), CodificarClave(c.SmtpServerPassword));
    f.writeString(kEmail, QStringLiteral("PersonalEmail"), c.PersonalEmail);
    f.writeInteger(kSmtp, QStringLiteral("SMTPAuthenticationType"), c.SMTPAuthenticationType);
    f.save();
    // This is reached only after every write and the save succeed, so a thrown error leaves the
    // record's ports as they were. A typed text that is no whole number gives 110 or 25.
    c.Pop3ServerPort = puertoTecleado(pop3Puerto, 110);
    c.SmtpServerPort = puertoTecleado(smtpPuerto, 25);
}

QString FicheroListaDireccionesEMail()
{
    return sys::programFile(QStringLiteral("ListaDireccionesEMail.ini"));
}
