#pragma once
// The thin rounded frame of the library's group boxes and radio groups, with the caption
// written over its top line on the control's own colour.
#include <QColor>
#include <QString>

class QWidget;
class QPainter;

// The tag value the skin leaves alone.
constexpr int qvTagSinSkin = 9999;

void qvPintarMarco(QWidget* control, QPainter& p, const QColor& borde, const QString& caption);
// Rectangle of the caption (left 8, or 8 from the right edge in right-to-left forms).
class QRect;
QRect qvRectanguloCaption(const QWidget* control, const QString& caption);
