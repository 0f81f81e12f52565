#pragma once
// Focus moves that behave as a real Tab or Shift+Tab press of the window would.
class QWidget;

// Posts a Tab (or Shift+Tab) press to the window of `desde`: it runs after the current key,
// and moves the focus to the next (previous) control in tab order, wrapping at the end.
void qvEnviarTab(QWidget* desde, bool atras = false);
