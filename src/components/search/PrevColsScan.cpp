/*
 * Runs the dialog in which the user ticks which of the 28 preference columns the article search
 * grid shows, and saves that choice as user preferences. The list items are created in the table
 * order of qvCaptionsPreferencia, so item i and column i of the preference table are the same
 * column throughout. CargarColumnas ticks the columns the grid already shows and remembers them as
 * defaults. The buttons then tick all columns, keep only the first two, or restore those defaults.
 * Saving goes through a popup menu to Guardar, which passes the ticked captions to
 * qvGuardarPreferencias for every document kind or for one.
 */
#include "components/search/PrevColsScan.h"
#include "components/datasets/qvIBDataSet.h"
#include "services/dialogs/VariosDialogos.h"
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFormPrevColsScan::TFormPrevColsScan(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPrevColsScan"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowSystemMenuHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    resize(647, 572);

    // Parented to the dialog, so Qt deletes it along with the dialog; Guardar writes every
    // preference row through it.
    tPreferenciasUsuarios = new TqvIBDataSet(this);
    tPreferenciasUsuarios->setObjectName(QStringLiteral("tPreferenciasUsuarios"));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 8);
    auto* titulo = new QLabel(QStringLiteral("Columnas a visualizar"));
    titulo->setObjectName(QStringLiteral("PanelTitulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setMinimumHeight(34);
    titulo->setStyleSheet(QStringLiteral("background: rgb(128, 128, 128); color: white; font: bold 12pt "
                                         "\"Tahoma\";"));
    raiz->addWidget(titulo);

    auto* centro = new QHBoxLayout;
    centro->setContentsMargins(10, 4, 10, 4);
    CheckListBoxColumnas = new QListWidget;
    CheckListBoxColumnas->setObjectName(QStringLiteral("CheckListBoxColumnas"));
    centro->addWidget(CheckListBoxColumnas, 1);
    auto* botones = new QVBoxLayout;
    // Each button is appended to the right-hand column in call order, so the calls below set the
    // buttons' top-to-bottom order.
    auto boton = [botones](const QString& nombre, const QString& texto) {
        auto* b = new QPushButton(texto);
        b->setObjectName(nombre);
        b->setMinimumWidth(190);
        botones->addWidget(b);
        return b;
    };
    BotonSeleccionarTodos = boton(QStringLiteral("BotonSeleccionarTodos"),
                                  QStringLiteral("  Seleccionar Todos"));
    BotonSeleccionarTodos->setToolTip(QStringLiteral("Seleccionar todos los registros"));
    BotonEliminarSeleccion = boton(QStringLiteral("BotonEliminarSeleccion"),
                                   QStringLiteral("  Eliminar Selección  "));
    BotonEliminarSeleccion->setToolTip(QStringLiteral("Eliminar la selección de todos los registros"));
    BotonValoresDefecto = boton(QStringLiteral("BotonValoresDefecto"),
                                QStringLiteral("Cargar Valores por Defecto"));
    // The gap separates the save button from the selection buttons, and the stretch after it
    // pushes Aceptar and Cancelar to the bottom.
    botones->addSpacing(20);
    BotonGuardar = boton(QStringLiteral("BotonGuardar"), QStringLiteral("Guardar en Preferencias Usuario"));
    botones->addStretch(1);
    BotonAceptar = boton(QStringLiteral("BotonAceptar"), QStringLiteral("Aceptar"));
    BotonCancelar = boton(QStringLiteral("BotonCancelar"), QStringLiteral("Cancelar"));
    centro->addLayout(botones);
    raiz->addLayout(centro, 1);

    MenuPreferencias = new QMenu(QStringLiteral("Guardar En Preferencias de Usuario"), this);
    AccionTodosTipos = MenuPreferencias->addAction(QStringLiteral("Ficha / Compras / Ventas"));
    AccionTipo = MenuPreferencias->addAction(QStringLiteral("Ventas"));

    connect(BotonSeleccionarTodos, &QPushButton::clicked, this, &TFormPrevColsScan::SeleccionarTodos);
    connect(BotonEliminarSeleccion, &QPushButton::clicked, this, &TFormPrevColsScan::EliminarSeleccion);
    connect(BotonValoresDefecto, &QPushButton::clicked, this, &TFormPrevColsScan::CargarValoresPorDefecto);
    // The save button only opens the menu at the mouse pointer; the menu actions do the saving.
    connect(BotonGuardar, &QPushButton::clicked, this, [this] { MenuPreferencias->popup(QCursor::pos()); });
    // Aceptar and Cancelar only close the dialog with their result; neither one saves.
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // A database error from Guardar is shown to the user instead of escaping the slot. A list too
    // long to store is reported by qvGuardarPreferencias itself.
    auto guardar = [this](bool todos) {
        try {
            Guardar(todos);
        } catch (const std::exception& ex) {
            MostrarError(ex);
        }
    };
    connect(AccionTodosTipos, &QAction::triggered, this, [guardar] { guardar(true); });
    connect(AccionTipo, &QAction::triggered, this, [guardar] { guardar(false); });

    // Items start unticked and in table order; definicionesMarcadas and PorDefecto depend on item
    // i being column i.
    for (const QString& c : qvCaptionsPreferencia()) {
        auto* it = new QListWidgetItem(c, CheckListBoxColumnas);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
}

TFormPrevColsScan::~TFormPrevColsScan() = default;

void TFormPrevColsScan::CargarColumnas(const QStringList& columnasPrevias)
{
    ColumnasPrevias = columnasPrevias;
    // DefinicionesColumnas always receives all 28 definitions, ticked or not.
    DefinicionesColumnas.clear();
    for (int i = 0; i < kNumColumnasPreferencia; ++i)
        DefinicionesColumnas << qvDefinicionColumna(i);
    // The defaults are rebuilt on each call, so only the columns passed in this call count as
    // defaults. Ticks left from earlier calls or clicks are not cleared.
    PorDefecto = QList<bool>(kNumColumnasPreferencia, false);
    for (const QString& linea : columnasPrevias) {
        // The title is the third tab-separated field, as qvDefinicionColumna writes it. For
        // example, "CODIGOEAN\t18\tEAN\tF" gives "EAN", so item 2 is ticked and PorDefecto[2] is
        // set. A title that matches no item is ignored.
        const QString titulo = linea.section(QLatin1Char('\t'), 2, 2);
        for (int i = 0; i < CheckListBoxColumnas->count(); ++i)
            if (CheckListBoxColumnas->item(i)->text() == titulo) {
                CheckListBoxColumnas->item(i)->setCheckState(Qt::Checked);
                PorDefecto[i] = true;
                break;
            }
    }
}

QStringList TFormPrevColsScan::captionsMarcados() const
{
    // Captions come out in list order, not in the order of the columns passed to CargarColumnas,
    // and this is the shown order that gets saved.
    QStringList r;
    for (int i = 0; i < CheckListBoxColumnas->count(); ++i)
        if (CheckListBoxColumnas->item(i)->checkState() == Qt::Checked)
            r << CheckListBoxColumnas->item(i)->text();
    return r;
}

QStringList TFormPrevColsScan::definicionesMarcadas() const
{
    QStringList r;
    for (int i = 0; i < CheckListBoxColumnas->count(); ++i)
        if (CheckListBoxColumnas->item(i)->checkState() == Qt::Checked)
            r << qvDefinicionColumna(i);
    return r;
}

void TFormPrevColsScan::SeleccionarTodos()
{
    for (int i = 0; i < CheckListBoxColumnas->count(); ++i)
        CheckListBoxColumnas->item(i)->setCheckState(Qt::Checked);
}

void TFormPrevColsScan::EliminarSeleccion()
{
    // The first two items, Código and Nombre, stay ticked.
    for (int i = 0; i < CheckListBoxColumnas->count(); ++i)
        CheckListBoxColumnas->item(i)->setCheckState(i <= 1 ? Qt::Checked : Qt::Unchecked);
}

void TFormPrevColsScan::CargarValoresPorDefecto()
{
    // value() returns false past the end, so if CargarColumnas has not been called, this unticks
    // everything.
    for (int i = 0; i < CheckListBoxColumnas->count(); ++i)
        CheckListBoxColumnas->item(i)->setCheckState(PorDefecto.value(i) ? Qt::Checked : Qt::Unchecked);
}

void TFormPrevColsScan::Guardar(bool todosLosTipos)
{
    QList<TTipoDocumentoScan> tipos;
    if (todosLosTipos) {
        // All three kinds, written in the order Compras, Ventas, Ficha.
        tipos = {TTipoDocumentoScan::Compras, TTipoDocumentoScan::Ventas, TTipoDocumentoScan::Ficha};
    } else {
        // One kind: the one whose qvNombreTipoDocumento equals the single-kind action's text. With
        // the text set in the constructor that is Ventas; a text that matches no kind saves
        // nothing.
        for (TTipoDocumentoScan t :
             {TTipoDocumentoScan::Compras, TTipoDocumentoScan::Ventas, TTipoDocumentoScan::Ficha})
            if (AccionTipo->text() == qvNombreTipoDocumento(t))
                tipos << t;
    }
    // The ids are read from the ini file on every save, and passing false means existing rows keep
    // their group.
    qvGuardarPreferencias(*tPreferenciasUsuarios, tipos, qvListasPreferencia(captionsMarcados()),
                          qvLeerIdsPreferencia(), false);
}
