/*
 * Builds the message editor's advanced-options dialog, with a one-line sender field and a
 * multi-line box of extra header lines, and wires Aceptar and Cancelar to accept and reject.
 * Callers fill it with setRemitente and setCabeceras before running it, and read remitente and
 * cabeceras afterwards. Each text line of the box is one header entry.
 */
#include "services/mail/MsgEdtAdvEMail.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformAdvancedOptions::TformAdvancedOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("formAdvancedOptions"));
    setWindowTitle(QStringLiteral("Opciones Avanzadas"));
    edtSender_ = new QLineEdit;
    edtSender_->setObjectName(QStringLiteral("edtSender"));
    mmoExtraHeaders_ = new QPlainTextEdit;
    mmoExtraHeaders_->setObjectName(QStringLiteral("mmoExtraHeaders"));
    // With no wrapping, each header stays on one visible line, so what the user sees as a line is
    // exactly what cabeceras splits on.
    mmoExtraHeaders_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoExtraHeaders_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoExtraHeaders_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtnOK"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    botones->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    auto* et = new QLabel(QStringLiteral("&Remitente:"));
    et->setBuddy(edtSender_);
    f->addRow(et, edtSender_);
    l->addLayout(f);
    auto* ec = new QLabel(QStringLiteral("Cabeceras &Adicionales"));
    ec->setBuddy(mmoExtraHeaders_);
    l->addWidget(ec);
    l->addWidget(mmoExtraHeaders_, 1);
    l->addWidget(botones);
}

QString TformAdvancedOptions::remitente() const
{
    return edtSender_->text();
}
void TformAdvancedOptions::setRemitente(const QString& s)
{
    edtSender_->setText(s);
}

QStringList TformAdvancedOptions::cabeceras() const
{
    QStringList r;
    // Splits on newline and drops lines that are empty or only spaces. Kept lines are returned
    // untrimmed. For example, "A: 1\n\n  \n B: 2" gives two entries, and the second keeps its
    // leading space.
    for (const QString& l : mmoExtraHeaders_->toPlainText().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            r << l;
    return r;
}

void TformAdvancedOptions::setCabeceras(const QStringList& l)
{
    // This is the inverse of cabeceras, except that blank entries passed in here are dropped when
    // read back.
    mmoExtraHeaders_->setPlainText(l.join(QLatin1Char('\n')));
}
