#pragma once
// The mail manager: the object every send starts from, and a small POP3 mailbox reader.
#include "platform/net/MensajeMime.h"
#include "platform/net/Pop3Cliente.h"
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QWidget;
struct TConfiguracionCorreo;

class TFormEmail : public QDialog {
    Q_OBJECT
public:
    // Reads "Mail.ini" into `correo` (the site's, which its editor and set-up window share);
    // throws ini::IniError, and the manager is then not created. A bad stored port opens the
    // set-up window with a message; ErrorConversion is thrown when it is not mended there, or
    // at once in an unattended run.
    explicit TFormEmail(TConfiguracionCorreo& correo, QWidget* owner = nullptr);
    ~TFormEmail() override;

    QString FicheroAdjunto;    // file to attach to the next automatic message
    QString TipoEnvio;         // "XML", "347", "FacturasVentaMasivas"; else written by hand
    QStringList CuerpoMensaje; // extra body lines of automatic messages

    // Sends the automatic message of TipoEnvio (or opens the editor); throws on failure.
    void EnviarCorreo();
    void LeerConfiguracionCorreo();

    // Save dialog for attachments (tests replace it): suggested path in, chosen path out ("" to
    // cancel).
    std::function<QString(const QString& sugerido)> SaveDialog1;

    // Handlers, public so the menu, tool bar and tests reach them.
    void SendExecute();
    void CheckMailExecute();
    void ToolButton12Click(); // "Comprobar"
    void RetrieveExecute();
    void DeleteExecute();
    void Selectfromdeletion1Click();
    void PurgeExecute();
    void DisconnectExecute();
    void SetupExecute();
    void lvMessagePartsClick();
    void Button1Click();
    void Exit1Click();

    void ListarCabeceras(int cuenta);
    void LimpiarCabeceras();
    void EstadoConexion(bool conectado);
    int FindAttachment(const QString& nombre) const;

    const QString& CarpetaAdjuntos() const { return carpetaAdjuntos_; }
    const QStringList& PiesMensaje() const { return piesMensaje_; }
    const net::MensajeRecibido& Msg() const { return msg_; }
    bool Conectado() const;
    net::Pop3Cliente* POP() const { return pop_.get(); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override; // Esc and the like: marks are undone as on closing

private:
    void FormActivate();
    void ShowBusy(bool ocupado);
    void ShowStatus(const QString& texto);
    void ShowFileStatus();
    int numeroDeFila(int fila);
    // Runs a POP3 action, showing its failure like any other error of the window.
    void protegido(const std::function<void()>& accion);
    QAction* accion(const char* nombre, const QString& texto, void (TFormEmail::*metodo)());

    TConfiguracionCorreo& correo_;
    QString carpetaAdjuntos_;
    bool envioPendiente_ = true;
    int cuentaMensajes_ = 0;
    int tamanoBuzonKb_ = 0;
    QStringList piesMensaje_;
    net::MensajeRecibido msg_;
    std::unique_ptr<net::Pop3Cliente> pop_;
    bool activado_ = false;
    bool ocupado_ = false;

    QAction *CheckMail_, *Retrieve_, *Delete_, *Purge_, *Disconnect_, *Setup_, *Send_;
    QPushButton* pnlServerName_;
    QTreeWidget* lvHeaders_;
    QStatusBar* StatusBar1_;
    QStatusBar* StatusBar2_;
    QLabel *estado0_, *estado1_, *archivos0_, *archivos1_;
    QLabel *From_, *Recipients_, *Cc_, *Subject_, *Date_, *Priority_, *Receipt_, *Organization_;
    QPlainTextEdit* Memo1_;
    QWidget* pnlAttachments_;
    QListWidget* lvMessageParts_;
    QPushButton* Button1_;
};
