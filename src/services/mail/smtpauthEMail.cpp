/*
 * Builds a small tool window for choosing the SMTP login kind (None or Simple Login), with user
 * and password fields and an Aceptar button that accepts. ActualizarControles enables the user and
 * password fields and their labels only when a login kind is chosen. It runs at the end of
 * construction and on every change of the combo, so a new window starts with the fields disabled,
 * because addItems leaves None selected.
 */
#include "services/mail/smtpauthEMail.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformSMTPAuthentication::TformSMTPAuthentication(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("formSMTPAuthentication"));
    setWindowTitle(QStringLiteral("formSMTPAuthentication"));
    setWindowFlag(Qt::Tool);
    auto* grupo = new QGroupBox(QStringLiteral(" Opciones "));
    cboAuthType_ = new QComboBox;
    cboAuthType_->setObjectName(QStringLiteral("cboAuthType"));
    cboAuthType_->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
    edtAccount_ = new QLineEdit;
    edtAccount_->setObjectName(QStringLiteral("edtAccount"));
    edtPassword_ = new QLineEdit;
    edtPassword_->setObjectName(QStringLiteral("edtPassword"));
    edtPassword_->setEchoMode(QLineEdit::Password);
    auto* tipo = new QLabel(QStringLiteral("&Tipo:"));
    tipo->setBuddy(cboAuthType_);
    lbAccount_ = new QLabel(QStringLiteral("&Usuario"));
    lbAccount_->setObjectName(QStringLiteral("lbAccount"));
    lbAccount_->setBuddy(edtAccount_);
    lbPassword_ = new QLabel(QStringLiteral("&Clave"));
    lbPassword_->setObjectName(QStringLiteral("lbPassword"));
    lbPassword_->setBuddy(edtPassword_);
    auto* g = new QGridLayout(grupo);
    g->addWidget(tipo, 0, 0);
    g->addWidget(cboAuthType_, 0, 1);
    g->addWidget(lbAccount_, 1, 0);
    g->addWidget(edtAccount_, 1, 1);
    g->addWidget(lbPassword_, 2, 0);
    g->addWidget(edtPassword_, 2, 1);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"));
    ok->setObjectName(QStringLiteral("BitBtn1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the items were added, so the first selection made by addItems calls no
    // handler; the constructor's closing call to ActualizarControles sets the starting state
    // instead.
    connect(cboAuthType_, &QComboBox::currentIndexChanged, this, &TformSMTPAuthentication::cboAuthTypeChange);
    auto* l = new QVBoxLayout(this);
    l->addWidget(grupo);
    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(ok);
    l->addLayout(pie);
    ActualizarControles();
}

void TformSMTPAuthentication::cboAuthTypeChange()
{
    ActualizarControles();
}

void TformSMTPAuthentication::ActualizarControles()
{
    // Index 0 is None. Any other index, such as 1 for Simple Login, enables all four widgets.
    const bool login = cboAuthType_->currentIndex() != 0;
    for (QWidget* w : {static_cast<QWidget*>(edtAccount_), static_cast<QWidget*>(lbAccount_),
                       static_cast<QWidget*>(edtPassword_), static_cast<QWidget*>(lbPassword_)})
        w->setEnabled(login);
}
