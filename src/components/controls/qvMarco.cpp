/*
 * Draws a rounded frame whose top line runs through the caption's text height, then blanks the
 * caption's rectangle with the window colour and writes the caption there, so the line breaks
 * behind the text.
 */
#include "components/controls/qvMarco.h"
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QWidget>

QRect qvRectanguloCaption(const QWidget* c, const QString& caption)
{
    const QFontMetrics fm(c->font());
    const int h = fm.height();
    const int w = fm.horizontalAdvance(caption);
    // In right-to-left layouts the caption ends 8 pixels from the right edge.
    const int left = c->layoutDirection() == Qt::RightToLeft ? c->width() - w - 8 : 8;
    return QRect(left, 0, w, h);
}

void qvPintarMarco(QWidget* c, QPainter& p, const QColor& borde, const QString& caption)
{
    p.setFont(c->font());
    const QFontMetrics fm(c->font());
    const int h = fm.height();
    const QColor fondo = c->palette().color(QPalette::Window);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(borde);
    p.setBrush(fondo);
    // An outlined rectangle covers one pixel more than its size: one less keeps the right and
    // bottom lines inside the control.
    const int arriba = h / 2 - 1;
    // The top line sits at half the text height less one, so with 16-pixel text it lies at y 7 and
    // crosses the caption drawn from y 0.
    p.drawRoundedRect(QRect(0, arriba, c->width() - 1, c->height() - 1 - arriba), 2.5, 2.5);
    if (caption.isEmpty())
        return;
    const QRect r = qvRectanguloCaption(c, caption);
    p.fillRect(r, fondo);
    p.setPen(c->palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}
