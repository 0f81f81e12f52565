/*
 * Animates and paints the busy bar. A TDistractBar owns at most one pattern object, which
 * reconstruirAnimacion rebuilds whenever animation or process changes. Each timer tick steps that
 * pattern every processSkip_+1 ticks and moves the caption offset every textSkipTicks_+1 ticks.
 * Patterns change only the 32-bit mask of lit bars, through ClearMask and SetBarEnabled, inside a
 * BeginUpdate/EndUpdate pair so that a step with several changes asks for one repaint. Painting
 * splits the length into equal bars and shades each bar by (i+1)/BarCount between its start and
 * end colour.
 */
#include "services/distbar/DistBar.h"
#include "platform/error/Error.h"
#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <stdexcept>

namespace {

// Callers keep i below 32, since shifting a 32-bit value by 32 or more is undefined.
quint32 Bit(int i)
{
    return quint32(1) << i;
}

// Holds painting back for the length of a step, even when the step throws.
struct Actualizacion {
    TDistractBar* bar;
    // Pairs nest: when Tick's own Actualizacion wraps a pattern's, only the outer EndUpdate brings
    // the count to zero and asks for a paint.
    explicit Actualizacion(TDistractBar* b) : bar(b) { bar->BeginUpdate(); }
    ~Actualizacion() { bar->EndUpdate(); }
};

} // namespace

// --- animation patterns ---------------------------------------------------------------

TDistractBarAnimateProcess::TDistractBarAnimateProcess(TDistractBar* bar) : Bar(bar)
{
    // A virtual call from a constructor resolves to this class, so this runs the base Initialize;
    // the same holds for Finalize in the destructor.
    Initialize();
}

TDistractBarAnimateProcess::~TDistractBarAnimateProcess()
{
    Finalize();
}

void TDistractBarAnimateProcess::Stop()
{
    // Leaves every bar dark when the pattern is dropped, since reconstruirAnimacion calls Stop
    // before releasing it.
    Bar->ClearMask();
}

void TDBAProcessToLeft::Reset()
{
    posicion_ = 0;
}

void TDBAProcessToLeft::Step()
{
    Actualizacion a(Bar);
    // Wraps at the start of the step, so with 10 bars the lit bar runs 0..9 and then 0 again.
    if (posicion_ > Bar->BarCount() - 1)
        posicion_ = 0;
    Bar->ClearMask();
    Bar->SetBarEnabled(posicion_, true);
    ++posicion_;
}

void TDBAProcessToRight::Reset()
{
    posicion_ = Bar->BarCount() - 1;
}

void TDBAProcessToRight::Step()
{
    Actualizacion a(Bar);
    if (posicion_ < 0)
        posicion_ = Bar->BarCount(); // one past the last bar: a dark step
    Bar->ClearMask();
    Bar->SetBarEnabled(posicion_, true);
    --posicion_;
}

void TDBAProcessBounce::Reset()
{
    posicion_ = 0;
    adelante_ = true;
}

void TDBAProcessBounce::Step()
{
    Actualizacion a(Bar);
    const int n = Bar->BarCount();
    // Turns at the ends without repeating the end bar: with 5 bars, the lit bar runs
    // 0,1,2,3,4,3,2,1,0,1 and so on.
    if (adelante_ && posicion_ > n - 1) {
        posicion_ = n - 2;
        adelante_ = false;
    } else if (!adelante_ && posicion_ < 0) {
        posicion_ = 1;
        adelante_ = true;
    }
    Bar->ClearMask();
    Bar->SetBarEnabled(posicion_, true);
    posicion_ += adelante_ ? 1 : -1;
}

void TDBAProcessDouble::Reset()
{
    izquierda_ = 0;
    derecha_ = Bar->BarCount() - 1;
}

void TDBAProcessDouble::Step()
{
    Actualizacion a(Bar);
    const int n = Bar->BarCount();
    // The two lit bars cross and each wraps on its own: with 4 bars, the pairs are
    // (0,3),(1,2),(2,1),(3,0) and then (0,3) again.
    if (izquierda_ > n - 1)
        izquierda_ = 0;
    if (derecha_ < 0)
        derecha_ = n - 1;
    Bar->ClearMask();
    Bar->SetBarEnabled(izquierda_, true);
    Bar->SetBarEnabled(derecha_, true);
    ++izquierda_;
    --derecha_;
}

void TDBAProcessRandom::Reset()
{
    azar_.seed(quint32(QDateTime::currentMSecsSinceEpoch()));
}

void TDBAProcessRandom::Step()
{
    Actualizacion a(Bar);
    Bar->ClearMask();
    const int n = Bar->BarCount();
    // Keeps only the n low bits so bars past the end stay dark; at 32 or more the full mask is
    // used, avoiding the out-of-range shift Bit(32). With 10 bars, Bit(10)-1 is 0x3FF.
    const quint32 todos = n >= 32 ? 0xFFFFFFFFu : Bit(n) - 1;
    Bar->SetEnableMask(azar_.generate() & todos);
}

void TDBAProcessFillLeft::Reset()
{
    encender_ = true;
    posicion_ = 0;
    // Step changes one bar at a time, so the bars are cleared here; otherwise bars lit by an
    // earlier pattern would stay on.
    Bar->ClearMask();
}

void TDBAProcessFillLeft::Step()
{
    Actualizacion a(Bar);
    // Turns bars on one by one from the first, then off in the same order: with 3 bars, 0,1,2 go
    // on, then 0,1,2 go off, then on again.
    Bar->SetBarEnabled(posicion_, encender_);
    if (++posicion_ > Bar->BarCount() - 1) {
        posicion_ = 0;
        encender_ = !encender_;
    }
}

void TDBAProcessFillRight::Reset()
{
    encender_ = true;
    posicion_ = Bar->BarCount() - 1;
    Bar->ClearMask();
}

void TDBAProcessFillRight::Step()
{
    Actualizacion a(Bar);
    Bar->SetBarEnabled(posicion_, encender_);
    // Mirror of FillLeft, running from the last bar to the first.
    if (--posicion_ < 0) {
        posicion_ = Bar->BarCount() - 1;
        encender_ = !encender_;
    }
}

void TDBAProcessFillBounce::Reset()
{
    encender_ = true;
    posicion_ = 0;
    adelante_ = true;
    Bar->ClearMask();
}

void TDBAProcessFillBounce::Step()
{
    Actualizacion a(Bar);
    const int n = Bar->BarCount();
    // Direction flips only after a fill, so each emptying runs back the way the fill came: with 3
    // bars, 0,1,2 go on, 2,1,0 go off, 2,1,0 go on, 0,1,2 go off, and then it repeats.
    Bar->SetBarEnabled(posicion_, encender_);
    if (adelante_) {
        if (++posicion_ > n - 1) {
            if (encender_) {
                posicion_ = n - 1;
                adelante_ = false;
            } else {
                posicion_ = 0;
            }
            encender_ = !encender_;
        }
    } else if (--posicion_ < 0) {
        if (encender_) {
            posicion_ = 0;
            adelante_ = true;
        } else {
            posicion_ = n - 1;
        }
        encender_ = !encender_;
    }
}

// --- the bar ----------------------------------------------------------------------------

TDistractBar::TDistractBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: nothing to erase
    // Starts with the palette's button colour, which stays until SetBackGroundColor is called.
    backGround_ = palette().color(QPalette::Button);
    setFont(QFont(QStringLiteral("Arial"), 10));
    resize(150, 20);
    timer_ = new QTimer(this);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &TDistractBar::Tick);
}

TDistractBar::~TDistractBar()
{
    // Set before SetAnimated(false): the pattern's Stop clears the mask, and PaintLocked skips
    // update() once this is set.
    destroying_ = true;
    SetAnimated(false);
}

void TDistractBar::SetAnimated(bool value)
{
    // Setting the same value does nothing, so repeated calls neither restart the timer nor reset
    // the pattern.
    if (value == animated_)
        return;
    animated_ = value;
    if (value) {
        // animated_ is already true here, which reconstruirAnimacion needs before it builds a
        // pattern; ultimoTick_ starts here so PonerAlDia waits a full interval before its first
        // catch-up tick.
        reconstruirAnimacion();
        timer_->setInterval(interval_);
        ultimoTick_.start();
        timer_->start();
    } else {
        timer_->stop();
        // With animated_ false this only stops and drops the pattern, leaving every bar dark.
        reconstruirAnimacion();
    }
}

void TDistractBar::reconstruirAnimacion()
{
    if (animacion_) {
        animacion_->Stop();
        animacion_.reset();
    }
    // The counters restart, so with skip k a new pattern takes its first step on tick k+1.
    processTicks_ = 0;
    textTicks_ = 0;
    // Nothing is built while stopped, so SetProcess on a stopped bar only records the choice until
    // SetAnimated(true).
    if (!animated_ || process_ == apNone)
        return;
    switch (process_) {
    case apToLeft:
        animacion_ = std::make_unique<TDBAProcessToLeft>(this);
        break;
    case apToRight:
        animacion_ = std::make_unique<TDBAProcessToRight>(this);
        break;
    case apBounce:
        animacion_ = std::make_unique<TDBAProcessBounce>(this);
        break;
    case apDouble:
        animacion_ = std::make_unique<TDBAProcessDouble>(this);
        break;
    case apRandom:
        animacion_ = std::make_unique<TDBAProcessRandom>(this);
        break;
    case apFillLeft:
        animacion_ = std::make_unique<TDBAProcessFillLeft>(this);
        break;
    case apFillRight:
        animacion_ = std::make_unique<TDBAProcessFillRight>(this);
        break;
    case apFillBounce:
        animacion_ = std::make_unique<TDBAProcessFillBounce>(this);
        break;
    case apNone:
        break;
    }
    if (animacion_)
        animacion_->Reset();
}

void TDistractBar::SetCaption(const QString& value)
{
    caption_ = value;
    PaintLocked();
}

void TDistractBar::SetBarSpacing(int value)
{
    if (value < 0)
        throw Error(QStringLiteral("Invalid width"));
    barSpacing_ = value;
    PaintLocked();
}

void TDistractBar::SetBarCount(int value)
{
    if (value <= 0)
        throw Error(QStringLiteral("Invalid count"));
    // A live pattern is reset so its positions start within the new count.
    barCount_ = value;
    if (animacion_)
        animacion_->Reset();
    PaintLocked();
}

// Each generated setter stores the colour and asks for one repaint through PaintLocked.
#define TRAMEXA_SETTER_COLOR(Nombre, campo)                                                                  \
    void TDistractBar::Set##Nombre(const QColor& c)                                                          \
    {                                                                                                        \
        campo = c;                                                                                           \
        PaintLocked();                                                                                       \
    }
TRAMEXA_SETTER_COLOR(BackGroundColor, backGround_)
TRAMEXA_SETTER_COLOR(BarColorOn, colorOn_)
TRAMEXA_SETTER_COLOR(BarColorOff, colorOff_)
TRAMEXA_SETTER_COLOR(LineColor, lineColor_)
TRAMEXA_SETTER_COLOR(BarColorOnEnd, colorOnEnd_)
TRAMEXA_SETTER_COLOR(BarColorOffEnd, colorOffEnd_)
TRAMEXA_SETTER_COLOR(LineColorEnd, lineColorEnd_)
TRAMEXA_SETTER_COLOR(FontColor, fontColor_)
TRAMEXA_SETTER_COLOR(FontColorEnd, fontColorEnd_)
#undef TRAMEXA_SETTER_COLOR

void TDistractBar::SetEnableMask(quint32 value)
{
    mask_ = value;
    PaintLocked();
}

void TDistractBar::SetInterval(int ms)
{
    // Always stored, but applied to the timer only while it runs; SetAnimated(true) applies the
    // stored value when it starts the timer.
    interval_ = ms;
    if (timer_->isActive())
        timer_->setInterval(ms);
}

void TDistractBar::SetProcess(TDBAnimProcessType value)
{
    process_ = value;
    reconstruirAnimacion();
}

void TDistractBar::SetTextSkip(int value)
{
    if (value < 0)
        throw Error(QStringLiteral("Invalid value"));
    textSkip_ = value;
    PaintLocked();
}

void TDistractBar::SetTextAnim(TDBTextAnimType value)
{
    // Puts the caption back at offset 0, moving forward, and asks for no repaint; the next tick or
    // paint shows the change.
    textAnim_ = value;
    textSkip_ = 0;
    textForward_ = true;
}

void TDistractBar::SetBarBorderWidth(int value)
{
    if (value <= 0)
        throw Error(QStringLiteral("Invalid width"));
    borderWidth_ = value;
    PaintLocked();
}

void TDistractBar::SetOptions(TDBShowOptions value)
{
    options_ = value;
    PaintLocked();
}

void TDistractBar::SetOrientation(TDBOrientation value)
{
    orientation_ = value;
    PaintLocked();
}

void TDistractBar::SetAnimProcessSkip(int value)
{
    if (value < 0)
        throw Error(QStringLiteral("Invalid value"));
    // Takes effect at the next tick's comparison and asks for no repaint, since nothing on screen
    // changes.
    processSkip_ = value;
}

void TDistractBar::SetAnimTextSkip(int value)
{
    if (value < 0)
        throw Error(QStringLiteral("Invalid value"));
    textSkipTicks_ = value;
}

void TDistractBar::BeginUpdate()
{
    ++updateCount_;
}

void TDistractBar::EndUpdate()
{
    // An extra EndUpdate at zero is ignored instead of driving the count negative.
    if (updateCount_ > 0 && --updateCount_ == 0)
        PaintLocked();
}

void TDistractBar::ClearMask()
{
    SetEnableMask(0);
}

void TDistractBar::SetBarEnabled(int bar, bool lit)
{
    // Bars past 31 have no bit in the mask, so with more than 32 bars those bars stay dark.
    if (bar < 0 || bar >= barCount_ || bar > 31)
        return;
    SetEnableMask(lit ? (mask_ | Bit(bar)) : (mask_ & ~Bit(bar)));
}

bool TDistractBar::IsBarEnabled(int bar) const
{
    return bar >= 0 && bar < barCount_ && bar <= 31 && (mask_ & Bit(bar)) != 0;
}

void TDistractBar::pasoTexto()
{
    const int n = barCount_;
    switch (textAnim_) {
    case taToLeft:
        // The offset moves one bar per text step and wraps over BarCount: with 10 bars it runs
        // 0..9 and then 0.
        if (++textSkip_ > n - 1)
            textSkip_ = 0;
        break;
    case taToRight:
        if (--textSkip_ < 0)
            textSkip_ = n - 1;
        break;
    case taBounce:
        // Turns without repeating an end offset: with 10 bars and a 4-letter caption, the offset
        // runs 1..6, then 5..0, then 1 again; at offset 6 the last letter sits on the last bar.
        if (textForward_) {
            ++textSkip_;
            if (caption_.size() + textSkip_ > n) {
                textSkip_ = n - int(caption_.size()) - 1;
                textForward_ = false;
            }
        } else if (--textSkip_ < 0) {
            textSkip_ = 1;
            textForward_ = true;
        }
        break;
    case taNone:
        break;
    }
}

void TDistractBar::Tick()
{
    if (destroying_ || !animated_)
        return;
    // Restarted before stepping, so PonerAlDia measures from the latest tick, whether that tick
    // came from the timer or from PonerAlDia.
    ultimoTick_.start();
    {
        // Both steps run inside one update, so each tick ends with exactly one repaint request
        // from EndUpdate; that request also shows a text step, which asks for none by itself.
        Actualizacion a(this);
        if (++processTicks_ > processSkip_) {
            processTicks_ = 0;
            if (animacion_)
                animacion_->Step();
        }
        if (++textTicks_ > textSkipTicks_) {
            textTicks_ = 0;
            if (textAnim_ != taNone)
                pasoTexto();
        }
    }
    // Called after the update block closes, so a handler that changes the bar gets its own repaint
    // request.
    if (OnAnimate)
        OnAnimate(this);
}

void TDistractBar::PaintLocked()
{
    // While a BeginUpdate is open the request is dropped, and the closing EndUpdate makes up for
    // it.
    if (updateCount_ == 0 && !destroying_)
        update();
}

void TDistractBar::PonerAlDia()
{
    // Catches up at most one tick however long the thread was busy, then paints synchronously,
    // since no event loop will deliver update().
    if (animated_ && ultimoTick_.isValid() && ultimoTick_.elapsed() >= interval_)
        Tick();
    if (isVisible())
        repaint();
}

QColor TDistractBar::Mezclar(const QColor& a, const QColor& b, double f)
{
    auto canal = [f](int x, int y) {
        // e is the channel distance scaled by f and truncated, so f=0 keeps a and f=1 gives b; red
        // 0 toward 255 at f=0.5 gives 127.
        const int e = int(std::abs(x - y) * f);
        return (x < y ? x + e : x - e) & 0xFF;
    };
    return QColor(canal(a.red(), b.red()), canal(a.green(), b.green()), canal(a.blue(), b.blue()));
}

void TDistractBar::paintEvent(QPaintEvent*)
{
    if (destroying_)
        return;
    QPainter p(this);
    const int n = barCount_;
    const int l = orientation_ == boVertical ? height() : width();
    // The length minus all gaps is split equally and truncated, and the leftover pixels become a
    // margin, half of it before the first bar. Example: width 150, 10 bars and spacing 3 give
    // s=(150-27)/10=12, resto=150-120-27=3 and margen=1.
    const int s = (l - (n - 1) * barSpacing_) / n;
    const int resto = l - n * s - barSpacing_ * (n - 1);
    const int margen = resto / 2;
    p.fillRect(rect(), backGround_);
    for (int i = 0; i < n; ++i)
        dibujarBarra(p, i, margen + i * (s + barSpacing_), s);
}

void TDistractBar::dibujarBarra(QPainter& p, int i, int o, int s)
{
    // The factor runs from 1/n at the first bar to 1 at the last, so the last bar always takes the
    // end colour exactly.
    const double f = double(i + 1) / barCount_;
    QRect r = orientation_ == boVertical ? QRect(QPoint(0, o), QPoint(width(), o + s))
                                         : QRect(QPoint(o, 0), QPoint(o + s, height()));
    // Right and bottom edges exclusive, as the bars are laid out edge to edge.
    r.adjust(0, 0, -1, -1);
    const int w = borderWidth_;
    // With 3D on, the face shrinks by the border width to leave room for the shadow drawn at the
    // end.
    if (options_ & doBar3d)
        r.adjust(0, 0, -w, -w);

    QColor relleno;
    if (IsBarEnabled(i))
        relleno = (options_ & doColorOnUseEnd) && colorOn_ != colorOnEnd_ ? Mezclar(colorOn_, colorOnEnd_, f)
                                                                          : colorOn_;
    else
        relleno = (options_ & doColorOffUseEnd) && colorOff_ != colorOffEnd_
            ? Mezclar(colorOff_, colorOffEnd_, f)
            : colorOff_;
    p.fillRect(r, relleno);

    if (options_ & doDrawLine) {
        const QColor linea = (options_ & doLineUseEnd) && lineColor_ != lineColorEnd_
            ? Mezclar(lineColor_, lineColorEnd_, f)
            : lineColor_;
        p.setPen(linea);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1)); // a stroked rect grows by the pen width
    }
    if (options_ & doDrawText) {
        // k is the 1-based caption letter for bar i, shifted by textSkip_, and a non-positive
        // result wraps by BarCount. With offset 2, bar 2 shows letter 1; with offset 8 of 10 bars,
        // bar 0 shows letter 3.
        int k = i - textSkip_ + 1;
        if (k <= 0)
            k += barCount_;
        // Bars that fall past the caption's end get no text.
        if (k >= 1 && k <= caption_.size()) {
            const QColor letra = (options_ & doFontUseEnd) && fontColor_ != fontColorEnd_
                ? Mezclar(fontColor_, fontColorEnd_, f)
                : fontColor_;
            p.setFont(font());
            p.setPen(letra);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption_.mid(k - 1, 1));
        }
    }
    // The shadow is drawn last, on top: a black strip w pixels thick below the face and another to
    // its right, both offset by w.
    if (options_ & doBar3d) {
        p.fillRect(QRect(QPoint(r.left() + w, r.bottom() + 1), QPoint(r.right() + w, r.bottom() + w)),
                   Qt::black);
        p.fillRect(QRect(QPoint(r.right() + 1, r.top() + w), QPoint(r.right() + w, r.bottom() + w)),
                   Qt::black);
    }
}
