/*
 * Drives a TqvDBGrid bound to an in-memory data set through focus changes, keystrokes and header
 * moves. It checks how the grid stores its column layout in the grids ini file and how it moves
 * between cells and rows. The fixture builds a window holding a line edit and the grid, and the
 * layout lives in the section named by the window's object name followed by the grid's. entrar and
 * salir move focus into and out of the grid and flush events, which is when the tests expect the
 * layout to be read and written. A separate test feeds rows in batches to check Ctrl+End and a
 * dialog's default button.
 */
#include "TestSupport.h"
#include "components/controls/qvDBGrid.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

struct Rejilla : ::testing::Test {
    // Each test gets its own program home, so the grids file that fichero() names starts absent;
    // the tests that check QFile::exists rely on that.
    testsupport::ProgramHome home;
    data::MemoryDataSet ds;
    // Declared after ds, so the data set exists when the source is built and outlives it on
    // destruction.
    data::DataSource src{&ds};
    QWidget ventana;
    // Owned by ventana through the layout; ventana is declared after src and ds, so the grid is
    // destroyed before the data it shows.
    TqvDBGrid* grid = nullptr;
    QLineEdit* otro = nullptr;
    // Design layout: each entry is field, width in characters, title and flag, separated by tabs.
    const QStringList diseno{"CODIGO\t8\tCódigo\tF", "NOMBRE\t20\tNombre\tF", "PRECIO\t8\tPrecio\tF"};

    Rejilla()
    {
        ds.addField("CODIGO", data::FieldType::String, 8);
        ds.addField("NOMBRE", data::FieldType::String, 30);
        ds.addField("PRECIO", data::FieldType::Float);
        ds.open();
        ds.appendRecord({"A", "Uno", 1.0});
        ds.appendRecord({"B", "Dos", 2.0});
        ds.first();
        // Together with the grid's object name this forms the section
        // "FormImportacionTicketsqvDBGrid" that claves() reads.
        ventana.setObjectName("FormImportacionTickets");
        auto* l = new QVBoxLayout(&ventana);
        otro = new QLineEdit;
        grid = new TqvDBGrid;
        grid->setObjectName("qvDBGrid");
        l->addWidget(otro);
        l->addWidget(grid);
        grid->setDataSource(&src);
        // Only the design layout is set here; the tests expect the saved file to be consulted or
        // written only once the grid gets focus.
        grid->setSelected(diseno);
        ventana.resize(500, 300);
        ventana.show();
        QApplication::setActiveWindow(&ventana);
        // Focus starts outside the grid so that entrar() produces a real focus-in on it.
        otro->setFocus();
    }
    QString fichero() const { return home.file(kFicheroRejillas); }
    void entrar()
    {
        grid->setFocus();
        // Delivers the focus events so the layout read or write has happened before the test
        // asserts.
        QApplication::processEvents();
    }
    void salir()
    {
        otro->setFocus();
        QApplication::processEvents();
    }
    // Opens the file afresh on each call so it sees what the grid saved on disk; the key order
    // reflects the saved column order.
    QStringList claves() const { return ini::IniFile(fichero()).keys("FormImportacionTicketsqvDBGrid"); }
};

} // namespace

// No saved file exists yet, so entering writes the design layout, and reading it back gives the
// same list.
TEST_F(Rejilla, PrimerUsoEscribeLaDisposicionYLaLeeSinCambios)
{
    entrar();
    EXPECT_EQ(claves(), (QStringList{"CODIGO", "NOMBRE", "PRECIO"}));
    EXPECT_EQ(grid->Selected(), diseno);
    EXPECT_TRUE(grid->disposicionActiva());
}

TEST_F(Rejilla, LoQueElUsuarioCambiaSeGuardaAlSalirYVuelveAlEntrar)
{
    entrar();
    // A visual move of the third header section to the front; leaving must save the new order.
    grid->horizontalHeader()->moveSection(2, 0); // PRECIO first
    QApplication::processEvents();
    salir();
    EXPECT_EQ(claves(), (QStringList{"PRECIO", "CODIGO", "NOMBRE"}));
    // Entering again must then restore the saved order over the design one, in the entries and in
    // the header model.
    grid->setSelected(diseno); // the design layout again, as a new window would
    entrar();
    EXPECT_EQ(grid->Selected().first(), "PRECIO\t8\tPrecio\tF");
    EXPECT_EQ(grid->modeloColumnas()->headerData(0, Qt::Horizontal).toString(), "Precio");
}

// The saved layout lacks PRECIO, which the design has, so with filtering on the design replaces
// it, widths and titles included, and is written back with all three keys.
TEST_F(Rejilla, UnaColumnaNuevaEnElDisenoSustituyeLaDisposicionGuardada)
{
    {
        ini::IniFile f(fichero());
        qvEscribirDisposicion(f, "FormImportacionTicketsqvDBGrid",
                              {"NOMBRE\t30\tNom\tF", "CODIGO\t8\tCód\tF"}, ";;");
        f.save();
    }
    entrar();
    EXPECT_EQ(grid->Selected(), diseno);
    EXPECT_EQ(claves(), (QStringList{"CODIGO", "NOMBRE", "PRECIO"}));
}

TEST_F(Rejilla, SinFiltrarRejillasSeLeeLaGuardadaAunqueTengaOtrasColumnas)
{
    {
        ini::IniFile f(fichero());
        qvEscribirDisposicion(f, "FormImportacionTicketsqvDBGrid",
                              {"NOMBRE\t30\tNom\tF", "CODIGO\t8\tCód\tF"}, ";;");
        f.save();
    }
    // With filtering off, the saved two-column layout is taken as stored, with its own widths and
    // titles.
    grid->FiltrarRejillas = false;
    entrar();
    EXPECT_EQ(grid->Selected(), (QStringList{"NOMBRE\t30\tNom\tF", "CODIGO\t8\tCód\tF"}));
}

TEST_F(Rejilla, EntradaSinDelimitadorAvisaYDejaLaListaAnterior)
{
    {
        ini::IniFile f(fichero());
        f.writeString("FormImportacionTicketsqvDBGrid", "CODIGO", "8;;Código;;F");
        // This value has no ";;" delimiter, so reading the section fails.
        f.writeString("FormImportacionTicketsqvDBGrid", "NOMBRE", "20");
        f.writeString("FormImportacionTicketsqvDBGrid", "PRECIO", "8;;P;;F");
        f.save();
    }
    // The dialog script records what is shown; the test expects exactly one message and the grid
    // still holding the design list.
    GuionDialogos guion;
    guion.aceptar();
    entrar();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.mostrados()[0].texto, "Key Delimiter Not Found");
    EXPECT_EQ(grid->Selected(), diseno);
}

// With saving off, neither entering, leaving nor a title change creates the file, yet the title
// change still reaches the grid's own list.
TEST_F(Rejilla, SinGuardarColumnasNoSeTocaElFichero)
{
    grid->GuardarColumnas = false;
    entrar();
    salir();
    grid->CambiarTituloColumna("NOMBRE", "Descripción");
    EXPECT_FALSE(QFile::exists(fichero()));
    EXPECT_EQ(grid->Selected()[1], "NOMBRE\t20\tDescripción\tF");
}

// A field not among the columns changes nothing and writes nothing. A shown field, with saving on,
// is written at once without any focus change, as width;;title;;flag.
TEST_F(Rejilla, CambiarTituloDeUnCampoNoMostradoNoHaceNada)
{
    grid->CambiarTituloColumna("CANTIDAD1", "Tienda");
    EXPECT_EQ(grid->Selected(), diseno);
    EXPECT_FALSE(QFile::exists(fichero()));
    grid->CambiarTituloColumna("NOMBRE", "Descripción"); // saving grid: written at once
    EXPECT_EQ(ini::IniFile(fichero()).readString("FormImportacionTicketsqvDBGrid", "NOMBRE"),
              "20;;Descripción;;F");
}

// Return and Tab advance one column and Backtab goes back. Return on the last column goes to
// column 0 of the next row, and the data set follows: grid row 1 matches record number 2, so recNo
// counts from 1.
TEST_F(Rejilla, EnterYTabRecorrenColumnasYAlFinalPasanDeFila)
{
    grid->GuardarColumnas = false;
    entrar();
    grid->seleccionarColumna(0);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->columnaActual(), 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->columnaActual(), 2);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->columnaActual(), 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    QTest::keyClick(grid, Qt::Key_Return); // last column: next row
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->columnaActual(), 0);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(grid->hasFocus());

    // With MoveByRow off, neither Return nor Up changes the cell here, and OnKeyDown is emitted
    // once for each of the two keys.
    grid->MoveByRow = false;
    int teclas = 0;
    QObject::connect(grid, &TqvDBGrid::OnKeyDown, [&teclas] { ++teclas; });
    grid->seleccionarColumna(2);
    QTest::keyClick(grid, Qt::Key_Return); // nothing moves
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->columnaActual(), 2);
    EXPECT_EQ(teclas, 2);
}

namespace {

// A source that gives its rows 200 at a time, as the history's ticket list does.
class PorLotes : public data::MemoryDataSet {
public:
    // Rows not yet handed to the data set.
    std::vector<data::Row> resto;

protected:
    // More can be fetched while any rows remain pending.
    bool internalCanFetchMore() const override { return !resto.empty(); }
    std::vector<data::Row> internalFetchMore(int) override
    {
        // At most 200 per batch, whatever the argument: 450 pending rows come as 200, 200 and then
        // 50.
        const size_t n = std::min<size_t>(200, resto.size());
        std::vector<data::Row> lote(resto.begin(), resto.begin() + long(n));
        resto.erase(resto.begin(), resto.begin() + long(n));
        return lote;
    }
};

} // namespace

// Ctrl+End goes to the source's last row, and no key in the grid presses the window's
// default button, whichever way Enter is set to move.
TEST(RejillaEnVentana, CtrlFinVaALaUltimaFilaYNingunaTeclaPulsaElBotonPorDefecto)
{
    PorLotes ds;
    ds.addField("NUMERO", data::FieldType::Integer);
    ds.open();
    // 200 rows are loaded and 450 are pending, 650 in all; Ctrl+End must pull every batch to reach
    // the last one.
    for (int i = 1; i <= 200; ++i)
        ds.appendRecord({i});
    for (int i = 201; i <= 650; ++i)
        ds.resto.push_back({i});
    ds.first();
    data::DataSource src{&ds};
    QDialog ventana;
    auto* l = new QVBoxLayout(&ventana);
    auto* grid = new TqvDBGrid;
    // No layout saving, so this test leaves no grids file behind.
    grid->GuardarColumnas = false;
    l->addWidget(grid);
    auto* generar = new QPushButton("Generar Albaranes");
    // QDialog clicks its default button on Return or Enter; the counter shows whether any key in
    // the grid reached it.
    generar->setDefault(true);
    l->addWidget(generar);
    int pulsado = 0;
    QObject::connect(generar, &QPushButton::clicked, [&pulsado] { ++pulsado; });
    grid->setDataSource(&src);
    grid->setSelected({"NUMERO\t8\tNúmero\tT"});
    ventana.resize(300, 300);
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    grid->setFocus();
    QApplication::processEvents();
    // Starting on row 3 makes Ctrl+End a real move.
    grid->setCurrentIndex(grid->model()->index(3, 0));

    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->model()->rowCount(), 650);
    EXPECT_EQ(grid->currentIndex().row(), 649);
    EXPECT_EQ(ds.fieldByName("NUMERO")->asInteger(), 650);

    const std::pair<Qt::Key, Qt::KeyboardModifiers> teclas[] = {
        {Qt::Key_Return, Qt::NoModifier},      {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier},
        {Qt::Key_End, Qt::NoModifier},         {Qt::Key_PageDown, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier},        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Home, Qt::ControlModifier}};
    // Every key is tried with both EnterToTab values; the dialog must neither click Generar nor
    // close.
    for (const bool enterToTab : {true, false}) {
        grid->EnterToTab = enterToTab;
        for (const auto& [k, m] : teclas) {
            QTest::keyClick(grid, k, m);
            QApplication::processEvents();
        }
    }
    EXPECT_EQ(pulsado, 0);
    EXPECT_TRUE(ventana.isVisible());
}

// In the float column a typed dot becomes the comma shown in the editor; "7,5" is stored as 7.5 in
// row 0, column 2, and Return on that last column moves to record 2.
TEST_F(Rejilla, PuntoEnColumnaRealEsElSeparadorDecimal)
{
    grid->GuardarColumnas = false;
    entrar();
    grid->seleccionarColumna(2);
    QTest::keyClicks(grid, "7"); // opens the cell editor
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".5");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "7,5");
    QTest::keyClick(editor, Qt::Key_Return); // last column: on to the next row
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_DOUBLE_EQ(ds.valueAt(0, 2).toDouble(), 7.5);

    // Column 0 holds text, so the same key stays a dot there.
    grid->seleccionarColumna(0); // a text column keeps the dot
    QTest::keyClicks(grid, "x");
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".");
    EXPECT_EQ(editor->text(), "x.");
}

// A title wraps between its words: a column narrower than its longest word is widened to it,
// and its width in characters is kept as designed.
TEST_F(Rejilla, UnaColumnaEstrechaMuestraEnteraLaPalabraDeSuTitulo)
{
    // Width 2 is narrower than the word "Código".
    const QStringList estrecho{"CODIGO\t2\tCódigo\tF", "NOMBRE\t20\tNombre\tF", "PRECIO\t8\tPrecio\tF"};
    grid->setSelected(estrecho);
    QApplication::processEvents();
    // The check assumes the header title is drawn in bold Verdana 9; the pixel width must fit the
    // word while Selected still reports width 2.
    const QFontMetrics m(QFont(QStringLiteral("Verdana"), 9, QFont::Bold));
    EXPECT_GE(grid->columnWidth(0), m.horizontalAdvance("Código"));
    EXPECT_EQ(grid->Selected(), estrecho);
}
