#include "transfer/engine/TriggersPendientes.h"
#include "platform/sys/Senales.h"
#include "platform/sys/Sistema.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace traspasos {

namespace {

QString clave(const QString& rutaBD)
{
    const QByteArray h = QCryptographicHash::hash(rutaBD.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(h.left(12));
}

// One marker per database, so two sites in one folder (or two test databases) never meet.
QString fichero(const QString& rutaBD)
{
    return QDir(sys::programFolder()).filePath(QStringLiteral("TriggersDesactivados_%1.txt").arg(clave(rutaBD)));
}

// The databases whose import lock this process holds.
QSet<QString>& bloqueosPropios()
{
    static QSet<QString> s;
    return s;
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

TBloqueoImportacion::TBloqueoImportacion(const QString& rutaBD) : ruta_(rutaBD)
{
    if (bloqueosPropios().contains(ruta_)) {
        propio_ = true;
        return;
    }
    const QString f =
        QDir(sys::programFolder()).filePath(QStringLiteral("ImportacionDatos_%1.lck").arg(clave(rutaBD)));
    const int fd = ::open(QFile::encodeName(f).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // No lock can be had here (a read-only folder): that does not stop the import.
        propio_ = true;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    bloqueosPropios().insert(ruta_);
}

TBloqueoImportacion::~TBloqueoImportacion()
{
    if (fd_ < 0)
        return;
    bloqueosPropios().remove(ruta_);
    // Left in place: removing it would let a third process lock a file nobody else sees.
    ::close(fd_);
}

QString TextoImportacionEnCurso(const QString& rutaBD)
{
    return QStringLiteral("Otra importación de datos está en curso en %1; inténtelo más tarde").arg(rutaBD);
}

} // namespace traspasos
