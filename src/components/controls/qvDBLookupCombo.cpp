/*
 * Fills the combo from the rows of the lookup dataset. Each item shows the display field's text
 * and carries the key field's value, and the combo then selects the item whose key equals the
 * bound field's string. cargarLista and leerCampo both set leyendo_, so elegido ignores index
 * changes while items are rebuilt and leerCampo ignores calls made while a read is under way.
 * elegido writes the chosen key back only after the link has put the dataset into edit mode.
 */
#include "components/controls/qvDBLookupCombo.h"
#include "components/controls/qvTeclas.h"
#include "services/dialogs/VariosDialogos.h"
#include <QKeyEvent>

// The base link re-reads the bound field when its row changes; lista_ reloads the items when the
// lookup source changes.
TqvDBLookupCombo::TqvDBLookupCombo(QWidget* parent)
    : QComboBox(parent), TqvControlEnlazado(this, [this] { leerCampo(); }),
      lista_([this] { cargarLista(); }, this)
{
    connect(this, qOverload<int>(&QComboBox::activated), this, &TqvDBLookupCombo::elegido);
}

void TqvDBLookupCombo::cargarLista()
{
    leyendo_ = true;
    clear();
    data::DataSet* d = lista_.dataSet();
    // With no LookupField or a closed lookup dataset the combo stays empty. An empty LookupDisplay
    // falls back to the key, so setting only LookupField lists the keys themselves.
    if (d && d->active() && !clave_.isEmpty()) {
        const data::Field* k = d->findField(clave_);
        const data::Field* m = d->findField(mostrar_.isEmpty() ? clave_ : mostrar_);
        if (k && m)
            for (int r = 0; r < d->recordCount(); ++r)
                addItem(m->textOf(d->valueAt(r, m->index()), true), d->valueAt(r, k->index()));
    }
    // Cleared before leerCampo, which returns at once while leyendo_ is set.
    leyendo_ = false;
    leerCampo();
}

void TqvDBLookupCombo::leerCampo()
{
    if (leyendo_)
        return;
    leyendo_ = true;
    const data::Field* f = enlace_.campo();
    // -1 leaves no item chosen when the field is null or no key matches. Keys compare as strings,
    // so a field of 5 matches item data "5", and the first of duplicate keys wins.
    int i = -1;
    if (f && !f->isNull())
        for (int j = 0; j < count() && i < 0; ++j)
            if (itemData(j).toString() == f->asString())
                i = j;
    setCurrentIndex(i);
    leyendo_ = false;
}

void TqvDBLookupCombo::elegido(int i)
{
    if (leyendo_ || i < 0)
        return;
    try {
        // editar is false for a read-only field or dataset, or a source without auto-edit, and
        // then the choice is not written.
        if (data::Field* f = enlace_.campo(); f && enlace_.editar())
            f->setValue(itemData(i));
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TqvDBLookupCombo::keyPressEvent(QKeyEvent* e)
{
    if (EnterToTab && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        qvEnviarTab(this);
        emit OnKeyDown(e->key(), e->modifiers());
        return;
    }
    emit OnKeyDown(e->key(), e->modifiers());
    QComboBox::keyPressEvent(e);
}

void TqvDBLookupCombo::focusInEvent(QFocusEvent* e)
{
    resaltarEtiquetas();
    QComboBox::focusInEvent(e);
}

void TqvDBLookupCombo::focusOutEvent(QFocusEvent* e)
{
    etiquetas_.restaurar();
    QComboBox::focusOutEvent(e);
}
