#pragma once
// Data-aware date picker: Enter and Down move on to the next control, Up back, F3 opens the
// calendar; the tied labels turn red and bold while it has the focus. Digits fill the part of
// the date under the cursor and move on to the next part once it is full.
#include "components/controls/qvControlEnlazado.h"
#include <QDateEdit>

class TqvDBDateTimePicker : public QDateEdit, public TqvControlEnlazado {
    Q_OBJECT
public:
    explicit TqvDBDateTimePicker(QWidget* parent = nullptr);

    bool EnterToTab = true;
    // First year of the two-digit-year window, and of the pop-up year list.
    int Epoch = 2015;
    int PopupYearStart = 0;

    void abrirCalendario();

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    QDateTime dateTimeFromText(const QString& text) const override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void leerCampo();
    void escribir(const QDate& d);
    bool teclearCifra(QKeyEvent* e); // false: not a digit

    bool leyendo_ = false;
    QString cifras_;         // digits typed so far into one part
    int parteTecleada_ = -1; // that part's place in the format
};
