#pragma once
// The module's own push button: paints itself in three looks, caption and an optional glyph
// strip in four layouts, can stay pressed as a member of a group of its parent, and reports the
// mouse entering and leaving. It never takes the keyboard focus (like a windowless control).
#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

enum TqvBotonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TqvBotonStyle { bsNormal, bsEncarta, bsModern };
enum TqvAlineacion { taLeftJustify, taRightJustify, taCenter };

// Where caption and glyph go (top-left corners, pressed offset included).
struct TqvBotonPosiciones {
    QPoint texto;
    QPoint glifo;
};
TqvBotonPosiciones qvBotonPosiciones(TqvBotonLayout layout, TqvAlineacion alineacion, int ancho, int alto,
                                     int tw, int th, int gw, int gh, int p);

class TqvBoton : public QWidget {
    Q_OBJECT
public:
    explicit TqvBoton(QWidget* parent = nullptr);
    ~TqvBoton() override;

    TqvAlineacion Alignment() const { return alignment_; }
    void setAlignment(TqvAlineacion a);
    bool AllowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool a) { allowAllUp_ = a; }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool a);
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);
    QColor Color() const { return color_; }
    void setColor(const QColor& c);
    QColor ColorWhenDown() const { return colorWhenDown_; } // invalid: none
    void setColorWhenDown(const QColor& c);
    bool Down() const { return down_; }
    void setDown(bool d);
    bool Flat() const { return flat_; }
    void setFlat(bool f);
    const QPixmap& Glyph() const { return glyph_; }
    void setGlyph(const QPixmap& g); // NumGlyphs := width div height
    int GroupIndex() const { return groupIndex_; }
    void setGroupIndex(int g) { groupIndex_ = g; }
    TqvBotonLayout Layout() const { return layout_; }
    void setLayout(TqvBotonLayout l);
    QColor LightColor() const { return lightColor_; }
    void setLightColor(const QColor& c);
    int NumGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int n);
    QColor ShadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c);
    TqvBotonStyle Style() const { return style_; }
    void setStyle(TqvBotonStyle s);
    bool Transparent() const { return transparent_; }
    void setTransparent(bool t);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool w);
    bool RatonEncima() const { return ratonEncima_; }

    // Characters typed into ControlTeclas on click, before `clicked` (plain characters).
    QString TeclasEnviar;
    QWidget* ControlTeclas = nullptr;

    // The text the caption measures as for AutoSize.
    virtual QString TextoMedir() const { return caption_; }

    // Colour depth of the display; the modern look needs more than 8 bits.
    static int (*profundidadPantalla)();

signals:
    void clicked();
    void OnMouseEnter();
    void OnMouseExit();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void repintar();
    void ajustarTamano();
    QString textoPintado() const;

    TqvAlineacion alignment_ = taLeftJustify;
    bool allowAllUp_ = false;
    bool autoSize_ = false;
    QString caption_;
    QColor color_;
    QColor colorWhenDown_;
    bool down_ = false;
    bool flat_ = false;
    QPixmap glyph_;
    int groupIndex_ = 0;
    TqvBotonLayout layout_ = blGlyphLeft;
    QColor lightColor_ = Qt::white;
    int numGlyphs_ = 0;
    QColor shadowColor_ = Qt::black;
    TqvBotonStyle style_ = bsNormal;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool ratonEncima_ = false;
};

// Vertical gradient of 32 bands between two colours over the rectangle.
class QPainter;
void qvPintarDegradado(QPainter& p, const QRect& area, const QColor& desde, const QColor& hasta);
