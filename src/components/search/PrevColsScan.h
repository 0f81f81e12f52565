#pragma once
// The column chooser of the article search window, which stores the user's choice as the
// preferences of components/search/PreferenciasScan.h.
#include "components/search/PreferenciasScan.h"
#include <QDialog>
#include <QList>
#include <QStringList>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class TqvIBDataSet;

class TFormPrevColsScan : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrevColsScan(QWidget* parent = nullptr);
    ~TFormPrevColsScan() override;

    // Fills the definitions and ticks (and marks as defaults) the columns the grid shows.
    void CargarColumnas(const QStringList& columnasPrevias);
    QStringList captionsMarcados() const;
    QStringList definicionesMarcadas() const;
    void SeleccionarTodos();
    void EliminarSeleccion();
    void CargarValoresPorDefecto();
    // The menu items: all three kinds, or the kind named by AccionTipo's caption.
    void Guardar(bool todosLosTipos);

    QStringList ColumnasPrevias, DefinicionesColumnas, ColumnasElegidas;
    QList<bool> PorDefecto;

    QListWidget* CheckListBoxColumnas;
    QPushButton *BotonSeleccionarTodos, *BotonEliminarSeleccion, *BotonValoresDefecto, *BotonGuardar,
        *BotonAceptar, *BotonCancelar;
    QMenu* MenuPreferencias;
    QAction *AccionTodosTipos, *AccionTipo;
    TqvIBDataSet* tPreferenciasUsuarios;
};
