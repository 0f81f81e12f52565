/*
 * Binds a radio group to a field: leer picks the item whose entry in Values, or in the item texts,
 * equals the field's string, and escribir, reached through itemIndexChanged, writes the chosen
 * entry back. leyendo_ keeps leer's own setItemIndex from writing. The buttons get this group as
 * their event filter when they are added, so Enter moves on wherever the focus sits.
 */
#include "components/controls/qvDBRadioGroup.h"
#include "platform/data/DataSource.h"
#include "components/controls/qvTeclas.h"
#include <QChildEvent>
#include <QKeyEvent>

TqvDBRadioGroup::TqvDBRadioGroup(QWidget* parent) : TqvRadioGroup(parent), enlace_([this] { leer(); }, this)
{
    setProperty("Tag", 0); // unlike the plain radio group, this one is not tagged
    connect(this, &TqvRadioGroup::itemIndexChanged, this, [this](int i) { escribir(i); });
}

void TqvDBRadioGroup::leer()
{
    data::Field* f = enlace_.campo();
    const QStringList& lista = valores_.isEmpty() ? Items() : valores_;
    leyendo_ = true;
    // indexOf gives -1 when nothing matches, which clears the choice; with Values {"S","N"} and a
    // field holding "N", item 1 is chosen.
    setItemIndex(f ? int(lista.indexOf(f->asString())) : -1);
    leyendo_ = false;
}

void TqvDBRadioGroup::escribir(int i)
{
    if (leyendo_)
        return;
    data::Field* f = enlace_.campo();
    const QStringList& lista = valores_.isEmpty() ? Items() : valores_;
    // With more items than Values, the items past the end of Values write nothing.
    if (!f || i < 0 || i >= lista.size() || f->readOnly())
        return;
    data::DataSet* d = enlace_.dataSet();
    if (!d->editing()) {
        // Without auto-edit the choice is undone by re-reading the field, so the group keeps
        // showing the stored value.
        if (!enlace_.fuente()->autoEdit())
            return leer();
        d->edit();
    }
    f->setAsString(lista[i]);
}

bool TqvDBRadioGroup::tecla(QKeyEvent* e)
{
    // True tells both callers the key is used up and goes no further.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && enterToTab_) {
        qvEnviarTab(this);
        emit OnKeyDown(e->key(), e->modifiers());
        return true;
    }
    return false;
}

void TqvDBRadioGroup::keyPressEvent(QKeyEvent* e)
{
    if (tecla(e))
        return;
    emit OnKeyDown(e->key(), e->modifiers());
    TqvRadioGroup::keyPressEvent(e);
}

bool TqvDBRadioGroup::eventFilter(QObject* o, QEvent* e)
{
    // The focus sits on the buttons: their keys are the group's.
    if (e->type() == QEvent::KeyPress && tecla(static_cast<QKeyEvent*>(e)))
        return true;
    return TqvRadioGroup::eventFilter(o, e);
}

void TqvDBRadioGroup::childEvent(QChildEvent* e)
{
    if (e->added() && e->child()->isWidgetType())
        e->child()->installEventFilter(this);
    TqvRadioGroup::childEvent(e);
}
