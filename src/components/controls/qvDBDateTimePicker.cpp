#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvTeclas.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

TqvDBDateTimePicker::TqvDBDateTimePicker(QWidget* parent)
    : QDateEdit(parent), TqvControlEnlazado(this, [this] { leerCampo(); })
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    PopupYearStart = QDate::currentDate().year() - 10;
    connect(this, &QDateEdit::dateChanged, this, &TqvDBDateTimePicker::escribir);
    lineEdit()->installEventFilter(this);
}

bool TqvDBDateTimePicker::eventFilter(QObject* objeto, QEvent* e)
{
    // The click left the cursor inside a full part, where a digit has no room: select the part
    // instead (a drag keeps its own selection).
    if (objeto == static_cast<QObject*>(lineEdit()) && e->type() == QEvent::MouseButtonRelease &&
        !lineEdit()->hasSelectedText())
        QTimer::singleShot(0, this, [this] { setSelectedSection(currentSection()); });
    return QDateEdit::eventFilter(objeto, e);
}

QDateTime TqvDBDateTimePicker::dateTimeFromText(const QString& text) const
{
    // A two-digit year falls in the hundred years that start at Epoch.
    const QStringList p = text.trimmed().split(QLatin1Char('/'));
    if (p.size() == 3 && p[2].trimmed().size() == 2) {
        int y = p[2].toInt();
        y += (Epoch / 100) * 100;
        if (y < Epoch)
            y += 100;
        const QDate d(y, p[1].toInt(), p[0].toInt());
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return QDateEdit::dateTimeFromText(text);
}

void TqvDBDateTimePicker::leerCampo()
{
    const data::Field* f = enlace_.campo();
    if (!f)
        return;
    leyendo_ = true;
    const QDateTime v = f->asDateTime(); // wall clock: its date as written, with no zone conversion
    setDate(v.isValid() ? v.date() : minimumDate());
    leyendo_ = false;
}

void TqvDBDateTimePicker::escribir(const QDate& d)
{
    if (leyendo_ || !enlace_.enlazado())
        return;
    try {
        data::Field* f = enlace_.campo();
        if (!f || !enlace_.editar())
            return;
        if (f->type() == data::FieldType::Date)
            f->setValue(d);
        else
            f->setValue(
                QDateTime(d, f->asDateTime().isValid() ? f->asDateTime().time() : QTime(0, 0), Qt::UTC));
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TqvDBDateTimePicker::abrirCalendario()
{
    // The pop-up opens from a press on the drop-down arrow, at the right end.
    const QPointF punto(width() - 4, height() / 2.0);
    QMouseEvent abrir(QEvent::MouseButtonPress, punto, mapToGlobal(punto), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QDateEdit::mousePressEvent(&abrir);
}

void TqvDBDateTimePicker::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_F3) {
        abrirCalendario();
        emit OnKeyDown(k, e->modifiers());
        return;
    }
    if (EnterToTab &&
        (k == Qt::Key_Return || k == Qt::Key_Enter ||
         ((k == Qt::Key_Down || k == Qt::Key_Up) && !(e->modifiers() & Qt::AltModifier)))) {
        qvEnviarTab(this, k == Qt::Key_Up);
        emit OnKeyDown(k, e->modifiers());
        return;
    }
    emit OnKeyDown(k, e->modifiers());
    QDateEdit::keyPressEvent(e);
}

void TqvDBDateTimePicker::focusInEvent(QFocusEvent* e)
{
    resaltarEtiquetas();
    QDateEdit::focusInEvent(e);
}

void TqvDBDateTimePicker::focusOutEvent(QFocusEvent* e)
{
    etiquetas_.restaurarColorQuitandoNegrita();
    QDateEdit::focusOutEvent(e);
}
