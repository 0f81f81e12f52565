#include "NetServers.h"
#include "TestSupport.h"
#include "shell/ftp/GestionFTP.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::FtpServer;

namespace {

QStringList textos(QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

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
    EXPECT_FALSE(v.DownloadButton->isEnabled());

    v.Conectar(QStringLiteral("127.0.0.1:%1").arg(srv.port()), srv.user(), srv.password());
    EXPECT_TRUE(v.Conectado());
    EXPECT_EQ(v.ConnectButton->text(), QStringLiteral("Desconectar"));
    EXPECT_TRUE(v.DownloadButton->isEnabled());
    EXPECT_FALSE(v.AbortButton->isVisible());
    seleccionar(v.DirectoryListBox, QStringLiteral("TIENDA01"));
    v.DirectoryListBoxClick();
    EXPECT_EQ(v.DownloadButton->text(), QStringLiteral("Cambiar de carpeta"));
    v.DownloadButton->click();
    EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/TIENDA01"));

    // Download of a name with a blank, upload, new folder, delete, back.
    seleccionar(v.DirectoryListBox, QStringLiteral("Paquete uno.zip"));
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
    EXPECT_TRUE(textos(v.DirectoryListBox).join('\n').contains(QStringLiteral(" subida.txt")));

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
    v.DeleteButton->click();
    EXPECT_FALSE(QDir(tienda + QStringLiteral("/PROCESADOS")).exists());

    v.BackButton->click();
    EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/"));
    EXPECT_THROW(v.CambiarCarpeta(QStringLiteral("NO_EXISTE")), net::ErrorRed);
    EXPECT_TRUE(v.DownloadButton->isEnabled()); // enabled again after the error
    EXPECT_EQ(v.CurrentDirEdit->text(), QStringLiteral("/"));

    v.ConnectButton->click();
    EXPECT_FALSE(v.Conectado());
    EXPECT_EQ(v.ConnectButton->text(), QStringLiteral("Conectar"));
    EXPECT_EQ(v.DirectoryListBox->count(), 0);
    EXPECT_FALSE(v.DownloadButton->isEnabled());
    EXPECT_EQ(v.PanelEstado->text(), QStringLiteral("Desconectado."));
}

TEST(GestionFTP, StorePackagesAreToldByTheirWholeName)
{
    for (const char* no :
         {"Articulos_y_Precios.zip", "CLIENTES.ZIP", "A.zip.PROCESADO", ".A.zip.part", ".", ".."})
        EXPECT_FALSE(TFormGestionFTP::EsPaqueteTienda(QString::fromLatin1(no))) << no;
    for (const char* si : {"Envio_Clientes.zip", "MisArticulos_y_Precios.zip", "A.zip"})
        EXPECT_TRUE(TFormGestionFTP::EsPaqueteTienda(QString::fromLatin1(si))) << si;
}
