/*
 * Keeps a QButtonGroup of radio buttons inside a group box that is painted with the library's own
 * frame. Each item becomes one button, and the button's id is the item's index. setItems rebuilds
 * the buttons. ItemIndex and setItemIndex read and set the checked id. The group's idToggled
 * signal feeds itemIndexChanged, so a choice made by the user and one made by code are reported
 * the same way.
 */
#include "components/controls/qvRadioGroup.h"
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

TqvRadioGroup::TqvRadioGroup(QWidget* parent) : QGroupBox(parent), grupo_(new QButtonGroup(this))
{
    borderColor_ = palette().color(QPalette::Dark);
    setProperty("Tag", qvTagSinSkin);
    auto* l = new QVBoxLayout(this);
    // The top margin is one text line plus 2 pixels, so the buttons sit below the title that
    // qvPintarMarco draws.
    l->setContentsMargins(8, QFontMetrics(font()).height() + 2, 8, 4);
    // idToggled fires for the button turned off and again for the one turned on. Only the second
    // call emits, so each change is reported once.
    connect(grupo_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit itemIndexChanged(id);
    });
}

void TqvRadioGroup::setBorderColor(const QColor& c)
{
    borderColor_ = c;
    repaint();
}

void TqvRadioGroup::setItems(const QStringList& items)
{
    for (QAbstractButton* b : grupo_->buttons()) {
        // Each button is taken out of the group before it is deleted, so the ids 0..n-1 can be
        // given again to the new buttons.
        grupo_->removeButton(b);
        delete b;
    }
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(QStringLiteral("item%1").arg(i));
        grupo_->addButton(b, i);
        layout()->addWidget(b);
    }
}

int TqvRadioGroup::ItemIndex() const
{
    return grupo_->checkedId();
}

void TqvRadioGroup::setItemIndex(int i)
{
    // An unknown index, such as -1, clears the choice instead. An exclusive group does not let its
    // checked button be unchecked, so exclusivity is switched off for that one step.
    if (QAbstractButton* b = grupo_->button(i)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = grupo_->checkedButton()) {
        grupo_->setExclusive(false);
        c->setChecked(false);
        grupo_->setExclusive(true);
    }
}

QRadioButton* TqvRadioGroup::boton(int i) const
{
    return qobject_cast<QRadioButton*>(grupo_->button(i));
}

void TqvRadioGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    qvPintarMarco(this, p, borderColor_, title());
}
