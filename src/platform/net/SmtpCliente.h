#pragma once
#include "platform/net/ErrorRed.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace net {

// How a connection to the SMTP server is secured.
enum class ModoTls {
    Opcional,    // plain, switching to TLS with STARTTLS when the server offers it
    Obligatorio, // STARTTLS, refusing to go on without it
    Implicito,   // TLS from the first byte (SMTPS)
};
// Port 25: optional STARTTLS; 465: implicit TLS; any other port: STARTTLS required.
ModoTls modoTlsParaPuerto(int puerto);

struct CuentaSmtp {
    QString servidor;
    int puerto = 25;
    bool autenticar = false; // simple login with usuario and clave
    QString usuario;
    QString clave;
    ModoTls modo = ModoTls::Opcional;          // usually modoTlsParaPuerto(puerto)
    QString ficheroCA = ficheroCAPorDefecto(); // trusted certificates; empty: the system's
    TiemposRed tiempos = tiemposRedPorDefecto();
};

struct AdjuntoSalida {
    QString ruta;   // file on disk
    QString nombre; // name in the message; empty: the file's name
    QString tipo;   // content type; empty: guessed from the name
};

struct MensajeSalida {
    QString de;                // address, or "Name <address>"
    QString nombreDe;          // display name for `de` (UTF-8 allowed)
    QString remitente;         // Sender header, empty: none
    QStringList para, cc, bcc; // addresses as typed, each may hold "Name <addr>"
    QString responderA;        // Reply-To
    QString acuseA;            // read receipt (Disposition-Notification-To)
    QString asunto;
    QString cuerpo; // plain text; sent as a first part when not blank
    QString organizacion;
    QString agente;             // X-Mailer
    QStringList cabecerasExtra; // "Name: value" lines
    QList<AdjuntoSalida> adjuntos;
    QString idMensaje; // without <>; empty: a new random@host
    QDateTime fecha;   // empty: now
};

// Splits a typed address list at commas and semicolons (outside quotes and angle brackets).
QStringList separarDirecciones(const QString& lista);
// The bare address of "Name <addr>" or "addr".
QString direccionPura(const QString& direccion);
// A new message id, random@host, with nothing about the user in it.
QString nuevoIdMensaje();
// RFC 2047 form of a header text when it is not plain ASCII.
QByteArray codificarCabecera(const QString& texto);

class SmtpCliente {
public:
    explicit SmtpCliente(CuentaSmtp cuenta) : cuenta_(std::move(cuenta)) {}
    void setProgreso(ProgresoRed p) { progreso_ = std::move(p); }
    // Sends one message on its own connection; throws ErrorRed on any failure. A 4xx or 5xx
    // reply of the server throws with CURLE_UPLOAD_FAILED and the reply in respuesta(): the
    // server refused the message, the connection was not lost.
    void enviar(const MensajeSalida& m);

    // The header lines a message goes out with (for tests and the editor's preview).
    static QList<QByteArray> cabeceras(const MensajeSalida& m, const QString& idMensaje);

private:
    CuentaSmtp cuenta_;
    ProgresoRed progreso_;
};

} // namespace net
