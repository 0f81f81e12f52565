/*
 * A line edit bound to one dataset field through enlace_. leerCampo copies the field into the
 * text, typing puts the dataset into edit mode and sets modificado_, and actualizarRegistro writes
 * the text back to the field on Enter, Down or Up, or when the focus leaves. escribiendo_ is
 * raised during each of these transfers, so the dataset's own change notifications, which call
 * leerCampo, cannot overwrite the text while a transfer is running.
 */
#include "components/controls/qvDBEdit.h"
#include "components/controls/qvDBGrid.h"
#include "components/controls/qvTeclas.h"
#include "services/dialogs/VariosDialogos.h"
#include <QKeyEvent>
#include <memory>

TqvDBEdit::TqvDBEdit(QWidget* parent) : QLineEdit(parent), TqvControlEnlazado(this, [this] { leerCampo(); })
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (enlace_.enlazado() && !escribiendo_) {
            // The dataset's state change must not put the field's text back over the typed one.
            escribiendo_ = true;
            try {
                // editar's result becomes the flag actualizarRegistro checks, so typing that could
                // not start editing is never written back.
                modificado_ = enlace_.editar();
            } catch (const std::exception& e) {
                modificado_ = false;
                escribiendo_ = false;
                MostrarError(e);
            }
            escribiendo_ = false;
        }
    });
}

bool TqvDBEdit::campoDecimal() const
{
    const data::Field* f = enlace_.campo();
    return f &&
        (f->type() == data::FieldType::Float || f->type() == data::FieldType::Currency ||
         f->type() == data::FieldType::Bcd);
}

void TqvDBEdit::leerCampo()
{
    // While the user has typed and the dataset is still editing, a refresh from the dataset leaves
    // the typed text in place.
    if (escribiendo_ || (modificado_ && enlace_.editando()))
        return; // the user's text stays until it is written
    modificado_ = false;
    const data::Field* f = enlace_.campo();
    if (!enlace_.enlazado())
        return;
    escribiendo_ = true;
    // Focused and editable shows textOf of the value; any other time shows displayText; with no
    // field the text is cleared.
    setText(!f                                           ? QString()
                : hasFocus() && enlace_.puedeModificar() ? f->textOf(f->value(), false)
                                                         : f->displayText());
    setReadOnly(f && !enlace_.puedeModificar());
    escribiendo_ = false;
}

void TqvDBEdit::actualizarRegistro()
{
    if (!modificado_)
        return;
    data::Field* f = enlace_.campo();
    modificado_ = false;
    if (!f || !enlace_.editando())
        return;
    try {
        // Empty text stores a null in any non-string field, so clearing a number or date empties
        // it instead of setting ""; a string field keeps "".
        f->setValue(text().isEmpty() && f->type() != data::FieldType::String ? QVariant() : QVariant(text()));
    } catch (const std::exception& e) {
        // A failed write keeps the flag, so leerCampo on focus-out keeps the rejected text while
        // the dataset is still editing, and the next Enter tries again.
        modificado_ = true;
        MostrarError(e);
    }
}

void TqvDBEdit::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (EnterToTab && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down || k == Qt::Key_Up)) {
        // Writing before the emit means OnKeyDown listeners already see the new value; the later
        // focus-out finds modificado_ false and writes nothing.
        actualizarRegistro();
        qvEnviarTab(this, k == Qt::Key_Up);
        emit OnKeyDown(k, e->modifiers());
        return;
    }
    emit OnKeyDown(k, e->modifiers());
    // Only printable text in a real-number field is filtered; control and navigation keys pass
    // untouched.
    if (campoDecimal() && !e->text().isEmpty() && e->text()[0].isPrint()) {
        const QChar c = e->text()[0];
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // The selection is left out of the count because typing replaces it: with "1,5" fully
            // selected, a new separator is accepted.
            QString sinSeleccion = text();
            if (hasSelectedText())
                sinSeleccion.remove(selectionStart(), selectedText().size());
            if (sinSeleccion.contains(qvSeparadorDecimal()))
                return; // one separator only
            // A null result from qvTeclaDecimal lets the original key through.
            std::unique_ptr<QKeyEvent> d{qvTeclaDecimal(e)};
            QLineEdit::keyPressEvent(d ? d.get() : e);
            return;
        }
        if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return; // a number takes no letters
    }
    QLineEdit::keyPressEvent(e);
}

void TqvDBEdit::focusInEvent(QFocusEvent* e)
{
    resaltarEtiquetas();
    QLineEdit::focusInEvent(e);
    // Read after the base focus-in, so hasFocus is true and the editable form is shown.
    leerCampo();
    // As the grid's cell editor the whole text is selected.
    if (qobject_cast<TqvDBGrid*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        selectAll();
}

void TqvDBEdit::focusOutEvent(QFocusEvent* e)
{
    etiquetas_.restaurar();
    actualizarRegistro();
    QLineEdit::focusOutEvent(e);
    // Read again with the focus gone, so the display form replaces the editing form.
    leerCampo();
}
