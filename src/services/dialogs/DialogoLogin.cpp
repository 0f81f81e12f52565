/*
 * Asks for the database user and password after the server refuses the stored ones. PedirLoginBD
 * builds the dialog on the stack for each call and runs it modally. What was typed reaches the
 * caller only through its two output parameters.
 */
#include "services/dialogs/DialogoLogin.h"
#include "services/dialogs/DialogosDesatendidos.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDialogoLogin::TDialogoLogin(const QString& ruta, const QString& usuario, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogoLogin"));
    setWindowTitle(QStringLiteral("Conexión con la base de datos"));
    auto* v = new QVBoxLayout(this);
    // Only a refused login opens this window.
    auto* aviso = new QLabel(
        QStringLiteral("El servidor no acepta el usuario o la clave guardados para la base "
                       "de datos\n%1\nEscriba el usuario y la clave:")
            .arg(ruta),
        this);
    aviso->setObjectName(QStringLiteral("LabelRuta"));
    aviso->setWordWrap(true);
    v->addWidget(aviso);
    auto* f = new QFormLayout;
    // The user box starts with the stored user and the password box starts empty, so often only
    // the password has to be typed.
    EditUsuario = new QLineEdit(usuario, this);
    EditUsuario->setObjectName(QStringLiteral("EditUsuario"));
    EditClave = new QLineEdit(this);
    EditClave->setObjectName(QStringLiteral("EditClave"));
    EditClave->setEchoMode(QLineEdit::Password);
    f->addRow(QStringLiteral("Usuario:"), EditUsuario);
    f->addRow(QStringLiteral("Clave:"), EditClave);
    v->addLayout(f);
    auto* botones = new QDialogButtonBox(this);
    QPushButton* aceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    aceptar->setDefault(true);
    botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("BitBtnCancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(botones);
    // Focus starts on the password box, because the user box is usually already right.
    EditClave->setFocus();
    setMinimumWidth(380);
}

bool PedirLoginBD(const QString& ruta, QString& usuario, QString& clave)
{
    // This returns before any widget is built, so unattended runs and test scripts see it as a
    // cancel, and usuario and clave are left unchanged.
    if (TDialogosDesatendidos::activo() || dialogos_prueba::GuionDialogos::activo())
        return false;
    TDialogoLogin d(ruta, usuario);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The user name is trimmed, but the password is taken exactly as typed, so spaces in it are
    // kept.
    usuario = d.EditUsuario->text().trimmed();
    clave = d.EditClave->text();
    return true;
}
