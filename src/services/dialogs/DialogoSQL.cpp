/*
 * Builds the "Vista Previa" window: a statement label, a monospace memo that stays hidden, and a
 * grid, above a row with a single Aceptar button. Preparar only binds DataSet to the grid.
 * QTableView does not take ownership of its model, so DataSet must outlive the shown window.
 */
#include "services/dialogs/DialogoSQL.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormSQL* FormSQL = nullptr;

TFormSQL::TFormSQL(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSQL"));
    setWindowTitle(QStringLiteral("Vista Previa"));

    auto* raiz = new QVBoxLayout(this);
    PanelSQL = new QFrame(this);
    PanelSQL->setObjectName(QStringLiteral("PanelSQL"));
    auto* sql = new QVBoxLayout(PanelSQL);
    sql->setContentsMargins(0, 0, 0, 0);
    LabelSentencia = new QLabel(QStringLiteral("Sentencia SQL"), PanelSQL);
    LabelSentencia->setObjectName(QStringLiteral("LabelSentencia"));
    MemoSQL = new QPlainTextEdit(PanelSQL);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    // A fixed-width font, no wrapping and scrollbars that are always on keep statement lines
    // aligned as they were written.
    MemoSQL->setFont(QFont(QStringLiteral("Courier New")));
    MemoSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoSQL->setVisible(false);
    DBGrid1 = new QTableView(PanelSQL);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Together with SetMinimumSize on the root layout, this 600x300 minimum keeps the window from
    // shrinking below a usable grid.
    DBGrid1->setMinimumSize(600, 300);
    sql->addWidget(LabelSentencia);
    sql->addWidget(MemoSQL);
    sql->addWidget(DBGrid1, 1);
    raiz->addWidget(PanelSQL, 1);

    PanelBotones = new QFrame(this);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    auto* botones = new QHBoxLayout(PanelBotones);
    botones->setContentsMargins(0, 0, 0, 0);
    botones->addStretch(1);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), PanelBotones);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    botones->addWidget(BitBtnAceptar);
    raiz->addWidget(PanelBotones);
    raiz->setSizeConstraint(QLayout::SetMinimumSize);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormSQL::Preparar()
{
    // A null DataSet leaves the grid with no model, so it shows nothing.
    DBGrid1->setModel(DataSet);
}
