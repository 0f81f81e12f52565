#pragma once
// Set-up window of the mail accounts: writes the account part of "Mail.ini".
#include <QDialog>

class QComboBox;
class QLineEdit;
class QTabWidget;
struct TConfiguracionCorreo;

class TformSetupEMail : public QDialog {
    Q_OBJECT
public:
    // Shows the accounts of `correo` and, once saved, keeps them there. owner: the mail
    // manager, if any.
    explicit TformSetupEMail(TConfiguracionCorreo& correo, QWidget* owner = nullptr);

    void FormCreate();
    // Saves and closes with OK; a port that is not 1 to 65535 or a file that cannot be
    // written is shown and nothing changes.
    void BitBtn1Click();
    // Shows the port texts as stored (a bad stored port opens the window to be mended).
    void MostrarPuertos(const QString& pop3, const QString& smtp);
    void bbtnAuthenticationClick();
    void MostrarServidor();

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    TConfiguracionCorreo& correo_;
    QTabWidget* pcSetup_;
    QLineEdit *POPServer_, *POPPort_, *Account_, *Password_, *Email_;
    QLineEdit *SMTPServer_, *SMTPPort_, *edtAccount_, *edtPassword_;
    QComboBox* cboAuthType_;
    bool mostrado_ = false;
};
