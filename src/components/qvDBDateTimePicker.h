#pragma once
// Data-aware date picker: Enter and Down move on to the next control, Up back, F3 opens the
// calendar; the tied labels turn red and bold while it has the focus.
#include "qvEnlaceCampo.h"
#include "qvEtiquetas.h"
#include <QDateEdit>

class TqvDBDateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TqvDBDateTimePicker(QWidget* parent = nullptr);

    bool EnterToTab = true;
    // First year of the two-digit-year window, and of the pop-up year list.
    int Epoch = 2015;
    int PopupYearStart = 0;
    bool Etiqueta() const { return etiqueta_; }
    void setEtiqueta(bool e) { etiqueta_ = e; }
    void setEtiqueta1(QLabel* l) { etiquetas_.setEtiqueta1(l); }
    void setEtiqueta2(QLabel* l) { etiquetas_.setEtiqueta2(l); }
    QLabel* Etiqueta1() const { return etiquetas_.etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.etiqueta2(); }

    void setDataSource(data::DataSource* ds) { enlace_.setFuente(ds); }
    void setDataField(const QString& f) { enlace_.setNombreCampo(f); }
    void abrirCalendario();

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    QDateTime dateTimeFromText(const QString& text) const override;

private:
    void leerCampo();
    void escribir(const QDate& d);

    TqvEnlaceCampo enlace_;
    TqvEtiquetas etiquetas_;
    bool etiqueta_ = false;
    bool leyendo_ = false;
};
