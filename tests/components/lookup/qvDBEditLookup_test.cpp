/*
 * Tests the lookup edit against a real Firebird table TARIFAS holding four codes, among them one
 * with an apostrophe and a double quote. The fixture shows the edit beside a plain line edit,
 * counts each OnConfirmarCambios event and records CODIGO, plus NOMBRE when selected, from
 * DataSetResultado. Lookups are driven by leaving the control, by BuscarSinVentana and
 * ConfirmarCambios, and by the F keys or the button. The static ejecutarVentana hook stands in for
 * the modal search window so a test can inspect or drive it. Dialogs are recorded rather than
 * answered, and the destructor fails the test for each one that appeared.
 */
#include "FbTestDb.h"
#include "components/controls/qvBoton.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/data/MemoryDataSet.h"
#include "services/dialogs/DialogosPrueba.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

struct Lookup : ::testing::Test {
    GuionDialogos sinDialogos; // an unexpected dialog fails the test instead of waiting
    testsupport::TempDatabase t;
    QWidget w;
    // Both widgets are raw pointers; the layout built in the constructor reparents them to w,
    // which then owns them.
    TqvDBEditLookup* edit = new TqvDBEditLookup;
    QLineEdit* otro = new QLineEdit;
    // Filled in order: one code, then its name, per event.
    QStringList tomados; // CODIGO and NOMBRE seen in DataSetResultado during the event
    int eventos = 0;

    // Rows are inserted through one prepared statement with bound values, so the quote characters
    // in C'D"E are data, not SQL.
    Lookup()
    {
        // Dialogs are recorded instead of thrown here; the destructor turns each recorded one into
        // a failure.
        sinDialogos.registrarSinLanzar();
        t.exec("CREATE TABLE TARIFAS (CODIGO VARCHAR(10), NOMBRE VARCHAR(30), EMPRESA INTEGER)");
        fb::Statement ins(t.tr());
        ins.prepare("INSERT INTO TARIFAS VALUES (:C, :N, :E)");
        const struct {
            const char* c;
            const char* n;
            int e;
        } filas[] = {{"ABC", "Tarifa general", 1},
                     {"B01", "Mayoristas", 1},
                     {"C'D\"E", "Comillas", 2},
                     {"Z99", "Última", 2}};
        for (const auto& f : filas) {
            ins.setString("C", QString::fromUtf8(f.c));
            ins.setString("N", QString::fromUtf8(f.n));
            ins.setInt("E", f.e);
            ins.execute();
        }
        // Commits the rows while keeping the same transaction open, which the edit then uses as
        // its database.
        t.tr().commitRetaining();
        edit->setObjectName("qvDBEditLookupTarifa");
        edit->setDataBase(&t.tr());
        // The statement is given as lines; the first names the key column CODIGO, which the
        // searches match and order by.
        edit->setSQL({"SELECT CODIGO,", "NOMBRE", "FROM TARIFAS"});
        edit->setFormatoCampos({"CODIGO@8@Código", "NOMBRE@30@Nombre"});
        // Each confirmation must deliver exactly one open row; the fixture tests check tomados and
        // eventos afterwards.
        QObject::connect(edit, &TCustomQvDBEditLookup::OnConfirmarCambios, [this](TCustomQvDBEditLookup* e) {
            ++eventos;
            TqvRxMemoryData* r = e->DataSetResultado();
            EXPECT_TRUE(r->active());
            EXPECT_EQ(r->recordCount(), 1);
            tomados << r->fieldByName("CODIGO")->asString();
            // Some tests select only CODIGO, so NOMBRE is read only when the result has it.
            if (r->findField("NOMBRE"))
                tomados << r->fieldByName("NOMBRE")->asString();
        });
        auto* l = new QVBoxLayout(&w);
        l->addWidget(edit);
        l->addWidget(otro);
        w.show();
        // Without an active window, setFocus would not deliver the focus changes that trigger the
        // lookup on leaving.
        QApplication::setActiveWindow(&w);
    }
    ~Lookup() override
    {
        TCustomQvDBEditLookup::ejecutarVentana = nullptr;
        for (const auto& d : sinDialogos.mostrados())
            ADD_FAILURE() << "dialog: " << d.texto.toStdString();
    }
    // Focus in, then out to the other control, with events processed each time, fires the lookup
    // done on leaving.
    void salir()
    {
        edit->setFocus();
        QApplication::processEvents();
        otro->setFocus();
        QApplication::processEvents();
    }
};

} // namespace

// Typed lower case finds ABC, and the edit then shows the code as stored.
TEST_F(Lookup, MinusculasEncuentranLaMayusculaYElEditMuestraElCodigoGuardado)
{
    edit->setFocus();
    edit->setText("abc");
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(eventos, 1);
    EXPECT_EQ(tomados, (QStringList{"ABC", "Tarifa general"}));
    EXPECT_EQ(edit->text(), "ABC");
    EXPECT_FALSE(edit->DataSetResultado()->active()); // closed right after the event
}

TEST_F(Lookup, ComodinConPrimeroYUltimo)
{
    // The wildcard matches every row; the third and fourth arguments take the first (ABC) or the
    // last (Z99) match.
    edit->BuscarSinVentana("%", true, true, false);
    EXPECT_EQ(tomados, (QStringList{"ABC", "Tarifa general"}));
    EXPECT_FALSE(edit->Encontrado());
    tomados.clear();
    edit->BuscarSinVentana("%", true, false, true);
    EXPECT_EQ(tomados, (QStringList{"Z99", "Última"}));
    edit->BuscarSinVentana("%", true, true, true); // both: the last wins
    EXPECT_EQ(tomados.last(), "Última");
    // One event per search, three in all.
    EXPECT_EQ(eventos, 3);
}

TEST_F(Lookup, ComillasYApostrofesSonValoresYLaSentenciaQuedaIgual)
{
    const QStringList sql{"SELECT CODIGO,", "NOMBRE", "FROM TARIFAS", "WHERE (EMPRESA = :ParEmpresa)",
                          "ORDER BY NOMBRE; "};
    edit->setSQL(sql);
    // Binding ParEmpresa to 2 leaves only the company-2 rows, C'D"E and Z99.
    edit->ParametrosSQL() = {{"ParEmpresa", 2}};
    edit->setText("c'd\"e");
    edit->ConfirmarCambios();
    EXPECT_EQ(tomados, (QStringList{"C'D\"E", "Comillas"}));
    EXPECT_EQ(edit->text(), "C'D\"E");
    // The search does not rewrite the statement lines it was given, and ParamByName finds the
    // parameter whatever its case.
    EXPECT_EQ(edit->SQL(), sql);
    ASSERT_NE(edit->ParamByName("parempresa"), nullptr);
}

TEST_F(Lookup, FiltroDeEmpresaYColumnaMax)
{
    // With the company filter and value 2, B01 (company 1) yields no event while Z99 (company 2)
    // yields one.
    edit->setOpcionesBusqueda({Filtrar_por_Empresa});
    edit->ValorGrupoEmpresas = 2;
    edit->BuscarSinVentana("B01", true, false, false); // company 1: not found
    EXPECT_EQ(eventos, 0);
    edit->BuscarSinVentana("Z99", true, false, false);
    EXPECT_EQ(eventos, 1);

    edit->setOpcionesBusqueda({});
    // An aggregate key column gets no LIKE filter (see the MIN case in the statement tests), yet
    // z99 still ends on Z99.
    edit->setSQL({"SELECT MAX(CODIGO) AS CODIGO", "FROM TARIFAS"});
    edit->BuscarSinVentana("z99", true, false, false); // no filter, still located
    EXPECT_EQ(tomados.last(), "Z99");
}

TEST_F(Lookup, CampoEnlazado)
{
    data::MemoryDataSet ds;
    ds.addField("TARIFA", data::FieldType::String, 10);
    ds.open();
    ds.appendRecord({"B01"});
    data::DataSource src(&ds);
    edit->setDataSource(&src);
    edit->setDataField("TARIFA");
    EXPECT_EQ(edit->text(), "B01");

    // The row is put in edit mode so the lookup can write TARIFA back.
    ds.edit();
    edit->setFocus();
    edit->setText("nada"); // matches no row: written as typed, no event
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ds.fieldByName("TARIFA")->asString(), "nada");
    EXPECT_EQ(eventos, 0);

    edit->setFocus();
    edit->setText("abc"); // matches: written in its stored form
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ds.fieldByName("TARIFA")->asString(), "ABC");
    EXPECT_EQ(eventos, 1);

    edit->setFocus();
    edit->clear(); // empty: no lookup, the field keeps its value
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ds.fieldByName("TARIFA")->asString(), "ABC");
    EXPECT_EQ(eventos, 1);
}

TEST_F(Lookup, SentenciaQueNoCorreDaElAvisoSinVentana)
{
    GuionDialogos guion;
    // Scripts two acknowledgements, one for each failing search below.
    guion.aceptar(2);
    edit->setSQL({"SELECT CODIGO,", "FROM NOEXISTE"});
    edit->BuscarSinVentana("A", true, false, false);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The message starts with a fixed text and the control's name, joined by CR LF.
    EXPECT_TRUE(guion.mostrados()[0].texto.startsWith(
        "Error al Cargar el DataSet Resultado \"Sin Ventana\":\r\nqvDBEditLookupTarifa\r\n"));
    edit->setSQL({"SELECT CODIGO", "FROM TARIFAS"});
    edit->ParametrosSQL() = {{"ParSobra", 1}}; // no such parameter in the statement
    edit->BuscarSinVentana("ABC", true, false, false);
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_TRUE(guion.mostrados()[1].texto.contains("ParSobra")) << guion.mostrados()[1].texto.toStdString();
    EXPECT_EQ(eventos, 0);
    EXPECT_FALSE(edit->Encontrado());
}

TEST_F(Lookup, F2F4F5AbrenLaVentanaYLaFilaAceptadaSeToma)
{
    std::vector<int> modos;
    // F2, F4 and F5 open the window in search modes 0, 1 and 2; returning Rejected takes nothing,
    // so no event fires.
    TCustomQvDBEditLookup::ejecutarVentana = [&modos](TqvScan& s) {
        modos.push_back(s.ModoBusqueda);
        return int(QDialog::Rejected);
    };
    edit->setFocus();
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F5})
        QTest::keyClick(edit, k);
    EXPECT_EQ(modos, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(eventos, 0);

    edit->setReadOnly(true); // read-only: nothing opens
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(modos.size(), 3u);
    edit->setReadOnly(false);

    // The cursor ends on Z99, but on Accepted the ValorSeleccionado of B01 is what gets taken.
    TCustomQvDBEditLookup::ejecutarVentana = [](TqvScan& s) {
        s.show(); // runs the first search
        s.qvQueryScan->last();
        s.ValorSeleccionado = "B01"; // chosen value wins over the current row
        return int(QDialog::Accepted);
    };
    edit->PulsarBoton();
    EXPECT_EQ(tomados, (QStringList{"B01", "Mayoristas"}));
    EXPECT_EQ(edit->text(), "B01");
    EXPECT_TRUE(edit->Encontrado()); // leaving afterwards confirms nothing more
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(eventos, 1);
}

// A code as long as its column is found like any other, typed or searched; the search window
// opens small, lists every row and stands on the code.
TEST_F(Lookup, CodigoQueLlenaSuColumnaSeEncuentraYLaVentanaListaTodo)
{
    // Ten letters fill CODIGO's VARCHAR(10) exactly.
    t.exec("INSERT INTO TARIFAS VALUES ('ABCDEFGHIJ', 'Diez letras', 1)");
    t.tr().commitRetaining();
    edit->setText("ABCDEFGHIJ");
    salir();
    EXPECT_EQ(tomados, (QStringList{"ABCDEFGHIJ", "Diez letras"}));

    // Mode 0 searches by the typed code, modes 1 and 2 by the name; every mode must list all rows
    // and stand on ABCDEFGHIJ.
    for (int modo : {0, 1, 2}) {
        SCOPED_TRACE(modo);
        int filas = 0;
        QString actual;
        bool grande = true;
        int ancho = 0, anchoNecesario = 0;
        TCustomQvDBEditLookup::ejecutarVentana = [&](TqvScan& s) {
            s.show(); // runs the first search
            QApplication::processEvents();
            grande = s.findChild<QWidget*>("ListBoxOtrasBusquedas")->isVisible();
            ancho = s.width();
            anchoNecesario = s.sizeHint().width();
            if (modo == 0) {
                // The screenshot goes under TRAMEXA_BUILD_DIR when that variable is set, otherwise
                // under the temporary directory.
                const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) +
                    "/screenshots";
                QDir().mkpath(dir);
                EXPECT_TRUE(s.grab().save(dir + "/TqvScan_pequena.png"));
            }
            actual = s.qvQueryScan->fieldByName("CODIGO")->asString();
            for (s.qvQueryScan->first(); !s.qvQueryScan->eof(); s.qvQueryScan->next())
                ++filas;
            return int(QDialog::Rejected);
        };
        edit->setText(modo == 0 ? "ABCDEFGHIJ" : "Diez letras");
        edit->AbrirBusqueda(modo);
        EXPECT_FALSE(grande);
        // Four fixture rows plus the one inserted above.
        EXPECT_EQ(filas, 5);
        EXPECT_EQ(actual, "ABCDEFGHIJ");
        EXPECT_GE(ancho, anchoNecesario);
    }
}

TEST_F(Lookup, OpcionesExcluyentesYAnchoDelBoton)
{
    edit->setOpcionesBusqueda({Filtrar_por_Empresa, Filtrar_por_Grupo_de_Empresas, Es_Compras});
    // Of the three company and purchase options only Es_Compras remains, and setting the articles
    // and clients flags together leaves none.
    EXPECT_EQ(edit->OpcionesBusqueda(), (TConjuntoOpciones{Es_Compras}));
    edit->setOpcionesBusqueda({Es_Tabla_Articulos, Es_Tabla_Clientes});
    EXPECT_TRUE(edit->OpcionesBusqueda().isEmpty());
    // After 75 and then 0 the width reads 16; 74 is applied to the button itself, and a hidden
    // button reports 1.
    edit->setWidthButton(75);
    edit->setWidthButton(0);
    EXPECT_EQ(edit->WidthButton(), 16);
    edit->setWidthButton(74);
    EXPECT_EQ(edit->Boton()->width(), 74);
    edit->setVisibleButton(false);
    EXPECT_EQ(edit->WidthButton(), 1);
}

TEST_F(Lookup, EnterPasaAlSiguienteYEscEntregaLaTeclaAlPadre)
{
    // Enter and Down go to the next control, Up to the previous one.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
        edit->setFocus();
        QApplication::processEvents();
        QTest::keyClick(edit, k);
        QApplication::processEvents();
        // With only two focusable controls, the next and previous control are both otro; the
        // container never takes the focus.
        EXPECT_TRUE(otro->hasFocus()) << k; // the only other control: next and previous alike
        EXPECT_FALSE(edit->parentWidget()->hasFocus()) << k;
    }

    // A separate dialog shows that Esc is not consumed by the edit but reaches its window, which
    // closes.
    QDialog d;
    auto* e2 = new TqvDBEditLookup(&d);
    e2->setDataBase(&t.tr());
    e2->setSQL({"SELECT CODIGO", "FROM TARIFAS"});
    d.show();
    QApplication::setActiveWindow(&d);
    e2->setFocus();
    QTest::keyClick(e2, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(d.isVisible()); // the window got the Esc and closed
}
