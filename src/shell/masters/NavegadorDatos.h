#pragma once
// A record navigator over one data source: insert, delete, edit, post, cancel and refresh,
// each button enabled by the dataset's state. Errors of the dataset are shown, not thrown.
#include "platform/data/DataSource.h"
#include <QPointer>
#include <QWidget>

class QToolButton;

class TNavegadorDatos : public QWidget {
    Q_OBJECT
public:
    explicit TNavegadorDatos(QWidget* parent = nullptr);

    data::DataSource* DataSource() const { return fuente_; }
    void setDataSource(data::DataSource* ds);

    enum Boton { nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    QToolButton* boton(Boton b) const { return botones_[b]; }
    // What a button does, also for the keys and the tests.
    void pulsar(Boton b);

private:
    void actualizar();

    QPointer<data::DataSource> fuente_;
    QList<QMetaObject::Connection> enlaces_;
    QToolButton* botones_[6];
};
