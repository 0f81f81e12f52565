/*
 * Turns the outcome of writing a QSaveFile into a Spanish message for the user, or an empty string
 * when the file is in place whole. ConfirmarGuardado checks these in order: the file opened, no
 * earlier write error, the flush succeeded, the position equals the size, the optional read-back
 * passes, the commit succeeds, and the committed file has the written size. Every failure before
 * the commit cancels the writing. TextoFalloEscritura words each failure from an errno, and treats
 * a lost errno on a nearly full disk as a full disk.
 */
#include "platform/file/GuardadoComprobado.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

namespace fichero {

namespace {

bool esDiscoLleno(int codigo)
{
    // EFBIG counts as a full disk too, so it gets the message that names the folder rather than
    // the errno text.
    return codigo == ENOSPC || codigo == EDQUOT || codigo == EFBIG;
}

// A failed write whose errno was lost on the way (a later call reset it): the disk itself says
// whether it is full.
bool casiSinEspacio(const QString& fichero)
{
    const QStorageInfo disco(QFileInfo(fichero).absolutePath());
    // Less than 64 KiB free counts as full. A volume that is invalid or reports a negative figure
    // never counts as full.
    return disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < 64 * 1024;
}

} // namespace

QString TextoFalloEscritura(const QString& fichero, int codigo)
{
    const QFileInfo fi(fichero);
    // A code of 0 means the errno was lost, and only then is free space asked. For example, 0 with
    // 10 KiB free gives the no-space text, while 0 with plenty free falls through to the
    // input/output message.
    if (esDiscoLleno(codigo) || (codigo == 0 && casiSinEspacio(fichero)))
        return QStringLiteral("No hay espacio en %1: no se ha podido guardar el fichero %2.")
            .arg(QDir::toNativeSeparators(fi.absolutePath()), fi.fileName());
    QString motivo;
    switch (codigo) {
    case EACCES:
    case EPERM:
        motivo = QStringLiteral("no hay permiso de escritura");
        break;
    case EROFS:
        motivo = QStringLiteral("el disco es de solo lectura");
        break;
    case EIO:
    case 0:
        motivo = QStringLiteral("error de entrada/salida del disco");
        break;
    default:
        motivo = QString::fromLocal8Bit(std::strerror(codigo));
    }
    return QStringLiteral("No se ha podido guardar el fichero %1: %2.")
        .arg(QDir::toNativeSeparators(fi.absoluteFilePath()), motivo);
}

QString ConfirmarGuardado(QSaveFile& f, const ComprobacionEscrito& comprobar)
{
    const QString nombre = f.fileName();
    // The failure paths before the commit go through here, which drops the temporary file and
    // leaves any file already under the name as it was.
    const auto fallo = [&f](const QString& texto) {
        f.cancelWriting();
        if (f.isOpen())
            f.commit(); // with the writing cancelled this only drops the temporary file
        return texto;
    };
    if (!f.isOpen()) {
        const int codigo = errno;
        // An open that failed on a full disk gets the folder message. Any other cause uses
        // QSaveFile's own error text.
        if (esDiscoLleno(codigo))
            return fallo(TextoFalloEscritura(nombre, codigo));
        return fallo(QStringLiteral("No se ha podido crear el fichero %1: %2.")
                         .arg(QDir::toNativeSeparators(QFileInfo(nombre).absoluteFilePath()), f.errorString()));
    }
    // A write refused earlier: its errno may be gone, the disk still tells a full one.
    const int antes = errno;
    if (f.error() != QFileDevice::NoError)
        return fallo(TextoFalloEscritura(nombre, esDiscoLleno(antes) ? antes : 0));
    // Cleared so that the errno of a failed flush is not confused with an older one. A flush that
    // fails without setting errno gives 0, which is then checked against free space.
    errno = 0;
    if (!f.flush())
        return fallo(TextoFalloEscritura(nombre, errno));
    const qint64 escritos = f.pos();
    const qint64 enDisco = f.size();
    // pos() counts the bytes handed to the file and size() counts what it holds. For example, with
    // 1000 written and 512 held, under 64 KiB free gives the no-space text; otherwise the message
    // reads 512 of 1000 bytes.
    if (enDisco != escritos) {
        if (casiSinEspacio(nombre))
            return fallo(TextoFalloEscritura(nombre, ENOSPC));
        return fallo(QStringLiteral("El fichero %1 no ha quedado completo en el disco (%2 de %3 bytes).")
                         .arg(QDir::toNativeSeparators(QFileInfo(nombre).absoluteFilePath()))
                         .arg(enDisco)
                         .arg(escritos));
    }
    // The temporary file is read through its own descriptor: QSaveFile gives no name for it.
    bool leidoAntes = false;
    if (comprobar) {
        // The /proc/self/fd path reaches the temporary file through its descriptor. If it cannot
        // be opened, the check runs after the commit on the file under its final name instead.
        QFile escrito(QStringLiteral("/proc/self/fd/%1").arg(f.handle()));
        if (escrito.open(QIODevice::ReadOnly)) {
            leidoAntes = true;
            const QString defecto = comprobar(escrito);
            if (!defecto.isEmpty())
                return fallo(defecto);
        }
    }
    // Cleared so that an errno left by the commit's own failure is the one reported.
    errno = 0;
    if (!f.commit()) {
        const int codigo = errno;
        return TextoFalloEscritura(nombre, codigo);
    }
    // Reading the size by name after the commit catches a short file that the rename put in place.
    const qint64 puesto = QFileInfo(nombre).size();
    if (puesto != escritos)
        return QStringLiteral("El fichero %1 no ha quedado completo en el disco (%2 de %3 bytes).")
            .arg(QDir::toNativeSeparators(QFileInfo(nombre).absoluteFilePath()))
            .arg(puesto)
            .arg(escritos);
    // Runs only when the read-back through the descriptor did not happen. If the check fails here,
    // the file just committed is removed and nothing is left under the name.
    if (comprobar && !leidoAntes) {
        QFile puestoEnSitio(nombre);
        const QString defecto = puestoEnSitio.open(QIODevice::ReadOnly)
            ? comprobar(puestoEnSitio)
            : QStringLiteral("No se puede leer el fichero %1 recién guardado.")
                  .arg(QDir::toNativeSeparators(QFileInfo(nombre).absoluteFilePath()));
        if (!defecto.isEmpty()) {
            QFile::remove(nombre); // a damaged file must not be taken for a good one
            return defecto;
        }
    }
    return {};
}

} // namespace fichero
