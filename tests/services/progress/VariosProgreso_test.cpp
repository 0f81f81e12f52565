#include "services/distbar/DistBar.h"
#include "services/progress/Espera.h"
#include "services/progress/HostPrincipal.h"
#include "services/progress/VariosProgreso.h"
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// A main window stand-in: a status bar with the two panels.
struct HostDePrueba : HostPrincipal {
    QStatusBar barra;
    PanelesEstado paneles = CrearPanelesEstado(&barra);
    HostDePrueba() { Registrar(this); }
    QStatusBar* StatusBarPrincipal() override { return &barra; }
    QLabel* PanelEstado(int panel) override
    {
        return panel == 0 ? paneles.primero : panel == 1 ? paneles.segundo : nullptr;
    }
};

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
    EXPECT_EQ(host.paneles.segundo->toolTip(), "");

    // A text longer than its panel is cut with "…" and reads whole as the tooltip.
    const QString largo = QStringLiteral("Carpeta TIENDA01: paquete Envio_0001_20261210.zip: ").repeated(6);
    MostrarEstado(largo, largo);
    for (QLabel* p : {host.paneles.primero, host.paneles.segundo}) {
        EXPECT_TRUE(p->text().endsWith(QChar(0x2026))) << p->text().toStdString();
        EXPECT_LE(p->fontMetrics().horizontalAdvance(p->text()), p->width());
        EXPECT_EQ(p->toolTip(), largo);
    }
}

TEST(MostrarProgresoTraspaso, TotalCeroVaciaLaBarraYNoLaVentana)
{
    HostDePrueba host;
    MostrarEspera();
    ASSERT_NE(FormEspera, nullptr);
    if (const QScreen* s = FormEspera->screen()) { // in the middle of the screen
        EXPECT_LE((FormEspera->frameGeometry().center() - s->availableGeometry().center()).manhattanLength(),
                  40);
    }
    MostrarProgresoTraspaso(9, 20, "Tickets", false);
    EXPECT_EQ(FormEspera->windowTitle(), "Importando datos de Tickets");
    EXPECT_EQ(FormEspera->PanelInformacion->text(), "Nº Registro: 10 de 20");
    MostrarProgresoTraspaso(0, 0, "Tickets", false);
    EXPECT_EQ(host.paneles.primero->text(), "");
    EXPECT_EQ(host.paneles.segundo->text(), "");
    EXPECT_EQ(FormEspera->windowTitle(), "Importando datos de Tickets");
    EXPECT_EQ(FormEspera->PanelInformacion->text(), "Nº Registro: 10 de 20");
    OcultarEspera();
}

TEST(MostrarEspera, DosVecesYUnaOcultacion)
{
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
    OcultarEspera(); // nothing open: nothing happens
}

TEST(MostrarEstado, SinHostNoHaceNada)
{
    ASSERT_EQ(HostPrincipal::Actual(), nullptr);
    MostrarEstado("a", "b");
    MostrarProgresoTraspaso(0, 3, "x", true);
    {
        HostDePrueba host;
        EXPECT_EQ(HostPrincipal::Actual(), &host);
    }
    EXPECT_EQ(HostPrincipal::Actual(), nullptr); // a host that goes away unregisters
}
