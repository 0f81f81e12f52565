/*
 * Exercises the distraction bar widget through its setters, Tick and painting. The helpers build a
 * bar, advance it tick by tick and record which bars are lit, so each animation pattern can be
 * compared with an expected sequence of frames. Other tests check that rejected property values
 * keep the previous value, that the caption scrolls through TextSkip, and that geometry and
 * colours are right when read back from grab(). The last test checks that the bar's own timer
 * drives OnAnimate. Each test builds its own bar, so no state passes between tests.
 */
#include "services/distbar/DistBar.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Lit bars as text, e.g. "0,4"; "-" when none.
std::string Encendidas(const TDistractBar& b)
{
    // Indices are visited in ascending order, so the text is always sorted and can be compared as
    // a plain string. The comma goes in only after the first lit index.
    std::string s;
    for (int i = 0; i < b.BarCount(); ++i)
        if (b.IsBarEnabled(i))
            s += (s.empty() ? "" : ",") + std::to_string(i);
    // An empty result becomes "-", so an all-dark frame still shows up as its own entry in a
    // sequence.
    return s.empty() ? "-" : s;
}

// The lit bars are recorded after each Tick, so the first entry is the frame that the first tick
// produces. Animation is switched on only after the count and process are set.
std::vector<std::string> Secuencia(TDBAnimProcessType proceso, int barras, int ticks)
{
    TDistractBar b;
    b.SetBarCount(barras);
    b.SetProcess(proceso);
    b.SetAnimated(true);
    std::vector<std::string> r;
    for (int i = 0; i < ticks; ++i) {
        b.Tick();
        r.push_back(Encendidas(b));
    }
    return r;
}

using V = std::vector<std::string>;

} // namespace

TEST(DistBar, PatronesDeAnimacion)
{
    EXPECT_EQ(Secuencia(apToLeft, 4, 6), (V{"0", "1", "2", "3", "0", "1"}));
    // With ten bars, apToRight runs from bar 9 down to 0 and then gives one frame with no bar lit
    // before it restarts at 9. On four bars, apToLeft wraps straight from 3 to 0.
    EXPECT_EQ(Secuencia(apToRight, 10, 12), (V{"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "-", "9"}));
    // Bounce turns at each end without repeating the end bar: 0 up to 4, back to 0, then on to 1.
    EXPECT_EQ(Secuencia(apBounce, 5, 10), (V{"0", "1", "2", "3", "4", "3", "2", "1", "0", "1"}));
    // Two bars move inward from both ends and meet at bar 2 on five bars. They then move back out,
    // and the end pair is held for two ticks.
    EXPECT_EQ(Secuencia(apDouble, 5, 6), (V{"0,4", "1,3", "2", "1,3", "0,4", "0,4"}));
    // Three ticks fill from the left, two more clear from the left, then one dark frame comes
    // before the pattern restarts.
    EXPECT_EQ(Secuencia(apFillLeft, 3, 7), (V{"0", "0,1", "0,1,2", "1,2", "2", "-", "0"}));
    EXPECT_EQ(Secuencia(apFillRight, 3, 7), (V{"2", "1,2", "0,1,2", "0,1", "0", "-", "2"}));
    // Fill forward, clear backward, fill backward, clear forward, and again.
    EXPECT_EQ(Secuencia(apFillBounce, 3, 13),
              (V{"0", "0,1", "0,1,2", "0,1", "0", "-", "2", "1,2", "0,1,2", "1,2", "2", "-", "0"}));
    // apNone leaves every bar dark even while animated.
    EXPECT_EQ(Secuencia(apNone, 3, 2), (V{"-", "-"}));
}

TEST(DistBar, RellenoDeVeintiochoBarras)
{
    TDistractBar b;
    b.SetBarCount(28);
    b.SetProcess(apFillLeft);
    b.SetAnimated(true);
    for (int i = 0; i < 28; ++i)
        b.Tick();
    // Bit i of EnableMask is bar i, so all 28 lit is (1u << 28) - 1, the low 28 bits set. Clearing
    // then takes another 28 ticks, as it takes three on three bars.
    EXPECT_EQ(b.EnableMask(), (1u << 28) - 1);
    for (int i = 0; i < 28; ++i)
        b.Tick();
    EXPECT_EQ(b.EnableMask(), 0u);
}

TEST(DistBar, AleatorioDentroDelRango)
{
    TDistractBar b;
    b.SetBarCount(5);
    b.SetProcess(apRandom);
    b.SetAnimated(true);
    for (int i = 0; i < 50; ++i) {
        b.Tick();
        // With five bars every mask must stay below 1 << 5 = 32, so the random pattern never sets
        // a bit past bar 4.
        EXPECT_LT(b.EnableMask(), 32u);
    }
}

TEST(DistBar, SaltosDeTicksYApagado)
{
    TDistractBar b;
    b.SetBarCount(10);
    b.SetProcess(apToLeft);
    b.SetAnimProcessSkip(2);
    b.SetAnimated(true);
    int avisos = 0;
    b.OnAnimate = [&avisos, &b](TDistractBar* sender) {
        EXPECT_EQ(sender, &b);
        ++avisos;
    };
    V r;
    for (int i = 0; i < 7; ++i) {
        b.Tick();
        r.push_back(Encendidas(b));
    }
    // With AnimProcessSkip at 2, the pattern advances only on every third tick. Ticks 1 and 2 stay
    // dark, ticks 3 to 5 show bar 0, and tick 6 moves to bar 1.
    EXPECT_EQ(r, (V{"-", "-", "0", "0", "0", "1", "1"}));
    // OnAnimate fires on every tick, skipped ones included, so it counts all 7.
    EXPECT_EQ(avisos, 7);
    // Switching off stops the pattern and leaves every bar dark; ticks then do nothing.
    b.SetAnimated(false);
    EXPECT_EQ(b.EnableMask(), 0u);
    b.Tick();
    EXPECT_EQ(avisos, 7);
}

TEST(DistBar, ValoresRechazadosConservanElAnterior)
{
    TDistractBar b;
    // Each case pairs a setter call that has an invalid argument with a getter, the expected
    // exception text and the default value the getter must still return.
    struct Caso {
        std::function<void()> poner;
        std::function<int()> leer;
        const char* mensaje;
        int anterior;
    } casos[] = {
        {[&] { b.SetBarCount(0); }, [&] { return b.BarCount(); }, "Invalid count", 10},
        {[&] { b.SetBarSpacing(-1); }, [&] { return b.BarSpacing(); }, "Invalid width", 3},
        {[&] { b.SetBarBorderWidth(0); }, [&] { return b.BarBorderWidth(); }, "Invalid width", 1},
        {[&] { b.SetTextSkip(-1); }, [&] { return b.TextSkip(); }, "Invalid value", 0},
        {[&] { b.SetAnimProcessSkip(-1); }, [&] { return b.AnimProcessSkip(); }, "Invalid value", 0},
        {[&] { b.SetAnimTextSkip(-1); }, [&] { return b.AnimTextSkip(); }, "Invalid value", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje);
        try {
            c.poner();
            // Reached only when the setter failed to throw.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
        // Checked whether the setter threw or not, so the old value must survive either way.
        EXPECT_EQ(c.leer(), c.anterior);
    }
}

TEST(DistBar, AnimacionDelTexto)
{
    auto pasos = [](TDBTextAnimType tipo, int barras, const QString& texto, int ticks) {
        TDistractBar b;
        b.SetBarCount(barras);
        b.SetCaption(texto);
        b.SetTextAnim(tipo);
        b.SetAnimated(true);
        std::vector<int> r;
        for (int i = 0; i < ticks; ++i) {
            b.Tick();
            r.push_back(b.TextSkip());
        }
        return r;
    };
    using I = std::vector<int>;
    // One letter on three bars: taToLeft steps TextSkip 1, 2 and wraps to 0, while taToRight runs
    // 2, 1, 0 and wraps to 2.
    EXPECT_EQ(pasos(taToLeft, 3, "A", 4), (I{1, 2, 0, 1}));
    EXPECT_EQ(pasos(taToRight, 3, "A", 4), (I{2, 1, 0, 2}));
    // Two letters on five bars reach offsets up to 3 (five bars less two letters), so bounce
    // climbs to 3 and comes back down.
    EXPECT_EQ(pasos(taBounce, 5, "AB", 6), (I{1, 2, 3, 2, 1, 0}));
}

// Painting, read back from the widget's pixels.
TEST(DistBar, GeometriaYColores)
{
    TDistractBar b;
    b.resize(100, 10);
    b.SetBarCount(28);
    b.SetBarSpacing(0);
    b.SetOptions({});
    b.SetBackGroundColor(Qt::white);
    b.SetBarColorOff(QColor(0, 0, 255));
    const QImage img = b.grab().toImage();
    // 28 bars with no spacing fill 84 pixels, 3 per bar, from x 8 to 91. That leaves 8 white
    // pixels at each side of the 100-pixel width.
    EXPECT_EQ(QColor(img.pixel(7, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(8, 5)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(91, 5)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(92, 5)), QColor(Qt::white));

    // The wait window's gradient of unlit bars: orange at the left, toward blue at the right.
    const QColor naranja(255, 183, 111);
    b.SetBarColorOff(naranja);
    b.SetBarColorOffEnd(QColor(0, 0, 255));
    b.SetOptions(doColorOffUseEnd);
    // Only bar 27 is lit, so every other bar shows the off gradient.
    b.SetEnableMask(1u << 27);
    b.SetBarColorOn(naranja);
    const QImage g = b.grab().toImage();
    // Bar i is blended at (i + 1)/28: x 9 lies in bar 0 and gets 1/28, and x 88 lies in bar 26 and
    // gets 27/28.
    EXPECT_EQ(QColor(g.pixel(9, 5)), TDistractBar::Mezclar(naranja, QColor(0, 0, 255), 1.0 / 28));
    EXPECT_EQ(QColor(g.pixel(88, 5)), TDistractBar::Mezclar(naranja, QColor(0, 0, 255), 27.0 / 28));
    EXPECT_EQ(QColor(g.pixel(90, 5)), naranja); // lit bar 27: solid on-colour
    // Mezclar interpolates each channel linearly. At 0.5, red 200 to 100 gives 150, green 10 to
    // 110 gives 60, and blue stays 100.
    EXPECT_EQ(TDistractBar::Mezclar(QColor(200, 10, 100), QColor(100, 110, 100), 0.5), QColor(150, 60, 100));
}

TEST(DistBar, VerticalConSombra)
{
    TDistractBar b;
    b.resize(10, 100);
    b.SetOrientation(boVertical);
    b.SetBarCount(4);
    b.SetBarSpacing(0);
    b.SetOptions(doBar3d);
    b.SetBarBorderWidth(2);
    b.SetBackGroundColor(Qt::white);
    b.SetBarColorOff(QColor(0, 0, 255));
    const QImage img = b.grab().toImage();
    // Bars of 25 rows stacked from the top; the last two columns and rows of each are shadow.
    EXPECT_EQ(QColor(img.pixel(3, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(7, 22)), QColor(0, 0, 255));
    // Columns 8 and 9 of a 10-pixel-wide bar are the right shadow, matching the border width of 2.
    EXPECT_EQ(QColor(img.pixel(8, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(5, 23)), QColor(Qt::black));
    // Row 25 is the first row of bar 1, so the colour goes back to the off blue.
    EXPECT_EQ(QColor(img.pixel(3, 25)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(0, 24)), QColor(Qt::white)); // left of the bottom shadow strip
}

TEST(DistBar, LetrasDelTitulo)
{
    TDistractBar b;
    b.resize(200, 30);
    b.SetBarCount(10);
    b.SetBarSpacing(0);
    b.SetOptions(doDrawText);
    b.SetBackGroundColor(Qt::white);
    b.SetBarColorOff(Qt::white);
    b.SetFontColor(Qt::black);
    b.SetCaption("ABC");
    b.SetTextSkip(2);
    const QImage img = b.grab().toImage();
    // Each of the 10 bars is 20 pixels wide here. A bar counts as holding text if any of its
    // pixels has a gray level below 128.
    for (int i = 0; i < 10; ++i) {
        int oscuros = 0;
        for (int x = i * 20; x < i * 20 + 20; ++x)
            for (int y = 0; y < 30; ++y)
                oscuros += qGray(img.pixel(x, y)) < 128;
        // TextSkip 2 shifts the three letters of the caption into bars 2 to 4, and no other bar
        // gets a dark pixel.
        EXPECT_EQ(oscuros > 0, i >= 2 && i <= 4) << "bar " << i;
    }
}

TEST(DistBar, TemporizadorAnima)
{
    TDistractBar b;
    b.SetProcess(apToLeft);
    b.SetInterval(5);
    int avisos = 0;
    b.OnAnimate = [&avisos](TDistractBar*) { ++avisos; };
    b.SetAnimated(true);
    QElapsedTimer reloj;
    reloj.start();
    // Events are pumped in slices of up to 20 ms so the 5 ms timer can fire. The 5000 ms limit
    // ends the wait if it never does.
    while (avisos < 3 && reloj.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(avisos, 3);
}
