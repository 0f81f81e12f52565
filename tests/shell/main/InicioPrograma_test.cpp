// The program folder's lock and the Spanish texts of Qt's own widgets.
#include "shell/main/InicioPrograma.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QToolButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// At most one lock per folder. The handle's reset releases it, and a lock file left by an ended
// process is taken over.
TEST(BloquearCarpetaPrograma, OneCopyPerFolderAndACrashLeavesNoLock)
{
    QTemporaryDir dir;
    QString mensaje;
    // The lock lives as long as the returned handle. Success leaves the message empty.
    auto primera = BloquearCarpetaPrograma(dir.path(), mensaje);
    ASSERT_TRUE(primera);
    EXPECT_TRUE(mensaje.isEmpty());

    // A second attempt in the same folder fails. Its message names the folder and the pid of the
    // process holding the lock.
    auto segunda = BloquearCarpetaPrograma(dir.path(), mensaje);
    EXPECT_FALSE(segunda);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("El programa ya está abierto en la carpeta ") + dir.path()))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QString::number(QCoreApplication::applicationPid())));

    primera.reset();
    mensaje.clear();
    // The returned handle is a temporary here, so this lock is released at once.
    EXPECT_TRUE(BloquearCarpetaPrograma(dir.path(), mensaje));

    // The lock of a copy that died: its process is gone, so the next copy takes over.
    QProcess muerto;
    // Runs and waits out a short process, only to get the pid of a process that no longer exists.
    muerto.start(QStringLiteral("true"));
    ASSERT_TRUE(muerto.waitForStarted());
    const qint64 pid = muerto.processId();
    ASSERT_TRUE(muerto.waitForFinished());
    const QString fichero = QDir(dir.path()).filePath(FicheroBloqueoPrograma);
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes the lock file by hand, one item per line: pid, application name, host name.
    f.write(QStringLiteral("%1\n%2\n%3\n")
                .arg(pid)
                .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                .toUtf8());
    f.close();
    mensaje.clear();
    // The recorded pid is dead, so this lock is taken over instead of refused.
    auto tras = BloquearCarpetaPrograma(dir.path(), mensaje);
    EXPECT_TRUE(tras) << mensaje.toStdString();
    tras.reset();
    // Releasing the lock removes its file.
    EXPECT_FALSE(QFile::exists(fichero));
}

TEST(InstalarIdiomaEspanol, StandardButtonsAndDatesInSpanish)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Returns false when the Qt translations are not installed; the message names the package to
    // install.
    ASSERT_TRUE(InstalarIdiomaEspanol(*app)) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("diciembre"));
    // Mnemonic markers are removed before comparing the translated button texts.
    QDialogButtonBox botones(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(botones.button(QDialogButtonBox::Save)->text().remove('&'), QStringLiteral("Guardar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));

    // What a user sees of Qt's own windows: the calendar and the file dialog.
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(carpeta);
    QCalendarWidget calendario;
    calendario.setSelectedDate(QDate(2026, 12, 16));
    calendario.show();
    EXPECT_TRUE(
        calendario.findChild<QToolButton*>("qt_calendar_monthbutton")->text().startsWith("diciembre"));
    EXPECT_TRUE(calendario.grab().save(carpeta + QStringLiteral("/QtCalendario_es.png")));
    QTemporaryDir bases;
    // An empty database file, so the file dialog has an entry to list.
    QFile(bases.filePath(QStringLiteral("VORLAN7.FDB"))).open(QIODevice::WriteOnly);
    QFileDialog dialogo(nullptr, QStringLiteral("Seleccione la Base de Datos"), bases.path());
    // Forces Qt's own dialog, so its "lookInLabel" child exists and carries the translated text.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.resize(700, 420);
    dialogo.show();
    // Lets the dialog finish showing before its label is read and the window grabbed.
    QApplication::processEvents();
    EXPECT_EQ(dialogo.findChild<QLabel*>("lookInLabel")->text().remove('&'), QStringLiteral("Ver en:"));
    EXPECT_TRUE(dialogo.grab().save(carpeta + QStringLiteral("/QtFicheros_es.png")));
}
