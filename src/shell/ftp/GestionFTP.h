#pragma once
// "FTP cliente": connect to a server, walk its folders, download, upload and delete files and
// make folders, with progress, speed and a connection trace. The FTP poll has its own client
// with no window (TClienteFTPPaquetes).
#include "platform/net/FtpCliente.h"
#include "platform/net/FtpListado.h"
#include "transfer/roads/ClienteFTPPaquetes.h"
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QWidget;

class TFormGestionFTP : public QDialog {
    Q_OBJECT
public:
    explicit TFormGestionFTP(QWidget* parent = nullptr);
    ~TFormGestionFTP() override;

    void HabilitarControles(bool habilitar);
    // Changes the remote folder (absolute, relative or "..") and lists it; errors reach the
    // caller, with the controls enabled again.
    void CambiarCarpeta(const QString& carpeta);
    static net::EntradaListado ObtenerNombreListado(const QString& linea)
    {
        return net::AnalizarLineaListado(linea);
    }
    void ConnectButtonClick();
    bool Conectado() const { return conectado_; }
    QString CarpetaActual() const { return carpetaActual_; }

    // Connects and lists "/"; a failure reaches the caller.
    void Conectar(const QString& servidor, const QString& usuario, const QString& clave);

    static QString NombreArchivado(const QString& nombre, int maximo = 255)
    {
        return TClienteFTPPaquetes::NombreArchivado(nombre, maximo);
    }
    static bool EsPaqueteTienda(const QString& nombre)
    {
        return TClienteFTPPaquetes::EsPaqueteTienda(nombre);
    }

    // Time-outs of the connection.
    net::TiemposRed Tiempos = net::tiemposRedPorDefecto();

    // Dialogs of the buttons; tests replace them. An empty answer cancels.
    std::function<QString(QWidget*)> ElegirFicheroSubida;
    std::function<QString(QWidget*, const QString& propuesto)> ElegirFicheroDescarga;
    std::function<QString(QWidget*)> PedirNombreCarpeta;

    QLineEdit* FtpServerEdit = nullptr;
    QLineEdit* UserIDEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QPushButton* ConnectButton = nullptr;
    QCheckBox* TraceCheckBox = nullptr;
    QCheckBox* UsePassive = nullptr;
    QLineEdit* CurrentDirEdit = nullptr;
    QPushButton* ChDirButton = nullptr;
    QPushButton* CreateDirButton = nullptr;
    QWidget* CommandPanel = nullptr;
    QPushButton* UploadButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* DownloadButton = nullptr;
    QListWidget* DirectoryListBox = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QListWidget* DebugListBox = nullptr;
    QSplitter* Splitter1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* PanelEstado = nullptr;
    QLabel* PanelEstado2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    void DirectoryListBoxClick();
    void DirectoryListBoxDblClick(); // also DownloadButton and "Descargar"
    void UploadButtonClick();
    void DeleteButtonClick();
    void BackButtonClick();
    void ChDirButtonClick();
    void CreateDirButtonClick();
    void AbortButtonClick() { abortar_ = true; }
    bool Ocupado() const { return ocupado_ > 0; } // a command runs on the connection
    void TraceCheckBoxClick();

    // Events of the connection.
    void IdFTP1Status(const QString& texto);
    void IdFTP1Disconnected();
    void IdFTP1WorkBegin(qint64 total, bool subida);
    void IdFTP1Work(qint64 hecho);
    void IdFTP1WorkEnd();
    double Velocidad() const { return velocidad_; }

    void reject() override; // during a command: cancels it, the window stays

private:
    class Orden;
    void traza(const QString& linea);
    void desconectar();
    QString rutaRemota(const QString& nombre) const;
    QString resolver(const QString& carpeta) const;
    net::FtpCliente& cliente();
    void alternarConexion();
    template <class F> void transferencia(qint64 esperado, bool subida, F&& f);

    std::unique_ptr<net::FtpCliente> IdFTP1;
    bool conectado_ = false;
    QString carpetaActual_ = QStringLiteral("/");
    bool transfiriendo_ = false;
    bool abortar_ = false;
    int ocupado_ = 0;                   // nesting of the commands running on the client
    bool desconexionPendiente_ = false; // asked for during a command, done at its end
    bool subida_ = false;
    qint64 tamanoEsperado_ = 0;
    QDateTime inicio_;
    double velocidad_ = 0;
};
