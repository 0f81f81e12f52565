#pragma once
// Data-aware radio group with the library's frame: the chosen item follows a field of the
// data source's current row (Values, or the item texts when Values is empty), and choosing an
// item writes it. Enter moves on to the next control when EnterToTab.
#include "components/controls/qvEnlaceCampo.h"
#include "components/controls/qvRadioGroup.h"

class TqvDBRadioGroup : public TqvRadioGroup {
    Q_OBJECT
public:
    explicit TqvDBRadioGroup(QWidget* parent = nullptr);

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool e) { enterToTab_ = e; }

    data::DataSource* DataSource() const { return enlace_.fuente(); }
    void setDataSource(data::DataSource* ds) { enlace_.setFuente(ds); }
    QString DataField() const { return enlace_.nombreCampo(); }
    void setDataField(const QString& f) { enlace_.setNombreCampo(f); }
    QStringList Values() const { return valores_; }
    void setValues(const QStringList& v)
    {
        valores_ = v;
        leer();
    }

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void childEvent(QChildEvent* e) override;

private:
    void leer();
    void escribir(int indice);
    bool tecla(QKeyEvent* e);

    bool enterToTab_ = true;
    TqvEnlaceCampo enlace_;
    QStringList valores_;
    bool leyendo_ = false;
};
