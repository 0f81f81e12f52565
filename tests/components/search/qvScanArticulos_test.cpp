// links: tramexa_sitiodemo tramexa_components_lookup
// The article search window on the demo management database.
#include "ConsultaPrueba.h"
#include "FbTestDb.h"
#include "TestSupport.h"
#include "components/controls/qvDBGrid.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "components/search/AyudaRapidaScan.h"
#include "components/search/PrevColsScan.h"
#include "components/search/qvScanArticulos.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// Settings file in the program folder where the window keeps its grid layout, order, panel width
// and size; ajustes reads it back.
const QString kIni = QStringLiteral("V7_BUSQUEDAS_SCAN.ini");

// Saves a picture of the widget under the build folder named by TRAMEXA_BUILD_DIR.
void captura(QWidget& w, const QString& nombre)
{
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(carpeta);
    EXPECT_TRUE(w.grab().save(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".png")));
}

// Runs `f` on the next modal window once it is up.
void enLaVentanaModal(const std::function<void(QWidget*)>& f)
{
    // A zero timer fires once the modal window's own event loop runs, so the callback finds it as
    // the active modal widget; a failed ASSERT only leaves the callback.
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

// The demo site is built once for the suite and shared by every test, each of which attaches its
// own connection and transaction.
struct Articulos : ::testing::Test {
    static QTemporaryDir* sitio_;
    static sitiodemo::RutasSitio* rutas_;

    static void SetUpTestSuite()
    {
        sitio_ = new QTemporaryDir;
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        rutas_ = new sitiodemo::RutasSitio(sitiodemo::crearBasesSitio(sitio_->filePath("demo"), o));
        fb::Database db;
        db.attach(rutas_->gestion);
        // An activity with no family: the tree must leave it out.
        db.executeImmediate("INSERT INTO ACTIVIDADESARTICULOS (IDACTIVIDADESARTICULOS, CODIGO, NOMBRE) "
                            "VALUES (900, 'ZZ', 'Sin familias')");
        // The demo layout has no warehouse stock table; a small one stands in for the panels.
        db.executeImmediate("CREATE TABLE ARTICULOSALMACEN (ARTICULO INTEGER, ALMACEN INTEGER, "
                            "STOCKACTUAL1 DOUBLE PRECISION)");
        // Article 100001 gets stock -2 in warehouse 1 and 7 in warehouse 2, so switching warehouse
        // changes the value shown.
        db.executeImmediate("INSERT INTO ARTICULOSALMACEN SELECT IDARTICULOS, 1, -2 FROM ARTICULOS WHERE "
                            "CODIGO = '100001'");
        db.executeImmediate("INSERT INTO ARTICULOSALMACEN SELECT IDARTICULOS, 2, 7 FROM ARTICULOS WHERE "
                            "CODIGO = '100001'");
    }
    static void TearDownTestSuite()
    {
        delete rutas_;
        delete sitio_;
    }

    GuionDialogos guion;
    testsupport::ProgramHome home;
    fb::Database db;
    std::unique_ptr<fb::Transaction> tr;
    TqvScanEntradas e;
    bool ficha = false;
    std::unique_ptr<TqvScanArticulo> scan;

    Articulos()
    {
        guion.registrarSinLanzar();
        db.attach(rutas_->gestion);
        tr = std::make_unique<fb::Transaction>(db);
        // Preferences are emptied so column choices saved by an earlier test do not reach this
        // one.
        ejecutar("DELETE FROM PREFERENCIASUSUARIOS");
        // The caller's statement gives the column aliases, the joins the other kinds of search
        // refer to, such as MARCA, and its own ORDER BY.
        e.SQL = {"SELECT A.CODIGO AS CODIGOARTICULO,",
                 "  A.NOMBRE AS NOMBREARTICULO,",
                 "  A.CODIGOEAN, FA.NOMBRE AS FAMILIA_NOMBRE, MARCA.NOMBRE AS NOMBREMARCA",
                 "FROM ARTICULOS A",
                 "LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = A.FAMILIA)",
                 "LEFT JOIN ACTIVIDADESARTICULOS AC ON (AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD)",
                 "LEFT JOIN GRUPOSFAMILIAS GRF ON (GRF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA)",
                 "LEFT JOIN MARCAS MARCA ON (MARCA.IDMARCAS = A.MARCA)",
                 "LEFT JOIN GAMAS GAMA ON (GAMA.IDGAMAS = A.GAMA)",
                 "LEFT JOIN FABRICANTES FABRIC ON (FABRIC.IDFABRICANTES = A.FABRICANTE)",
                 "ORDER BY A.NOMBRE"};
        // Each entry is field, width and caption separated by @.
        e.FormatoCampos = {"CODIGOARTICULO@18@Código", "NOMBREARTICULO@40@Nombre",
                           "FAMILIA_NOMBRE@25@Familia", "NOMBREMARCA@20@Marca"};
        e.DataBase = tr.get();
        e.Caption_Ventana = "Artículos";
        e.Es_Tabla_Articulos = true;
        e.Incluir_Valores_Repetidos = true;
        e.ModoBusqueda = 2;
    }
    ~Articulos() override
    {
        // The window goes before the hook is cleared, and every dialog the script did not expect
        // is reported as a failure.
        scan.reset();
        TCustomQvDBEditLookup::ejecutarVentanaArticulos = nullptr;
        for (const auto& f : guion.fallos())
            ADD_FAILURE() << "dialog: " << f.toStdString();
    }
    void ejecutar(const QString& sql)
    {
        fb::Statement s(*tr);
        s.prepare(sql);
        s.execute();
        // Commits and keeps the transaction open for the queries that follow.
        tr->commitRetaining();
    }
    qint64 entero(const QString& sql) { return testsupport::entero(*tr, sql); }
    void abrir()
    {
        scan = std::make_unique<TqvScanArticulo>();
        scan->Inicializar(e, ficha);
        scan->show();
        QApplication::processEvents();
    }
    // Reads one field from every loaded row of the window's query; an inactive query gives an
    // empty list.
    QStringList columna(const QString& campo)
    {
        QStringList r;
        TqvIBQuery* q = scan->qvQueryScan;
        const int c = int(q->fieldNames().indexOf(campo));
        for (int i = 0; q->active() && i < q->recordCount(); ++i)
            r << q->valueAt(i, c).toString();
        return r;
    }
    // Types the text into the search box and presses a key there; the key picks the kind of
    // search: F2 code, F4 name, F5 every main column, Enter the kind shown.
    void buscar(const QString& texto, int tecla)
    {
        scan->wwIncrementalSearchScan->setFocus();
        scan->wwIncrementalSearchScan->setText(texto);
        QTest::keyClick(scan->wwIncrementalSearchScan, Qt::Key(tecla));
    }
    // Opened on each call so it reads what the window has written by then.
    ini::IniFile ajustes() { return ini::IniFile(home.file(kIni)); }
};
QTemporaryDir* Articulos::sitio_ = nullptr;
sitiodemo::RutasSitio* Articulos::rutas_ = nullptr;

} // namespace

TEST_F(Articulos, AbreListandoTodoConSusPanelesYSuCuenta)
{
    abrir();
    EXPECT_EQ(scan->windowTitle(), "Artículos Scan por Todo");
    EXPECT_EQ(scan->ComboBoxOtrasBusquedas->currentText(), "Todo");
    EXPECT_EQ(scan->ComboBoxOtrasBusquedas->count(), 18);
    const qint64 vivos = entero("SELECT COUNT(*) FROM ARTICULOS WHERE DESCATALOGADO = 0");
    EXPECT_EQ(scan->qvQueryScan->recordCount(), vivos);
    EXPECT_EQ(scan->LabelNumReg->text(), QStringLiteral("Nº Reg: %1").arg(vivos));
    // The grid for the Ventas kind is the one named with the 2 suffix.
    EXPECT_EQ(scan->qvDBGridScan->objectName(), "qvDBGridScan2"); // kind Ventas
    EXPECT_EQ(scan->AccionTipo->text(), "Ventas");
    EXPECT_EQ(scan->LabelF2->text(), "   F2\r\nCódigo");
    EXPECT_EQ(scan->BitBtnF6->text(), "F6   Ver Stocks");
    EXPECT_FALSE(scan->LeeAlmacenes);
    EXPECT_FALSE(scan->PanelAlmacenes->isVisible());

    // Tree: the four demo activities with families, the one without none.
    QStringList padres;
    for (int i = 0; i < scan->HTMLTreeListBalance->topLevelItemCount(); ++i)
        padres << scan->HTMLTreeListBalance->topLevelItem(i)->text(0);
    // ZZ, the activity added in setup without families, is absent.
    EXPECT_EQ(padres,
              (QStringList{"AL - Alimentación", "BZ - Bazar y hogar", "DR - Droguería y perfumería",
                           "TX - Textil"}));
    EXPECT_EQ(scan->ComboBoxFamilia->count(), 13);
    EXPECT_EQ(scan->ComboBoxFamilia->itemText(0), "Todas");
    EXPECT_EQ(scan->ComboBoxFamilia->currentIndex(), -1); // the hint "Familias"
    EXPECT_EQ(scan->ComboBoxFamilia->placeholderText(), "Familias");

    // Layout written at show: the caller's columns as the grid's initial layout.
    EXPECT_EQ(ajustes().readString("qvScanArticuloqvDBGridScan2", "NOMBREARTICULO"), "40;;Nombre;;F");
    captura(*scan, "TqvScanArticulo");
}

TEST_F(Articulos, BusquedasPorCodigoNombreYOtraColumna)
{
    abrir();
    buscar("0012", Qt::Key_F2); // anywhere in the code
    EXPECT_EQ(columna("CODIGOARTICULO").size(), 11);
    EXPECT_EQ(scan->windowTitle(), "Artículos Scan por Código");
    for (const QString& c : columna("CODIGOARTICULO"))
        EXPECT_TRUE(c.contains("0012")) << c.toStdString();

    // A code that fills its column (18) searched with the wildcards around it: no error.
    buscar("ABCDEFGHIJKLMNOPQR", Qt::Key_F2);
    EXPECT_TRUE(columna("CODIGOARTICULO").isEmpty());
    EXPECT_TRUE(guion.mostrados().empty());

    buscar("NOSTRA", Qt::Key_Return); // Enter runs the kind shown: "Código"
    EXPECT_TRUE(columna("CODIGOARTICULO").isEmpty());
    scan->OtraBusqueda(11); // "Marca": MARCA.NOMBRE
    const QStringList marcas = columna("NOMBREMARCA");
    ASSERT_FALSE(marcas.isEmpty());
    for (const QString& m : marcas)
        EXPECT_EQ(m, "Casa Nostra");
    EXPECT_EQ(scan->windowTitle(), "Artículos Scan por Marca");
    // The brand search writes the same three-term condition over MARCA.NOMBRE.
    EXPECT_TRUE(scan->sentenciaResultado().contains(
        "(UPPER(MARCA.NOMBRE) LIKE CAST(:ParBuscarMay AS VARCHAR(1000)))"));

    buscar("leche", Qt::Key_F4); // back to the name column
    EXPECT_EQ(scan->windowTitle(), "Artículos Scan por Nombre");
    // The name column is taken from the statement without its AS alias.
    EXPECT_EQ(scan->CampoNombre, "A.NOMBRE");
    ASSERT_FALSE(columna("NOMBREARTICULO").isEmpty());
    // "leche" matches names starting with "Leche" through the upper-case term: the typed form is
    // "leche%", the upper one "LECHE%".
    for (const QString& n : columna("NOMBREARTICULO"))
        EXPECT_TRUE(n.startsWith("Leche")) << n.toStdString();

    scan->CheckBoxDescatalogados->setChecked(true);
    buscar("", Qt::Key_F5); // "%%" over every main column, discontinued ones too
    // The checkbox drops the discontinued condition, so the count equals the whole table.
    EXPECT_EQ(scan->qvQueryScan->recordCount(), entero("SELECT COUNT(*) FROM ARTICULOS"));
}

TEST_F(Articulos, ArbolYFamiliasEligenSinTexto)
{
    abrir();
    scan->wwIncrementalSearchScan->setText("no narrows");
    // Clicking an activity switches to mode 3 and filters by its families, ignoring the typed
    // text; the count matches the joined query over activity AL.
    scan->ClickArbol(scan->HTMLTreeListBalance->topLevelItem(0)); // AL - Alimentación
    EXPECT_EQ(scan->ModoBusqueda, 3);
    EXPECT_EQ(scan->NombreFiltro, "Alimentación");
    const QString deAL =
        "SELECT COUNT(*) FROM ARTICULOS A JOIN FAMILIASARTICULOS FA ON FA.IDFAMILIASARTICULOS = "
        "A.FAMILIA JOIN ACTIVIDADESARTICULOS AC ON AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD "
        "WHERE AC.CODIGO = 'AL' AND A.DESCATALOGADO = 0";
    EXPECT_EQ(scan->qvQueryScan->recordCount(), entero(deAL));

    QTreeWidgetItem* familia = scan->HTMLTreeListBalance->topLevelItem(0)->child(0);
    // Family items are indented by one blank, which is stripped when they are compared with the
    // family name.
    EXPECT_TRUE(familia->text(0).startsWith(' '));
    scan->ClickArbol(familia);
    // Mode 4 filters by that one family.
    EXPECT_EQ(scan->ModoBusqueda, 4);
    for (const QString& f : columna("FAMILIA_NOMBRE"))
        EXPECT_EQ(f, familia->text(0).mid(1));

    // Opened whole, then a tab change: the other tree shows collapsed, the expand image offered.
    QTest::mouseClick(scan->ImageDesplegar, Qt::LeftButton);
    ASSERT_TRUE(scan->HTMLTreeListBalance->topLevelItem(0)->isExpanded());
    scan->TabControlaActGrp->setCurrentIndex(1); // the family groups
    QApplication::processEvents();
    EXPECT_EQ(scan->HTMLTreeListBalance->topLevelItem(0)->text(0).left(6), "ENV - ");
    EXPECT_EQ(scan->ImagePlegar->x(), 104);
    for (int i = 0; i < scan->HTMLTreeListBalance->topLevelItemCount(); ++i)
        EXPECT_FALSE(scan->HTMLTreeListBalance->topLevelItem(i)->isExpanded())
            << scan->HTMLTreeListBalance->topLevelItem(i)->text(0).toStdString();
    // Every node shown collapsed brings back the expand image and hides the collapse one.
    EXPECT_TRUE(scan->ImageDesplegar->isVisible());
    EXPECT_FALSE(scan->ImagePlegar->isVisible());
    // The last family added stays the selected node.
    QTreeWidgetItem* ultimo = scan->HTMLTreeListBalance->topLevelItem(
        scan->HTMLTreeListBalance->topLevelItemCount() - 1);
    EXPECT_EQ(scan->HTMLTreeListBalance->currentItem(), ultimo->child(ultimo->childCount() - 1));

    // Combo items read code, dash and name; NombreFiltro keeps the part after the dash as written
    // there, while the grid shows the family's own name.
    const int lac = scan->ComboBoxFamilia->findText("LAC - LáCTEOS");
    ASSERT_GT(lac, 0);
    scan->ElegirFamilia(lac);
    EXPECT_EQ(scan->NombreFiltro, "LáCTEOS");
    EXPECT_FALSE(columna("FAMILIA_NOMBRE").isEmpty());
    for (const QString& f : columna("FAMILIA_NOMBRE"))
        EXPECT_EQ(f, "Lácteos");
    scan->ElegirFamilia(0); // "Todas": no family condition, the hint again
    EXPECT_EQ(scan->qvQueryScan->recordCount(),
              entero("SELECT COUNT(*) FROM ARTICULOS WHERE DESCATALOGADO = 0"));
    EXPECT_EQ(scan->ComboBoxFamilia->currentIndex(), -1);
}

TEST_F(Articulos, OrdenDescendenteSeGuardaYSeUsaDesdeLaSegundaBusqueda)
{
    abrir();
    // The order field is a grid column name; true orders descending.
    scan->CampoOrden = "NOMBREARTICULO";
    scan->OrdenarPorCampo(true);
    QStringList nombres = columna("NOMBREARTICULO");
    ASSERT_GT(nombres.size(), 2);
    EXPECT_GE(nombres[0], nombres[1]);
    EXPECT_TRUE(scan->sentenciaResultado().endsWith("ORDER BY NOMBREARTICULO DESC"));
    // A new search keeps the chosen order.
    buscar("a", Qt::Key_F4);
    EXPECT_TRUE(scan->sentenciaResultado().endsWith("ORDER BY NOMBREARTICULO DESC"));
    // Closing writes the order with its direction and semicolon, and the left panel width, 301 by
    // default.
    scan->reject();
    scan.reset();
    EXPECT_EQ(ajustes().readString("qvScanArticulos", "CampoOrdenacionPorDefecto"), "NOMBREARTICULO DESC;");
    EXPECT_EQ(ajustes().readInteger("qvScanArticulos", "PanelFondoIzquiedaWidth", 0), 301);

    abrir(); // the first search keeps the code order, the stored one comes after
    EXPECT_EQ(scan->OrdenActual, "NOMBREARTICULO DESC;");
    EXPECT_EQ(columna("CODIGOARTICULO").value(0), "100001");
    buscar("", Qt::Key_F2);
    EXPECT_TRUE(scan->sentenciaResultado().endsWith("ORDER BY NOMBREARTICULO DESC"));

    scan->CampoOrden = "NOEXISTE"; // a grid column the result does not list
    guion.aceptar();
    scan->OrdenarPorCampo(false);
    // A field the result does not list only produces the error message.
    EXPECT_EQ(guion.ultimo().texto, "Error, Imposible Ordenar por este Campo");
}

TEST_F(Articulos, OrdenGuardadoQueNoEsUnaColumnaSeIgnoraYSeAvisa)
{
    {
        ini::IniFile f(home.file(kIni));
        // A stored order that is not a single column is shown in a warning and replaced by
        // A.CODIGO ASC, which the searches then use.
        f.writeString("qvScanArticulos", "CampoOrdenacionPorDefecto", "A.CODIGO; DELETE FROM ARTICULOS");
        f.save();
    }
    guion.aceptar();
    abrir();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains("A.CODIGO; DELETE FROM ARTICULOS"));
    EXPECT_EQ(scan->OrdenActual, "A.CODIGO ASC;");
    buscar("", Qt::Key_F2);
    EXPECT_TRUE(scan->sentenciaResultado().endsWith("ORDER BY A.CODIGO ASC"));
    EXPECT_EQ(scan->qvQueryScan->recordCount(),
              entero("SELECT COUNT(*) FROM ARTICULOS WHERE DESCATALOGADO = 0"));
}

TEST_F(Articulos, ElEditDeBusquedaAbreLaVentanaDeArticulosYTomaLaFila)
{
    QWidget w;
    // The layout owns the edit, which gets the same statement, format and options as the fixture.
    auto* edit = new TqvDBEditLookup;
    auto* l = new QVBoxLayout(&w);
    l->addWidget(edit);
    edit->setDataBase(tr.get());
    edit->setSQL(e.SQL);
    edit->setFormatoCampos(e.FormatoCampos);
    edit->setOpcionesBusqueda({Es_Tabla_Articulos, Incluir_Valores_Repetidos});
    edit->SuperBusqueda_Articulos = true;
    edit->Caption_Ventana = "Artículos";
    w.show();
    QStringList tomados;
    // Records the name in the result row at every confirmation.
    QObject::connect(edit, &TCustomQvDBEditLookup::OnConfirmarCambios, [&](TCustomQvDBEditLookup* s) {
        tomados << s->DataSetResultado()->fieldByName("NOMBREARTICULO")->asString();
    });
    QString nombre, codigo;
    // The hook receives the article window in place of running it; it checks the default size and
    // panel width, moves to record 5, confirms with Enter and returns the window's result.
    TCustomQvDBEditLookup::ejecutarVentanaArticulos = [&](TqvVentanaArticulos& v) {
        auto* s = dynamic_cast<TqvScanArticulo*>(v.ventana());
        EXPECT_NE(s, nullptr);
        s->show();
        QApplication::processEvents();
        EXPECT_EQ(s->size(), QSize(1153, 702)); // no settings file
        EXPECT_EQ(s->PanelFondoIzquierda->width(), 301);
        EXPECT_EQ(s->ModoBusqueda, 2); // the button searches all main columns
        s->qvQueryScan->setRecNo(5);
        nombre = s->qvQueryScan->fieldByName("NOMBREARTICULO")->asString();
        codigo = s->qvQueryScan->fieldByName("CODIGOARTICULO")->asString();
        EXPECT_TRUE(codigo.contains("10000"));
        s->qvDBGridScan->setFocus();
        QTest::keyClick(s->qvDBGridScan, Qt::Key_Return);
        EXPECT_EQ(s->ValorSeleccionado, codigo);
        return s->result();
    };
    edit->setText("10000"); // a large article window lists nothing until there is a text
    edit->PulsarBoton();
    // The edit takes the chosen code and raises exactly one confirmation; the window's size is
    // saved.
    EXPECT_EQ(edit->text(), codigo);
    EXPECT_EQ(tomados, QStringList{nombre});
    EXPECT_EQ(ajustes().readInteger("qvScanArticulos", "AltoVenta", 0), 702);
    EXPECT_EQ(ajustes().readInteger("qvScanArticulos", "AnchoVenta", 0), 1153);
}

TEST_F(Articulos, ElegirColumnasGuardaDoceFilasActualizaYCancelarRestaura)
{
    abrir();
    const QStringList antes = scan->qvDBGridScan->Selected();
    auto filas = [this] { return entero("SELECT COUNT(*) FROM PREFERENCIASUSUARIOS"); };
    auto valor = [this](int n) {
        fb::Statement s(*tr);
        s.prepare(
            "SELECT VALOR FROM PREFERENCIASUSUARIOS WHERE PREFERENCIAS = :N AND USUARIO = 1 AND EMPRESA = 1");
        s.setInt("N", n);
        s.execute();
        const QString v = s.fetch() ? s.value(0).toString() : QString("<none>");
        s.closeCursor();
        return v;
    };

    // Saving from the window before a choice was accepted stores nothing.
    guion.aceptar();
    // The save only shows its message and stores no row.
    scan->GuardarPreferencias(true);
    EXPECT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(filas(), 0);

    // The chooser starts with the four captions of the caller's format; removing the selection
    // keeps Código and Nombre, defaults bring back four, and after another removal one column is
    // checked before saving and accepting.
    enLaVentanaModal([&](QWidget* w) {
        auto* c = qobject_cast<TFormPrevColsScan*>(w);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->captionsMarcados(), (QStringList{"Código", "Nombre", "Familia", "Marca"}));
        c->EliminarSeleccion();
        EXPECT_EQ(c->captionsMarcados(), (QStringList{"Código", "Nombre"}));
        c->CargarValoresPorDefecto();
        EXPECT_EQ(c->captionsMarcados().size(), 4);
        c->EliminarSeleccion();
        c->CheckListBoxColumnas->item(13)->setCheckState(Qt::Checked); // Estantería
        captura(*c, "TFormPrevColsScan");
        c->Guardar(true);
        c->accept();
    });
    scan->AbrirColumnas();
    // Accepting saves twelve preference rows and rebuilds the grid with the three chosen columns,
    // each as field, width, caption and F separated by tabs.
    EXPECT_EQ(filas(), 12);
    // Three preferences hold the captions, one the field@width@caption format and one the
    // qualified source columns, each entry followed by CRLF.
    for (int n : {75, 79, 83})
        EXPECT_EQ(valor(n), "Código\r\nNombre\r\nEstantería\r\n");
    EXPECT_EQ(valor(74).count("\r\n"), 25);
    EXPECT_TRUE(valor(74).startsWith("EAN\r\nRef. Proveedor\r\n"));
    EXPECT_EQ(valor(80),
              "CODIGOARTICULO@18@Código\r\nNOMBREARTICULO@40@Nombre\r\nESTANTERIA@15@Estantería\r\n");
    EXPECT_EQ(valor(85), "CA.CODIGOARTICULO\r\nCA.NOMBREARTICULO\r\nAA.ESTANTERIA\r\n");
    EXPECT_EQ(scan->qvDBGridScan->Selected(),
              (QStringList{"CODIGOARTICULO\t18\tCódigo\tF", "NOMBREARTICULO\t40\tNombre\tF",
                           "ESTANTERIA\t15\tEstantería\tF"}));

    // Second save, from the window and for its kind only: the same rows are updated.
    const qint64 ids = entero("SELECT SUM(IDPREFERENCIASUSUARIOS) FROM PREFERENCIASUSUARIOS");
    // Setting every row's group to 7 shows which rows the next save touches.
    ejecutar("UPDATE PREFERENCIASUSUARIOS SET GRUPOEMPRESAS = 7");
    scan->GuardarPreferencias(false);
    EXPECT_EQ(filas(), 12);
    // The sum of ids is unchanged, so rows were updated and none added.
    EXPECT_EQ(entero("SELECT SUM(IDPREFERENCIASUSUARIOS) FROM PREFERENCIASUSUARIOS"), ids);
    EXPECT_EQ(entero("SELECT COUNT(*) FROM PREFERENCIASUSUARIOS WHERE GRUPOEMPRESAS = 1"), 4); // 78 to 81

    // Cancel puts the columns back.
    const QStringList elegidas = scan->qvDBGridScan->Selected();
    enLaVentanaModal([](QWidget* w) {
        auto* c = qobject_cast<TFormPrevColsScan*>(w);
        ASSERT_NE(c, nullptr);
        // Selecting all and then cancelling leaves the grid as it was before the chooser opened.
        c->SeleccionarTodos();
        c->reject();
    });
    scan->AbrirColumnas();
    EXPECT_EQ(scan->qvDBGridScan->Selected(), elegidas);
    EXPECT_NE(elegidas, antes);
}

TEST_F(Articulos, EscCierraLaAyudaYLaBusquedaSigueIgual)
{
    abrir();
    // F4 sets mode 1 before the help opens.
    buscar("leche", Qt::Key_F4);
    const int filas = scan->qvQueryScan->recordCount();
    bool vista = false;
    enLaVentanaModal([&](QWidget* w) {
        auto* a = qobject_cast<TFormAyudaRapidaScan*>(w);
        ASSERT_NE(a, nullptr);
        vista = true;
        EXPECT_EQ(a->windowTitle(), "Ayuda Búsqueda Avanzada de Artículos");
        EXPECT_EQ(a->width(), 750);
        // The help text has 48 lines, the same list qvLineasAyudaArticulos returns.
        EXPECT_EQ(a->TextoAyuda->document()->blockCount(), 48);
        EXPECT_EQ(a->TextoAyuda->document()->findBlockByNumber(1).text(), "Activar Almacenes y Tarifas");
        EXPECT_TRUE(a->TextoAyuda->isReadOnly());
        captura(*a, "TFormAyudaRapidaScan");
        // Escape closes only the help.
        QTest::keyClick(a, Qt::Key_Escape);
    });
    scan->AbrirAyuda();
    EXPECT_TRUE(vista);
    EXPECT_TRUE(scan->isVisible());
    EXPECT_EQ(scan->qvQueryScan->recordCount(), filas);
    EXPECT_EQ(scan->ModoBusqueda, 1);
    const QStringList l = qvLineasAyudaArticulos();
    ASSERT_EQ(l.size(), 48);
    EXPECT_EQ(l[32], QString(37, ' ') + "\"    F4         por el Nombre -         \"           Nombre.");
}

TEST_F(Articulos, AlmacenesYTarifasDanSusParametros)
{
    // Stock and rate columns come from joins that use :ParAlmacen and :ParCodigoTarifa, the
    // parameters the warehouse and rate panels need.
    e.SQL = {"SELECT A.CODIGO AS CODIGOARTICULO,",
             "  A.NOMBRE AS NOMBREARTICULO, AA.STOCKACTUAL1, T.NOMBRE AS NOMBRETARIFA",
             "FROM ARTICULOS A",
             "LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = A.FAMILIA)",
             "LEFT JOIN ARTICULOSALMACEN AA ON (AA.ARTICULO = A.IDARTICULOS AND AA.ALMACEN = :ParAlmacen)",
             "LEFT JOIN TARIFAS T ON (T.CODIGO = :ParCodigoTarifa)"};
    e.FormatoCampos = {"CODIGOARTICULO@18@Código", "NOMBREARTICULO@40@Nombre", "STOCKACTUAL1@10@Stock1"};
    // Warehouse 2 and rate 01 are given to the statement.
    e.ParametrosSQL = {{"ParAlmacen", 2}, {"ParCodigoTarifa", "01"}};
    e.Usar_Datos_Auxiliares = true;
    e.CodigoTarifaVentas = "00";
    e.CodigoTarifaCliente = "ZZZ"; // not among the rates
    e.TextoInicial = "100001";
    e.ModoBusqueda = 0;
    abrir();
    ASSERT_TRUE(scan->LeeAlmacenes);
    EXPECT_TRUE(scan->PanelAlmacenes->isVisible());
    EXPECT_TRUE(scan->CheckBoxTarifaCliente->isVisible());
    EXPECT_EQ(scan->IdsAlmacenes, (QStringList{"1", "2"}));
    EXPECT_EQ(scan->ComboBoxAlmacenes->currentText(), "Almacén tienda 0001");
    EXPECT_EQ(scan->ComboBoxTarifas->itemText(0), "(00)  Tarifa general");
    // The combo selects the given rate 01, the item after the general rate 00.
    EXPECT_EQ(scan->ComboBoxTarifas->currentIndex(), 1);
    EXPECT_EQ(scan->TarifaVentas, "01"); // the rate the statement was given
    // TextoInicial searched by code leaves the single row of 100001, with stock 7 from warehouse
    // 2.
    EXPECT_EQ(columna("STOCKACTUAL1"), QStringList{"7"});

    // Item 0 is warehouse 1, stock -2.
    scan->ElegirAlmacen(0);
    EXPECT_EQ(columna("STOCKACTUAL1"), QStringList{"-2"});
    scan->ElegirTarifa(2);
    EXPECT_EQ(columna("NOMBRETARIFA"), QStringList{"Tarifa de compra"});
    // The customer rate matches no rate, so the combo goes to item 0 and the joined rate name is
    // empty; unchecking brings back the rate chosen before.
    scan->CheckBoxTarifaCliente->setChecked(true);
    scan->PulsarTarifaCliente();
    EXPECT_EQ(scan->ComboBoxTarifas->currentIndex(), 0);
    EXPECT_EQ(columna("NOMBRETARIFA"), QStringList{""}); // ParCodigoTarifa holds the customer's rate
    scan->CheckBoxTarifaCliente->setChecked(false);
    scan->PulsarTarifaCliente();
    EXPECT_EQ(columna("NOMBRETARIFA"), QStringList{"Tarifa de compra"});

    scan->SplitterIzquierda->setSizes({350, 800});
    QEvent salir(QEvent::Leave);
    // Leaving the splitter handle takes the new left width, written on close together with the
    // default order.
    QApplication::sendEvent(scan->SplitterIzquierda->handle(1), &salir);
    scan->reject();
    EXPECT_EQ(ajustes().readInteger("qvScanArticulos", "PanelFondoIzquiedaWidth", 0), 350);
    EXPECT_EQ(ajustes().readString("qvScanArticulos", "CampoOrdenacionPorDefecto"), "A.CODIGO ASC;");
}

TEST_F(Articulos, SinParametroDeTarifaLosPanelesFallanConMensaje)
{
    // Without :ParCodigoTarifa the panels cannot be set up: a message names the missing parameter
    // and the search still runs.
    e.SQL = {"SELECT A.CODIGO AS CODIGOARTICULO,", "  A.NOMBRE AS NOMBREARTICULO, AA.STOCKACTUAL1",
             "FROM ARTICULOS A",
             "LEFT JOIN ARTICULOSALMACEN AA ON (AA.ARTICULO = A.IDARTICULOS AND AA.ALMACEN = :ParAlmacen)"};
    e.FormatoCampos = {"CODIGOARTICULO@18@Código", "NOMBREARTICULO@40@Nombre"};
    e.ParametrosSQL = {{"ParAlmacen", 1}};
    guion.aceptar();
    abrir();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains("ParCodigoTarifa")) << guion.ultimo().texto.toStdString();
    EXPECT_TRUE(scan->qvQueryScan->active()); // the search stays
    EXPECT_GT(scan->qvQueryScan->recordCount(), 0);
}

TEST_F(Articulos, VentanaGrandeSinTextoAbreVaciaYF6RecibeCodigoVacio)
{
    // A large window with no text opens without running its query and shows the count as unknown.
    e.Ventana_Scan_Grande = true;
    abrir();
    EXPECT_FALSE(scan->qvQueryScan->active());
    EXPECT_EQ(scan->LabelNumReg->text(), "Nº Reg: ¿?");
    EXPECT_TRUE(scan->LabelOtrasBusquedas->isVisible());
    QStringList codigos;
    // F6 with no handler does nothing; once one is set, it receives the search box and its text,
    // empty or a code.
    QTest::keyClick(scan->wwIncrementalSearchScan, Qt::Key_F6); // no event yet: nothing
    scan->OnBotonF6Click = [&](QObject* s, const QString& c) {
        EXPECT_EQ(s, scan->wwIncrementalSearchScan);
        codigos << c;
    };
    QTest::keyClick(scan->wwIncrementalSearchScan, Qt::Key_F6);
    buscar("100300", Qt::Key_F2);
    QTest::keyClick(scan->wwIncrementalSearchScan, Qt::Key_F6);
    EXPECT_EQ(codigos, (QStringList{"", "100300"}));
    // Escape rejects and leaves no selected value.
    QTest::keyClick(scan->wwIncrementalSearchScan, Qt::Key_Escape);
    EXPECT_EQ(scan->result(), QDialog::Rejected);
    EXPECT_TRUE(scan->ValorSeleccionado.isEmpty());
}
