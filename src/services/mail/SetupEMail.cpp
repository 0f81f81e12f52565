/*
 * Builds the mail account set-up window, with a POP3 tab and an SMTP tab, and loads it from the
 * shared TConfiguracionCorreo. On Aceptar the two port texts are checked first. The other fields
 * then go into a copy of the configuration, which GrabarMailIni writes together with the port
 * texts. The shared object is replaced and the dialog accepted only when that write succeeds.
 * Whenever the window closes, the POP server text is copied to a "pnlServerName" button found in
 * an ancestor window.
 */
#include "services/mail/SetupEMail.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/mail/smtpauthEMail.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

// Creates a named line edit; when clave is set, the typed text is masked.
static QLineEdit* edit(const char* nombre, bool clave = false)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(nombre));
    if (clave)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// The label's mnemonic is tied to the field as its buddy, so Alt plus the underlined letter
// focuses that field.
static void fila(QFormLayout* f, const char* texto, QWidget* w)
{
    auto* l = new QLabel(QString::fromUtf8(texto));
    l->setBuddy(w);
    f->addRow(l, w);
}

TformSetupEMail::TformSetupEMail(TConfiguracionCorreo& correo, QWidget* owner)
    : QDialog(owner), correo_(correo)
{
    setObjectName(QStringLiteral("formSetupEMail"));
    setWindowTitle(QStringLiteral("Configuración"));
    setWindowFlag(Qt::Tool);
    pcSetup_ = new QTabWidget;
    pcSetup_->setObjectName(QStringLiteral("pcSetup"));
    auto* pop = new QWidget;
    pop->setObjectName(QStringLiteral("tsPop3"));
    auto* fp = new QFormLayout(pop);
    fila(fp, "&Servidor de correo entrante (POP)", POPServer_ = edit("POPServer"));
    fila(fp, "&Puerto", POPPort_ = edit("POPPort"));
    fila(fp, "&Usuario", Account_ = edit("Account"));
    fila(fp, "&Clave", Password_ = edit("Password", true));
    fila(fp, "&Su email", Email_ = edit("Email"));
    auto* smtp = new QWidget;
    smtp->setObjectName(QStringLiteral("tsSmtp"));
    auto* fs = new QFormLayout(smtp);
    fila(fs, "&Servidor de correo saliente (SMTP)", SMTPServer_ = edit("SMTPServer"));
    fila(fs, "Pue&rto", SMTPPort_ = edit("SMTPPort"));
    cboAuthType_ = new QComboBox;
    cboAuthType_->setObjectName(QStringLiteral("cboAuthType"));
    cboAuthType_->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
    fila(fs, "&Tipo:", cboAuthType_);
    fila(fs, "&Usuario", edtAccount_ = edit("edtAccount"));
    fila(fs, "&Clave", edtPassword_ = edit("edtPassword", true));
    pcSetup_->addTab(pop, QStringLiteral("Configuración POP3"));
    pcSetup_->addTab(smtp, QStringLiteral("Configuración SMTP"));
    auto* ok = new QPushButton(QStringLiteral("Aceptar"));
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TformSetupEMail::BitBtn1Click);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(5, 5, 5, 5);
    l->addWidget(pcSetup_);
    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(ok);
    l->addLayout(pie);
    FormCreate();
}

void TformSetupEMail::FormCreate()
{
    const TConfiguracionCorreo& c = correo_;
    POPServer_->setText(c.Pop3ServerName);
    POPPort_->setText(QString::number(c.Pop3ServerPort));
    Account_->setText(c.Pop3ServerUser);
    Password_->setText(c.Pop3ServerPassword);
    Email_->setText(c.PersonalEmail);
    SMTPServer_->setText(c.SmtpServerName);
    SMTPPort_->setText(QString::number(c.SmtpServerPort));
    edtAccount_->setText(c.SmtpServerUser);
    edtPassword_->setText(c.SmtpServerPassword);
    // Clamps the stored type to the two combo entries: a stored 5 shows Simple Login and a stored
    // -1 shows None.
    cboAuthType_->setCurrentIndex(qBound(0, c.SMTPAuthenticationType, 1));
    MostrarServidor();
}

void TformSetupEMail::MostrarPuertos(const QString& pop3, const QString& smtp)
{
    POPPort_->setText(pop3);
    SMTPPort_->setText(smtp);
}

void TformSetupEMail::BitBtn1Click()
{
    // A port that is no number would be stored and fail every later start of the manager.
    for (auto [edit, pestana, nombre] : {std::tuple{POPPort_, 0, "POP3"}, std::tuple{SMTPPort_, 1, "SMTP"}}) {
        if (PuertoValido(edit->text()) == 0) {
            MostrarMensajeDlg(
                QStringLiteral("El puerto %1 «%2» no es válido: escriba un número del 1 al 65535.")
                    .arg(QLatin1String(nombre), edit->text()),
                mtError, mbOK);
            pcSetup_->setCurrentIndex(pestana);
            edit->setFocus();
            return;
        }
    }
    // Works on a copy so that a failed write leaves correo_ as it was. The ports are not set on
    // the copy here; their texts go to GrabarMailIni directly.
    TConfiguracionCorreo c = correo_;
    c.Pop3ServerName = POPServer_->text();
    c.Pop3ServerUser = Account_->text();
    c.Pop3ServerPassword = Password_->text();
    c.SmtpServerName = SMTPServer_->text();
    c.SmtpServerUser = edtAccount_->text();
    c.SmtpServerPassword = edtPassword_->text();
    c.PersonalEmail = Email_->text();
    c.SMTPAuthenticationType = cboAuthType_->currentIndex();
    try {
        GrabarMailIni(c, POPPort_->text(), SMTPPort_->text());
    } catch (const std::exception& e) {
        MostrarError(e);
        return;
    }
    // Reached only after the file was written.
    correo_ = c;
    accept();
}

void TformSetupEMail::bbtnAuthenticationClick()
{
    // Runs the authentication window modally, owned by this dialog.
    TformSMTPAuthentication auth(this);
    auth.exec();
}

void TformSetupEMail::MostrarServidor()
{
    // Walks up from the direct parent. The first ancestor with a descendant QPushButton named
    // "pnlServerName" gets the POP server text. With no owner the loop does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* panel = w->findChild<QPushButton*>(QStringLiteral("pnlServerName"))) {
            panel->setText(POPServer_->text());
            return;
        }
    }
}

void TformSetupEMail::closeEvent(QCloseEvent* e)
{
    MostrarServidor();
    QDialog::closeEvent(e);
}

void TformSetupEMail::done(int r)
{
    // done covers accept, reject and Esc, and closeEvent covers the title-bar close. Running
    // MostrarServidor twice only sets the same text again.
    MostrarServidor(); // every way of closing
    QDialog::done(r);
}
