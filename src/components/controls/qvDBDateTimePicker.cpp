#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvTeclas.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <vector>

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
    if (objeto == static_cast<QObject*>(lineEdit()) && e->type() == QEvent::MouseButtonPress)
        cifras_.clear(); // a click starts a new part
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

namespace {

// The parts of a fixed-width display format ("dd/MM/yyyy"): where each starts and how many
// digits it holds.
struct Parte {
    QDateTimeEdit::Section seccion;
    int inicio;
    int cifras;
};

std::vector<Parte> partesDe(const QString& formato)
{
    std::vector<Parte> partes;
    for (int i = 0; i < formato.size();) {
        const QChar c = formato.at(i);
        int j = i;
        while (j < formato.size() && formato.at(j) == c)
            ++j;
        const int n = j - i;
        if (c == QLatin1Char('d') && n <= 2)
            partes.push_back({QDateTimeEdit::DaySection, i, 2});
        else if (c == QLatin1Char('M') && n <= 2)
            partes.push_back({QDateTimeEdit::MonthSection, i, 2});
        else if (c == QLatin1Char('y'))
            partes.push_back({QDateTimeEdit::YearSection, i, n == 2 ? 2 : 4});
        i = j;
    }
    return partes;
}

} // namespace

bool TqvDBDateTimePicker::teclearCifra(QKeyEvent* e)
{
    const QString t = e->text();
    if (t.size() != 1 || !t.at(0).isDigit() || (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    const std::vector<Parte> partes = partesDe(displayFormat());
    if (partes.empty())
        return false;
    // The part under the cursor (or the selection's start).
    QLineEdit* le = lineEdit();
    const int pos = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    size_t p = 0;
    for (size_t i = 0; i < partes.size(); ++i)
        if (pos >= partes[i].inicio)
            p = i;
    if (p + 1 < partes.size() && pos > partes[p].inicio + partes[p].cifras)
        ++p; // on a separator: the part after it
    const Parte parte = partes[p];
    if (int(p) != parteTecleada_)
        cifras_.clear();
    parteTecleada_ = int(p);
    cifras_ += t;

    const QDate d = date();
    const int valor = cifras_.toInt();
    int dia = d.day(), mes = d.month(), anio = d.year();
    bool completa = int(cifras_.size()) >= parte.cifras;
    bool aplicar = valor > 0;
    switch (parte.seccion) {
    case QDateTimeEdit::DaySection:
        dia = valor;
        completa = completa || valor * 10 > 31;
        break;
    case QDateTimeEdit::MonthSection:
        mes = std::min(valor, 12);
        completa = completa || valor * 10 > 12;
        break;
    default: {
        // A year is taken at two digits (in the hundred years from Epoch) and at four.
        aplicar = cifras_.size() == 2 || cifras_.size() == 4;
        anio = valor;
        if (cifras_.size() == 2) {
            anio += (Epoch / 100) * 100;
            if (anio < Epoch)
                anio += 100;
        }
        break;
    }
    }
    if (aplicar) {
        // A day past the month's end becomes its last day.
        dia = std::min(dia, QDate(anio, mes, 1).daysInMonth());
        const QDate nueva(anio, mes, std::max(dia, 1));
        if (nueva.isValid() && nueva >= minimumDate() && nueva <= maximumDate())
            setDate(nueva);
    }
    if (completa) {
        cifras_.clear();
        if (p + 1 < partes.size())
            parteTecleada_ = int(++p);
    }
    setSelectedSection(partes[size_t(parteTecleada_)].seccion);
    return true;
}

void TqvDBDateTimePicker::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    // Digits fill the part under the cursor, as in any date edit, wherever the click left it.
    if (teclearCifra(e)) {
        emit OnKeyDown(k, e->modifiers());
        return;
    }
    cifras_.clear();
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
    cifras_.clear();
    resaltarEtiquetas();
    QDateEdit::focusInEvent(e);
}

void TqvDBDateTimePicker::focusOutEvent(QFocusEvent* e)
{
    etiquetas_.restaurarColorQuitandoNegrita();
    QDateEdit::focusOutEvent(e);
}
