/*
 * Exercises the data-aware edit, lookup combo and date picker placed in one form over a
 * single-record data set. It covers focus movement by Enter and arrow keys, the F3 calendar, and
 * highlighting of linked labels on focus. It also covers the decimal separator, writing the chosen
 * lookup key, and typing digits into the part of the date under the cursor. The widgets are
 * created with new and handed to w's layout, which then owns them. Members are destroyed in
 * reverse order, so the widgets go before src and ds; the combo is bound only in the test that
 * needs it.
 */
#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvDBEdit.h"
#include "components/controls/qvDBLookupCombo.h"
#include "platform/data/MemoryDataSet.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Formulario : ::testing::Test {
    data::MemoryDataSet ds;
    data::DataSource src{&ds};
    QWidget w;
    QLabel* etiqueta = new QLabel("Precio");
    TqvDBEdit* a = new TqvDBEdit;
    TqvDBEdit* b = new TqvDBEdit;
    TqvDBLookupCombo* combo = new TqvDBLookupCombo;
    TqvDBDateTimePicker* fecha = new TqvDBDateTimePicker;

    Formulario()
    {
        ds.addField("PRECIO", data::FieldType::Float);
        ds.addField("NOMBRE", data::FieldType::String, 20);
        ds.addField("FECHA", data::FieldType::DateTime);
        ds.open();
        ds.appendRecord({1.25, "Uno", QDateTime(QDate(2026, 12, 16), QTime(0, 0))});
        auto* l = new QVBoxLayout(&w);
        for (QWidget* x : std::initializer_list<QWidget*>{etiqueta, a, b, combo, fecha})
            l->addWidget(x);
        a->setDataSource(&src);
        a->setDataField("PRECIO");
        b->setDataSource(&src);
        b->setDataField("NOMBRE");
        fecha->setDataSource(&src);
        fecha->setDataField("FECHA");
        w.show();
        QApplication::setActiveWindow(&w);
    }
    // Flushes events after the key so focus changes have happened before the test checks them.
    void tecla(QWidget* x, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(x, k, m);
        QApplication::processEvents();
    }
};

} // namespace

// Return and Down move to the next control and Up to the previous one; from the last control Down
// wraps to a, and Up from a wraps to fecha.
TEST_F(Formulario, EnterYFlechasMuevenElFocoComoTab)
{
    a->setFocus();
    tecla(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    tecla(b, Qt::Key_Down);
    EXPECT_TRUE(combo->hasFocus());
    tecla(combo, Qt::Key_Return);
    EXPECT_TRUE(fecha->hasFocus());
    tecla(fecha, Qt::Key_Up); // back
    EXPECT_TRUE(combo->hasFocus());
    combo->setFocus();
    tecla(combo, Qt::Key_Tab);
    tecla(fecha, Qt::Key_Down); // on: the last control wraps to the first
    EXPECT_TRUE(a->hasFocus());
    tecla(a, Qt::Key_Up);
    EXPECT_TRUE(fecha->hasFocus());

    // With EnterToTab off, Return leaves focus where it is.
    a->EnterToTab = false;
    a->setFocus();
    tecla(a, Qt::Key_Return);
    EXPECT_TRUE(a->hasFocus());
}

// F3 shows the calendar popup, and the picker shows the value of the record's FECHA field.
TEST_F(Formulario, F3AbreElCalendario)
{
    fecha->setFocus();
    fecha->EnterToTab = false; // F3 works without it too
    tecla(fecha, Qt::Key_F3);
    auto* cal = fecha->calendarWidget();
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(cal->isVisible());
    EXPECT_EQ(fecha->date(), QDate(2026, 12, 16));
}

TEST_F(Formulario, EtiquetaCompartidaSeResaltaConCualquieraYRecuperaSuAspecto)
{
    // A custom color, so the test can tell that leaving restores the label's own palette rather
    // than a default one.
    QPalette p = etiqueta->palette();
    p.setColor(QPalette::WindowText, Qt::darkGreen);
    etiqueta->setPalette(p);
    for (TqvDBEdit* e : {a, b}) {
        e->setEtiqueta1(etiqueta);
        e->setEtiqueta(true);
    }
    // Focus starts on the combo so each setFocus below is a real focus-in on a or b.
    combo->setFocus();
    for (TqvDBEdit* e : {a, b}) {
        e->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(TqvEtiquetas::colorDe(etiqueta), QColor(Qt::red));
        EXPECT_TRUE(etiqueta->font().bold());
    }
    combo->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(TqvEtiquetas::colorDe(etiqueta), QColor(Qt::darkGreen));
    EXPECT_FALSE(etiqueta->font().bold());
}

// The label was bold before the picker was linked to it, yet after the picker loses focus the
// label is not bold.
TEST_F(Formulario, ElSelectorDeFechaQuitaLaNegritaAunqueLaTuviera)
{
    QFont f = etiqueta->font();
    f.setBold(true);
    etiqueta->setFont(f);
    fecha->setEtiqueta2(etiqueta);
    fecha->setEtiqueta(true);
    fecha->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(TqvEtiquetas::colorDe(etiqueta), QColor(Qt::red));
    a->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(etiqueta->font().bold());
    EXPECT_NE(TqvEtiquetas::colorDe(etiqueta), QColor(Qt::red));
}

// Linking a label alone does not highlight it; deleting the label clears the link and turns
// Etiqueta off.
TEST_F(Formulario, SinEtiquetaNoCambiaYQuitarLaEtiquetaApagaEtiqueta)
{
    a->setEtiqueta1(etiqueta);
    const QColor antes = TqvEtiquetas::colorDe(etiqueta);
    a->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(TqvEtiquetas::colorDe(etiqueta), antes);
    a->setEtiqueta(true);
    delete etiqueta;
    EXPECT_EQ(a->Etiqueta1(), nullptr);
    EXPECT_FALSE(a->Etiqueta());
}

// In the float field a typed dot becomes a comma; Return writes 1.5 into PRECIO.
TEST_F(Formulario, SeparadorDecimalEnCampoReal)
{
    a->setFocus();
    a->selectAll();
    QTest::keyClicks(a, "1.5");
    EXPECT_EQ(a->text(), "1,5");
    QTest::keyClicks(a, ","); // a second separator is refused
    QTest::keyClicks(a, "x"); // and so is a letter
    EXPECT_EQ(a->text(), "1,5");
    tecla(a, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(ds.fieldByName("PRECIO")->asFloat(), 1.5);
    b->setFocus();
    b->selectAll();
    QTest::keyClicks(b, "a.b"); // a text field keeps its dot
    EXPECT_EQ(b->text(), "a.b");
}

// The combo lists TITULO and stores ID: the stored 9 shows "Tickets", and choosing "Albaranes"
// writes 7.
TEST_F(Formulario, ComboDeBusquedaEscribeLaClaveElegida)
{
    data::MemoryDataSet lista;
    lista.addField("ID", data::FieldType::Integer);
    lista.addField("TITULO", data::FieldType::String, 20);
    lista.open();
    lista.appendRecord({7, "Albaranes"});
    lista.appendRecord({9, "Tickets"});
    data::DataSource listaSrc(&lista);
    data::MemoryDataSet destino;
    destino.addField("LISTADO", data::FieldType::Integer);
    destino.open();
    destino.appendRecord({9});
    data::DataSource destinoSrc(&destino);
    combo->setLookupSource(&listaSrc);
    combo->setLookupField("ID");
    combo->setLookupDisplay("TITULO");
    combo->setDataSource(&destinoSrc);
    combo->setDataField("LISTADO");
    EXPECT_EQ(combo->currentText(), "Tickets");
    combo->setFocus();
    // Unlike the edits, Up here is not a focus move, and focus stays on the combo.
    tecla(combo, Qt::Key_Up); // the combo's own handling: previous item
    EXPECT_EQ(combo->currentText(), "Albaranes");
    EXPECT_EQ(destino.fieldByName("LISTADO")->asInteger(), 7);
    EXPECT_TRUE(combo->hasFocus());
}

// However the click or double-click left the cursor, digits fill the part under it; a day
// past the month's end becomes its last day; a two-digit year falls in the window from Epoch.
TEST_F(Formulario, SelectorDeFechaTecleaElDiaElMesOElAnoBajoElCursor)
{
    w.resize(300, 200);
    auto* texto = fecha->findChild<QLineEdit*>();
    ASSERT_NE(texto, nullptr);
    const QFontMetrics fm(texto->font());
    // Two-digit years are placed in the hundred years from 1950: "27" becomes 2027.
    fecha->Epoch = 1950;
    const struct {
        // The click lands at 2 pixels plus the width of this text, so "16/" puts the cursor at the
        // start of the month.
        const char* antes; // text left of the click
        bool doble;
        const char* cifras;
        QDate esperada;
    } casos[] = {
        {"1", false, "14", QDate(2026, 12, 14)},         {"16/", false, "3", QDate(2026, 3, 16)},
        {"16/1", true, "02", QDate(2026, 2, 16)},        {"16/12/2", false, "27", QDate(2027, 12, 16)},
        {"16/12/20", true, "1995", QDate(1995, 12, 16)}, {"", false, "31", QDate(2026, 12, 31)},
        {"", false, "3102", QDate(2026, 2, 28)}, // day, then month: on to the month's last day
        {"1", false, "0", QDate(2026, 12, 16)},  // one zero alone changes nothing yet
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.antes) + " / " + c.cifras);
        // The date picker lacks focus, so the click both focuses it and places the cursor.
        a->setFocus(); // the date has not the focus: the click gives it
        fecha->setDate(QDate(2026, 12, 16));
        QApplication::processEvents();
        const QPoint punto(2 + fm.horizontalAdvance(c.antes), texto->height() / 2);
        QTest::mouseClick(texto, Qt::LeftButton, {}, punto);
        if (c.doble)
            QTest::mouseDClick(texto, Qt::LeftButton, {}, punto);
        QApplication::processEvents();
        for (const char* d = c.cifras; *d; ++d) {
            // Keys go to whatever widget holds focus, since the click may have focused the
            // picker's inner line edit.
            QTest::keyClick(QApplication::focusWidget(), *d);
            QApplication::processEvents();
        }
        EXPECT_EQ(fecha->date(), c.esperada) << fecha->text().toStdString();
    }
}

TEST_F(Formulario, SelectorDeFechaTomaLasCifrasTecleadasTrasUnClic)
{
    // A click on a part of the date, then digits: they replace that part, whatever its place.
    w.resize(300, 200);
    QApplication::processEvents();
    auto* texto = fecha->findChild<QLineEdit*>();
    ASSERT_NE(texto, nullptr);
    const QFontMetrics fm(texto->font());
    const auto clic = [&](const char* antes) {
        QTest::mouseClick(texto, Qt::LeftButton, {},
                          QPoint(2 + fm.horizontalAdvance(antes), texto->height() / 2));
        QApplication::processEvents();
    };
    const auto teclear = [&](const char* cifras) {
        for (const char* c = cifras; *c; ++c) {
            QTest::keyClick(fecha, *c);
            QApplication::processEvents();
        }
    };
    // The date is not reset between steps; each click and digits change one part of the previous
    // result.
    clic("05/12/20");
    teclear("2027");
    EXPECT_EQ(fecha->date(), QDate(2027, 12, 16)) << fecha->text().toStdString();
    clic("0");
    teclear("05");
    EXPECT_EQ(fecha->date(), QDate(2027, 12, 5)) << fecha->text().toStdString();
    clic("05/1");
    teclear("3");
    EXPECT_EQ(fecha->date(), QDate(2027, 3, 5)) << fecha->text().toStdString();
    // The change also reaches the bound FECHA field.
    EXPECT_EQ(ds.fieldByName("FECHA")->asDateTime().date(), QDate(2027, 3, 5));
}
