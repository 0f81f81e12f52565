// links: tramexa_services_skin
#include "components/controls/qvDBRadioGroup.h"
#include "components/controls/qvGroupBox.h"
#include "components/controls/qvRadioGroup.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemoryDataSet.h"
#include "services/skin/SkinQV.h"
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Starts from a magenta image, so any magenta pixel left after rendering is one the control did
// not paint.
QImage pintar(QWidget& w)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren); // only what the control paints
    return img;
}

// Scans one pixel column from top to bottom; a horizontal border crossing x shows as a match.
bool columnaTiene(const QImage& img, int x, QColor c)
{
    for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y) == c)
            return true;
    return false;
}

} // namespace

TEST(GroupBox, MarcoRellenoYColorDeBordeAlMomento)
{
    TqvGroupBox g;
    g.resize(120, 60);
    // The tests expect this tag value by default; the skin test below relies on it to leave the
    // frame unskinned.
    EXPECT_EQ(g.property("Tag").toInt(), 9999);
    QPalette p = g.palette();
    p.setColor(QPalette::Window, QColor(10, 200, 10));
    g.setPalette(p);
    g.setBorderColor(QColor(0, 0, 255));
    const QImage img = pintar(g);
    EXPECT_EQ(img.pixelColor(60, 30), QColor(10, 200, 10)); // inside filled with Color
    EXPECT_TRUE(columnaTiene(img, 60, QColor(0, 0, 255)));  // top and bottom lines
    EXPECT_EQ(img.pixelColor(60, 0), QColor(Qt::magenta));  // above the frame: nothing
    // A new border color shows at the next paint, with no trace of the old one.
    g.setBorderColor(QColor(255, 0, 0));
    const QImage otra = pintar(g);
    EXPECT_TRUE(columnaTiene(otra, 60, QColor(255, 0, 0)));
    EXPECT_FALSE(columnaTiene(otra, 60, QColor(0, 0, 255)));
}

TEST(GroupBox, CaptionTapaLaLineaYSeVaALaDerechaEnRTL)
{
    TqvGroupBox g(QStringLiteral("Conexión"));
    g.resize(200, 60);
    const QRect r = qvRectanguloCaption(&g, g.title());
    // The caption sits 8 pixels from the left edge; in right-to-left layout it sits 8 pixels from
    // the right, so with width 200 its left is 192 minus its width.
    EXPECT_EQ(r.left(), 8);
    g.setLayoutDirection(Qt::RightToLeft);
    const QRect rtl = qvRectanguloCaption(&g, g.title());
    EXPECT_EQ(rtl.left(), 200 - rtl.width() - 8);
    g.setBorderColor(QColor(0, 0, 255));
    const QImage img = pintar(g);
    // The frame's top line runs at half the font height minus 1; under the caption it is covered,
    // and 3 pixels before it the line shows.
    const int yLinea = QFontMetrics(g.font()).height() / 2 - 1;
    EXPECT_NE(img.pixelColor(rtl.left() + 1, yLinea), QColor(0, 0, 255)); // covered
    EXPECT_EQ(img.pixelColor(rtl.left() - 3, yLinea), QColor(0, 0, 255));
}

TEST(DBRadioGroup, SigueAlCampoYEscribeLaEleccion)
{
    data::MemoryDataSet ds;
    ds.addField("TIPO", data::FieldType::String, 5);
    ds.open();
    ds.appendRecord({"B"});
    data::DataSource src(&ds);
    TqvDBRadioGroup g;
    g.setItems({"Uno", "Dos"});
    g.setValues({"A", "B"});
    g.setDataSource(&src);
    g.setDataField("TIPO");
    // The field holds "B", the second value, so item 1 is selected.
    EXPECT_EQ(g.ItemIndex(), 1);
    // Clicking puts the data set into edit with value "A"; after post the group follows the field
    // back to item 0.
    g.boton(0)->click();
    EXPECT_TRUE(ds.editing());
    EXPECT_EQ(ds.fieldByName("TIPO")->asString(), "A");
    ds.post();
    EXPECT_EQ(g.ItemIndex(), 0);
}

TEST(DBRadioGroup, EnterPasaAlSiguienteControlSoloConEnterToTab)
{
    QWidget w;
    auto* l = new QVBoxLayout(&w);
    auto* g = new TqvDBRadioGroup;
    g->setItems({"Uno", "Dos"});
    auto* siguiente = new QLineEdit;
    l->addWidget(g);
    l->addWidget(siguiente);
    w.show();
    QApplication::setActiveWindow(&w);
    g->boton(0)->setFocus();
    int teclas = 0;
    QObject::connect(g, &TqvDBRadioGroup::OnKeyDown, [&teclas] { ++teclas; });
    // Return on a button moves focus to the next control and emits OnKeyDown once.
    QTest::keyClick(g->boton(0), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(siguiente->hasFocus());
    EXPECT_EQ(teclas, 1);

    g->setEnterToTab(false);
    g->boton(0)->setFocus();
    QTest::keyClick(g->boton(0), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(g->boton(0)->hasFocus());
}

TEST(Skin, LosGruposDeLaLibreriaConservanSuMarcoYSusBotonesTomanElSkin)
{
    QWidget ventana;
    auto* nuestro = new TqvRadioGroup(&ventana);
    nuestro->setItems({"a", "b"});
    auto* dbGrupo = new TqvDBRadioGroup(&ventana);
    dbGrupo->setItems({"c"});
    auto* ajeno = new QGroupBox(&ventana);
    auto* r1 = new QRadioButton("x", ajeno);
    auto* marco = new TqvGroupBox(&ventana);
    auto* dentro = new QLineEdit(marco);
    auto* edit = new QLineEdit(&ventana);

    TSkinQV skin;
    skin.AplicarSkin(&ventana);
    // The library's own radio groups get no skin type themselves, while their buttons are skinned
    // as radio buttons.
    EXPECT_EQ(TSkinQV::tipoSkin(nuestro), "");
    EXPECT_EQ(TSkinQV::tipoSkin(nuestro->boton(1)), "radiobutton");
    EXPECT_EQ(TSkinQV::tipoSkin(dbGrupo), "");
    EXPECT_EQ(TSkinQV::tipoSkin(dbGrupo->boton(0)), "radiobutton");
    EXPECT_EQ(TSkinQV::tipoSkin(ajeno), "groupbox");
    EXPECT_EQ(TSkinQV::tipoSkin(r1), "radiobutton");
    EXPECT_EQ(TSkinQV::tipoSkin(marco), "");      // tag 9999
    EXPECT_EQ(TSkinQV::tipoSkin(dentro), "edit"); // its children still follow the skin
    EXPECT_EQ(TSkinQV::tipoSkin(edit), "edit");
    EXPECT_FALSE(edit->styleSheet().isEmpty());
}

TEST(Skin, SinBotonesDeRadioEnLaListaRigenLasReglasGenerales)
{
    QWidget ventana;
    auto* nuestro = new TqvRadioGroup(&ventana);
    nuestro->setItems({"a"});
    auto* dbGrupo = new TqvDBRadioGroup(&ventana);
    dbGrupo->setItems({"c"});
    TSkinQV skin;
    // Without radio buttons in the list, TqvRadioGroup and its buttons stay unskinned, while
    // TqvDBRadioGroup is treated like any other group box.
    skin.SkinControls.remove(xcRadioButton);
    skin.AplicarSkin(&ventana);
    EXPECT_EQ(TSkinQV::tipoSkin(nuestro), ""); // tagged: left alone
    EXPECT_EQ(TSkinQV::tipoSkin(nuestro->boton(0)), "");
    EXPECT_EQ(TSkinQV::tipoSkin(dbGrupo), "groupbox"); // as any group box
}
