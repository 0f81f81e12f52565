// links: tramexa_sitiodemo
#include "TestSupport.h"
#include "components/controls/qvDBEdit.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "services/dialogs/DialogosPrueba.h"
#include "shell/masters/MantenimientoHistorico.h"
#include "shell/masters/NavegadorDatos.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// The demo head office: stores 0000 (no tills) and 0001 with the tills 01 and 02, each with an
// official and a proforma series.
struct Maestros : ::testing::Test {
    testsupport::ProgramHome home;
    QTemporaryDir sitio;
    sitiodemo::RutasSitio rutas;
    TSitioPrueba dt;
    GuionDialogos guion;
    std::unique_ptr<TFormMantenimientoHistorico> f;

    Maestros()
    {
        // Builds the demo head office's databases in the temporary folder. rutas keeps the paths
        // of its history and management databases, which abrir connects later.
        rutas = sitiodemo::crearBasesSitio(sitio.path(), {sitiodemo::TipoSitio::Central, true, false, {}});
        dt.Conexiones.Desatendido = true;
    }
    ~Maestros() override
    {
        // The form is destroyed first, while the connections it was built on still exist. Only
        // then are both connections given an empty path, where abrir had given them the site's
        // databases.
        f.reset();
        dt.Conexiones.ConectarBDHistorico(QString());
        dt.Conexiones.ConectarBDV7(QString());
    }
    void abrir()
    {
        // The order matters. Both databases are connected, the stores table is opened and the
        // tills of the store the cursor rests on are loaded, all before the form is built over
        // dt.Historico.
        dt.Conexiones.ConectarBDHistorico(rutas.historico);
        dt.Conexiones.ConectarBDV7(rutas.gestion);
        dt.Historico.tTiendasHistorico.open();
        dt.Historico.AbrirCajasTienda(
            int(dt.Historico.tTiendasHistorico.fieldByName("IDTIENDAS")->asInteger()));
        f = std::make_unique<TFormMantenimientoHistorico>(dt.Contexto, dt.Historico);
        f->show();
        // Lets the shown form run its pending events before a test inspects the tree, the page or
        // the navigator.
        QApplication::processEvents();
    }
    QTreeWidgetItem* nodo(const QString& texto) const
    {
        // MatchRecursive searches every level of the tree, not only the stores. Only an exact text
        // matches, and the first match wins.
        const auto l = f->fcDBTreeViewDatos->findItems(texto, Qt::MatchExactly | Qt::MatchRecursive);
        return l.isEmpty() ? nullptr : l.first();
    }
    void pulsar(const QString& texto)
    {
        QTreeWidgetItem* n = nodo(texto);
        // An ASSERT inside a helper returns only from pulsar, not from the test. A missing node is
        // reported as a failure, but the calling test keeps running.
        ASSERT_NE(n, nullptr) << texto.toStdString();
        // Calls the form's mouse-down handler directly with the node, instead of simulating a
        // click at a screen position.
        f->fcDBTreeViewDatosMouseDown(n);
        QApplication::processEvents();
    }
    QStringList nombresCaja() const
    {
        // Gives three code/name pairs in a fixed order: warehouse, currency and rate. Tests
        // compare them against six-element lists in that same order.
        return {f->qvDBEditLookupAlmacenCajas->text(), f->LabelNombreAlmacenCajas->text(),
                f->qvDBEditLookupMonedaCajas->text(),  f->LabelNombreMonedaCajas->text(),
                f->qvDBEditLookupTarifaCajas->text(),  f->LabelNombreTarifaCajas->text()};
    }
};

} // namespace

TEST_F(Maestros, LosNivelesDelArbolCambianPaginaYNavegador)
{
    abrir();
    EXPECT_EQ(f->windowTitle(), "Mto. Maestros de Historico");
    // The two top-level nodes are the stores 0000 and 0001.
    EXPECT_EQ(f->fcDBTreeViewDatos->topLevelItemCount(), 2);
    EXPECT_EQ(f->PageControlDatos->currentIndex(), 0);

    // A store node keeps page 0 and the stores navigator. It also loads that store's tills, both
    // into the table and as child nodes.
    pulsar("Tienda: Tienda 0001 0001");
    EXPECT_EQ(f->PageControlDatos->currentIndex(), 0);
    EXPECT_EQ(f->Navegador->DataSource(), &dt.Historico.dsTiendasHistorico);
    EXPECT_EQ(dt.Historico.tCajasHistorico.recordCount(), 2);
    EXPECT_EQ(nodo("Tienda: Tienda 0001 0001")->childCount(), 2);

    // A till node switches to page 1 and moves the navigator to the tills. The lookups then show
    // the names resolved from the till's stored ids.
    pulsar("Caja: Caja 02");
    EXPECT_EQ(f->PageControlDatos->currentIndex(), 1);
    EXPECT_EQ(f->Navegador->DataSource(), &dt.Historico.dsCajasHistorico);
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("CODIGOCAJA")->asString(), "02");
    EXPECT_EQ(f->qvDBEditCodigoCaja->text(), "02");
    EXPECT_EQ(dt.Historico.tSeriesHistorico.recordCount(), 2);
    EXPECT_EQ(nombresCaja(),
              (QStringList{"0001", "Almacén tienda 0001", "EUR", "Euro", "00", "Tarifa general"}));
    // In Browse state the lookups cannot be typed into.
    EXPECT_TRUE(f->qvDBEditLookupAlmacenCajas->isReadOnly());

    // A series node switches to page 2, the series page.
    pulsar("Ticket Serie: Caja 02 proforma (0)");
    EXPECT_EQ(f->PageControlDatos->currentIndex(), 2);
    EXPECT_EQ(f->Navegador->DataSource(), &dt.Historico.dsSeriesHistorico);
    EXPECT_EQ(f->qvDBEditCodigoSerie->text(), "B2");

    f->resize(860, 540);
    const QString carpeta = QString::fromUtf8(qgetenv("TRAMEXA_BUILD_DIR")) + "/screenshots";
    QDir().mkpath(carpeta);
    // The till page is brought back before the grab, so the screenshot shows it and not the series
    // page.
    f->PageControlDatos->setCurrentIndex(1);
    EXPECT_TRUE(f->grab().save(carpeta + "/TFormMantenimientoHistorico.png"));
    // No dialog appeared at any point of the test.
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Maestros, CajaNuevaConSusValoresPorDefecto)
{
    abrir();
    pulsar("Tienda: Tienda 0001 0001");
    pulsar("Caja: Caja 01");
    ASSERT_FALSE(nombresCaja().at(1).isEmpty());
    // Insert starts on the tills table because a till node is the current one.
    f->Navegador->pulsar(TNavegadorDatos::nbInsert);
    ASSERT_EQ(dt.Historico.tCajasHistorico.state(), data::DataSetState::Insert);
    const auto campo = [&](const char* c) { return dt.Historico.tCajasHistorico.fieldByName(c)->value(); };
    EXPECT_EQ(campo("IMPRIMIRLINEALINEA").toInt(), 1);
    EXPECT_EQ(campo("PRECIOSCONIVA").toInt(), 1);
    EXPECT_EQ(campo("VENTACREDITOSN").toInt(), 0);
    EXPECT_EQ(campo("SERIEFACTURA").toString(), "O");
    EXPECT_EQ(campo("NUMEROFACTURA").toInt(), 1);
    EXPECT_EQ(campo("CLAVEACCESOCAJA").toString(), " ");
    // The new till takes the id of the store selected above, the same value read back from CAJAS
    // at the end.
    EXPECT_EQ(campo("TIENDA").toInt(), 2);
    // The lookups open for the new till, without the previous till's masters.
    EXPECT_FALSE(f->qvDBEditLookupAlmacenCajas->isReadOnly());
    // The six fields are empty, not the values of till 01 that was shown before Insert.
    EXPECT_EQ(nombresCaja(), (QStringList{"", "", "", "", "", ""}));

    f->qvDBEditLookupAlmacenCajas->setText("01");
    // Typing the warehouse code "01" and confirming stores its id 1 in ALMACEN and fills in the
    // name label.
    f->qvDBEditLookupAlmacenCajas->ConfirmarCambios();
    EXPECT_EQ(campo("ALMACEN").toInt(), 1);
    EXPECT_EQ(f->LabelNombreAlmacenCajas->text(), "Almacén central");
    dt.Historico.tCajasHistorico.fieldByName("CODIGOCAJA")->setAsString("03");
    dt.Historico.tCajasHistorico.fieldByName("NOMBRECAJA")->setAsString("Caja 03");
    f->Navegador->pulsar(TNavegadorDatos::nbPost);
    ASSERT_EQ(dt.Historico.tCajasHistorico.state(), data::DataSetState::Browse);
    // After Post the lookups become read-only again.
    EXPECT_TRUE(f->qvDBEditLookupAlmacenCajas->isReadOnly());
    QApplication::processEvents();
    EXPECT_EQ(nodo("Tienda: Tienda 0001 0001")->childCount(), 3);

    // The statement uses the form's own history transaction, so it sees the new row whether or not
    // that row has been committed yet.
    fb::Statement st(dt.Conexiones.IBTransactionHistorico);
    st.prepare("SELECT TIENDA, ALMACEN, IMPRIMIRLINEALINEA FROM CAJAS WHERE CODIGOCAJA = '03'");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 2);
    EXPECT_EQ(st.value(1).toInt(), 1);
    EXPECT_EQ(st.value(2).toInt(), 1);
    st.closeCursor();
    EXPECT_TRUE(guion.mostrados().empty());
}

// "Añadir" shows the new record as a node of its own, after the others; no node shows it in
// place of its own row.
TEST_F(Maestros, UnaTiendaNuevaEsUnNodoMasNoSustituyeAlPrimero)
{
    abrir();
    // textos gives the text of each top-level node, in tree order.
    const auto textos = [&] {
        QStringList t;
        for (int i = 0; i < f->fcDBTreeViewDatos->topLevelItemCount(); ++i)
            t << f->fcDBTreeViewDatos->topLevelItem(i)->text(0);
        return t;
    };
    const QStringList antes = textos();
    ASSERT_EQ(antes.size(), 2);
    // No node has been clicked, so the navigator is still on the stores table and Insert adds a
    // store.
    f->Navegador->pulsar(TNavegadorDatos::nbInsert);
    ASSERT_EQ(dt.Historico.tTiendasHistorico.state(), data::DataSetState::Insert);
    dt.Historico.tTiendasHistorico.fieldByName("CODIGOTIENDA")->setAsString("0009");
    dt.Historico.tTiendasHistorico.fieldByName("NOMBRETIENDA")->setAsString("Tienda nueva");
    QApplication::processEvents();
    // The new store is added as a third node after the existing two. The first node still shows
    // its own store.
    EXPECT_EQ(textos(), antes + QStringList{"Tienda: Tienda nueva 0009"});
    EXPECT_EQ(f->fcDBTreeViewDatos->currentItem(), f->fcDBTreeViewDatos->topLevelItem(2));
    f->resize(1024, 600);
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(f->grab().save(carpeta + "/TFormMantenimientoHistorico_anadir.png"));
    // Cancel removes the extra node and leaves the tree as it was before Insert.
    f->Navegador->pulsar(TNavegadorDatos::nbCancel);
    QApplication::processEvents();
    EXPECT_EQ(textos(), antes);
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Maestros, CajaSinIdsMuestraVacioNoLaAnterior)
{
    {
        // The database handle goes out of scope at the closing brace, before abrir connects the
        // form.
        fb::Database db;
        db.attach(rutas.historico);
        db.executeImmediate("UPDATE CAJAS SET TARIFAVENTAS = NULL, MONEDA = NULL WHERE CODIGOCAJA = '02'");
    }
    abrir();
    pulsar("Tienda: Tienda 0001 0001");
    pulsar("Caja: Caja 01");
    EXPECT_EQ(nombresCaja(),
              (QStringList{"0001", "Almacén tienda 0001", "EUR", "Euro", "00", "Tarifa general"}));
    pulsar("Caja: Caja 02");
    // With its currency and rate ids now NULL, till 02 shows empty fields instead of keeping till
    // 01's currency and rate.
    EXPECT_EQ(nombresCaja(), (QStringList{"0001", "Almacén tienda 0001", "", "", "", ""}));
}

TEST_F(Maestros, ConfirmarUnBuscadorSinEditarNoEscribeNada)
{
    abrir();
    pulsar("Tienda: Tienda 0001 0001");
    pulsar("Caja: Caja 01");
    f->qvDBEditLookupAlmacenCajas->setText("01");
    f->qvDBEditLookupAlmacenCajas->ConfirmarCambios();
    // In Browse state the confirmation writes nothing. ALMACEN keeps 2, the label keeps the
    // store's own warehouse, and the table does not go into Edit.
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("ALMACEN")->asInteger(), 2);
    EXPECT_EQ(f->LabelNombreAlmacenCajas->text(), "Almacén tienda 0001");
    EXPECT_EQ(dt.Historico.tCajasHistorico.state(), data::DataSetState::Browse);

    f->Navegador->pulsar(TNavegadorDatos::nbEdit);
    EXPECT_FALSE(f->qvDBEditLookupTarifaCajas->isReadOnly());
    f->qvDBEditLookupTarifaCajas->setText("01");
    f->qvDBEditLookupTarifaCajas->ConfirmarCambios();
    // In Edit the confirmation does write. The field leaves its stored value 1, and the Cancel
    // below restores that value.
    EXPECT_NE(dt.Historico.tCajasHistorico.fieldByName("TARIFAVENTAS")->asInteger(),
              1); // the wholesale rate's id
    EXPECT_EQ(f->LabelNombreTarifaCajas->text(), "Tarifa mayorista");
    f->Navegador->pulsar(TNavegadorDatos::nbCancel);
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("TARIFAVENTAS")->asInteger(), 1);
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Maestros, SalirConCambiosSinConfirmarPregunta)
{
    // Each way out with each answer: Sí writes the typed name, No drops it, Cancelar stays open.
    struct Caso {
        const char* salida;
        TModalResult respuesta;
        bool guardada, cerrada;
    } casos[] = {
        {"Aceptar", mrYes, true, true},
        {"Salir", mrNo, false, true},
        {"Esc", mrCancel, false, false},
        {"Salir", mrYes, true, true},
    };
    // enBase follows the name stored in the database. Each later pass clicks the node that carries
    // it.
    QString enBase = QStringLiteral("Tienda 0001");
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.salida) + " " + std::to_string(int(c.respuesta)));
        // Each pass types a different name, "Tienda 1" to "Tienda 4". For example, pass 1 saves
        // "Tienda 1" and pass 2 answers No, so "Tienda 1" stays in the database.
        const QString tecleado = QStringLiteral("Tienda %1").arg(++n);
        abrir();
        pulsar("Tienda: " + enBase + " 0001");
        f->activateWindow();
        f->qvDBEditNombreTienda->setFocus();
        // Selecting the text first makes the key clicks replace the name instead of adding to it.
        f->qvDBEditNombreTienda->selectAll();
        QTest::keyClicks(f->qvDBEditNombreTienda, tecleado);
        ASSERT_EQ(dt.Historico.tTiendasHistorico.state(), data::DataSetState::Edit);
        // The record of shown dialogs is cleared and a single answer is queued, so exactly the
        // exit question below is counted.
        guion.limpiar();
        guion.responder(c.respuesta);
        if (std::string(c.salida) == "Aceptar")
            f->BitBtnAceptar->click();
        else if (std::string(c.salida) == "Salir")
            f->BitBtnSalir->click();
        else
            QTest::keyClick(f->qvDBEditNombreTienda, Qt::Key_Escape);
        // Every way out asks exactly one question, with Yes, No and Cancel.
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_EQ(guion.ultimo().texto, "¿Guardar los cambios?");
        EXPECT_EQ(guion.ultimo().botones, unsigned(mbYesNoCancel));
        EXPECT_EQ(f->isVisible(), !c.cerrada);
        EXPECT_EQ(dt.Historico.tTiendasHistorico.editing(), !c.cerrada);
        if (!c.cerrada) {
            // Once the edit is cancelled nothing is pending, so the second exit closes the form
            // without asking again.
            dt.Historico.tTiendasHistorico.cancel();
            f->BitBtnSalir->click(); // nothing pending now: no question
            EXPECT_EQ(guion.mostrados().size(), 1u);
            EXPECT_FALSE(f->isVisible());
        }
        if (c.guardada)
            enBase = tecleado;
        fb::Statement st(dt.Conexiones.IBTransactionHistorico);
        st.prepare("SELECT NOMBRETIENDA FROM TIENDAS WHERE CODIGOTIENDA = '0001'");
        st.execute();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.value(0).toString().trimmed(), enBase);
        st.closeCursor();
        // The form is destroyed so that the next pass's abrir builds a new one.
        f.reset();
    }
}

TEST_F(Maestros, EliminarPreguntaAntes)
{
    abrir();
    pulsar("Tienda: Tienda 0001 0001");
    pulsar("Caja: Caja 02");
    pulsar("Ticket Serie: Caja 02 proforma (0)");
    ASSERT_EQ(dt.Historico.tSeriesHistorico.recordCount(), 2);
    // The answers are queued in order: No for the first delete, Yes for the second.
    guion.responder(mrNo).responder(mrYes);
    f->Navegador->pulsar(TNavegadorDatos::nbDelete);
    EXPECT_EQ(dt.Historico.tSeriesHistorico.recordCount(), 2);
    f->Navegador->pulsar(TNavegadorDatos::nbDelete);
    EXPECT_EQ(dt.Historico.tSeriesHistorico.recordCount(), 1);
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_EQ(guion.mostrados()[0].texto, "¿Eliminar registro?");
    // The delete question offers only Yes and No, with no Cancel.
    EXPECT_EQ(guion.mostrados()[0].botones, unsigned(mbYesNo));
}

TEST_F(Maestros, ConfirmarGuardaLoTecleadoEnElCampoConElFoco)
{
    abrir();
    pulsar("Tienda: Tienda 0001 0001");
    f->activateWindow();
    f->qvDBEditNombreTienda->setFocus();
    f->qvDBEditNombreTienda->selectAll();
    QTest::keyClicks(f->qvDBEditNombreTienda, "Tienda centro");
    // Focus is still in the editor when Post is pressed. Post has to take the typed text itself,
    // because no change of focus has committed it.
    ASSERT_TRUE(f->qvDBEditNombreTienda->hasFocus());
    f->Navegador->pulsar(TNavegadorDatos::nbPost);
    EXPECT_EQ(dt.Historico.tTiendasHistorico.state(), data::DataSetState::Browse);
    EXPECT_EQ(dt.Historico.tTiendasHistorico.fieldByName("NOMBRETIENDA")->asString(), "Tienda centro");
    EXPECT_TRUE(guion.mostrados().empty());
}
