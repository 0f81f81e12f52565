/*
 * Tests TqvBoton: the text and glyph positions for each layout and alignment, grouping of down
 * buttons by parent, drawing while pressed and while hovered flat, disabled drawing with a
 * two-image glyph strip, the screen-depth fallback of the modern style, and keys typed before the
 * click. The drawing checks render the button onto a magenta-filled image and read pixel colours.
 */
#include "components/controls/qvBoton.h"
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QImage pintar(TqvBoton& b)
{
    QImage img(b.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    b.render(&img);
    return img;
}

// Leftmost column holding a pixel of the text colour.
int primeraColumnaDeTexto(const QImage& img, QColor color)
{
    // Skips a two-pixel border so frame lines are not taken for text. Returns -1 when no pixel has
    // the colour.
    for (int x = 2; x < img.width() - 2; ++x)
        for (int y = 2; y < img.height() - 2; ++y)
            if (img.pixelColor(x, y) == color)
                return x;
    return -1;
}

} // namespace

TEST(Boton, PosicionesPorLayoutYAlineacion)
{
    struct Caso {
        TqvBotonLayout l;
        TqvAlineacion a;
        int p;
        QPoint texto, glifo;
    };
    // Button 100x23, text 30x13, glyph 16x16.
    const Caso casos[] = {
        {blGlyphLeft, taLeftJustify, 0, {20, 5}, {4, 3}},
        {blGlyphLeft, taRightJustify, 0, {66, 5}, {50, 3}},
        {blGlyphLeft, taCenter, 1, {44, 6}, {28, 4}},
        {blGlyphRight, taLeftJustify, 0, {4, 5}, {34, 3}},
        {blGlyphRight, taRightJustify, 0, {50, 5}, {80, 3}},
        {blGlyphRight, taCenter, 0, {27, 5}, {57, 3}},
        {blGlyphTop, taLeftJustify, 0, {4, 13}, {4, -3}},
        {blGlyphTop, taRightJustify, 0, {66, 13}, {80, -3}},
        {blGlyphBottom, taCenter, 0, {35, -3}, {42, 10}},
    };
    for (const Caso& c : casos) {
        const TqvBotonPosiciones r = qvBotonPosiciones(c.l, c.a, 100, 23, 30, 13, 16, 16, c.p);
        EXPECT_EQ(r.texto, c.texto) << int(c.l) << "/" << int(c.a);
        EXPECT_EQ(r.glifo, c.glifo) << int(c.l) << "/" << int(c.a);
    }
}

// Only buttons with the same parent and the same group index form a group. Pressing b releases a,
// but fuera, which has no parent, stays down. A click on a down button keeps it down until
// AllowAllUp is set, and c never goes down.
TEST(Boton, GrupoDeTresYAllowAllUp)
{
    QWidget panel;
    TqvBoton a(&panel), b(&panel), c(&panel), fuera;
    for (TqvBoton* x : {&a, &b, &c, &fuera})
        x->setGroupIndex(1);
    a.setDown(true);
    fuera.setDown(true); // another parent: not in the group
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(b.Down());
    EXPECT_TRUE(fuera.Down());
    QTest::mouseClick(&b, Qt::LeftButton); // again: stays down
    EXPECT_TRUE(b.Down());
    b.setAllowAllUp(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.Down());
    EXPECT_FALSE(c.Down());
}

// A button without a group is down only while the mouse is held. Its caption is drawn one pixel
// further right while pressed, and the release emits clicked exactly once.
TEST(Boton, BotonSimplePulsadoSoloMientrasSeSostieneYDesplazaElTexto)
{
    TqvBoton b;
    b.setCaption("Aceptar");
    b.setAlignment(taCenter);
    const QColor tinta = b.palette().color(QPalette::WindowText);
    const int xSuelto = primeraColumnaDeTexto(pintar(b), tinta);
    QSignalSpy clicks(&b, &TqvBoton::clicked);
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(primeraColumnaDeTexto(pintar(b), tinta), xSuelto + 1);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(clicks.count(), 1);
}

// A flat button draws no frame until the mouse enters. It then has a white top-left corner and a
// black bottom-right one, OnMouseEnter fires once, and leaving restores the plain colour.
TEST(Boton, MarcoPlanoSoloConElRatonEncima)
{
    TqvBoton b;
    b.setFlat(true);
    b.setColor(QColor(200, 200, 200));
    EXPECT_EQ(pintar(b).pixelColor(0, 0), QColor(200, 200, 200));
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QSignalSpy dentro(&b, &TqvBoton::OnMouseEnter);
    QApplication::sendEvent(&b, &entra);
    EXPECT_TRUE(b.RatonEncima());
    EXPECT_EQ(dentro.count(), 1);
    EXPECT_EQ(pintar(b).pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(pintar(b).pixelColor(99, 22), QColor(Qt::black));
    QEvent sale(QEvent::Leave);
    QApplication::sendEvent(&b, &sale);
    EXPECT_EQ(pintar(b).pixelColor(0, 0), QColor(200, 200, 200));
}

// A 32x16 strip holds two 16-pixel glyphs. The second (blue) is drawn while disabled and the first
// (red) while enabled. The strip's bottom-left colour (green) is transparent, so the glyph's last
// row shows the button colour. Disabled also drops the frame and draws the text grey.
TEST(Boton, DeshabilitadoGrisSinMarcoYSegundaImagen)
{
    TqvBoton b;
    b.setColor(QColor(200, 200, 200));
    QPixmap tira(32, 16);
    {
        QPainter p(&tira);
        p.fillRect(0, 0, 16, 16, Qt::red);
        p.fillRect(16, 0, 16, 16, Qt::blue);
        p.fillRect(0, 15, 32, 1, Qt::green); // bottom-left colour: transparent
    }
    b.setGlyph(tira);
    EXPECT_EQ(b.NumGlyphs(), 2);
    b.setCaption("X");
    b.setEnabled(false);
    const QImage img = pintar(b);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(200, 200, 200)); // no frame
    EXPECT_EQ(img.pixelColor(4 + 8, 3 + 4), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(4 + 8, 3 + 15), QColor(200, 200, 200)); // transparent row
    int masOscuro = 255;                                             // of the text, right of the glyph
    // Starts at x 21, right of the glyph that covers 4 to 19, so no glyph pixel can be the
    // darkest.
    for (int x = 21; x < 98; ++x)
        for (int y = 2; y < 21; ++y)
            masOscuro = std::min(masOscuro, qGray(img.pixel(x, y)));
    EXPECT_NEAR(masOscuro, 128, 12); // grey, not black
    b.setEnabled(true);
    EXPECT_EQ(pintar(b).pixelColor(4 + 8, 3 + 4), QColor(Qt::red));
    b.setGlyph(QPixmap());
    EXPECT_EQ(b.NumGlyphs(), 0);
}

// The modern style falls back to normal when profundidadPantalla reports 8 bits and is kept at 32.
// The old hook is put back at the end for the tests that follow.
TEST(Boton, EstiloModernoEnPantallaDe256ColoresQuedaNormal)
{
    auto antes = TqvBoton::profundidadPantalla;
    TqvBoton::profundidadPantalla = [] { return 8; };
    TqvBoton b;
    b.setStyle(bsModern);
    EXPECT_EQ(b.Style(), bsNormal);
    TqvBoton::profundidadPantalla = [] { return 32; };
    b.setStyle(bsModern);
    EXPECT_EQ(b.Style(), bsModern);
    EXPECT_EQ(b.Alignment(), taCenter);
    TqvBoton::profundidadPantalla = antes;
}

// The keys in TeclasEnviar reach ControlTeclas before clicked is emitted, so a handler of clicked
// already sees "ab" in the edit.
TEST(Boton, TeclasEnviarSeTecleanEnElControlAntesDelClick)
{
    QWidget w;
    auto* destino = new QLineEdit(&w);
    auto* b = new TqvBoton(&w);
    b->TeclasEnviar = "ab";
    b->ControlTeclas = destino;
    QString alPulsar;
    QObject::connect(b, &TqvBoton::clicked, [&] { alPulsar = destino->text(); });
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(alPulsar, "ab");
}
