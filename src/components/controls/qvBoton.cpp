/*
 * Implements the self-painted push button: the setters here store a value, re-run the auto-size
 * when the caption's measured size may change, and repaint through repintar. Painting measures
 * caption and glyph frame, asks qvBotonPosiciones for their corners and draws a filled or gradient
 * face, a bevel or rounded border, then text and glyph. Mouse press and release drive the down
 * state, which setDown keeps exclusive among siblings of the same parent sharing a nonzero group
 * index. A release inside an enabled button may first type TeclasEnviar into ControlTeclas, then
 * emits clicked.
 */
#include "components/controls/qvBoton.h"
#include <QBitmap>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
// Falls back to 32 bits when there is no primary screen, so setStyle then keeps the requested
// look.
int profundidadReal()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 32;
}
} // namespace

// A function pointer, so the depth that setStyle checks can be supplied by other code; by default
// it reads the real screen.
int (*TqvBoton::profundidadPantalla)() = profundidadReal;

// Returns top-left corners inside the widget. Example, glyph left and centred, w=100, tw=40,
// gw=16: d=(100-40-16)/2=22, so the glyph sits at x=22 and the text at 38; with p=1 both move one
// pixel right and down.
TqvBotonPosiciones qvBotonPosiciones(TqvBotonLayout layout, TqvAlineacion al, int w, int h, int tw, int th,
                                     int gw, int gh, int p)
{
    TqvBotonPosiciones r;
    if (layout == blGlyphLeft || layout == blGlyphRight) {
        // Side-by-side layouts centre caption and glyph vertically, each on its own height.
        r.texto.setY((h - th) / 2);
        r.glifo.setY((h - gh) / 2);
        const bool izq = layout == blGlyphLeft;
        if (al == taLeftJustify) {
            if (izq) {
                r.glifo.setX(4);
                r.texto.setX(4 + gw);
            } else {
                r.texto.setX(4);
                r.glifo.setX(4 + tw);
            }
        } else if (al == taRightJustify) {
            // Right-justified, the pair ends 4 pixels from the right edge; the glyph is placed
            // against the text's left.
            if (izq) {
                r.texto.setX(w - 4 - tw);
                r.glifo.setX(r.texto.x() - gw);
            } else {
                r.glifo.setX(w - 4 - gw);
                r.texto.setX(r.glifo.x() - tw);
            }
        } else {
            const int d = (w - tw - gw) / 2;
            if (izq) {
                r.glifo.setX(d);
                r.texto.setX(d + gw);
            } else {
                r.texto.setX(d);
                r.glifo.setX(d + tw);
            }
        }
    } else {
        // Stacked layouts centre the combined height: h=60, th=14, gh=16 gives d=15, so a top
        // glyph starts at 15 and the text at 31.
        const int d = (h - th - gh) / 2;
        if (layout == blGlyphTop) {
            r.glifo.setY(d);
            r.texto.setY(d + gh);
        } else {
            r.texto.setY(d);
            r.glifo.setY(d + th);
        }
        if (al == taLeftJustify) {
            r.texto.setX(4);
            r.glifo.setX(4);
        } else if (al == taRightJustify) {
            r.texto.setX(w - 4 - tw);
            r.glifo.setX(w - 4 - gw);
        } else {
            r.texto.setX((w - tw) / 2);
            r.glifo.setX((w - gw) / 2);
        }
    }
    // p is the pressed offset, moving both parts together.
    r.texto += QPoint(p, p);
    r.glifo += QPoint(p, p);
    return r;
}

void qvPintarDegradado(QPainter& p, const QRect& area, const QColor& desde, const QColor& hasta)
{
    const int h = area.height();
    if (h <= 0 || area.width() <= 0)
        return;
    // Band i starts at i*h/31 and is paso+1 tall so integer rounding leaves no gaps; a band
    // reaching past the area is cut at its bottom. For h=62, paso=2: band 1 covers rows 2 to 4 and
    // overlaps band 2 by one row.
    const int paso = h / 31;
    for (int i = 0; i < 32; ++i) {
        const int top = area.top() + i * h / 31;
        int alto = paso + 1;
        if (top > area.bottom())
            break;
        if (top + alto > area.top() + h)
            alto = area.top() + h - top;
        // Each channel moves linearly by i/31: red from 0 to 255 at i=10 gives int(2550/31.0)=82.
        auto canal = [i](int a, int b) { return a + int((b - a) * i / 31.0); };
        const QColor c(canal(desde.red(), hasta.red()), canal(desde.green(), hasta.green()),
                       canal(desde.blue(), hasta.blue()));
        p.fillRect(QRect(area.left(), top, area.width(), alto), c);
    }
}

// Hover is enabled so enterEvent and leaveEvent arrive; the face colour starts as the palette's
// button colour.
TqvBoton::TqvBoton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString());
    resize(100, 23);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    color_ = palette().color(QPalette::Button);
}

TqvBoton::~TqvBoton() = default;

void TqvBoton::repintar()
{
    // A transparent button lets the parent repaint behind it; the rest paints at once.
    if (transparent_ && parentWidget())
        parentWidget()->update(geometry());
    if (isVisible() && !transparent_)
        repaint();
    else
        update();
}

void TqvBoton::setAlignment(TqvAlineacion a)
{
    alignment_ = a;
    ajustarTamano();
    repintar();
}
void TqvBoton::setCaption(const QString& c)
{
    caption_ = c;
    ajustarTamano();
    repintar();
}
void TqvBoton::setColor(const QColor& c)
{
    color_ = c;
    repintar();
}
void TqvBoton::setColorWhenDown(const QColor& c)
{
    colorWhenDown_ = c;
    repintar();
}
void TqvBoton::setFlat(bool f)
{
    flat_ = f;
    repintar();
}
void TqvBoton::setLayout(TqvBotonLayout l)
{
    layout_ = l;
    repintar();
}
void TqvBoton::setLightColor(const QColor& c)
{
    lightColor_ = c;
    repintar();
}
void TqvBoton::setNumGlyphs(int n)
{
    // Negative counts become 0, which paintEvent treats as no glyph to draw.
    numGlyphs_ = n < 0 ? 0 : n;
    repintar();
}
void TqvBoton::setShadowColor(const QColor& c)
{
    shadowColor_ = c;
    repintar();
}
void TqvBoton::setTransparent(bool t)
{
    transparent_ = t;
    setAttribute(Qt::WA_NoSystemBackground, t);
    repintar();
}
void TqvBoton::setAutoSize(bool a)
{
    autoSize_ = a;
    ajustarTamano();
    repintar();
}
void TqvBoton::setWordWrap(bool w)
{
    wordWrap_ = w;
    ajustarTamano();
    repintar();
}

void TqvBoton::setGlyph(const QPixmap& g)
{
    glyph_ = g;
    // Frames are square: a 64x16 strip gives 4; a null or zero-height picture gives 0.
    numGlyphs_ = (g.isNull() || g.height() == 0) ? 0 : g.width() / g.height();
    repintar();
}

void TqvBoton::setStyle(TqvBotonStyle s)
{
    // Gradients look wrong on palette displays: those keep the normal look.
    if (profundidadPantalla() <= 8)
        s = bsNormal;
    style_ = s;
    // Alignment is set directly, not through setAlignment, so no auto-size runs here.
    if (s == bsModern)
        alignment_ = taCenter;
    repintar();
}

void TqvBoton::setDown(bool d)
{
    // Any change of state releases the other down buttons of the same nonzero group under the same
    // parent; they are changed through down_ rather than setDown, so no recursion.
    if (d != down_ && groupIndex_ != 0 && parentWidget()) {
        for (QObject* o : parentWidget()->children()) {
            auto* b = qobject_cast<TqvBoton*>(o);
            if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->repintar();
            }
        }
    }
    down_ = d;
    repintar();
}

QString TqvBoton::textoPintado() const
{
    QString t = caption_;
    // With a glyph, a space separates caption and glyph on the glyph's side; a lone space becomes
    // empty so a glyph-only button measures no text.
    if (!glyph_.isNull()) {
        if (layout_ == blGlyphLeft)
            t = QLatin1Char(' ') + t;
        else
            t += QLatin1Char(' ');
        if (t == QLatin1String(" "))
            t.clear();
    }
    return t;
}

void TqvBoton::ajustarTamano()
{
    if (!autoSize_)
        return;
    QString t = TextoMedir();
    // An empty caption or a lone mnemonic "&" measures as nothing; the added space keeps a usable
    // height.
    if (t.isEmpty() || t == QLatin1String("&"))
        t += QLatin1Char(' ');
    QFontMetrics fm(font());
    int flags = Qt::TextExpandTabs | Qt::TextShowMnemonic;
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    // With word wrap the current width is the limit; otherwise width is practically unbounded.
    const QRect r = fm.boundingRect(QRect(0, 0, wordWrap_ ? width() : 100000, 100000), flags, t);
    // Right-anchored when right-justified in left-to-right, or not right-justified in
    // right-to-left; such a button keeps its right edge: x=200, width 80, new width 50 moves it to
    // 230.
    const bool derecha = (alignment_ == taRightJustify) != (layoutDirection() == Qt::RightToLeft);
    const int derechaAntes = x() + width();
    resize(r.width(), r.height());
    if (derecha)
        move(derechaAntes - r.width(), y());
}

void TqvBoton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    // Only the normal and modern looks shift the content when pressed; the bsEncarta look shows a
    // press with bold text.
    const int off = (down_ && (style_ == bsNormal || style_ == bsModern)) ? 1 : 0;
    const QColor cara = (down_ && colorWhenDown_.isValid()) ? colorWhenDown_ : color_;

    if (!transparent_) {
        if (style_ == bsModern) {
            // Top quarter fades from light to face, the rest from face back to light: for h=40 and
            // not pressed, rows 2 to 9 then 10 to 38.
            qvPintarDegradado(p, QRect(QPoint(2, 2), QPoint(w - 3, h / 4 + off - 1)), lightColor_, cara);
            qvPintarDegradado(p, QRect(QPoint(2, h / 4 + off), QPoint(w - 3, h - 2)), cara, lightColor_);
        } else {
            p.fillRect(rect(), cara);
        }
    }

    if (style_ == bsModern) {
        p.setPen(down_ ? shadowColor_ : cara);
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, w - 3, h - 3);
        p.setPen(shadowColor_);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    } else if (isEnabled() && (!flat_ || ratonEncima_ || down_)) {
        const QColor luz = down_ ? shadowColor_ : lightColor_;
        const QColor sombra = down_ ? lightColor_ : shadowColor_;
        p.setPen(luz);
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(sombra);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }

    QFont f = font();
    if (down_ && style_ == bsEncarta)
        f.setBold(true);
    p.setFont(f);
    p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : QColor(128, 128, 128));

    const QString texto = textoPintado();
    const QFontMetrics fm(f);
    const int tw = texto.isEmpty() ? 0 : fm.horizontalAdvance(texto);
    const int th = texto.isEmpty() ? 0 : fm.height();
    // Width of one frame of the strip; 0 frames means no glyph is drawn.
    const int gw = numGlyphs_ > 0 ? glyph_.width() / numGlyphs_ : 0;
    const int gh = glyph_.isNull() ? 0 : glyph_.height();
    const TqvBotonPosiciones pos = qvBotonPosiciones(layout_, alignment_, w, h, tw, th, gw, gh, off);

    p.save();
    // Clipped inside the one-pixel border so text cannot cover the bevel.
    p.setClipRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)));
    if (!texto.isEmpty())
        p.drawText(QRect(pos.texto, QSize(tw, th)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texto);
    p.restore();

    if (gw > 0) {
        // A disabled button uses the second frame when the strip has one.
        const int imagen = (!isEnabled() && numGlyphs_ > 1) ? 1 : 0;
        QPixmap trozo = glyph_.copy(imagen * gw, 0, gw, gh);
        // The bottom-left pixel's colour is the transparent one.
        const QImage img = trozo.toImage();
        const QColor transparente = img.pixelColor(0, img.height() - 1);
        trozo.setMask(QBitmap::fromImage(img.createMaskFromColor(transparente.rgb(), Qt::MaskInColor)));
        p.drawPixmap(pos.glifo, trozo);
    }
}

void TqvBoton::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    e->accept();
    // A free or up button goes down; a down grouped button goes up only when AllowAllUp is set.
    if (groupIndex_ == 0 || !down_)
        setDown(true);
    else if (allowAllUp_)
        setDown(false);
}

void TqvBoton::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    e->accept();
    const bool dentro = rect().contains(e->position().toPoint());
    // Ungrouped buttons pop up on any release; grouped ones keep their state.
    if (groupIndex_ == 0)
        setDown(false);
    if (!dentro || !isEnabled())
        return;
    if (!TeclasEnviar.isEmpty() && ControlTeclas) {
        // Typed into the target at once, before the click's own handling.
        ControlTeclas->setFocus();
        for (QChar c : TeclasEnviar) {
            // Each character is sent as an unknown key carrying the character as text.
            QKeyEvent pulsa(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent suelta(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(ControlTeclas, &pulsa);
            QCoreApplication::sendEvent(ControlTeclas, &suelta);
        }
    }
    emit clicked();
}

void TqvBoton::enterEvent(QEnterEvent*)
{
    // ratonEncima_ lets a flat button show its bevel while hovered.
    ratonEncima_ = true;
    repintar();
    emit OnMouseEnter();
}

void TqvBoton::leaveEvent(QEvent*)
{
    ratonEncima_ = false;
    repintar();
    emit OnMouseExit();
}

void TqvBoton::changeEvent(QEvent* e)
{
    // Enabled state changes text colour and bevel, and the font changes metrics, so both need a
    // repaint; the font change does not re-run the auto-size.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(e);
}
