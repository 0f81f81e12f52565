/*
 * Builds key events by hand. One kind is a posted Tab or Backtab that moves the focus through the
 * window's tab order. The other rewrites a "." or "," press into the key of the decimal separator.
 */
#include "components/controls/qvTeclas.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

void qvEnviarTab(QWidget* desde, bool atras)
{
    if (!desde)
        return;
    // The window, not the control: some controls (date edits, grids) use Tab themselves.
    QWidget* ventana = desde->window();
    auto* ev = new QKeyEvent(QEvent::KeyPress, atras ? Qt::Key_Backtab : Qt::Key_Tab,
                             atras ? Qt::ShiftModifier : Qt::NoModifier);
    // Posting the event rather than sending it lets the current key event finish first. Qt takes
    // ownership of the posted event.
    QCoreApplication::postEvent(ventana, ev);
}

QKeyEvent* qvTeclaDecimal(const QKeyEvent* e)
{
    const QString t = e->text();
    if (t != QLatin1String(".") && t != QLatin1String(","))
        return nullptr;
    const QChar s = qvSeparadorDecimal();
    if (t == QString(s))
        return nullptr; // already the separator
    // Example: the separator is ',', so a "." press becomes Key_Comma with text ",", keeping the
    // modifiers and repeat state. The caller owns the returned event.
    return new QKeyEvent(e->type(), s == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_Comma, e->modifiers(),
                         QString(s), e->isAutoRepeat(), ushort(e->count()));
}
