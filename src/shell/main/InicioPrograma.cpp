#include "shell/main/InicioPrograma.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QTranslator>

bool InstalarIdiomaEspanol(QCoreApplication& aplicacion)
{
    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(espanol);
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase holds the texts of the widgets and standard dialogs.
    auto traductor = std::make_unique<QTranslator>(&aplicacion);
    if (!traductor->load(espanol, QStringLiteral("qtbase"), QStringLiteral("_"), carpeta))
        return false;
    QCoreApplication::installTranslator(traductor.release());
    return true;
}

std::unique_ptr<QLockFile> BloquearCarpetaPrograma(const QString& carpeta, QString& mensaje)
{
    auto bloqueo = std::make_unique<QLockFile>(QDir(carpeta).filePath(FicheroBloqueoPrograma));
    // A live copy keeps its lock however old; only a dead one's is taken over.
    bloqueo->setStaleLockTime(0);
    if (bloqueo->tryLock(0))
        return bloqueo;
    // A folder where no lock can be written (read-only) is no sign of another copy.
    if (bloqueo->error() != QLockFile::LockFailedError)
        return nullptr;
    qint64 pid = 0;
    QString equipo, programa;
    bloqueo->getLockInfo(&pid, &equipo, &programa);
    mensaje = QStringLiteral("El programa ya está abierto en la carpeta %1 (proceso %2).\r\n"
                             "Ciérrelo antes de abrir otra copia sobre las mismas bases de datos.")
                  .arg(QDir::toNativeSeparators(carpeta))
                  .arg(pid);
    return nullptr;
}
