#pragma once
// "FTP cliente": connect to a server, walk its folders, download, upload and delete files and
// make folders, with progress, speed and a connection trace. The FTP poll drives it without
// showing it: Conectar, DescargarFicherosCarpeta and ArchivarPaquete over one connection.
#include "platform/net/FtpCliente.h"
#include "platform/net/FtpListado.h"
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

// A package fetched from a store folder: the name on the server and the local copy.
struct TPaqueteFTP {
    QString carpeta;
    QString nombre;
    QString rutaLocal;
};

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

    // The poll: connects and lists "/"; a failure reaches the caller.
    void Conectar(const QString& servidor, const QString& usuario, const QString& clave);
    // Fetches the new packages of one store folder into the local folder, each checked whole
    // before it takes its name there. A package that cannot be fetched is reported (through
    // the engine's notices) and left on the server; when its connection broke, the client logs
    // in once more and goes on with the next package. When that fails too, it is reported,
    // *sinServidor is set and the packages fetched so far are returned. A folder that cannot
    // be reached nor created is thrown.
    // Packages that stay on the server (damaged, a download that failed, a name already
    // waiting here) are added to *quedan.
    QList<TPaqueteFTP> DescargarFicherosCarpeta(const QString& carpeta, const QString& carpetaLocal,
                                                int* quedan = nullptr, bool* sinServidor = nullptr);
    // Drops the connection and logs in again with the same account, in the current folder;
    // throws when that fails.
    void Reconectar();
    // After a good import: a copy in the folder's "PROCESADOS" as name + ".PROCESADO", then the
    // package is deleted from the store folder. Errors reach the caller.
    void ArchivarPaquete(const TPaqueteFTP& paquete);

    // The archived copy's name: name + ".PROCESADO", the name cut so the whole stays within
    // `maximo` bytes.
    static QString NombreArchivado(const QString& nombre, int maximo = 255);

    // Whether a name of a store folder is one the poll fetches (not the head office's own
    // packages, an archived copy, an upload still under way or a folder entry).
    static bool EsPaqueteTienda(const QString& nombre);

    // Time-outs of the connection (the poll takes the program's defaults).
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
    bool sigueEnServidor(const QString& carpeta, const QString& nombre);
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
