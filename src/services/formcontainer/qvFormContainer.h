#pragma once
// The main window's area that shows one working window at a time, with the history of the
// windows shown (most recent last) for the "Ventanas" menu and for going back.
#include <QList>
#include <QStackedWidget>

class TqvFormContainer : public QStackedWidget {
    Q_OBJECT
public:
    explicit TqvFormContainer(QWidget* parent = nullptr);
    ~TqvFormContainer() override;

    // Embeds the form (if new), makes it current and the most recent entry of Historial, and
    // gives it the focus. The two flags go to the container unchanged; transitions and
    // background options of the original container are not supported.
    void MostrarFormulario(QWidget* form, bool primero = false, quint8 segundo = 2);
    // Takes the form out of Historial and of the container, hides it and frees it (later, so
    // a form may remove itself from its own handler).
    void QuitarFormulario(QWidget* form);
    // Last entry of Historial, or null.
    QWidget* FormularioActual() const;

    // Forms shown, most recent last; each at most once; not owned. A form destroyed elsewhere
    // leaves it by itself.
    QList<QWidget*> Historial;

    // Container operations.
    void CerrarTodos(); // removes and frees every form held; Historial is untouched
    int NumeroFormularios() const { return count() - 1; }
    QWidget* FormularioMostrado() const; // the form on view, or null

private:
    QWidget* vacio_; // shown when no form is current
    void mostrar(QWidget* form);
    void quitar(QWidget* form);
};
