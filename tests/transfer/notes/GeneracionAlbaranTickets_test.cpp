// links: tramexa_sitiodemo
// The generation window on the demo head office: its ranges, the pending list and footer,
// a run that writes notes, shows them and reloads the list, and the screenshot.
#include "HostPrueba.h"
#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvDBGrid.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/HostPrincipal.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/notes/AlbaranesGenerados.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "TestSupport.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test has its own demo site with the management and history databases connected and a
// TDatosInformes built over them. Tickets are added with ticket() before the window is created.
class Generacion : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        rutas = sitiodemo::crearBasesSitio(home.path(), o);
        dt.Conexiones.Desatendido = true;
        ASSERT_TRUE(dt.Conexiones.ConectarBDV7(rutas.gestion));
        ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(rutas.historico));
        // If either ASSERT above fails, SetUp ends early and informes is never created.
        informes = std::make_unique<TDatosInformes>(dt.Contexto, dt.Historico);
    }
    void TearDown() override
    {
        // informes is released before the connections close, the reverse of SetUp, because it was
        // built over them.
        informes.reset();
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }
    // Runs one query in the given transaction. It returns the first column of the first row, or an
    // invalid QVariant when no row comes back.
    QVariant uno(fb::Transaction& tr, const QString& sql)
    {
        fb::Statement st(tr);
        st.prepare(sql);
        st.execute();
        return st.fetch() ? st.value(0) : QVariant();
    }
    // One ticket of store 0001 (till 1, official series) with one line of a demo article.
    void ticket(qint64 id, int cliente, double precio, const QDate& dia)
    {
        fb::Transaction& tr = dt.Conexiones.IBTransactionHistorico;
        // Starts the transaction only if it is not already running, since the commitRetaining
        // below keeps it open between calls.
        tr.ensureStarted();
        // The line takes the code of the first article in the management database, so it names an
        // article that exists there.
        const QString codigo = uno(dt.Conexiones.IBTransactionV7SQL,
                                   "SELECT FIRST 1 CODIGO FROM ARTICULOS ORDER BY IDARTICULOS")
                                   .toString();
        fb::Statement c(tr);
        c.prepare(
            "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
            "CLIENTE, CODIGOCLIENTE, NOMBRECLIENTE, AGENTEVENTA, FECHAALTA, TOTALTICKET, TOTALCOBRADO, "
            "TOTALCOBRADOTARJETA, TOTALCOBRADOCREDITO, TOTALDESCUENTOS, ESTADOTICKET) VALUES (:ID, 2, 1, 1, "
            ":ID, :CLI, :COD, :NOM, 1, :FECHA, :T, :T, 0, 0, 0, 'C')");
        c.setInt("ID", id);
        c.setInt("CLI", cliente);
        // The customer code is the number padded to seven digits, so customer 1 becomes 0000001.
        c.setString("COD", QString::number(cliente).rightJustified(7, '0'));
        c.setString("NOM", QStringLiteral("Cliente %1").arg(cliente));
        // Written just before midnight, the ticket falls inside a date range only when the range's
        // upper date takes in that whole day.
        c.setDateTime("FECHA", QDateTime(dia, QTime(23, 59, 30)));
        // T fills both TOTALTICKET and TOTALCOBRADO, so those two footers always agree.
        c.setDouble("T", precio);
        c.execute();
        fb::Statement l(tr);
        l.prepare(
            "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, "
            "CODIGOARTICULO, "
            "NOMBREARTICULO, IVA, PORCENTAJEIVA, DOBLESTOCK, DESCUENTO, PRECIO, PRECIOCONIVA, CANTIDAD1, "
            "CANTIDAD2, PRECIOMEDIOCOSTE, TOTALLINEA) VALUES (:ID, :ID, 1, 7001, :COD, 'Artículo', 1, 21, 0, "
            "0, "
            ":P, :P, 1, 0, 0, :P)");
        l.setInt("ID", id);
        l.setString("COD", codigo);
        l.setDouble("P", precio);
        l.execute();
        // commitRetaining makes the rows visible to the window's queries and keeps the transaction
        // open for the next insert.
        tr.commitRetaining();
    }
    // When the control is missing, records a non-fatal failure that names it, and returns the
    // result either way.
    template <class T> T* control(QWidget& w, const char* nombre)
    {
        T* c = w.findChild<T*>(nombre);
        EXPECT_NE(c, nullptr) << nombre;
        return c;
    }

    testsupport::ProgramHome home;
    sitiodemo::RutasSitio rutas;
    TSitioPrueba dt;
    std::unique_ptr<TDatosInformes> informes;
    traspasos::TAvisosRegistrados avisos; // the window's receiver
};

TEST_F(Generacion, RangosPorDefectoYUnaTiendaConfirmadaAcotaElRango)
{
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    w.show();
    QApplication::processEvents();
    // By default the dates run from 30 days before today up to today.
    EXPECT_EQ(w.FechaDesde, QDate::currentDate().addDays(-30));
    EXPECT_EQ(w.FechaHasta, QDate::currentDate());
    EXPECT_EQ(w.CodigoTiendaDesde, "0000");
    EXPECT_EQ(w.CodigoTiendaHasta, "0001");
    EXPECT_EQ(control<QLabel>(w, "LabelNombreTiendaHasta")->text(), "Tienda 0001");
    EXPECT_TRUE(w.Filtro().CajasTodas);
    // Before any list the footer says what an empty one is worth.
    for (const char* c : {"TOTALTICKET", "TOTALCOBRADO", "TOTALCOBRADOCREDITO", "TOTALCOBRADOTARJETA"})
        EXPECT_EQ(control<TqvDBGrid>(w, "qvDBGrid")->textoPie(c), "0,00") << c;
    // A new first store makes the range that one store.
    auto* desde = control<TqvDBEditLookup>(w, "TiendaDesde");
    // IdTiendaDesde takes that store's id, 2, the same TIENDA that ticket() writes.
    desde->BuscarSinVentana("0001", true, false, false);
    EXPECT_EQ(w.CodigoTiendaDesde, "0001");
    EXPECT_EQ(w.CodigoTiendaHasta, "0001");
    EXPECT_EQ(w.IdTiendaDesde, 2);
    // Unticking "Todas" takes the first and last till of the range.
    auto* todas = control<QCheckBox>(w, "CBCajasTodas");
    // Unticking fills the till range with the first and last till of the store range, here 01 and
    // 02, and enables the till edits.
    todas->click();
    EXPECT_FALSE(w.Filtro().CajasTodas);
    EXPECT_EQ(w.CodigoCajaDesde, "01");
    EXPECT_EQ(w.CodigoCajaHasta, "02");
    EXPECT_TRUE(control<TqvDBEditLookup>(w, "CajaDesde")->isEnabled());
    // Ticking again clears the till codes and disables the edits.
    todas->click();
    EXPECT_TRUE(w.CodigoCajaDesde.isEmpty());
    EXPECT_FALSE(control<TqvDBEditLookup>(w, "CajaHasta")->isEnabled());
}

// The list on screen follows each change of the ranges, so it shows what "Generar" will take.
TEST_F(Generacion, LaListaSigueAlFiltroQueUsaraLaGeneracion)
{
    const QDate hoy = QDate::currentDate();
    // A single ticket dated today at store 0001, so the steps below switch the list between one
    // row and none.
    ticket(1, 1, 10, hoy); // store 0001
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    w.show();
    QApplication::processEvents();
    w.CargarTickets();
    // ASSERT, because every step below counts from this one loaded ticket.
    ASSERT_EQ(informes->qTickets.recordCount(), 1);
    auto* grid = control<TqvDBGrid>(w, "qvDBGrid");
    auto* fechaHasta = control<TqvDBDateTimePicker>(w, "qvDBDateTimePickerFechaHasta");
    // The steps run in order and each keeps the ranges the one before left. Store 0000 alone gives
    // 0 rows, widening to 0001 gives 1, an upper date of yesterday drops today's ticket to 0, and
    // today brings it back.
    struct Paso {
        const char* nombre;
        std::function<void()> hacer;
        int tickets;
    } pasos[] = {
        {"primera tienda 0000: el rango es esa tienda",
         [&] { control<TqvDBEditLookup>(w, "TiendaDesde")->BuscarSinVentana("0000", true, false, false); },
         0},
        {"última tienda 0001",
         [&] { control<TqvDBEditLookup>(w, "TiendaHasta")->BuscarSinVentana("0001", true, false, false); },
         1},
        {"hasta ayer", [&] { fechaHasta->setDate(hoy.addDays(-1)); }, 0},
        {"hasta hoy", [&] { fechaHasta->setDate(hoy); }, 1},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.hacer();
        QApplication::processEvents(); // the totals come after the first rows
        EXPECT_EQ(informes->qTickets.recordCount(), p.tickets);
        // The customer-name footer carries the ticket count.
        EXPECT_EQ(grid->textoPie("NOMBRECLIENTE"), QString("Tickets: %1").arg(p.tickets));
        // The empty-list label shows exactly when no ticket is listed.
        EXPECT_EQ(control<QLabel>(w, "LabelSinTickets")->isVisible(), p.tickets == 0);
    }
}

// A ticket marked with a note that never committed is listed once the window has cleared the
// mark, just after the first rows.
TEST_F(Generacion, UnaMarcaSinAlbaranVuelveALaListaTrasLasPrimerasFilas)
{
    ticket(7, 1, 10, QDate::currentDate());
    {
        fb::Transaction& tr = dt.Conexiones.IBTransactionHistorico;
        fb::Statement st(tr);
        // Ticket 7 gets a note id that the test treats as never committed, so the first load
        // leaves it out.
        st.prepare("UPDATE HISTORICOCABECERASTICKET SET IDALBARAN = 999999 WHERE IDTICKET = 7");
        st.execute();
        tr.commitRetaining();
    }
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    w.show();
    QApplication::processEvents();
    w.CargarTickets();
    // Right after the load, the marked ticket is not listed.
    EXPECT_EQ(informes->qTickets.recordCount(), 0);
    // The window clears the mark and loads again within these two rounds of events. Afterwards the
    // ticket is back, with 10,00 in the footer.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(informes->qTickets.recordCount(), 1);
    EXPECT_EQ(control<TqvDBGrid>(w, "qvDBGrid")->textoPie("TOTALTICKET"), "10,00");
}

TEST_F(Generacion, GenerarEscribeLasNotasLasMuestraYRecargaLaLista)
{
    const QDate hoy = QDate::currentDate();
    // Customer 1 has two tickets, 1210 today and 60.5 yesterday, and customer 2 one of 10. That
    // makes three rows, two notes, and a total of 1280.50.
    ticket(1, 1, 1210, hoy);
    ticket(2, 1, 60.5, hoy.addDays(-1));
    ticket(3, 2, 10, hoy);
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    w.show();
    QApplication::processEvents();
    w.CargarTickets();
    // The first rows are there before the totals, which read the whole range: the footer
    // fills when they come.
    EXPECT_EQ(informes->qTickets.recordCount(), 3);
    auto* grid = control<TqvDBGrid>(w, "qvDBGrid");
    // "..." holds the place of a total that is still being read.
    EXPECT_EQ(grid->textoPie("TOTALTICKET"), "...");
    QApplication::processEvents();
    // The totals stand under their columns, with two decimals and the thousands point.
    EXPECT_TRUE(grid->pieVisible());
    // 1210 + 60.5 + 10 = 1280.50.
    EXPECT_EQ(grid->textoPie("TOTALTICKET"), "1.280,50");
    EXPECT_EQ(grid->textoPie("TOTALCOBRADO"), "1.280,50");
    EXPECT_EQ(grid->textoPie("TOTALCOBRADOTARJETA"), "0,00");
    EXPECT_EQ(grid->textoPie("NOMBRECLIENTE"), "Tickets: 3");
    EXPECT_FALSE(control<QLabel>(w, "LabelSinTickets")->isVisible());
    // The last row is ticket 3 at 10,00, and the one before it is ticket 1 at 1.210,00.
    informes->qTickets.last();
    EXPECT_EQ(informes->qTickets.fieldByName("TOTALTICKET")->displayText(), "10,00");
    informes->qTickets.prior();
    EXPECT_EQ(informes->qTickets.fieldByName("TOTALTICKET")->displayText(), "1.210,00");
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(w.grab().save(carpeta + "/TFormGeneracionAlbaranTickets.png"));

    int notasMostradas = -1;
    // The hook runs where the results window would be shown, while the run is still in progress.
    // That is why it finds Aceptar disabled and the panel text set.
    w.EjecutarAlbaranesGenerados = [&](TFormAlbaranesGenerados&) {
        notasMostradas = informes->qvRxMDAlbaranesDeTickets.recordCount();
        EXPECT_FALSE(control<QPushButton>(w, "BitBtnAceptar")->isEnabled());
        EXPECT_EQ(control<QLabel>(w, "PanelBotones")->text(), " Mostrando informe de albaranes generados");
    };
    control<QPushButton>(w, "BitBtnAceptar")->click();
    // If the run fails, its error text is printed with the assertion.
    EXPECT_TRUE(w.UltimoResultado.Correcto()) << w.UltimoResultado.ErrorPasada.toStdString();
    EXPECT_EQ(notasMostradas, 2); // one note per customer
    // After the run, the button is enabled again and the panel text is cleared.
    EXPECT_TRUE(control<QPushButton>(w, "BitBtnAceptar")->isEnabled());
    EXPECT_TRUE(control<QLabel>(w, "PanelBotones")->text().isEmpty());
    // The list is loaded again: nothing left pending, and it says so.
    EXPECT_EQ(informes->qTickets.recordCount(), 0);
    EXPECT_EQ(grid->textoPie("NOMBRECLIENTE"), "Tickets: 0");
    EXPECT_TRUE(control<QLabel>(w, "LabelSinTickets")->isVisible());

    // A second run with nothing pending says so once and shows no empty listing.
    notasMostradas = -1;
    control<QPushButton>(w, "BitBtnAceptar")->click();
    // notasMostradas staying at -1 shows the results hook was not called.
    EXPECT_EQ(notasMostradas, -1);
    EXPECT_TRUE(avisos.Todo().contains("No hay tickets pendientes")) << avisos.Todo().toStdString();
    EXPECT_TRUE(control<QPushButton>(w, "BitBtnAceptar")->isEnabled());
}

// A stop asked from the window during a run: by its button (which reads "&Detener" then) or by
// closing the window. The run ends after the note being written, with whole notes kept and
// the rest pending; the progress counts the run's notes; its count leaves the status bar with
// the window.
TEST_F(Generacion, UnaGeneracionSeDetieneDesdeLaVentanaTrasElAlbaranEnCurso)
{
    // Supplies the status bar whose first panel shows the run's count.
    testsupport::HostBarraEstado host;
    struct Caso {
        const char* nombre;
        bool cerrarVentana; // else the button
    } casos[] = {{"el botón Detener", false}, {"Esc", true}};
    // The id carries over between cases, so the first case writes tickets 101 to 105 and the
    // second 106 to 110.
    qint64 id = 100;
    // At the end of each case, GenerarTodos writes the tickets left pending. The next case then
    // has only its own five pending, which the counts of 5 and 3 below rely on.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Five customers with one ticket each make five notes, so the progress maximum is 5.
        for (int cliente = 1; cliente <= 5; ++cliente)
            ticket(++id, cliente, 10, QDate::currentDate());
        fb::Transaction& v7 = dt.Conexiones.IBTransactionV7SQL;
        // Counted before the run, so the difference below counts only this run's notes.
        const int antes = uno(v7, "SELECT COUNT(*) FROM ALBARANESVENTA").toInt();
        TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
        w.show();
        QApplication::processEvents();
        auto* salir = control<QPushButton>(w, "BitBtnSalir");
        auto* barra = control<QProgressBar>(w, "ProgressBarAlbaranes");
        QStringList vistos;
        // The connection's context is w, so it goes when w is destroyed. It is also dropped
        // explicitly below, because informes outlives each case's window.
        const auto enCurso = QObject::connect(
            informes.get(), &TDatosInformes::AlbaranEnCurso, &w, [&](int hechos) {
                // Each signal records the progress bar as value/maximum, together with the exit
                // button's text at that moment.
                vistos << QString("%1/%2 %3").arg(barra->value()).arg(barra->maximum()).arg(salir->text());
                EXPECT_FALSE(control<QPushButton>(w, "BitBtnAceptar")->isEnabled());
                EXPECT_FALSE(control<QWidget>(w, "qvDBGrid")->isEnabled());
                // The stop is requested at the second signal, by the button or by Esc according to
                // the case. The screenshot is taken only in the button case.
                if (hechos == 2) {
                    if (!c.cerrarVentana) {
                        const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
                        QDir().mkpath(carpeta);
                        EXPECT_TRUE(w.grab().save(carpeta + "/TFormGeneracionAlbaranTickets_generando.png"));
                    }
                    if (c.cerrarVentana)
                        QTest::keyClick(&w, Qt::Key_Escape);
                    else
                        salir->click();
                }
            });
        int mostrados = -1;
        QString estado;
        w.EjecutarAlbaranesGenerados = [&](TFormAlbaranesGenerados&) {
            mostrados = informes->qvRxMDAlbaranesDeTickets.recordCount();
            estado = host.paneles.primero->text();
        };
        control<QPushButton>(w, "BitBtnAceptar")->click();
        QObject::disconnect(enCurso);
        // Only two signals arrived, so the run ended after the note that was in progress when the
        // stop came.
        EXPECT_EQ(vistos, (QStringList{"1/5 &Detener", "2/5 &Detener"}));
        EXPECT_TRUE(w.UltimoResultado.Detenida);
        EXPECT_EQ(w.UltimoResultado.AlbaranesEscritos, 2);
        EXPECT_EQ(mostrados, 2) << "the notes written are listed";
        EXPECT_EQ(uno(v7, "SELECT COUNT(*) FROM ALBARANESVENTA").toInt() - antes, 2);
        // Of the case's five tickets, three have no note id.
        EXPECT_EQ(uno(dt.Conexiones.IBTransactionHistorico,
                      "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL")
                      .toInt(),
                  3)
            << "the rest stays pending";
        EXPECT_TRUE(avisos.Todo().contains("Generación de albaranes detenida: 2 de 5 albaranes generados"))
            << avisos.Todo().toStdString();
        // Read inside the hook, while the window still holds its count in the status bar.
        EXPECT_EQ(estado, "Albaranes generados: 2 de 5");
        // Esc closes the window; with the button, the window stays open.
        EXPECT_EQ(w.isVisible(), !c.cerrarVentana);
        EXPECT_EQ(salir->text(), "&Cerrar");
        EXPECT_TRUE(control<QPushButton>(w, "BitBtnAceptar")->isEnabled());
        if (!c.cerrarVentana) {
            const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
            QDir().mkpath(carpeta);
            EXPECT_TRUE(w.grab().save(carpeta + "/TFormGeneracionAlbaranTickets_detenida.png"));
            // Once stopped, the button reads &Cerrar, and this click closes the window, which
            // takes its count off the status bar.
            salir->click();
        }
        EXPECT_TRUE(host.paneles.primero->text().isEmpty()) << "the count went with the window";
        // What stayed pending goes with the next run.
        informes->GenerarTodos(w.Filtro(), avisos);
    }
}

// Notes that fail are one box for the run, naming each, however many they are.
TEST_F(Generacion, LosAlbaranesFallidosSonUnaSolaVentana)
{
    // Customers 99990 to 99993, one ticket each, make four notes that fail. Customer 1 makes one
    // note that is written.
    for (int k = 0; k < 4; ++k)
        ticket(200 + k, 99990 + k, 10, QDate::currentDate()); // customers unknown to Vorlan7 SQL
    ticket(210, 1, 10, QDate::currentDate());
    TFormGeneracionAlbaranTickets w(*informes); // the dialogs
    w.show();
    QApplication::processEvents();
    // An empty hook keeps the results window from opening.
    w.EjecutarAlbaranesGenerados = [](TFormAlbaranesGenerados&) {};
    dialogos_prueba::GuionDialogos guion;
    // Every dialog is answered with OK, so the count below is of boxes shown.
    guion.siempre(mrOk);
    control<QPushButton>(w, "BitBtnAceptar")->click();
    EXPECT_EQ(w.UltimoResultado.Fallos.size(), 4u);
    EXPECT_EQ(w.UltimoResultado.AlbaranesEscritos, 1);
    // Four failures produce only one dialog.
    ASSERT_EQ(guion.mostrados().size(), 1u);
    const QString texto = guion.ultimo().titulo + "\n" + guion.ultimo().texto;
    EXPECT_TRUE(texto.contains("No se han generado 4 albaranes")) << texto.toStdString();
}

TEST_F(Generacion, LineasDelTicketAlExpandir)
{
    ticket(5, 1, 20, QDate::currentDate());
    ticket(6, 2, 30, QDate::currentDate());
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    w.show();
    QApplication::processEvents();
    w.CargarTickets();
    // Expanding opens the lines of the current ticket, which is the first row, ticket 5, with its
    // single line.
    w.ExpandirLineas(true);
    EXPECT_TRUE(w.qLineasTicketHistorico()->active());
    EXPECT_EQ(w.qLineasTicketHistorico()->recordCount(), 1);
    EXPECT_EQ(w.qLineasTicketHistorico()->fieldByName("TICKET")->asInteger(), 5);
    EXPECT_TRUE(control<QWidget>(w, "qvDBGridDetalle")->isVisible());
    // The lines follow the current ticket.
    informes->qTickets.next();
    // After moving to the next row, the lines show ticket 6 with its total of 30,00.
    EXPECT_EQ(w.qLineasTicketHistorico()->fieldByName("TICKET")->asInteger(), 6);
    EXPECT_EQ(w.qLineasTicketHistorico()->fieldByName("TOTALLINEA")->displayText(), "30,00");
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(w.grab().save(carpeta + "/TFormGeneracionAlbaranTickets_lineas.png"));
    w.ExpandirLineas(false);
    // Collapsing closes the lines query.
    EXPECT_FALSE(w.qLineasTicketHistorico()->active());
}

TEST_F(Generacion, DesdeImportacionGeneraSinMostrarLaVentana)
{
    // The tickets are dated 1 and 3 February 2026 and the range below is 1 to 2 February, so only
    // ticket 8 is taken.
    ticket(8, 3, 15, QDate(2026, 2, 1));
    ticket(9, 3, 15, QDate(2026, 2, 3)); // outside the dates
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    bool mostrada = false;
    w.EjecutarAlbaranesGenerados = [&](TFormAlbaranesGenerados&) { mostrada = true; };
    // The window is never shown here, yet the results hook still runs.
    const TResultadoAlbaranes r = w.GenerarDesdeImportacion("0001", QDate(2026, 2, 1), QDate(2026, 2, 2));
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(r.AlbaranesEscritos, 1);
    // Ticket 8 now has its note id, and ticket 9 has none.
    EXPECT_TRUE(uno(dt.Conexiones.IBTransactionHistorico,
                    "SELECT IDALBARAN FROM HISTORICOCABECERASTICKET WHERE IDTICKET = 8")
                    .isValid());
    EXPECT_FALSE(uno(dt.Conexiones.IBTransactionHistorico,
                     "SELECT IDALBARAN FROM HISTORICOCABECERASTICKET WHERE IDTICKET = 9")
                     .isValid());
}

} // namespace

TEST_F(Generacion, F1AbreSuPaginaDeAyuda)
{
    TFormGeneracionAlbaranTickets w(*informes, nullptr, &avisos);
    w.show();
    dialogos_prueba::GuionDialogos guion;
    guion.aceptar(); // the test's program folder has no help pages
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The message names the help page that F1 looks for.
    EXPECT_TRUE(guion.ultimo().texto.endsWith("Ayuda/facturaciondetickets.htm"))
        << guion.ultimo().texto.toStdString();
}
