/*
 * Group box whose paintEvent draws only the shared rounded frame and caption in borderColor_. That
 * colour starts as the palette's Dark colour, and setting it repaints at once.
 */
#include "components/controls/qvGroupBox.h"
#include <QPainter>

TqvGroupBox::TqvGroupBox(QWidget* parent) : TqvGroupBox(QString(), parent) {}

TqvGroupBox::TqvGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
{
    borderColor_ = palette().color(QPalette::Dark);
    setProperty("Tag", qvTagSinSkin);
    // qvPintarMarco fills the frame with the window colour itself.
    setAutoFillBackground(false);
}

void TqvGroupBox::setBorderColor(const QColor& c)
{
    borderColor_ = c;
    repaint();
}

void TqvGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    qvPintarMarco(this, p, borderColor_, title());
}
