/*
 * Links a control to a named field. setFuente connects the source's record, data, state, field and
 * destruction signals to the owner's callback, and each change of source or field name calls it
 * once more, so the control reads its value at once. campo looks the field up by name on every
 * call and gives nullptr while the dataset is closed.
 */
#include "components/controls/qvEnlaceCampo.h"

TqvEnlaceCampo::TqvEnlaceCampo(std::function<void()> alCambiar, QObject* parent)
    : QObject(parent), alCambiar_(std::move(alCambiar))
{
}

void TqvEnlaceCampo::setFuente(data::DataSource* ds)
{
    // The old connections go first, so a former source no longer calls back; a null source gets
    // none, but the callback still runs.
    for (auto& c : enlaces_)
        disconnect(c);
    enlaces_.clear();
    fuente_ = ds;
    if (ds) {
        auto f = [this] { alCambiar_(); };
        enlaces_ << connect(ds, &data::DataSource::recordChanged, this, f)
                 << connect(ds, &data::DataSource::dataChanged, this, f)
                 << connect(ds, &data::DataSource::stateChanged, this, f)
                 << connect(ds, &data::DataSource::fieldChanged, this, f)
                 << connect(ds, &QObject::destroyed, this, f);
    }
    alCambiar_();
}

data::Field* TqvEnlaceCampo::campo() const
{
    data::DataSet* d = dataSet();
    return d && d->active() && !campo_.isEmpty() ? d->findField(campo_) : nullptr;
}

bool TqvEnlaceCampo::editando() const
{
    data::DataSet* d = dataSet();
    return d && d->editing();
}

bool TqvEnlaceCampo::puedeModificar() const
{
    const data::Field* f = campo();
    return f && !f->readOnly() && !f->dataSet()->readOnly();
}

bool TqvEnlaceCampo::editar()
{
    if (!puedeModificar())
        return false;
    data::DataSet* d = dataSet();
    if (!d->editing()) {
        if (!fuente_->autoEdit())
            return false;
        d->edit();
    }
    // Reports the dataset's state after edit() instead of assuming that edit mode was entered.
    return d->editing();
}
