// links: tramexa_sitiodemo
// The three transfer windows as the user sees them: their controls, the range boxes, the
// folder edit, and a screenshot of each.
#include "../../support/TestSupport.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "services/settings/ParametrosEnvio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QTest>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// GoogleTest looks for a PrintTo overload beside the argument's type, and QString is at global
// scope, so this one is used and a failing EXPECT_EQ on two QStrings shows both texts in quotes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Shows the window, checks that it and its visible group boxes keep within the bounds below, and
// saves a grab as <clase>.png under the screenshots folder of TRAMEXA_BUILD_DIR.
void captura(QWidget& w, const QString& clase)
{
    w.show();
    // Processing events after show lets the layout run, so the sizes measured below are the ones
    // on screen.
    QCoreApplication::processEvents();
    // At its opening size every group box is whole inside the window, and the window fits
    // a 1024x768 screen.
    EXPECT_LE(w.width(), 1024);
    EXPECT_LE(w.height(), 740);
    for (const QGroupBox* g : w.findChildren<QGroupBox*>()) {
        if (!g->isVisible())
            continue;
        // With a margin to the window's edge, and every control whole inside its box.
        const QRect r(g->mapTo(&w, QPoint(0, 0)), g->size());
        // adjusted(4, 0, -4, 0) narrows the window rectangle on the left and right only: in a
        // 600-pixel-wide window a box must lie within x 4 to 595, while its top and bottom may
        // touch the edge.
        EXPECT_TRUE(w.rect().adjusted(4, 0, -4, 0).contains(r))
            << g->objectName().toStdString() << " " << r.right() << " of " << w.width();
        // Only direct children are checked against this box; the window's findChildren is
        // recursive, so a nested group box gets its own pass for its own controls.
        for (const QWidget* c : g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible()) {
                EXPECT_TRUE(g->rect().contains(c->geometry())) << c->objectName().toStdString();
            }
    }
    const QString carpeta =
        QDir(qEnvironmentVariable("TRAMEXA_BUILD_DIR")).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(carpeta);
    EXPECT_TRUE(w.grab().save(QDir(carpeta).filePath(clase + QStringLiteral(".png"))));
}

// Each test gets a fresh demo site. datos receives parametros when the fixture is built, before
// SetUp fills it; the checks on the folder and on the last-send date show the windows still read
// the values SetUp sets.
class Ventanas : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        // Of the paths the site creation returns, only the management database is kept.
        parametros.RutaBDV7 = sitiodemo::crearBasesSitio(home.file(QStringLiteral("sitio")), o).gestion;
        // The windows' folder edit comes from this name: for home/XML/Envio_TPV_0001 it reads
        // home/XML/, keeping the separator.
        parametros.NombreFicheroZIP = home.file(QStringLiteral("XML/Envio_TPV_0001"));
        // A fixed moment, so Estado's last-send date can be compared for equality.
        parametros.FechaUltimoEnvio = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 45));
    }
    testsupport::ProgramHome home;
    TParametrosEnvio parametros;
    TSitioPrueba datos{parametros};
};

TEST_F(Ventanas, ArticleExportRangesAndScreenshot)
{
    TFormExportacionArticulosV7SQL v(datos.Contexto);
    EXPECT_EQ(v.windowTitle(), "Exportación de Artículos/Precios de Vorlan7 SQL");
    EXPECT_EQ(v.DirectorioEnlace->text(), home.file(QStringLiteral("XML/")));
    EXPECT_TRUE(datos.Conexiones.IBDBVorlan7SQL.connected());
    auto* todos = v.findChild<QCheckBox*>(QStringLiteral("FamiliasTodas"));
    auto* desde = v.findChild<TqvDBEditLookup*>(QStringLiteral("FamiliasDesde"));
    auto* hasta = v.findChild<TqvDBEditLookup*>(QStringLiteral("FamiliasHasta"));
    // ASSERT ends the test here if any control is missing, so the pointers below are never used
    // when null.
    ASSERT_TRUE(todos && desde && hasta);
    EXPECT_TRUE(todos->isChecked());
    // While "all families" is ticked, the range edits are disabled.
    EXPECT_FALSE(desde->isEnabled());
    todos->setChecked(false);
    EXPECT_TRUE(desde->isEnabled());
    // setText alone fills Hasta; no typing or focus change is needed.
    desde->setText(QStringLiteral("01"));
    EXPECT_EQ(hasta->text(), "01"); // one code alone selects exactly that code
    EXPECT_EQ(v.Estado().familias.desde, "01");
    EXPECT_EQ(v.Estado().fechaUltimoEnvio, parametros.FechaUltimoEnvio);
    todos->setChecked(true); // ticking empties both edits
    EXPECT_TRUE(desde->text().isEmpty());
    EXPECT_TRUE(hasta->text().isEmpty());
    // Ticking CheckBox1 disables the last-date picker.
    v.CheckBox1->setChecked(true);
    EXPECT_FALSE(v.DateTimeUltimaFecha->isEnabled());
    // The names are looked up as QObject, so members that are not widgets, such as the timer, are
    // found too.
    for (const char* n : {"GroupBoxArticulos", "GroupBoxIntervalos", "GroupBoxTablaIVA", "GroupBox1",
                          "GroupBoxActividades", "IVASDesde", "IntervalosHasta", "BitBtnIniciarTraspaso",
                          "BitBtnSalir", "qvBotonAyuda", "LabelNombreFicheroGenerado", "TimerBlink"})
        EXPECT_TRUE(v.findChild<QObject*>(QLatin1String(n))) << n;
    captura(v, QStringLiteral("TFormExportacionArticulosV7SQL"));
    // Checked after captura has shown the window, since no widget is visible before show.
    EXPECT_FALSE(v.LabelUltimoFicheroGenerado->isVisible());

    // Typed as a clerk does: the Desde code is copied into Hasta, and the Hasta code typed
    // next replaces that copy instead of going after it.
    auto* artTodos = v.findChild<QCheckBox*>(QStringLiteral("ArticulosTodos"));
    auto* artDesde = v.findChild<TqvDBEditLookup*>(QStringLiteral("ArticulosDesde"));
    auto* artHasta = v.findChild<TqvDBEditLookup*>(QStringLiteral("ArticulosHasta"));
    ASSERT_TRUE(artTodos && artDesde && artHasta);
    artTodos->setChecked(false);
    // keyClicks sends one key at a time, and Hasta ends as the same six digits.
    QTest::keyClicks(artDesde, QStringLiteral("100101"));
    EXPECT_EQ(artHasta->text(), "100101");
    // A tab focus-in sent straight to Hasta, as when the clerk tabs into it. The result of 100110,
    // not 100101100110, shows the keys that follow replace the copy.
    QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(artHasta, &entra);
    QCoreApplication::processEvents();
    QTest::keyClicks(artHasta, QStringLiteral("100110"));
    // Typing in Hasta leaves Desde as it was, because the copy only goes from Desde to Hasta.
    EXPECT_EQ(artDesde->text(), "100101");
    EXPECT_EQ(artHasta->text(), "100110");
    // Estado takes the upper code from the edit, so it holds what was typed.
    EXPECT_EQ(v.Estado().articulos.hasta, "100110");
}

TEST_F(Ventanas, CustomerExportScreenshot)
{
    TFormExportacionClientesV7SQL v(datos.Contexto);
    EXPECT_EQ(v.LabelTituloFicha->text(), "Exportación de Clientes de Vorlan7 SQL");
    for (const char* n : {"GroupBoxCP", "CPsDesde", "CPsHasta", "AgentesTodos", "GruposClientesHasta"})
        EXPECT_TRUE(v.findChild<QObject*>(QLatin1String(n))) << n;
    // Zones are unticked first, so the Desde edit is enabled and counts as a range.
    v.findChild<QCheckBox*>(QStringLiteral("ZonasTodas"))->setChecked(false);
    v.findChild<QLineEdit*>(QStringLiteral("ZonasDesde"))->setText(QStringLiteral("Z1"));
    // As with families, a lone Desde code is copied into Hasta, and Estado sees the copy.
    EXPECT_EQ(v.Estado().zonas.hasta, "Z1");
    captura(v, QStringLiteral("TFormExportacionClientesV7SQL"));
    // Once the window is shown, the photo option is hidden.
    EXPECT_FALSE(v.CBFotosSN->isVisible());
}

TEST_F(Ventanas, StoreImportOptionsFolderAndScreenshot)
{
    TFormImportacionDatosV7SQL v(datos.Contexto);
    // The import type is set before the option checks below.
    v.TipoImportacion = 1;
    EXPECT_TRUE(v.CBImportarOfertas->isChecked());
    v.CBImportarPrecios->setChecked(false); // no prices: no offers either
    EXPECT_FALSE(v.CBImportarOfertas->isChecked());
    EXPECT_FALSE(v.CBImportarOfertas->isEnabled());
    // Ticking prices again enables offers. Whether offers are ticked again is not checked.
    v.CBImportarPrecios->setChecked(true);
    EXPECT_TRUE(v.CBImportarOfertas->isEnabled());
    // Leaving the folder edit adds the separator once; an empty text stays empty.
    v.DirectorioEnlace->setText(QStringLiteral("/tmp/traspaso"));
    v.DirectorioEnlaceExit();
    EXPECT_EQ(v.DirectorioEnlace->text(), "/tmp/traspaso/");
    // Leaving a second time adds no second separator.
    v.DirectorioEnlaceExit();
    EXPECT_EQ(v.DirectorioEnlace->text(), "/tmp/traspaso/");
    // CarpetaTraspaso gives the folder without its trailing separator.
    EXPECT_EQ(v.CarpetaTraspaso(), "/tmp/traspaso");
    v.DirectorioEnlace->clear();
    v.DirectorioEnlaceExit();
    EXPECT_TRUE(v.DirectorioEnlace->text().isEmpty());
    // After the edit was emptied, the home folder is put back so the screenshot shows a real path.
    v.DirectorioEnlace->setText(home.file(QStringLiteral("XML/")));
    captura(v, QStringLiteral("TFormImportacionDatosV7SQL"));
    EXPECT_EQ(v.LabelTituloFicha->text(), "Importación de Artículos/Precios de Vorlan7 SQL");
    EXPECT_EQ(v.BitBtnIniciarTraspaso->text(), "Iniciar Importación");
    // "&Cerrar" closes the management database before the window goes.
    v.BitBtnSalir->click();
    // The connection is read through datos, the same one the window was given through
    // datos.Contexto.
    EXPECT_FALSE(datos.Conexiones.IBDBVorlan7SQL.connected());
}

} // namespace
