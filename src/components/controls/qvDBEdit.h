#pragma once
// Data-aware edit: Enter and Down move on to the next control, Up back to the previous one;
// the tied labels turn red and bold while it has the focus; in a real-number field "." and
// "," are typed as the decimal separator, only once.
#include "components/controls/qvControlEnlazado.h"
#include <QLineEdit>

class TqvDBEdit : public QLineEdit, public TqvControlEnlazado {
    Q_OBJECT
public:
    explicit TqvDBEdit(QWidget* parent = nullptr);

    bool EnterToTab = true;
    bool WantReturns = false;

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

    bool modificado_ = false;
    bool escribiendo_ = false;
};
