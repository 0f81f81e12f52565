#pragma once
// The link of a data-aware control to one field of its data source's current row.
#include "platform/data/DataSource.h"
#include <QObject>
#include <QPointer>
#include <functional>

class TqvEnlaceCampo : public QObject {
    Q_OBJECT
public:
    // `alCambiar` runs whenever the row, its values or the dataset's state change.
    explicit TqvEnlaceCampo(std::function<void()> alCambiar, QObject* parent = nullptr);

    data::DataSource* fuente() const { return fuente_; }
    void setFuente(data::DataSource* ds);
    const QString& nombreCampo() const { return campo_; }
    void setNombreCampo(const QString& c)
    {
        campo_ = c;
        alCambiar_();
    }
    bool enlazado() const { return fuente_ && !campo_.isEmpty(); }

    data::DataSet* dataSet() const { return fuente_ ? fuente_->dataSet() : nullptr; }
    // The bound field of an open dataset, or nullptr.
    data::Field* campo() const;
    bool editando() const;
    // Puts the dataset in edit mode when the source allows it; true when it is editing.
    bool editar();
    bool puedeModificar() const;

private:
    QPointer<data::DataSource> fuente_;
    QList<QMetaObject::Connection> enlaces_;
    QString campo_;
    std::function<void()> alCambiar_;
};
