#pragma once
#include "platform/error/Error.h"
#include <QString>
#include <functional>

namespace net {

// A failed network call. The text is the Spanish message for the user; the code is libcurl's
// (0 when the failure was found by our own checks) so callers can tell a dead server apart.
class ErrorRed : public ::Error {
public:
    ErrorRed(const QString& texto, int codigo = 0, const QString& respuesta = {})
        : ::Error(texto), codigo_(codigo), respuesta_(respuesta)
    {
    }
    int codigo() const { return codigo_; }
    // The server's own refusal ("552 ..."), empty when it gave none; message() ends with it on a
    // line of its own, so a wrong password, a full disk and a dead server read apart.
    const QString& respuesta() const { return respuesta_; }
    // The server could not be reached at all (refused, unknown host, no answer in time).
    bool esDeConexion() const;
    // No session could be had: not reachable, or the login was refused.
    bool sinSesion() const;
    // The session is of no more use: not reachable, or the connection broke or stalled in the
    // middle of a call. Logging in again may mend it.
    bool conexionRota() const;
    // The server ended the session itself (a 421 reply, at any command): one of its
    // connection breaks, so logging in again may mend it.
    bool sesionCerrada() const;

private:
    int codigo_;
    QString respuesta_;
};

// Connect and idle time-outs of every network call, in seconds. The defaults are sane for
// a store's line; tests lower them.
struct TiemposRed {
    int conexion = 15;
    int inactividad = 30;
};
TiemposRed& tiemposRedPorDefecto();
// Trusted certificates for TLS: the system's store (/etc/ssl/certs, where Debian's
// update-ca-certificates puts a chain's own CA) always; besides it, this file when set, else the
// file named by the environment variable CURL_CA_BUNDLE, else by SSL_CERT_FILE.
QString& ficheroCAPorDefecto();
// The file of the environment (CURL_CA_BUNDLE, else SSL_CERT_FILE), read at each call; "" when
// neither is set.
QString ficheroCAEntorno();

// Called while a call waits (also between progress steps). Return false to cancel the call.
// The services layer passes one that lets the windows repaint.
using ProgresoRed = std::function<bool(qint64 hecho, qint64 total)>;

// One line of the protocol exchange: a command we sent (salida) or a reply line. A password
// never reaches it ("PASS ****").
using TrazaRed = std::function<void(bool salida, const QString& linea)>;

} // namespace net
