#pragma once
// Busy bar: a row (or column) of bars lit by an animation pattern, with an optional caption
// spread one letter per bar and colour gradients from the first to the last bar.
// Everything runs on the GUI thread: a QTimer drives the ticks, and PonerAlDia() lets a busy
// GUI thread move and paint the bar between its own steps.
#include <QColor>
#include <QElapsedTimer>
#include <QFlags>
#include <QRandomGenerator>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;

enum TDBAnimProcessType {
    apNone,
    apToLeft,
    apToRight,
    apBounce,
    apDouble,
    apRandom,
    apFillLeft,
    apFillRight,
    apFillBounce
};
enum TDBTextAnimType { taNone, taToLeft, taToRight, taBounce };
enum TDBShowOption {
    doDrawLine = 0x01,
    doDrawText = 0x02,
    doColorOnUseEnd = 0x04,
    doColorOffUseEnd = 0x08,
    doLineUseEnd = 0x10,
    doFontUseEnd = 0x20,
    doBar3d = 0x40
};
Q_DECLARE_FLAGS(TDBShowOptions, TDBShowOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBShowOptions)
enum TDBOrientation { boHorizontal, boVertical };

class TDistractBar;

// One animation pattern; descendants keep their own positions.
class TDistractBarAnimateProcess {
public:
    explicit TDistractBarAnimateProcess(TDistractBar* bar);
    virtual ~TDistractBarAnimateProcess();
    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual void Reset() {}
    virtual void Step() {}
    virtual void Stop();

protected:
    TDistractBar* Bar;
};

class TDistractBar : public QWidget {
    Q_OBJECT
public:
    explicit TDistractBar(QWidget* parent = nullptr);
    ~TDistractBar() override;

    bool Animated() const { return animated_; }
    void SetAnimated(bool value);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& value);
    int BarSpacing() const { return barSpacing_; }
    void SetBarSpacing(int value); // below 0: "Invalid width"
    int BarCount() const { return barCount_; }
    void SetBarCount(int value); // 0 or below: "Invalid count"
    QColor BackGroundColor() const { return backGround_; }
    void SetBackGroundColor(const QColor& c);
    QColor BarColorOn() const { return colorOn_; }
    void SetBarColorOn(const QColor& c);
    QColor BarColorOff() const { return colorOff_; }
    void SetBarColorOff(const QColor& c);
    QColor LineColor() const { return lineColor_; }
    void SetLineColor(const QColor& c);
    QColor BarColorOnEnd() const { return colorOnEnd_; }
    void SetBarColorOnEnd(const QColor& c);
    QColor BarColorOffEnd() const { return colorOffEnd_; }
    void SetBarColorOffEnd(const QColor& c);
    QColor LineColorEnd() const { return lineColorEnd_; }
    void SetLineColorEnd(const QColor& c);
    QColor FontColor() const { return fontColor_; } // colour of the control's font
    void SetFontColor(const QColor& c);
    QColor FontColorEnd() const { return fontColorEnd_; }
    void SetFontColorEnd(const QColor& c);
    quint32 EnableMask() const { return mask_; }
    void SetEnableMask(quint32 value);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TDBAnimProcessType Process() const { return process_; }
    void SetProcess(TDBAnimProcessType value);
    int TextSkip() const { return textSkip_; }
    void SetTextSkip(int value); // below 0: "Invalid value"
    TDBTextAnimType TextAnim() const { return textAnim_; }
    void SetTextAnim(TDBTextAnimType value);
    int BarBorderWidth() const { return borderWidth_; }
    void SetBarBorderWidth(int value); // 0 or below: "Invalid width"
    TDBShowOptions Options() const { return options_; }
    void SetOptions(TDBShowOptions value);
    TDBOrientation Orientation() const { return orientation_; }
    void SetOrientation(TDBOrientation value);
    int AnimProcessSkip() const { return processSkip_; }
    void SetAnimProcessSkip(int value); // below 0: "Invalid value"
    int AnimTextSkip() const { return textSkipTicks_; }
    void SetAnimTextSkip(int value); // below 0: "Invalid value"

    std::function<void(TDistractBar* sender)> OnAnimate; // after every tick

    // Used by the animation patterns.
    void BeginUpdate();
    void EndUpdate(); // from 1 to 0 repaints
    void ClearMask();
    void SetBarEnabled(int bar, bool lit); // outside 0..BarCount-1 (or past bit 31): ignored
    bool IsBarEnabled(int bar) const;
    void Tick();        // one animation tick (the timer calls it)
    void PaintLocked(); // repaint request of the setters

    // For a GUI thread that does not return to its event loop during a run: takes the tick
    // that is due, if any, and paints the bar at once.
    void PonerAlDia();

    // Blends colour a toward b by f (0..1), channel by channel, truncating.
    static QColor Mezclar(const QColor& a, const QColor& b, double f);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reconstruirAnimacion();
    void pasoTexto();
    void dibujarBarra(class QPainter& p, int i, int offset, int size);

    bool destroying_ = false;
    int updateCount_ = 0;
    bool animated_ = false;
    QString caption_;
    int barSpacing_ = 3;
    int barCount_ = 10;
    QColor backGround_;
    QColor colorOn_{0, 255, 0}, colorOff_{0, 128, 0}, lineColor_{Qt::black};
    QColor colorOnEnd_{0, 255, 0}, colorOffEnd_{0, 128, 0}, lineColorEnd_{Qt::black};
    QColor fontColor_{Qt::black}, fontColorEnd_{Qt::black};
    quint32 mask_ = 0;
    int interval_ = 100;
    TDBAnimProcessType process_ = apNone;
    int textSkip_ = 0;
    TDBTextAnimType textAnim_ = taNone;
    int borderWidth_ = 1;
    TDBShowOptions options_ = TDBShowOptions(doDrawLine | doDrawText);
    TDBOrientation orientation_ = boHorizontal;
    int processSkip_ = 0;
    int textSkipTicks_ = 0;
    int processTicks_ = 0;
    int textTicks_ = 0;
    bool textForward_ = true;
    QTimer* timer_ = nullptr;
    QElapsedTimer ultimoTick_;
    std::unique_ptr<TDistractBarAnimateProcess> animacion_;
};

class TDBAProcessToLeft : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    int posicion_ = 0;
};

class TDBAProcessToRight : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    int posicion_ = 0;
};

class TDBAProcessBounce : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    int posicion_ = 0;
    bool adelante_ = true;
};

class TDBAProcessDouble : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    int izquierda_ = 0;
    int derecha_ = 0;
};

class TDBAProcessRandom : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    QRandomGenerator azar_;
};

class TDBAProcessFillLeft : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    bool encender_ = true;
    int posicion_ = 0;
};

class TDBAProcessFillRight : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    bool encender_ = true;
    int posicion_ = 0;
};

class TDBAProcessFillBounce : public TDistractBarAnimateProcess {
public:
    using TDistractBarAnimateProcess::TDistractBarAnimateProcess;
    void Reset() override;
    void Step() override;

private:
    bool encender_ = true;
    int posicion_ = 0;
    bool adelante_ = true;
};
