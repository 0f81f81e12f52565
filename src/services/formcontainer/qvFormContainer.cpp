/*
 * Stacks forms in one area and keeps Historial in the order forms were shown, with the latest at
 * its end. Index 0 holds an empty placeholder, so FormularioMostrado returns null when the
 * placeholder is on view. Forms join the stack on first show and are hidden and scheduled for
 * deletion when taken away; a form destroyed any other way leaves Historial through its destroyed
 * signal.
 */
#include "services/formcontainer/qvFormContainer.h"
#include <QApplication>

TqvFormContainer::TqvFormContainer(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("FormContainer"));
    vacio_ = new QWidget(this);
    addWidget(vacio_);
}

TqvFormContainer::~TqvFormContainer()
{
    // Free the forms while Historial still exists: their destroyed signal edits it.
    while (count() > 1)
        delete widget(1);
}

QWidget* TqvFormContainer::FormularioMostrado() const
{
    return currentWidget() == vacio_ ? nullptr : currentWidget();
}

void TqvFormContainer::mostrar(QWidget* form)
{
    if (indexOf(form) < 0) {
        addWidget(form);
        // By the time destroyed fires, the object is only a QObject, so the pointer is cast and
        // used just for comparison in removeAll.
        connect(form, &QObject::destroyed, this,
                [this](QObject* o) { Historial.removeAll(static_cast<QWidget*>(o)); });
    }
    setCurrentWidget(form);
    form->show();
}

void TqvFormContainer::quitar(QWidget* form)
{
    // Index 0 is the placeholder, so only real forms are removed; a form not in the stack is still
    // hidden and scheduled for deletion.
    if (indexOf(form) > 0) {
        const bool eraActual = currentWidget() == form;
        removeWidget(form);
        if (eraActual)
            setCurrentWidget(vacio_); // no form on view until the caller shows one
    }
    form->hide();
    form->deleteLater();
}

void TqvFormContainer::MostrarFormulario(QWidget* form, bool primero, quint8 segundo)
{
    if (!form)
        return;
    // Removed and then appended, so a form shown again moves to the end of Historial with no
    // duplicate entry.
    Historial.removeAll(form);
    Historial.append(form);
    mostrar(form);
    QWidget* foco = QApplication::focusWidget();
    // Focus moves only when it is not already inside the form, so a focused field within it keeps
    // focus.
    if (foco != form && !form->isAncestorOf(foco))
        form->setFocus();
}

void TqvFormContainer::QuitarFormulario(QWidget* form)
{
    if (!form)
        return;
    Historial.removeAll(form);
    quitar(form);
}

QWidget* TqvFormContainer::FormularioActual() const
{
    return Historial.isEmpty() ? nullptr : Historial.last();
}

void TqvFormContainer::CerrarTodos()
{
    while (count() > 1)
        quitar(widget(1));
}
