/*
 * Builds the navigator's six tool buttons from a table and keeps their enabled state in step with
 * the bound source's dataset. Each click goes through pulsar, which acts on the dataset, shows any
 * exception as a database error and refreshes the buttons. setDataSource cuts the previous
 * source's connections before wiring stateChanged, dataChanged and recordChanged of the new one to
 * actualizar.
 */
#include "shell/masters/NavegadorDatos.h"
#include "components/controls/qvDBEdit.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>

TNavegadorDatos::TNavegadorDatos(QWidget* parent) : QWidget(parent)
{
    // Row i of this table becomes button i and the click lambda passes i as a Boton, so the row
    // order must match the enum, nbInsert first and nbRefresh last.
    static const struct {
        const char* nombre;
        const char* texto;
        const char* ayuda;
    } kBotones[] = {
        {"nbInsert", "Añadir", "Insertar un registro nuevo"},
        {"nbDelete", "Eliminar", "Borra el registro actual"},
        {"nbEdit", "Modificar", "Modifica el registro actual"},
        {"nbPost", "Confirmar", "Confirma los cambios producidos en el registro actual"},
        {"nbCancel", "Cancelar", "Cancela los cambios producidos en el registro actual"},
        {"nbRefresh", "Refrescar", "Actualiza el registro actual"},
    };
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(kBotones[i].nombre));
        b->setText(QString::fromUtf8(kBotones[i].texto));
        b->setToolTip(QString::fromUtf8(kBotones[i].ayuda));
        // Holding a button repeats its click after 500 ms, then every 100 ms; pulsar checks
        // isEnabled each time, so a held insert stops once editing turns the button off.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(500);
        b->setAutoRepeatInterval(100);
        b->setMinimumWidth(72);
        connect(b, &QToolButton::clicked, this, [this, i] { pulsar(Boton(i)); });
        botones_[i] = b;
        l->addWidget(b);
    }
    // With no data source yet, every button starts disabled.
    actualizar();
}

void TNavegadorDatos::setDataSource(data::DataSource* ds)
{
    // Only the connections kept in enlaces_ are cut, those to the old source; a null ds leaves the
    // navigator unbound with all buttons off.
    for (const auto& c : enlaces_)
        disconnect(c);
    enlaces_.clear();
    fuente_ = ds;
    if (ds) {
        enlaces_ << connect(ds, &data::DataSource::stateChanged, this, &TNavegadorDatos::actualizar);
        enlaces_ << connect(ds, &data::DataSource::dataChanged, this, &TNavegadorDatos::actualizar);
        enlaces_ << connect(ds, &data::DataSource::recordChanged, this, &TNavegadorDatos::actualizar);
    }
    actualizar();
}

void TNavegadorDatos::actualizar()
{
    data::DataSet* d = fuente_ ? fuente_->dataSet() : nullptr;
    // Every button needs an active dataset and an enabled source. While editing, only post and
    // cancel are on; delete and edit also need a row, and insert only needs a writable dataset.
    const bool activo = d && d->active() && fuente_->enabled();
    const bool editando = activo && d->editing();
    const bool hayFila = activo && !d->isEmpty();
    const bool modificable = activo && !d->readOnly();
    botones_[nbInsert]->setEnabled(modificable && !editando);
    botones_[nbDelete]->setEnabled(modificable && hayFila && !editando);
    botones_[nbEdit]->setEnabled(modificable && hayFila && !editando);
    botones_[nbPost]->setEnabled(editando);
    botones_[nbCancel]->setEnabled(editando);
    botones_[nbRefresh]->setEnabled(activo && !editando);
}

void TNavegadorDatos::pulsar(Boton b)
{
    data::DataSet* d = fuente_ ? fuente_->dataSet() : nullptr;
    // The enabled check makes a call from keys or tests obey the same rules as the buttons;
    // without a dataset nothing happens.
    if (!d || !botones_[b]->isEnabled())
        return;
    try {
        switch (b) {
        case nbInsert:
            d->insert();
            break;
        case nbDelete:
            // Answering no returns before anything is deleted.
            if (MensajeDlg(QStringLiteral("¿Eliminar registro?"), mtConfirmation, mbYesNo) != mrYes)
                return;
            d->deleteRecord();
            break;
        case nbEdit:
            d->edit();
            break;
        case nbPost:
            // The text typed in the edit with the focus goes into the record first.
            if (auto* edit = qobject_cast<TqvDBEdit*>(QApplication::focusWidget()))
                edit->actualizarRegistro();
            d->post();
            break;
        case nbCancel:
            d->cancel();
            break;
        case nbRefresh:
            d->refresh();
            break;
        }
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    actualizar();
}
