/*
 * Tests the status-bar and wait-window helpers (MostrarProgresoTraspaso, MostrarEstado,
 * MostrarEspera, OcultarEspera) against a host registered as HostPrincipal. Two pieces of state
 * are global: FormEspera and HostPrincipal::Actual(). Some tests expect both to be null when they
 * start, so every test must hide the wait window and let its host go out of scope before it ends.
 * The last test runs itself again as a child process on a private X server with a window manager.
 * It then judges the result from pixels grabbed from that server.
 */
#include "HostPrueba.h"
#include "services/distbar/DistBar.h"
#include "services/progress/Espera.h"
#include "services/progress/HostPrincipal.h"
#include "services/progress/VariosProgreso.h"
#include "services/progress/PantallaProgreso.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using HostDePrueba = testsupport::HostBarraEstado;

// Counts top-level widgets that are TFormEspera, so a test can check that a second MostrarEspera
// reuses the one window and that none is left once OcultarEspera has run.
int VentanasDeEspera()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<TFormEspera*>(w) != nullptr;
    return n;
}

} // namespace

TEST(MostrarProgresoTraspaso, TextosDeImportacionYExportacion)
{
    HostDePrueba host;
    // The record index is shown one higher than passed, so 0 of 250 reads "1 de 250". When
    // exporting, only the total is shown and the 1233 is not.
    MostrarProgresoTraspaso(0, 250, "Clientes", false);
    EXPECT_EQ(host.paneles.primero->text(), "Importando datos de Clientes");
    EXPECT_EQ(host.paneles.segundo->text(), "Nº Registro: 1 de 250");
    MostrarProgresoTraspaso(1233, 1500, "Artículos", true);
    EXPECT_EQ(host.paneles.primero->text(), "Exportando datos de Artículos");
    EXPECT_EQ(host.paneles.segundo->text(), "Registros a exportar: 1500");
    EXPECT_EQ(host.paneles.primero->width(), 500);
    EXPECT_EQ(host.paneles.segundo->width(), 200);

    MostrarEstado("uno", "dos");
    EXPECT_EQ(host.paneles.segundo->text(), "dos");
    // A text that fits its panel must leave the tooltip empty, so the tooltip carries only the
    // texts that get cut.
    EXPECT_EQ(host.paneles.segundo->toolTip(), "");

    // A text longer than its panel is cut with "…" and reads whole as the tooltip.
    const QString largo = QStringLiteral("Carpeta TIENDA01: paquete Envio_0001_20261210.zip: ").repeated(6);
    // Repeated six times, the text is wider than either panel, which forces the cut.
    MostrarEstado(largo, largo);
    for (QLabel* p : {host.paneles.primero, host.paneles.segundo}) {
        EXPECT_TRUE(p->text().endsWith(QChar(0x2026))) << p->text().toStdString();
        // The cut text, measured in pixels with the panel's own font, must fit the panel's width.
        EXPECT_LE(p->fontMetrics().horizontalAdvance(p->text()), p->width());
        EXPECT_EQ(p->toolTip(), largo);
    }
}

TEST(MostrarProgresoTraspaso, TotalCeroVaciaLaBarraYNoLaVentana)
{
    HostDePrueba host;
    MostrarEspera();
    ASSERT_NE(FormEspera, nullptr);
    // A tolerance of 40 pixels (Manhattan distance) allows for window-frame decorations when
    // comparing the frame's centre with the screen's centre.
    if (const QScreen* s = FormEspera->screen()) { // in the middle of the screen
        EXPECT_LE((FormEspera->frameGeometry().center() - s->availableGeometry().center()).manhattanLength(),
                  40);
    }
    // Index 9 of 20 shows as record 10. The wait window's title and information panel repeat the
    // status texts.
    MostrarProgresoTraspaso(9, 20, "Tickets", false);
    EXPECT_EQ(FormEspera->windowTitle(), "Importando datos de Tickets");
    EXPECT_EQ(FormEspera->PanelInformacion->text(), "Nº Registro: 10 de 20");
    // A total of zero clears both status panels but leaves the wait window's last title and text
    // as they were.
    MostrarProgresoTraspaso(0, 0, "Tickets", false);
    EXPECT_EQ(host.paneles.primero->text(), "");
    EXPECT_EQ(host.paneles.segundo->text(), "");
    EXPECT_EQ(FormEspera->windowTitle(), "Importando datos de Tickets");
    EXPECT_EQ(FormEspera->PanelInformacion->text(), "Nº Registro: 10 de 20");
    OcultarEspera();
}

TEST(MostrarEspera, DosVecesYUnaOcultacion)
{
    // Holds only if no earlier test in the same process left a wait window open.
    EXPECT_EQ(FormEspera, nullptr);
    MostrarEspera();
    TFormEspera* primera = FormEspera;
    ASSERT_NE(primera, nullptr);
    MostrarEspera();
    EXPECT_EQ(FormEspera, primera);
    EXPECT_EQ(VentanasDeEspera(), 1);

    EXPECT_EQ(primera->windowTitle(), "Operacion en Proceso, espere ...");
    EXPECT_EQ(primera->size(), QSize(378, 64));
    EXPECT_TRUE(primera->isVisible());
    EXPECT_TRUE(primera->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(primera->windowFlags() & Qt::WindowCloseButtonHint);
    TDistractBar* bar = primera->BarraDeProgreso;
    EXPECT_TRUE(bar->Animated());
    EXPECT_EQ(bar->BarCount(), 28);
    EXPECT_EQ(bar->Interval(), 200);
    EXPECT_EQ(bar->Process(), apFillLeft);
    EXPECT_EQ(bar->BarColorOffEnd(), QColor(0, 0, 255));

    OcultarEspera();
    EXPECT_EQ(FormEspera, nullptr);
    EXPECT_EQ(VentanasDeEspera(), 0);
    // Hiding when nothing is open must simply return; the test only needs it not to fail.
    OcultarEspera(); // nothing open: nothing happens
}

TEST(MostrarEstado, SinHostNoHaceNada)
{
    // No host may be registered here, so the calls below exercise the path where there is none.
    ASSERT_EQ(HostPrincipal::Actual(), nullptr);
    MostrarEstado("a", "b");
    MostrarProgresoTraspaso(0, 3, "x", true);
    {
        HostDePrueba host;
        EXPECT_EQ(HostPrincipal::Actual(), &host);
    }
    EXPECT_EQ(HostPrincipal::Actual(), nullptr); // a host that goes away unregisters
}

namespace {

// A busy loop that never processes events, standing in for work that keeps the event loop from
// running.
void bloquear(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
    }
}

// The bar's unlit end is blue; the main window holds none.
bool hayAzul(const QImage& img, const QRect& zona)
{
    // Clipped to the image, so rectangles mapped partly off-screen never read pixels out of range.
    const QRect r = zona.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // "Strong blue" means blue above 200 with red and green below 120. The bar's unlit end
            // (0,0,255) passes; grey or anti-aliased interface pixels fail.
            if (c.blue() > 200 && c.red() < 120 && c.green() < 120)
                return true;
        }
    return false;
}

// Dark pixels: a text was drawn there.
bool hayTexto(const QImage& img, const QRect& zona)
{
    const QRect r = zona.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 80)
                return true;
    return false;
}

} // namespace

// Under a window manager, while the caller works on without returning to the event loop (the
// poll between two packages): the wait window shows its own content where it stands, leaves no
// copy where it was first put, and the status bar shows the last text. Runs itself again on a
// private X server with a window manager; what the screen holds is read back from the server.
TEST(MostrarEspera, BajoUnGestorDeVentanasSePintaYNoDejaCopias)
{
    // The child branch: the parent process below sets this variable before it starts the child.
    if (qEnvironmentVariableIsSet("TRAMEXA_ESPERA_EN_X")) {
        QMainWindow principal;
        principal.setStatusBar(new QStatusBar);
        // A host built on a real status bar, registered by hand and unregistered before returning
        // so that later tests find no host.
        struct Host : HostPrincipal {
            QStatusBar* barra;
            PanelesEstado p;
            QStatusBar* StatusBarPrincipal() override { return barra; }
            QLabel* PanelEstado(int i) override { return i == 0 ? p.primero : p.segundo; }
        } host;
        host.barra = principal.statusBar();
        host.p = CrearPanelesEstado(host.barra);
        HostPrincipal::Registrar(&host);
        principal.resize(900, 650);
        principal.show();
        // About 1.5 seconds of event processing lets the window manager map and paint the main
        // window before any pixels are read. The timer starts out invalid, so the first pass
        // starts it.
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 1500;) {
            if (!t.isValid())
                t.start();
            QApplication::processEvents();
        }
        // Grabbing window 0 reads the whole root window, meaning what the X server actually holds
        // rather than what the widgets believe they painted.
        const auto pantalla = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
        // Two rounds check that a reopened wait window paints again, and that an empty status text
        // leaves the panel blank.
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            SCOPED_TRACE(vuelta);
            MostrarEspera();
            ASSERT_NE(FormEspera, nullptr);
            TPantallaProgreso::Instalada()->TextosEspera("Comprobar Tickets FTP", "Comprobando ...");
            // For 800 ms no events are processed, so the bar and text can only be on screen if the
            // wait window painted itself without the event loop.
            bloquear(800); // the work: no event loop
            const QImage img = pantalla();
            const QRect barra(FormEspera->BarraDeProgreso->mapToGlobal(QPoint(0, 0)),
                              FormEspera->BarraDeProgreso->size());
            EXPECT_TRUE(hayAzul(img, barra)) << "the wait window's bar is not on the screen";
            EXPECT_TRUE(hayTexto(img,
                                 QRect(FormEspera->PanelInformacion->mapToGlobal(QPoint(0, 0)),
                                       FormEspera->PanelInformacion->size())));
            // The top-left region is checked for a stray copy of the bar only when the window
            // itself does not cover it.
            const QRect esquina(0, 0, 420, 120);
            if (!esquina.intersects(FormEspera->frameGeometry())) {
                EXPECT_FALSE(hayAzul(img, esquina)) << "a copy of the bar at the top-left";
            }
            OcultarEspera();
            // The first round sets a text and the second an empty one, so ink is expected in the
            // first panel only in round 0.
            MostrarEstado(vuelta == 0 ? "Carpeta TIENDA01: paquete importado" : "", "");
            bloquear(300);
            const QImage despues = pantalla();
            EXPECT_FALSE(hayAzul(despues, barra)) << "the closed window's copy stays";
            EXPECT_EQ(
                hayTexto(despues, QRect(host.p.primero->mapToGlobal(QPoint(0, 0)), host.p.primero->size())),
                vuelta == 0)
                << "the status bar does not show the last text";
        }
        HostPrincipal::Registrar(nullptr);
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString gestor = QStandardPaths::findExecutable("openbox");
    if (xvfb.isEmpty() || gestor.isEmpty())
        GTEST_SKIP() << "Xvfb u openbox no están instalados (scripts/deps.sh)";
    QProcess x;
    // With -displayfd 1 the server writes the display number it picked to its standard output. TCP
    // listening is turned off.
    x.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(x.waitForStarted());
    QByteArray numero;
    // Reads for up to about ten seconds (100 × 100 ms) until a complete line containing the number
    // has arrived.
    for (int i = 0; i < 100 && !numero.contains('\n'); ++i) {
        x.waitForReadyRead(100);
        numero += x.readAllStandardOutput();
    }
    ASSERT_TRUE(numero.contains('\n')) << x.readAllStandardError().toStdString();
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("DISPLAY", ":" + QString::fromLatin1(numero.trimmed()));
    QProcess wm;
    wm.setProcessEnvironment(entorno);
    wm.start(gestor, {});
    ASSERT_TRUE(wm.waitForStarted());
    QTest::qWait(500);
    entorno.insert("QT_QPA_PLATFORM", "xcb");
    entorno.insert("TRAMEXA_ESPERA_EN_X", "1");
    QProcess hijo;
    hijo.setProcessEnvironment(entorno);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test binary, filtered to this single test. Because of the environment set
    // above, the child takes the first branch.
    hijo.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=MostrarEspera.BajoUnGestorDeVentanasSePintaYNoDejaCopias"});
    // Waits 60 seconds at most. On timeout the child is killed so that the servers can still be
    // shut down.
    const bool acabado = hijo.waitForFinished(60000);
    const QString salida = QString::fromLocal8Bit(hijo.readAll());
    if (!acabado)
        hijo.kill();
    // Stops the window manager and then the X server, killing either one if it has not exited
    // after five seconds.
    for (QProcess* p : {&wm, &x}) {
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
    }
    ASSERT_TRUE(acabado) << salida.toStdString();
    EXPECT_EQ(hijo.exitCode(), 0) << salida.toStdString();
    // A child that skipped or ran no tests also exits with 0, so the "1 test" line is required as
    // well.
    EXPECT_TRUE(salida.contains("[  PASSED  ] 1 test")) << salida.toStdString();
}
