#pragma once
// The mail client's accounts and personal data in "Mail.ini": the record, its reader and the
// writer of the set-up window's part.
#include "platform/error/Error.h"
#include <QString>
#include <QStringList>

// Placeholders of the values a new "Mail.ini" lacks. The forwarding address is compared with
// EMailPorDefecto by the mail manager.
inline const QString ServidorPop3PorDefecto = QStringLiteral("pop3.servidor.com");
inline const QString ServidorSmtpPorDefecto = QStringLiteral("smtp.servidor.com");
inline const QString UsuarioCorreoPorDefecto = QStringLiteral("Su_login");
inline const QString ClaveCorreoPorDefecto = QStringLiteral("Su_clave");
inline const QString EMailPorDefecto = QStringLiteral("su_email@servidor.com");
inline const QString NombreEMailPorDefecto = QStringLiteral("Su_Nombre");
inline constexpr int LineasPieMensaje = 30;

struct TConfiguracionCorreo {
    QString Pop3ServerName;
    int Pop3ServerPort = 110;
    QString Pop3ServerUser;
    QString Pop3ServerPassword; // in clear in memory; stored protected
    QString SmtpServerName;
    int SmtpServerPort = 25;
    QString SmtpServerUser;
    QString SmtpServerPassword;     // in clear in memory; stored protected
    int SMTPAuthenticationType = 0; // 0 none, 1 simple login
    QString PersonalEmail;
    QString NamePersonalEmail;
    QString DireccionReenvio;
    // Why a stored password could not be read ("" when both could); that password is then "".
    QString ErrorClaves;
    // The same per account, shown once when that account is next used (then cleared).
    QString ErrorClavePop3;
    QString ErrorClaveSmtp;
};

// A "ServerPort" that is no whole number: the whole read fails.
class ErrorConversion : public ::Error {
public:
    explicit ErrorConversion(const QString& message);
};

// "Mail.ini" in the program folder.
QString FicheroMail();

// Reads "Mail.ini" into the record (a missing file reads as all defaults); DireccionReenvio
// only while the record's is empty. Returns the 30 footer lines ("PieMensaje1".."30"), " " for
// a missing or empty one. Throws ErrorConversion for a bad port, ini::IniError for a file that
// cannot be read.
QStringList LeerMailIni(TConfiguracionCorreo& correo);
// The same, for mending a bad stored port: such a port does not throw, the record takes the
// protocol's default and the stored texts come back in pop3Puerto and smtpPuerto.
QStringList LeerMailIni(TConfiguracionCorreo& correo, QString& pop3Puerto, QString& smtpPuerto);

// The typed text of a port: a whole number from 1 to 65535, or 0.
int PuertoValido(const QString& texto);

// The set-up window's save: writes both accounts (ports as typed, passwords protected), the
// personal address and the authentication type, and sets the record's ports from the typed
// texts (110 and 25 when they are no whole numbers). Other keys of the file stay as they are.
// Throws ini::IniError or secure::SecureError; the file is then unchanged.
void GrabarMailIni(TConfiguracionCorreo& correo, const QString& pop3Puerto, const QString& smtpPuerto);

// "ListaDireccionesEMail.ini" in the program folder: the hand-over file of the mail manager.
QString FicheroListaDireccionesEMail();
