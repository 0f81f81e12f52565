/*
 * Tests the TqvScan search window against a temporary database. The fixture creates a CLI table of
 * seven rows and fills TqvScanEntradas with a SELECT split into lines, one "field@width@title"
 * format per column, and the test transaction. Each test first changes e as it needs, then calls
 * abrir, which runs Inicializar, shows the window and processes pending events. codigos reads
 * column 0 of every loaded row, and actual reads CODIGO of the current row. Any dialog the scan
 * shows fails the test unless the test installs its own GuionDialogos to answer it.
 */
#include "FbTestDb.h"
#include "components/controls/qvDBGrid.h"
#include "components/controls/qvRadioGroup.h"
#include "components/search/qvScan.h"
#include "services/dialogs/DialogosPrueba.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// Members are destroyed in reverse declaration order, so the dialog script is destroyed after the
// scan and the database.
struct Scan : ::testing::Test {
    GuionDialogos sinDialogos;
    testsupport::TempDatabase t;
    TqvScan scan;
    TqvScanEntradas e;

    Scan()
    {
        // From here on, shown dialogs are collected in mostrados(), and the destructor reports
        // each one as a failure.
        sinDialogos.registrarSinLanzar();
        // USOVENTA is read only by tests whose WHERE filters on it.
        t.exec("CREATE TABLE CLI (CODIGO VARCHAR(10), NOMBRE VARCHAR(30), USOVENTA INTEGER)");
        fb::Statement ins(t.tr());
        ins.prepare("INSERT INTO CLI VALUES (:C, :N, :U)");
        // The rows are chosen for the tests: the repeated "2 ABC" row checks DISTINCT, the
        // lowercase "abono" with USOVENTA 0 covers case and the WHERE filter, and "ABX" is a
        // non-numeric code.
        const struct {
            const char* c;
            const char* n;
            int u;
        } filas[] = {{"10", "Zapatería", 1}, {"120", "Abacería Castellana", 1},
                     {"121", "abono", 0},    {"125", "Casta", 1},
                     {"2", "ABC", 1},        {"2", "ABC", 1},
                     {"ABX", "Otro", 1}};
        for (const auto& f : filas) {
            ins.setString("C", QString::fromUtf8(f.c));
            ins.setString("N", QString::fromUtf8(f.n));
            ins.setInt("U", f.u);
            ins.execute();
        }
        // Commits but keeps the transaction open, because e.DataBase points at this same
        // transaction.
        t.tr().commitRetaining();
        // The statement is given as separate lines, and the scan appends its search condition and
        // order to them.
        e.SQL = {"SELECT CODIGO,", "NOMBRE", "FROM CLI"};
        e.FormatoCampos = {"CODIGO@8@Código", "NOMBRE@30@Nombre"};
        e.DataBase = &t.tr();
        e.Caption_Ventana = "Clientes";
        e.Ventana_Scan_Grande = false;
    }
    // Runs before the members are destroyed, so it can still read the dialogs the scan showed.
    ~Scan() override
    {
        for (const auto& d : sinDialogos.mostrados())
            ADD_FAILURE() << "dialog: " << d.texto.toStdString();
    }
    void abrir()
    {
        scan.Inicializar(e);
        scan.show();
        QApplication::processEvents();
    }
    QStringList codigos()
    {
        QStringList r;
        TqvIBQuery* q = scan.qvQueryScan;
        // The active() check turns a query that failed to open into an empty list.
        for (int i = 0; q->active() && i < q->recordCount(); ++i)
            r << q->valueAt(i, 0).toString();
        return r;
    }
    QString actual() { return scan.qvQueryScan->fieldByName("CODIGO")->asString(); }
};

} // namespace

// In code mode the initial text does not filter the list; it only positions on the first code that
// begins with "12". In string order "120" sorts after "10", so it is the row found.
TEST_F(Scan, FormaPequenaConF2ListaTodoYSePosicionaEnElTexto)
{
    e.TextoInicial = "12";
    abrir();
    EXPECT_EQ(codigos(), (QStringList{"10", "120", "121", "125", "2", "ABX"})); // repeated row once
    EXPECT_EQ(actual(), "120");
    EXPECT_EQ(scan.LabelNumReg->text(), "Nº Reg: 6"); // rows listed, DISTINCT included
    EXPECT_EQ(scan.wwIncrementalSearchScan->text(), "12");
    EXPECT_EQ(scan.windowTitle(), "Clientes Búsqueda por Código de CLI");
}

// F4 switches to name mode (1), which matches "ab" in any case. Rows come in byte order: "ABC"
// comes before "Abacería" because 'B' (0x42) is lower than 'b' (0x62).
TEST_F(Scan, F4TrasTeclearFiltraPorNombreEnCualquierCaso)
{
    abrir();
    scan.wwIncrementalSearchScan->setFocus();
    QTest::keyClicks(scan.wwIncrementalSearchScan, "ab");
    QTest::keyClick(scan.wwIncrementalSearchScan, Qt::Key_F4);
    EXPECT_EQ(codigos(), (QStringList{"2", "120", "121"})); // ABC, Abacería, abono by name
    EXPECT_EQ(scan.ModoBusqueda, 1);
    EXPECT_EQ(scan.LabelNumReg->text(), "Nº Reg: 3");
    EXPECT_EQ(scan.windowTitle(), "Clientes Búsqueda por Nombre de CLI");
}

// Mode 2 matches "cast" anywhere in the name, so both "Abacería Castellana" and "Casta" are found.
// The statement's own WHERE is kept, and the search is joined to it with AND on a new line.
TEST_F(Scan, F5BuscaEnCualquierParteDelNombreYRespetaElWhere)
{
    e.SQL = {"SELECT CODIGO,", "NOMBRE", "FROM CLI", "WHERE (USOVENTA = 1) "};
    abrir();
    scan.wwIncrementalSearchScan->setText("cast");
    scan.CambiarModoBusqueda(2);
    EXPECT_EQ(codigos(), (QStringList{"120", "125"}));
    EXPECT_TRUE(scan.sentenciaResultado().contains("WHERE (USOVENTA = 1) \r\nAND ( ("));
}

// Two ignored characters put "__" before the text and select only the typed part. The pattern
// "__AB%" needs exactly two characters before AB, and no code has them.
TEST_F(Scan, CaracteresIgnoradosYAnchoDeVentana)
{
    e.FormatoCampos = {"CODIGO@4@Código", "NOMBRE@35@Nombre"};
    e.TextoInicial = "AB";
    e.Caracteres_Ignorar_Busqueda_F2 = 2;
    e.Ventana_Scan_Grande = true;
    abrir();
    EXPECT_EQ(scan.AnchoTotal, 47);
    EXPECT_EQ(scan.width(), 450);
    EXPECT_EQ(scan.wwIncrementalSearchScan->text(), "__AB");
    EXPECT_EQ(scan.wwIncrementalSearchScan->selectedText(), "AB");
    EXPECT_EQ(codigos(), (QStringList{})); // "__AB%": no code has two characters before AB
}

// With GROUP BY, the two "ABC" rows become one group, which leaves six rows.
TEST_F(Scan, GroupByCuentaLosGrupos)
{
    e.SQL = {"SELECT NOMBRE,", "COUNT(*) AS N", "FROM CLI", "GROUP BY NOMBRE"};
    e.Incluir_Valores_Repetidos = true;
    abrir();
    EXPECT_EQ(scan.qvQueryScan->recordCount(), 6);
    EXPECT_EQ(scan.LabelNumReg->text(), "Nº Reg: 6");
}

// Index 1 is the name search and needs no panel. A third tab-separated column, added together with
// its list item, is a search that opens the panel. Escape then closes only the panel, and the
// window stays open.
TEST_F(Scan, EnterAceptaConElValorElegidoYEscConElPanelAbiertoSoloLoCierra)
{
    e.Ventana_Scan_Grande = true;
    abrir();
    scan.OtraBusqueda(1); // the name item: no panel
    EXPECT_FALSE(scan.PanelOtraBusqueda->isVisible());
    scan.FormatoColumnas << "USOVENTA\t4\tUso"; // a third search item opens the panel
    scan.ListBoxOtrasBusquedas->addItem("Uso");
    scan.OtraBusqueda(2);
    EXPECT_TRUE(scan.PanelOtraBusqueda->isVisible());
    QTest::keyClick(&scan, Qt::Key_Escape);
    EXPECT_FALSE(scan.PanelOtraBusqueda->isVisible());
    EXPECT_TRUE(scan.isVisible());

    // Return on the grid accepts the dialog with the CODIGO of the current row.
    scan.qvQueryScan->locate("CODIGO", "125");
    scan.qvDBGridScan->setFocus();
    QTest::keyClick(scan.qvDBGridScan, Qt::Key_Return);
    EXPECT_EQ(scan.result(), QDialog::Accepted);
    EXPECT_EQ(scan.ValorSeleccionado, "125");
}

// Descending order puts "abono" first because lowercase letters have higher byte values than
// uppercase ones.
TEST_F(Scan, OrdenarPorUnaColumnaDescendente)
{
    abrir();
    scan.CampoOrden = "NOMBRE";
    scan.OrdenarPorCampo(true);
    EXPECT_EQ(codigos().first(), "121"); // "abono": the engine's byte order
    EXPECT_TRUE(scan.qvQueryScan->selectSql().endsWith("ORDER BY NOMBRE DESC;"));
}

// A parameter that has no place in the statement makes the open fail. The local script answers the
// single error box, the query stays closed and the window is still shown.
TEST_F(Scan, ParametroSinSuSitioEnLaSentenciaEsUnErrorDelScan)
{
    e.ParametrosSQL = {{"ParSobra", 1}};
    GuionDialogos guion;
    guion.aceptar();
    abrir();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.mostrados()[0].texto.startsWith("Error en el Scan, detalles:\r\n"));
    EXPECT_FALSE(scan.qvQueryScan->active());
    EXPECT_TRUE(scan.isVisible());
}

// The inner script is destroyed after the first open. The strict script has no answers, so the
// error box from re-running the search throws DialogoInesperado.
TEST_F(Scan, DialogoInesperadoAlCambiarDeModoLlegaAlTest)
{
    e.ParametrosSQL = {{"ParSobra", 1}};
    {
        GuionDialogos guion;
        guion.aceptar();
        abrir();
    }
    GuionDialogos estricto; // no answer: the error box of the new search is unexpected
    EXPECT_THROW(scan.CambiarModoBusqueda(1), DialogoInesperado);
}

// :ParCodigoTarifa starts as "10", so row 10 is left out. Choosing the client rate binds "2"
// instead, which brings 10 back and drops 2.
TEST_F(Scan, TarifaElegidaYF6)
{
    e.SQL = {"SELECT CODIGO,", "NOMBRE", "FROM CLI", "WHERE (CODIGO <> :ParCodigoTarifa)"};
    e.ParametrosSQL = {{"ParCodigoTarifa", "10"}};
    e.Usar_Datos_Auxiliares = true;
    e.CodigoTarifaVentas = "10";
    e.NombreTarifaVentas = "General";
    e.CodigoTarifaCliente = "2";
    e.NombreTarifaCliente = "Cliente";
    e.CodigoAlmacen = "01";
    e.NombreAlmacen = "Central";
    e.Es_Tabla_Clientes = true;
    QString codigo;
    QObject* emisor = nullptr;
    scan.OnBotonF6Click = [&](QObject* s, const QString& c) {
        emisor = s;
        codigo = c;
    };
    abrir();
    EXPECT_EQ(scan.LabelAlmacen->text(), "Almacén: 01 Central");
    EXPECT_EQ(scan.width(), 753); // the rate choice needs the wide window
    EXPECT_FALSE(codigos().contains("10"));
    scan.RadioGroupTarifas->boton(1)->click(); // "Cliente": its rate code goes in
    EXPECT_TRUE(codigos().contains("10"));
    EXPECT_FALSE(codigos().contains("2"));
    EXPECT_TRUE(scan.BitBtnF6->isVisibleTo(&scan));
    scan.qvQueryScan->locate("CODIGO", "125");
    // F6 in the search box calls OnBotonF6Click with the box as sender and the current code.
    QTest::keyClick(scan.wwIncrementalSearchScan, Qt::Key_F6);
    EXPECT_EQ(emisor, scan.wwIncrementalSearchScan);
    EXPECT_EQ(codigo, "125");
}
