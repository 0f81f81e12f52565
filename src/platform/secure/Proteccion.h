#pragma once
#include "platform/error/Error.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace secure {

// Protection could not be done (the user's key cannot be made or read).
class SecureError : public ::Error {
public:
    explicit SecureError(const QString& message);
};

// Stored secrets protected for the current user: AES-256-GCM under a random key kept in the
// user's own key file (mode 0600), so only the same login on the same machine can read them.
//
// Protected form, as Base64 text: the marker "QV", a version byte, a 12-byte nonce, the cipher
// text and a 16-byte tag. The marker makes the form recognisable, so a value in it that does
// not open is reported as damaged instead of being taken as a password.

// The key file: $XDG_CONFIG_HOME/tramexa/clave-usuario, or ~/.config/tramexa/clave-usuario.
QString keyFilePath();

// Base64 text of the protected bytes. Creates the key file on first use. Throws SecureError.
QByteArray protect(const QByteArray& plain);

// True when the text is in the protected form (whether or not this user can open it).
bool isProtectedForm(const QByteArray& stored);

// The plain bytes, or nothing when the text is not in the protected form, was made with another
// key or is damaged; *error then holds the reason in Spanish.
std::optional<QByteArray> unprotect(const QByteArray& stored, QString* error = nullptr);

} // namespace secure
