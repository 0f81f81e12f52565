#pragma once
// Data-aware edit: Enter and Down move on to the next control, Up back to the previous one;
// the tied labels turn red and bold while it has the focus; in a real-number field "." and
// "," are typed as the decimal separator, only once.
#include "qvEnlaceCampo.h"
#include "qvEtiquetas.h"
#include <QLineEdit>

class TqvDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TqvDBEdit(QWidget* parent = nullptr);

    bool EnterToTab = true;
    bool WantReturns = false;
    bool Etiqueta() const { return etiqueta_; }
    void setEtiqueta(bool e) { etiqueta_ = e; }
    QLabel* Etiqueta1() const { return etiquetas_.etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.etiqueta2(); }
    void setEtiqueta1(QLabel* l) { etiquetas_.setEtiqueta1(l); }
    void setEtiqueta2(QLabel* l) { etiquetas_.setEtiqueta2(l); }

    void setDataSource(data::DataSource* ds) { enlace_.setFuente(ds); }
    data::DataSource* DataSource() const { return enlace_.fuente(); }
    void setDataField(const QString& f) { enlace_.setNombreCampo(f); }
    QString DataField() const { return enlace_.nombreCampo(); }
    // Writes the typed text into the field (also done on leaving).
    void actualizarRegistro();

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void leerCampo();
    bool campoDecimal() const;

    TqvEnlaceCampo enlace_;
    TqvEtiquetas etiquetas_;
    bool etiqueta_ = false;
    bool modificado_ = false;
    bool escribiendo_ = false;
};
