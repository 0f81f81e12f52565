/*
 * Sets the Spanish locale and installs Qt's Spanish translations of its own texts, and takes the
 * program folder's lock. A lock held by another running copy comes back as null with a Spanish
 * message naming the folder and that copy's process.
 */
#include "shell/main/InicioPrograma.h"
#include "shell/trabajos/BloqueoCarpeta.h"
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
    // The file is searched as "qtbase_" plus the locale's name parts in Qt's translations folder,
    // e.g. qtbase_es_ES and then qtbase_es; when none loads, the unique_ptr frees the translator
    // and nothing is installed.
    if (!traductor->load(espanol, QStringLiteral("qtbase"), QStringLiteral("_"), carpeta))
        return false;
    // The translator was made with the application as its parent, so releasing it here leaves the
    // application to delete it.
    QCoreApplication::installTranslator(traductor.release());
    return true;
}

std::unique_ptr<QLockFile> BloquearCarpetaPrograma(const QString& carpeta, QString& mensaje)
{
    qint64 pid = 0;
    // pid stays 0 when no lock could be taken for lack of a lock file; a non-zero pid with no lock
    // means another process holds it.
    std::unique_ptr<QLockFile> bloqueo = BloquearCarpeta(carpeta, FicheroBloqueoPrograma, pid);
    // A folder where no lock can be written (read-only) is no sign of another copy.
    if (bloqueo || pid == 0)
        return bloqueo;
    mensaje = QStringLiteral("El programa ya está abierto en la carpeta %1 (proceso %2).\r\n"
                             "Ciérrelo antes de abrir otra copia sobre las mismas bases de datos.")
                  .arg(QDir::toNativeSeparators(carpeta))
                  .arg(qMax<qint64>(pid, 0));
    return nullptr;
}
