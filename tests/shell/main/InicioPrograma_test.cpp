// The program folder's lock and the Spanish texts of Qt's own widgets.
#include "shell/main/InicioPrograma.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(BloquearCarpetaPrograma, OneCopyPerFolderAndACrashLeavesNoLock)
{
    QTemporaryDir dir;
    QString mensaje;
    auto primera = BloquearCarpetaPrograma(dir.path(), mensaje);
    ASSERT_TRUE(primera);
    EXPECT_TRUE(mensaje.isEmpty());

    auto segunda = BloquearCarpetaPrograma(dir.path(), mensaje);
    EXPECT_FALSE(segunda);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("El programa ya está abierto en la carpeta ") + dir.path()))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QString::number(QCoreApplication::applicationPid())));

    primera.reset();
    mensaje.clear();
    EXPECT_TRUE(BloquearCarpetaPrograma(dir.path(), mensaje));

    // The lock of a copy that died: its process is gone, so the next copy takes over.
    QProcess muerto;
    muerto.start(QStringLiteral("true"));
    ASSERT_TRUE(muerto.waitForStarted());
    const qint64 pid = muerto.processId();
    ASSERT_TRUE(muerto.waitForFinished());
    const QString fichero = QDir(dir.path()).filePath(FicheroBloqueoPrograma);
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("%1\n%2\n%3\n")
                .arg(pid)
                .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                .toUtf8());
    f.close();
    mensaje.clear();
    auto tras = BloquearCarpetaPrograma(dir.path(), mensaje);
    EXPECT_TRUE(tras) << mensaje.toStdString();
    tras.reset();
    EXPECT_FALSE(QFile::exists(fichero));
}

TEST(InstalarIdiomaEspanol, StandardButtonsAndDatesInSpanish)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(InstalarIdiomaEspanol(*app)) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("diciembre"));
    QDialogButtonBox botones(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(botones.button(QDialogButtonBox::Save)->text().remove('&'), QStringLiteral("Guardar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
}
