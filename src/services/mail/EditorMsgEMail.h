#pragma once
// The message editor: builds and sends one message over SMTP. The automatic kinds are filled
// and sent without showing it.
#include "platform/net/SmtpCliente.h"
#include <QDialog>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
struct TConfiguracionCorreo;

// The message id of this computer's messages: random@host (nothing of the user in it).
QString IdentificadorEquipo();

class TformMessageEditor : public QDialog {
    Q_OBJECT
public:
    // Sends with the accounts of `correo` (the manager's).
    explicit TformMessageEditor(const TConfiguracionCorreo& correo, QWidget* owner = nullptr);

    QString TipoEnvio;
    QStringList CuerpoMensaje;
    QString AdjuntoPendiente;
    QStringList PiesMensaje; // the manager's footer lines
    // The outgoing message: sender and extra headers of the advanced options, attachments.
    net::MensajeSalida IdMsgSend;

    // File dialog for attachments (tests replace it); "" when cancelled.
    std::function<QString()> OpenDialog1;

    static bool EsAutomatico(const QString& tipo); // "347", "FacturasVentaMasivas", "XML"

    void PrepararMensaje();
    void ActualizarListaAdjuntos();
    // Sends the message and closes the editor. Shows no box: every failure reaches the caller,
    // which says it once.
    void Enviar();

    void btnAttachmentClick();
    void BtnEraseAttachmentClick();
    void bbtnAdvancedClick();
    void btnEnviarCorreoClick(); // the button: failures are shown, the editor stays usable
    void bbtnCancelClick();
    void EnvioAutomatico();

    void SMTPWorkBegin();
    void SMTPWork();
    void SMTPWorkEnd();

protected:
    void showEvent(QShowEvent* e) override;

private:
    const TConfiguracionCorreo& correo_;
    QLineEdit *edtTo_, *edtCC_, *edtBCC_, *edtSubject_;
    QTreeWidget* lvFiles_;
    QPlainTextEdit* Memo1_;
    QProgressBar* Gauge1_;
    QPushButton* btnEnviarCorreo_;
};
