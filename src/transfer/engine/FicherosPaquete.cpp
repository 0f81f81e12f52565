/*
 * Handles the files of the master-data transfer folder: where that folder is, removing a table
 * file under any case of its name, and replacing the scale file through a checked save. Failures
 * throw Error.
 */
#include "transfer/engine/FicherosPaquete.h"
#include "platform/file/GuardadoComprobado.h"
#include "platform/error/Error.h"
#include "platform/sys/Sistema.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/FicherosTabla.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {

Error error(const QString& texto)
{
    return Error(texto);
}

} // namespace

QString CarpetaPaquetesMaestros(const TParametrosEnvio& parametros)
{
    const QString zip = parametros.NombreFicheroZIP;
    // A set ZIP name gives its folder. The separator is appended so callers can join file names
    // directly.
    QString carpeta = zip.isEmpty() ? sys::programFile(QStringLiteral("XML")) : QFileInfo(zip).path();
    if (!carpeta.endsWith(QLatin1Char('/')) && !carpeta.endsWith(QLatin1Char('\\')))
        carpeta += QLatin1Char('/');
    return carpeta;
}

void BorrarFicheroTabla(const QString& carpeta, const QString& tabla)
{
    // Each pass removes the first match BuscarFicheroTabla finds. It stops when none is left or a
    // removal fails, so a file that cannot be removed cannot keep the loop going.
    for (int i = 0; i < 4; ++i) { // one per spelling of the name at most
        const QString f = TFicherosTabla::BuscarFicheroTabla(carpeta, tabla);
        if (f.isEmpty() || !QFile::remove(f))
            return;
    }
}

void CopiarFicheroBascula(const QString& origen, const QString& carpeta)
{
    QFile f(origen);
    if (!f.open(QIODevice::ReadOnly))
        throw error(QStringLiteral("No se pudo leer el fichero %1").arg(origen));
    const QByteArray datos = f.readAll();
    const QString destino = QDir(carpeta).filePath(NombreFicheroBascula);
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        throw error(QStringLiteral("No existe la carpeta de la báscula %1").arg(carpeta));
    QSaveFile s(destino);
    // Without the direct-write fallback, the existing scale file stays as it was when no temporary
    // file can be made.
    s.setDirectWriteFallback(false);
    if (s.open(QIODevice::WriteOnly))
        s.write(datos);
    const QString fallo = fichero::ConfirmarGuardado(s);
    if (!fallo.isEmpty())
        throw error(QStringLiteral("No se pudo escribir el fichero %1: %2").arg(destino, fallo));
}
