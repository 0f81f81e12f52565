#pragma once
// Data-aware radio group with the library's frame: the chosen item follows a field of the
// data source's current row (Values, or the item texts when Values is empty), and choosing an
// item writes it. Enter moves on to the next control when EnterToTab.
#include "qvRadioGroup.h"
#include <QPointer>

#include "platform/data/DataSource.h"

class TqvDBRadioGroup : public TqvRadioGroup {
    Q_OBJECT
public:
    explicit TqvDBRadioGroup(QWidget* parent = nullptr);

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool e) { enterToTab_ = e; }

    data::DataSource* DataSource() const { return ds_; }
    void setDataSource(data::DataSource* ds);
    QString DataField() const { return campo_; }
    void setDataField(const QString& f);
    QStringList Values() const { return valores_; }
    void setValues(const QStringList& v) { valores_ = v; leer(); }

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void childEvent(QChildEvent* e) override;

private:
    data::Field* campo() const;
    void leer();
    void escribir(int indice);
    bool tecla(QKeyEvent* e);

    bool enterToTab_ = true;
    QPointer<data::DataSource> ds_;
    QList<QMetaObject::Connection> enlaces_;
    QString campo_;
    QStringList valores_;
    bool leyendo_ = false;
};
