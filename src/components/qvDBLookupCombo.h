#pragma once
// Data-aware lookup combo: lists LookupDisplay of the rows of LookupSource, and keeps the
// chosen row's LookupField in the bound field. Enter moves on to the next control; the tied
// labels turn red and bold while it has the focus.
#include "qvEnlaceCampo.h"
#include "qvEtiquetas.h"
#include <QComboBox>

class TqvDBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TqvDBLookupCombo(QWidget* parent = nullptr);

    bool EnterToTab = true;
    bool Etiqueta() const { return etiqueta_; }
    void setEtiqueta(bool e) { etiqueta_ = e; }
    void setEtiqueta1(QLabel* l) { etiquetas_.setEtiqueta1(l); }
    void setEtiqueta2(QLabel* l) { etiquetas_.setEtiqueta2(l); }
    QLabel* Etiqueta1() const { return etiquetas_.etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.etiqueta2(); }

    void setDataSource(data::DataSource* ds) { enlace_.setFuente(ds); }
    void setDataField(const QString& f) { enlace_.setNombreCampo(f); }
    void setLookupSource(data::DataSource* ds) { lista_.setFuente(ds); }
    void setLookupField(const QString& f) { clave_ = f; cargarLista(); }
    void setLookupDisplay(const QString& f) { mostrar_ = f; cargarLista(); }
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

    TqvEnlaceCampo enlace_;
    TqvEnlaceCampo lista_;
    TqvEtiquetas etiquetas_;
    QString clave_, mostrar_;
    bool etiqueta_ = false;
    bool leyendo_ = false;
};
