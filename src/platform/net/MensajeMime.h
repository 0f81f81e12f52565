#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace net {

struct ParteRecibida {
    bool adjunto = false; // has a file name or is marked as an attachment
    QString nombreFichero;
    QString tipoContenido; // "text/plain", "application/zip", ...
    QByteArray datos;      // decoded content
    QString texto;         // text parts: the content as text
};

enum class Prioridad { Desconocida, LaMasAlta, Alta, Normal, Baja, LaMasBaja };

struct MensajeRecibido {
    QString de, para, cc, asunto, responderA, acuse, organizacion, idMensaje;
    QDateTime fecha; // invalid when the message has none
    Prioridad prioridad = Prioridad::Normal;
    QList<ParteRecibida> partes; // leaf parts in order
    QList<QPair<QString, QString>> cabeceras;
    QString cabecera(const QString& nombre) const; // first one, case ignored
};

// Parses a whole message, or only its headers (as TOP n 0 returns them). Never throws:
// a damaged message gives what could be read.
MensajeRecibido analizarMensaje(const QByteArray& bruto);

} // namespace net
