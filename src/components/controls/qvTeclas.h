#pragma once
// Focus moves that behave as a real Tab or Shift+Tab press of the window would.
class QWidget;

// Posts a Tab (or Shift+Tab) press to the window of `desde`: it runs after the current key,
// and moves the focus to the next (previous) control in tab order, wrapping at the end.
void qvEnviarTab(QWidget* desde, bool atras = false);

#include <QChar>
class QKeyEvent;
// The system's decimal separator (the program's fixed Spanish one).
inline QChar qvSeparadorDecimal()
{
    return QLatin1Char(',');
}
// A "." or "," key as the decimal separator key; nullptr for any other key and for the
// separator itself.
QKeyEvent* qvTeclaDecimal(const QKeyEvent* e);
