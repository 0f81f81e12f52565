/*
 * Drives the FTP management window against a local FTP server in user mode, through its buttons
 * and handlers as a user would. The window's hooks for the file dialogs and the folder-name
 * question are replaced by lambdas, so downloads, uploads and new folders run without a modal
 * dialog. One test browses, transfers, deletes and disconnects, reading the trace, the status
 * panel and the buttons' texts and states after each step. Another checks which names count as
 * store packages. The last fires clicks from inside a running download and checks that the
 * transfer neither loses its client nor starts a second call.
 */
#include "NetServers.h"
#include "TestSupport.h"
#include "shell/ftp/GestionFTP.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include "MedidaPregunta.h"
#include <gtest/gtest.h>

using testsupport::FtpServer;

namespace {

// Texts of the list's rows, in order.
QStringList textos(QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

// Rows carry text before the name, so a row matches when it ends with a blank followed by the
// name. If nothing matches, the failure is recorded and the selection stays as it was.
void seleccionar(QListWidget* l, const QString& nombre)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text().endsWith(QLatin1Char(' ') + nombre)) {
            l->setCurrentRow(i);
            return;
        }
    ADD_FAILURE() << "no line for " << nombre.toStdString();
}

} // namespace

TEST(GestionFTP, BrowseTransferAndDisconnectThroughTheButtons)
{
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    {
        QFile f(tienda + QStringLiteral("/Paquete uno.zip"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("contenido");
    }
    QTemporaryDir tmp;
    TFormGestionFTP v;
    v.Tiempos = srv.account().tiempos;
    v.show();
    // The window opens maximised, and download stays disabled until connected.
    EXPECT_TRUE(v.isMaximized());
    EXPECT_FALSE(v.DownloadButton->isEnabled());

    v.Conectar(QStringLiteral("127.0.0.1:%1").arg(srv.port()), srv.user(), srv.password());
    EXPECT_TRUE(v.Conectado());
    // The trace holds the exchange, the password masked.
    const QStringList traza = textos(v.DebugListBox);
    EXPECT_TRUE(traza.contains(QStringLiteral("USER ") + srv.user())) << traza.join('\n').toStdString();
    EXPECT_TRUE(traza.contains(QStringLiteral("PASS ****"))) << traza.join('\n').toStdString();
    // The server's 230 reply is in the trace, so the login went through.
    EXPECT_FALSE(traza.filter(QRegularExpression(QStringLiteral("^230 "))).isEmpty());
    EXPECT_FALSE(traza.join('\n').contains(srv.password()));
    EXPECT_EQ(v.ConnectButton->text(), QStringLiteral("Desconectar"));
    EXPECT_TRUE(v.DownloadButton->isEnabled());
    EXPECT_FALSE(v.AbortButton->isVisible());
    // With a folder selected, the download button becomes "Cambiar de carpeta", and clicking it
    // enters the folder.
    seleccionar(v.DirectoryListBox, QStringLiteral("TIENDA01"));
    v.DirectoryListBoxClick();
    EXPECT_EQ(v.DownloadButton->text(), QStringLiteral("Cambiar de carpeta"));
    v.DownloadButton->click();
    EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/TIENDA01"));

    // Download of a name with a blank, upload, new folder, delete, back.
    seleccionar(v.DirectoryListBox, QStringLiteral("Paquete uno.zip"));
    // Stands in for the save dialog and checks that the proposed name keeps the blank of the
    // remote name.
    v.ElegirFicheroDescarga = [&](QWidget*, const QString& propuesto) {
        EXPECT_EQ(propuesto, QStringLiteral("Paquete uno.zip"));
        return tmp.filePath(propuesto);
    };
    v.DownloadButton->click();
    QFile bajado(tmp.filePath(QStringLiteral("Paquete uno.zip")));
    ASSERT_TRUE(bajado.open(QIODevice::ReadOnly));
    EXPECT_EQ(bajado.readAll(), QByteArray("contenido"));
    EXPECT_EQ(v.PanelEstado->text(), QStringLiteral("Transferencia completada."));

    const QString subir = tmp.filePath(QStringLiteral("subida.txt"));
    QFile s(subir);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("hola");
    s.close();
    v.ElegirFicheroSubida = [&](QWidget*) { return subir; };
    v.UploadButton->click();
    EXPECT_TRUE(QFile::exists(tienda + QStringLiteral("/subida.txt")));
    // After the upload the listing is refreshed and shows the new file.
    EXPECT_TRUE(textos(v.DirectoryListBox).join('\n').contains(QStringLiteral(" subida.txt")));

    // The real question: wide enough for its title beside the title bar's icon and buttons.
    {
        // medirPregunta runs the click and measures the real folder-name question. Its window must
        // be at least 4 × 28 = 112 pixels wider than its title.
        const auto m = testsupport::medirPregunta([&] { v.CreateDirButton->click(); },
                                                  QStringLiteral("TFormGestionFTP_crear_carpeta.png"));
        EXPECT_GT(m.titulo, 0);
        EXPECT_GE(m.ancho, m.titulo + 4 * 28) << "title " << m.titulo << " in a window of " << m.ancho;
    }
    // With the question now answered by the hook, the click creates the folder on the server.
    v.PedirNombreCarpeta = [](QWidget*) { return QStringLiteral("PROCESADOS"); };
    v.CreateDirButton->click();
    EXPECT_TRUE(QDir(tienda + QStringLiteral("/PROCESADOS")).exists());

    const QString png = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots/TFormGestionFTP.png";
    QDir().mkpath(QFileInfo(png).path());
    v.grab().save(png);

    seleccionar(v.DirectoryListBox, QStringLiteral("subida.txt"));
    v.DeleteButton->click();
    EXPECT_FALSE(QFile::exists(tienda + QStringLiteral("/subida.txt")));
    seleccionar(v.DirectoryListBox, QStringLiteral("PROCESADOS"));
    // The folder is empty by now, so deleting it succeeds.
    v.DeleteButton->click();
    EXPECT_FALSE(QDir(tienda + QStringLiteral("/PROCESADOS")).exists());

    v.BackButton->click();
    EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/"));
    // Entering a missing folder throws net::ErrorRed. The window stays in "/" and its buttons are
    // enabled again.
    EXPECT_THROW(v.CambiarCarpeta(QStringLiteral("NO_EXISTE")), net::ErrorRed);
    EXPECT_TRUE(v.DownloadButton->isEnabled()); // enabled again after the error
    EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/"));

    // While connected, the connect button disconnects, emptying the listing and disabling
    // download.
    v.ConnectButton->click();
    EXPECT_FALSE(v.Conectado());
    EXPECT_EQ(v.ConnectButton->text(), QStringLiteral("Conectar"));
    EXPECT_EQ(v.DirectoryListBox->count(), 0);
    EXPECT_FALSE(v.DownloadButton->isEnabled());
    EXPECT_EQ(v.PanelEstado->text(), QStringLiteral("Desconectado."));
}

TEST(GestionFTP, StorePackagesAreToldByTheirWholeName)
{
    // Only the whole name decides. MisArticulos_y_Precios.zip is accepted though it ends with a
    // rejected name, and archives, partial downloads, folders and the dot entries are rejected.
    for (const char* no : {"Articulos_y_Precios.zip", "CLIENTES.ZIP", "A.zip.PROCESADO", "PROCESADOS",
                           ".A.zip.part", ".", ".."})
        EXPECT_FALSE(TFormGestionFTP::EsPaqueteTienda(QString::fromLatin1(no))) << no;
    for (const char* si : {"Envio_Clientes.zip", "MisArticulos_y_Precios.zip", "A.zip"})
        EXPECT_TRUE(TFormGestionFTP::EsPaqueteTienda(QString::fromLatin1(si))) << si;
}

// The progress hook lets the window's events in during a download: a click there must not
// close the client under the running transfer nor start a second call on it.
TEST(GestionFTP, ClicksDuringADownloadNeitherCloseTheClientNorStartAnotherCall)
{
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    // 64 MiB of zeros, so the download lasts long enough for the zero-delay timer to fire while it
    // runs.
    const qint64 tamano = qint64(64) << 20;
    {
        QFile f(tienda + QStringLiteral("/grande.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(tamano));
    }
    QTemporaryDir tmp;
    TFormGestionFTP v;
    v.Tiempos = srv.account().tiempos;
    v.show();
    int dialogos = 0;
    // Counts save dialogs: each case expects one, so clicks during the transfer open no second
    // download.
    v.ElegirFicheroDescarga = [&](QWidget*, const QString& propuesto) {
        ++dialogos;
        return tmp.filePath(propuesto);
    };
    struct Caso {
        const char* que;
        bool desconecta;
    };
    // The first case fires other commands during the download; the second clicks Desconectar. The
    // first turn connects, because the window starts disconnected.
    for (const Caso& c : {Caso{"other commands", false}, Caso{"Desconectar", true}}) {
        SCOPED_TRACE(c.que);
        QFile::remove(tmp.filePath(QStringLiteral("grande.bin")));
        if (!v.Conectado())
            v.Conectar(QStringLiteral("127.0.0.1:%1").arg(srv.port()), srv.user(), srv.password());
        v.CambiarCarpeta(QStringLiteral("/TIENDA01"));
        seleccionar(v.DirectoryListBox, QStringLiteral("grande.bin"));
        dialogos = 0;
        bool visto = false;
        // Destroying this context at the end of the turn cancels a timer that has not fired, so it
        // can never fire in the next turn.
        QObject ambito; // the timer goes with this turn
        // The zero-delay timer can only fire once events are processed, which happens inside the
        // download's progress hook, so it sees the window busy.
        QTimer::singleShot(0, &ambito, [&] {
            visto = true;
            EXPECT_TRUE(v.Ocupado());
            for (QWidget* w : std::initializer_list<QWidget*>{v.DirectoryListBox, v.DownloadButton,
                                                              v.UploadButton, v.DeleteButton, v.BackButton,
                                                              v.ChDirButton, v.CreateDirButton})
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            EXPECT_TRUE(v.AbortButton->isVisible());
            if (c.desconecta) {
                v.ConnectButton->click();
                // The click does not close the connection under the running call; it stays
                // connected until the download unwinds.
                EXPECT_TRUE(v.Conectado()); // not under the running call
                return;
            }
            // Tries the double click both through the signal and through the handlers called
            // directly.
            emit v.DirectoryListBox->itemDoubleClicked(v.DirectoryListBox->currentItem());
            v.DirectoryListBoxDblClick();
            v.DeleteButtonClick();
            v.BackButtonClick();
            v.ChDirButtonClick();
        });
        bool cancelada = false;
        // The download itself. In the disconnect case it ends by throwing net::ErrorRed.
        try {
            v.DirectoryListBoxDblClick();
        } catch (const net::ErrorRed& e) {
            cancelada = true;
            EXPECT_TRUE(c.desconecta) << e.message().toStdString();
        }
        EXPECT_TRUE(visto);
        EXPECT_EQ(dialogos, 1);
        EXPECT_FALSE(v.Ocupado());
        EXPECT_FALSE(v.AbortButton->isVisible());
        EXPECT_EQ(v.ConnectButton->isEnabled(), true);
        // Neither case touches the remote file.
        EXPECT_TRUE(QFile::exists(tienda + QStringLiteral("/grande.bin")));
        if (c.desconecta) {
            EXPECT_TRUE(cancelada);
            EXPECT_FALSE(v.Conectado());
            EXPECT_EQ(v.ConnectButton->text(), QStringLiteral("Conectar"));
            EXPECT_EQ(v.DirectoryListBox->count(), 0);
            EXPECT_FALSE(v.DownloadButton->isEnabled());
            EXPECT_EQ(v.PanelEstado->text(), QStringLiteral("Desconectado."));
            // The interrupted download leaves no local file behind.
            EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("grande.bin"))));
        } else {
            EXPECT_TRUE(v.Conectado());
            EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/TIENDA01"));
            EXPECT_TRUE(v.DownloadButton->isEnabled());
            EXPECT_TRUE(v.DirectoryListBox->isEnabled());
            // The other commands did not disturb the transfer: the whole file arrived.
            EXPECT_EQ(QFileInfo(tmp.filePath(QStringLiteral("grande.bin"))).size(), tamano);
        }
    }
    // A fresh session after the one closed mid-download.
    v.Conectar(QStringLiteral("127.0.0.1:%1").arg(srv.port()), srv.user(), srv.password());
    EXPECT_TRUE(v.Conectado());
    EXPECT_GT(v.DirectoryListBox->count(), 0);
}
