#pragma once
// Data-aware lookup combo: lists LookupDisplay of the rows of LookupSource, and keeps the
// chosen row's LookupField in the bound field. Enter moves on to the next control; the tied
// labels turn red and bold while it has the focus.
#include "components/controls/qvControlEnlazado.h"
#include <QComboBox>

class TqvDBLookupCombo : public QComboBox, public TqvControlEnlazado {
    Q_OBJECT
public:
    explicit TqvDBLookupCombo(QWidget* parent = nullptr);

    bool EnterToTab = true;

    void setLookupSource(data::DataSource* ds) { lista_.setFuente(ds); }
    void setLookupField(const QString& f)
    {
        clave_ = f;
        cargarLista();
    }
    void setLookupDisplay(const QString& f)
    {
        mostrar_ = f;
        cargarLista();
    }
    // The key of the chosen row (null when none).
    QVariant valor() const { return currentData(); }

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void cargarLista();
    void leerCampo();
    void elegido(int i);

    TqvEnlaceCampo lista_;
    QString clave_, mostrar_;
    bool leyendo_ = false;
};
