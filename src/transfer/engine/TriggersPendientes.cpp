#include "transfer/engine/TriggersPendientes.h"
#include "platform/sys/Senales.h"
#include "platform/sys/Sistema.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace traspasos {

namespace {

// One marker per database, so two sites in one folder (or two test databases) never meet.
QString fichero(const QString& rutaBD)
{
    const QByteArray h = QCryptographicHash::hash(rutaBD.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(sys::programFolder())
        .filePath(QStringLiteral("TriggersDesactivados_%1.txt").arg(QString::fromLatin1(h.left(12))));
}

struct Marca {
    qint64 pid = 0;
    QString ruta;
};

bool leer(const QString& rutaBD, Marca& m)
{
    QFile f(fichero(rutaBD));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lineas = QString::fromUtf8(f.read(64 * 1024)).split(QLatin1Char('\n'));
    bool ok = false;
    m.pid = lineas.value(0).trimmed().toLongLong(&ok);
    m.ruta = lineas.value(1);
    return ok && m.pid > 0 && m.ruta == rutaBD;
}

} // namespace

void MarcarTriggersDesactivados(const QString& rutaBD)
{
    QSaveFile f(fichero(rutaBD));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QString::number(QCoreApplication::applicationPid()).toUtf8() + '\n' + rutaBD.toUtf8() + '\n');
        f.commit();
    }
}

void BorrarMarcaTriggers(const QString& rutaBD)
{
    Marca m;
    if (leer(rutaBD, m) && (m.pid == QCoreApplication::applicationPid() || !sys::processRunning(m.pid)))
        QFile::remove(fichero(rutaBD));
}

bool TriggersDejadosDesactivados(const QString& rutaBD)
{
    Marca m;
    return leer(rutaBD, m) && m.pid != QCoreApplication::applicationPid() && !sys::processRunning(m.pid);
}

} // namespace traspasos
