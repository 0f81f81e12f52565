// links: tramexa_sitiodemo tramexa_shell_upgrade
#include "PaquetesTickets.h"
#include "ConsultaPrueba.h"
#include "TestSupport.h"
#include "components/controls/qvDBGrid.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "transfer/engine/Avisos.h"
#include "services/zip/UnZip.h"
#include "transfer/tickets/ImportacionTickets.h"
#include "transfer/tickets/DialogoPaquete.h"
#include <QFileDialog>
#include <QTreeView>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

using testsupport::entero;

// The package unpacked into `carpeta`, changed there by `cambiar`, and packed again as `destino`.
void reempaquetar(const QString& paquete, const QString& carpeta, const QString& destino,
                  const std::function<void(const QString&)>& cambiar)
{
    QDir().mkpath(carpeta);
    TUnZip u;
    u.setArcName(paquete);
    u.setExtrPath(carpeta);
    // The package is unpacked before `cambiar` runs, so the callback sees the table files exactly
    // as they came in the package.
    ASSERT_TRUE(u.Execute());
    cambiar(carpeta);
    TZip zip;
    zip.setArcName(destino);
    // Only the top-level *.QV files of the folder go into the new package, so a table file that
    // `cambiar` removed is simply absent from it, as the missing-totals test needs.
    for (const QString& f : QDir(carpeta).entryList({"*.QV"}, QDir::Files))
        zip.Files() << QDir(carpeta).filePath(f);
    ASSERT_TRUE(zip.Execute());
}

// Asks the grid's column model for each column's field name and returns the first column whose
// field is `campo`, or -1 when none has it. The answer follows the current column order, so
// callers look it up again after a header section is moved.
int columnaDe(TqvDBGrid* g, const char* campo)
{
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->modeloColumnas()->nombreCampo(c) == QLatin1String(campo))
            return c;
    return -1;
}

// Fixture for the ticket import tests, built on the day's packages; it adds only the suite's
// package list and a count of the central ticket headers.
class ImportacionTicketsTest : public paquetes::TPaquetesDelDia {
protected:
    // Prepares the suite's packages once for all its tests, asking also for one named ayer.zip,
    // which the FTP test copies from dir_ and expects dated one day before kUltimoDia.
    static void SetUpTestSuite() { PrepararSuite({{"ayer.zip", 1}}); }
    // Counts every ticket header in the central history database; tests read it before and after
    // an import, so only the difference matters, e.g. 12 more after importing the 12-ticket
    // package.
    qint64 ticketsCentral() const
    {
        return entero(sitios_->central.historico, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
    }
};

} // namespace

TEST_F(ImportacionTicketsTest, QuotesAroundThePathAreDroppedAndTheRunSettingComesBack)
{
    struct Caso {
        QString escrito, queda;
    };
    // Each case is what is typed and what the field must then hold: quotes at either end, or
    // doubled, are stripped, so a lone quote leaves an empty path and ""x"" leaves x.
    for (const Caso& c : {Caso{"\"/a/b c.zip\"", "/a/b c.zip"}, Caso{"\"", ""}, Caso{"/x.zip\"", "/x.zip"},
                          Caso{"\"\"x\"\"", "x"}}) {
        // A new window per case, so no text from an earlier case is left in the field.
        TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
        v.FilenameEditFicheroZIP->setText(c.escrito);
        EXPECT_EQ(v.FilenameEditFicheroZIP->text(), c.queda) << c.escrito.toStdString();
    }
    // The store's package name of the run is not changed by an import window.
    EXPECT_EQ(parametros.NombreFicheroZIP, QStringLiteral("/envios/Envio_TPV.zip"));
}

TEST_F(ImportacionTicketsTest, WithoutAPackageNothingIsImported)
{
    const qint64 antes = ticketsCentral();
    TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
    int buscado = 0;
    // The chooser is stubbed to return an empty path, standing for a clerk who cancels it, and
    // counts how often the import asks for a package.
    v.BuscarFichero = [&](QWidget*, const QString&) {
        ++buscado;
        return QString();
    };
    GuionDialogos guion;
    // Queues an acceptance for the one box the import should show, so the test does not wait on
    // it.
    guion.aceptar();
    v.BitBtnImportarTickets->click();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.mostrados()[0].texto, QStringLiteral("Debe seleccionar el fichero zip de traspaso."));
    // With no path typed, one click asks the chooser exactly once; the empty answer leads to the
    // message and not to a second prompt.
    EXPECT_EQ(buscado, 1);
    EXPECT_FALSE(v.Resultado().Importado);
    // The button is enabled again after the refused import, so the clerk can try again.
    EXPECT_TRUE(v.BitBtnImportarTickets->isEnabled());
    EXPECT_EQ(ticketsCentral(), antes);
}

TEST_F(ImportacionTicketsTest, PreviewShowsThePackageAndTheImportWritesIt)
{
    const qint64 antes = ticketsCentral();
    {
        TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
        v.show();
        v.FilenameEditFicheroZIP->setText(paquete);
        ASSERT_TRUE(v.Previsualizar()) << avisos.Todo().toStdString();
        EXPECT_EQ(v.LabelTotalTicketsImportacion->text(), QStringLiteral("Nº Tickets: 12"));
        EXPECT_EQ(v.IBCDSCabecerasVista.recordCount(), 12);
        EXPECT_EQ(v.CodigoTiendaCabecera, QStringLiteral("0001"));
        EXPECT_EQ(v.FechaPrimeraCabecera.date(), paquetes::kUltimoDia);
        // Expanding the header grid shows the lines grid for the current ticket, which must then
        // hold some lines.
        v.qvDBGrid->setExpandido(true);
        EXPECT_TRUE(v.qvDBGridLineas->isVisible());
        EXPECT_GT(v.IBCDSVisualizacionLineasTicket.recordCount(), 0);
        // A click on a column title orders the headers by an index named after that field.
        v.qvDBGridTitleButtonClick(QStringLiteral("NUMEROTICKET"));
        EXPECT_EQ(v.IBCDSCabecerasVista.indexName(), QStringLiteral("Indice_NUMEROTICKET"));

        // A picture of the loaded window is saved under the build folder's screenshots directory,
        // which is made first if missing.
        const QString png = qEnvironmentVariable("TRAMEXA_BUILD_DIR") +
            "/screenshots/TFormImportacionTickets.png";
        QDir().mkpath(QFileInfo(png).path());
        v.grab().save(png);

        v.BitBtnImportarTickets->click(); // loaded already: imported without unpacking again
        EXPECT_TRUE(v.Resultado().Completo()) << avisos.Todo().toStdString();
        EXPECT_EQ(v.Resultado().Tickets.TicketsProcesados, 12);
        // The window stays on its result, told in one notice.
        EXPECT_TRUE(v.isVisible());
        // After the import the header view is closed and both import datasets on the shared data
        // module hold no value.
        EXPECT_FALSE(v.IBCDSCabecerasVista.active());
        EXPECT_FALSE(dt.TicketsRecepcion.IBCDSImportacionTickets.has_value());
        EXPECT_FALSE(dt.TicketsRecepcion.IBCDSImportacionMovCaja.has_value());
    }
    // Checked after the window is destroyed, so anything written while it closes is included.
    EXPECT_EQ(ticketsCentral(), antes + 12);
    // The package file itself is kept; the in folder must hold none of its unpacked *.QV files.
    EXPECT_TRUE(QFile::exists(paquete));
    EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
}

TEST_F(ImportacionTicketsTest, ThePackageTheWindowNamesIsTheOneImportedAndItsCountsAreShown)
{
    // A head office that receives by FTP: the clerk at the window still hears the counts.
    parametros.Enviar_FTP = true;
    // A second package is put in the in folder, so the window can be pointed from one package to
    // the other.
    const QString ayer = home.file(QStringLiteral("in/ayer.zip"));
    ASSERT_TRUE(QFile::copy(dir_->filePath(QStringLiteral("ayer.zip")), ayer));
    // Counts the central headers whose FECHAALTA falls within one day, from 00:00:00 to 23:59:59
    // of its ISO date; since the two packages are one day apart, this tells which one was written.
    const auto delDia = [&](const QDate& d) {
        const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE FECHAALTA "
                                              "BETWEEN '%1 00:00:00' AND '%1 23:59:59'")
                                   .arg(d.toString(Qt::ISODate))
                                   .toLatin1();
        return entero(sitios_->central.historico, sql.constData());
    };
    const QDate hoy = paquetes::kUltimoDia, antesDeHoy = hoy.addDays(-1);
    const qint64 deHoy = delDia(hoy), deAyer = delDia(antesDeHoy);
    {
        TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
        v.show();
        v.FilenameEditFicheroZIP->setText(paquete);
        // F10 previews the package named in the field, loading its 12 headers.
        QTest::keyClick(&v, Qt::Key_F10); // the clerk looks at one package...
        EXPECT_EQ(v.IBCDSCabecerasVista.recordCount(), 12);
        v.FilenameEditFicheroZIP->setText(ayer); // ...and then chooses another one
        // The import follows the name in the field at the click, not the package the preview
        // loaded: the first header's date and the per-day counts below show that ayer.zip went in.
        v.BitBtnImportarTickets->click();
        EXPECT_EQ(v.FechaPrimeraCabecera.date(), antesDeHoy);
        EXPECT_EQ(v.Resultado().Tickets.TicketsProcesados, 12) << avisos.Todo().toStdString();
    }
    // Today's count is unchanged and the day before grows by exactly 12.
    EXPECT_EQ(delDia(hoy), deHoy);
    EXPECT_EQ(delDia(antesDeHoy), deAyer + 12);
    const QString todo = avisos.Todo();
    // The notice names the package by its file name and uses the summary's words; the line of
    // processed totals does not appear.
    EXPECT_TRUE(todo.contains(QStringLiteral("Paquete ayer.zip importado: 12 tickets, ")))
        << todo.toStdString();
    EXPECT_FALSE(todo.contains(QStringLiteral("Total Tickets Procesados"))) << todo.toStdString();
    // The run's log file carries the same summary under the sales import heading.
    QFile diario(FicheroDiario());
    ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(diario.readAll())
            .contains(QStringLiteral("Importación de Ventas: paquete ayer.zip: importado: 12 tickets, ")));
    // Nothing of either package is left unpacked.
    EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
    // The flag lives in shared run settings, so it is set back for the tests that follow.
    parametros.Enviar_FTP = false;
}

TEST_F(ImportacionTicketsTest, TheSummaryCountsInSingularAndPlural)
{
    // Built by hand, with no import run: only the counting words are under test.
    TFormImportacionTickets::TResultado r;
    r.Importado = true;
    r.Tickets.TicketsProcesados = 1;
    r.Tickets.LineasProcesadas = 0;
    r.Tickets.LineasDescartadas = 36;
    r.Tickets.TicketsDescartados = 1;
    r.Movimientos.MovimientosProcesados = 2;
    r.Tickets.CajasDesconocidas << QStringLiteral(
        "La central no tiene la caja \"09\" de la tienda \"0001\".");
    // One ticket is written in the singular with its one discarded, zero lines in the plural, and
    // the unknown-till message follows the counts word for word.
    EXPECT_EQ(r.Resumen(),
              QStringLiteral("importado: 1 ticket (1 descartado), 0 líneas (36 descartadas), 2 "
                             "movimientos de caja. La central no tiene la caja \"09\" de la tienda "
                             "\"0001\"."));
    // Cuenta picks the singular form for a count of one.
    EXPECT_EQ(TFormImportacionTickets::Cuenta(1, "paquete", "paquetes"), QStringLiteral("1 paquete"));
}

// The hand import's one notice: repeats apart from what was lost, and the tickets whose
// customer is missing named.
TEST_F(ImportacionTicketsTest, TheEndNoticeTellsRepeatsApartFromLosses)
{
    TFormImportacionTickets::TResultado r;
    r.Importado = true;
    // Discarded tickets include the repeats: with 2 discarded of which 2 were repeated, only "2 ya
    // recibidos" is told and no ticket counts as lost.
    r.Tickets.TicketsProcesados = 10;
    r.Tickets.TicketsDescartados = 2;
    r.Tickets.TicketsRepetidos = 2;
    r.Tickets.LineasProcesadas = 70;
    r.Movimientos.MovimientosProcesados = 3;
    r.Movimientos.MovimientosDescartados = 2;
    // Movements follow the same rule, 2 discarded and 2 repeated giving only the repeats.
    r.Movimientos.MovimientosRepetidos = 2;
    EXPECT_EQ(r.Aviso(),
              QStringLiteral("importado: 10 tickets (2 ya recibidos), 70 líneas, 3 movimientos de "
                             "caja (2 ya recibidos)."));
    // The log line counts in the same words.
    EXPECT_TRUE(r.Resumen().startsWith(r.Aviso())) << r.Resumen().toStdString();
    // Repeats alone are not losses.
    EXPECT_FALSE(r.Perdidas());
    // Now 3 discarded less 2 repeated leaves 1 truly discarded, told beside the repeats, and the 7
    // discarded lines are named as well.
    r.Tickets.TicketsDescartados = 3;
    r.Tickets.LineasDescartadas = 7;
    // A ticket whose customer is missing is listed in the notice, and with the customer error flag
    // set the result counts as a loss.
    r.Tickets.TicketsSinCliente << QStringLiteral("El ticket 4 de la caja \"01\" (cliente \"C9\")");
    r.ErrorClientes = true;
    EXPECT_TRUE(r.Aviso().startsWith(QStringLiteral("importado: 10 tickets (2 ya recibidos, 1 descartado), "
                                                    "70 líneas (7 descartadas), ")))
        << r.Aviso().toStdString();
    EXPECT_TRUE(r.Resumen().startsWith(QStringLiteral("importado: 10 tickets (2 ya recibidos, 1 descartado), "
                                                      "70 líneas (7 descartadas), ")))
        << r.Resumen().toStdString();
    EXPECT_TRUE(r.Aviso().contains(QStringLiteral("El ticket 4 de la caja \"01\" (cliente \"C9\")")));
    EXPECT_TRUE(r.Perdidas());
}

// A package that holds a line of no ticket: the clerk is warned of it as the poll leaves it on
// the server, not told it went in.
TEST_F(ImportacionTicketsTest, ALineOfNoTicketIsAWarningOfTheHandImport)
{
    const QString cambiado = home.file(QStringLiteral("in/linea.zip"));
    // Rewrites the fixture's package with the first line row's ticket changed, so that line points
    // at no header.
    ASSERT_TRUE(paquetes::reempaquetarBytes(paquete, cambiado,
                                            {{QStringLiteral("Lineas_Ticket.QV"), [](QByteArray& b) {
                                                  const auto f = paquetes::filasDe(b).at(0);
                                                  // " TICKET=\"" is 9 characters long, so t + 9 lies
                                                  // just after the opening quote; inserting "99" there
                                                  // prefixes the value, e.g. TICKET="5" becomes
                                                  // TICKET="995".
                                                  const qsizetype t = b.indexOf(" TICKET=\"", f.first);
                                                  b.insert(t + 9, "99");
                                              }}}));
    TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
    v.FilenameEditFicheroZIP->setText(cambiado);
    v.BitBtnImportarTickets->click();
    // The orphan line is counted apart and not imported.
    EXPECT_EQ(v.Resultado().Tickets.LineasSinCabecera, 1) << avisos.Todo().toStdString();
    // It is raised as exactly one warning and no plain notice, so the clerk sees it as something
    // to act on.
    ASSERT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tAdvertencia), 1) << avisos.Todo().toStdString();
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tAviso), 0) << avisos.Todo().toStdString();
    EXPECT_TRUE(avisos.Todo().contains(
        QStringLiteral("El paquete trae 1 línea sin su ticket: no se han importado. Pida a la tienda que lo reenvíe.")))
        << avisos.Todo().toStdString();
}

// The package chooser shows a package's name whole and its date as the program writes dates.
TEST(DialogoPaquete, NombresEnterosYFechasDelPrograma)
{
    // A throwaway folder holding one file named like a store package, with its modification time
    // set to a known minute.
    QTemporaryDir carpeta;
    const QString nombre = QStringLiteral("Envios_TPV0001_17-12-2026_10_20_30.zip");
    QFile f(carpeta.filePath(nombre));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two bytes give a non-empty file; the test checks only its name and time in the list.
    f.write("PK");
    f.flush();
    const QDateTime fecha(QDate(2026, 12, 17), QTime(10, 20));
    ASSERT_TRUE(f.setFileTime(fecha, QFileDevice::FileModificationTime));
    f.close();
    // It must be the widget dialog, since the test looks for its list view by object name and
    // stops if there is none.
    const std::unique_ptr<QFileDialog> d = CrearDialogoPaquete(nullptr, carpeta.path());
    d->show();
    auto* lista = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(lista, nullptr);
    QModelIndex fila;
    // The dialog's file model fills its rows in the background, so the test polls, up to 200 waits
    // of 20 ms (about 4 s), until the package's row appears.
    for (int i = 0; i < 200 && !fila.isValid(); ++i) {
        QTest::qWait(20);
        const QModelIndex raiz = lista->rootIndex();
        for (int r = 0; r < lista->model()->rowCount(raiz); ++r)
            if (lista->model()->index(r, 0, raiz).data().toString() == nombre)
                fila = lista->model()->index(r, 0, raiz);
    }
    ASSERT_TRUE(fila.isValid());
    QApplication::processEvents();
    // Column 3 of the file list is the modification time, expected as day/month/year hour:minute
    // with no seconds.
    EXPECT_EQ(fila.siblingAtColumn(3).data().toString(), QStringLiteral("17/12/2026 10:20"));
    // The name column is at least as wide as the whole name in the list's font, so the name is not
    // cut short.
    EXPECT_GE(lista->columnWidth(0), lista->fontMetrics().horizontalAdvance(nombre));
    const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) +
        QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(d->grab().save(dir + QStringLiteral("/DialogoPaquete.png")));
}

TEST_F(ImportacionTicketsTest, APackageWithoutItsTotalsIsAClearMessage)
{
    // The same package without Totales_Ticket.QV.
    reempaquetar(paquete, home.file(QStringLiteral("roto")), home.file(QStringLiteral("in/sintotales.zip")),
                 [](const QString& carpeta) {
                     // BuscarFicheroTabla finds the unpacked file of the named table in the
                     // folder; removing it leaves a package that lacks only that table.
                     QFile::remove(
                         TFicherosTabla::BuscarFicheroTabla(carpeta, QStringLiteral("Totales_Ticket")));
                 });

    const qint64 antes = ticketsCentral();
    TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
    v.FilenameEditFicheroZIP->setText(home.file(QStringLiteral("in/sintotales.zip")));
    GuionDialogos guion;
    v.BitBtnImportarTickets->click();
    EXPECT_TRUE(guion.mostrados().empty()); // the road's box goes to the installed recorder
    // The missing table is told in exactly one notice record that names the file, and nothing
    // reaches the central history.
    ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
    EXPECT_TRUE(avisos.registros[0].texto.contains(QStringLiteral("le falta Totales_Ticket.QV")))
        << avisos.registros[0].texto.toStdString();
    EXPECT_FALSE(v.Resultado().Importado);
    EXPECT_EQ(ticketsCentral(), antes);
}

// A damaged package chosen by hand is said once, as the poll says it: nothing imported, and the
// store is to send it again; none of the unpacking's own boxes.
TEST_F(ImportacionTicketsTest, ADamagedPackageIsSaidOnceAsThePollSaysIt)
{
    QFile original(paquete);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    // Bitwise-inverts 40 bytes, offsets 120 to 159, of the copy held in memory; the fixture's
    // package file is left as it was.
    for (int i = 120; i < 160; ++i)
        bytes[i] = char(~bytes[i]); // inside the first member's data: its checksum fails
    // Two kinds of damage, a real ZIP with bad data and a file that is no ZIP at all; both must
    // give the same message.
    const struct Caso {
        const char* nombre;
        QString archivo;
        QByteArray contenido;
    } casos[] = {
        {"a member's data damaged", home.file(QStringLiteral("in/danado.zip")), bytes},
        {"not a ZIP at all", home.file(QStringLiteral("in/texto.zip")), QByteArray("no soy un zip\n")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile f(c.archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.contenido);
        f.close();
        const qint64 antes = ticketsCentral();
        // The notices are cleared for each case, so the count of one record applies to this
        // package alone.
        avisos.registros.clear();
        TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
        v.FilenameEditFicheroZIP->setText(c.archivo);
        GuionDialogos guion; // no box of the unpacking's own
        v.BitBtnImportarTickets->click();
        ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
        // The message begins with the full path and uses \r\n line ends, and the text is the same
        // for both kinds of damage.
        EXPECT_TRUE(avisos.registros[0].texto.startsWith(
            "El paquete " + c.archivo +
            " está dañado: no se ha importado nada.\r\nPida a la tienda que lo reenvíe.\r\n"))
            << avisos.registros[0].texto.toStdString();
        EXPECT_FALSE(v.Resultado().Importado);
        EXPECT_EQ(ticketsCentral(), antes);
        // No unpacked table file is left behind, even when the unpacking fails part way.
        EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
    }
}

// A package chosen with "..." is loaded at once and names its store; the header keeps this site's.
TEST_F(ImportacionTicketsTest, APackageChosenWithTheButtonIsLoadedAndNamesItsStore)
{
    TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
    // The chooser is stubbed to answer the fixture's package at once.
    v.BuscarFichero = [&](QWidget*, const QString&) { return paquete; };
    v.show();
    // Choosing a package loads it straight away, with no separate preview.
    v.BotonBuscarFichero->click();
    EXPECT_TRUE(v.IBCDSCabecerasVista.active()) << avisos.Todo().toStdString();
    EXPECT_EQ(v.IBCDSCabecerasVista.recordCount(), 12);
    EXPECT_EQ(v.LabelTotalTicketsImportacion->text(), QStringLiteral("Nº Tickets: 12"));
    // The store code comes from the package's headers, while the window header keeps this site's
    // own store code from the run settings.
    EXPECT_TRUE(v.LabelTiendaPaquete->text().startsWith("Paquete de la tienda 0001"))
        << v.LabelTiendaPaquete->text().toStdString();
    EXPECT_EQ(v.LabelCodigoTienda->text(), parametros.CodigoTienda);
}

TEST_F(ImportacionTicketsTest, AFailedImportLeavesNoUnpackedTableFiles)
{
    // A package whose headers do not read, and a sound one whose database is not there.
    reempaquetar(paquete, home.file(QStringLiteral("roto")),
                 home.file(QStringLiteral("in/cabecerasrotas.zip")), [](const QString& carpeta) {
                     // The header table is cut down to the opening of its metadata, so it cannot
                     // be read while every other table in the package stays sound.
                     QFile c(TFicherosTabla::BuscarFicheroTabla(carpeta, QStringLiteral("Cabeceras_Ticket")));
                     ASSERT_TRUE(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
                     c.write("<DATAPACKET Version=\"2.0\"><METADATA>");
                 });
    struct Caso {
        const char* nombre;
        QString archivo;
        bool sinBaseDeDatos;
    };
    // One package that unpacks but does not read, and the sound package with the database path
    // pointed at a missing file.
    for (const Caso& c : {Caso{"damaged headers", home.file(QStringLiteral("in/cabecerasrotas.zip")), false},
                          Caso{"no database", paquete, true}}) {
        SCOPED_TRACE(c.nombre);
        // The database path is kept and put back after each case, since the settings are shared
        // with later tests.
        const QString ruta = parametros.RutaBDV7;
        if (c.sinBaseDeDatos)
            parametros.RutaBDV7 = home.file(QStringLiteral("no-existe/VORLAN7.FDB"));
        const qint64 antes = ticketsCentral();
        {
            TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
            v.FilenameEditFicheroZIP->setText(c.archivo);
            GuionDialogos guion;
            // Every box shown along the way is answered with OK, so neither case waits for the
            // clerk.
            guion.siempre(mrOk);
            // Its result is not checked: in both cases the point is what the import leaves behind.
            v.Previsualizar();
            v.BitBtnImportarTickets->click();
            EXPECT_FALSE(v.Resultado().Importado);
        }
        parametros.RutaBDV7 = ruta;
        // Neither case wrote a ticket, and no *.QV file is left in the in folder.
        EXPECT_EQ(ticketsCentral(), antes);
        EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
    }
}

TEST_F(ImportacionTicketsTest, ThePackageTotalsAreTheFootersOfTheirColumns)
{
    TFormImportacionTickets v(dt.Contexto, nullptr, &avisos); // not shown, as the FTP poll uses it
    v.FilenameEditFicheroZIP->setText(paquete);
    ASSERT_TRUE(v.Previsualizar()) << avisos.Todo().toStdString();
    EXPECT_FALSE(v.isVisible()); // loading a package neither shows nor raises a hidden window

    TqvDBGrid* g = v.qvDBGrid;
    // The grid's footer header, whose section texts are the column totals.
    QHeaderView* pie = g->pie();
    ASSERT_TRUE(g->pieVisible());
    // Reads the footer text under the column that shows `campo`, found afresh on each call.
    const auto textoPie = [&](const char* campo) {
        return pie->model()->headerData(columnaDe(g, campo), Qt::Horizontal).toString();
    };
    struct Caso {
        const char* campo;
        QString texto;
    };
    // Money totals are written with a decimal comma; ticket numbers and discounts get no total, so
    // their footers are empty.
    const Caso casos[] = {
        {"TOTALTICKET", "638,16"},         {"TOTALCOBRADO", "165,98"}, {"TOTALCOBRADOTARJETA", "152,81"},
        {"TOTALCOBRADOCREDITO", "319,37"}, {"NUMEROTICKET", ""},       {"TOTALDESCUENTOS", ""}};
    for (const Caso& c : casos)
        EXPECT_EQ(textoPie(c.campo), c.texto) << c.campo;

    // Shown: the footer lies under the rows, and each footer stays under its column when the
    // user moves one and when the rows scroll sideways.
    v.resize(700, 500);
    v.show();
    QApplication::processEvents();
    EXPECT_TRUE(pie->isVisible());
    // The footer starts on the pixel just below the rows' area.
    EXPECT_EQ(pie->geometry().top(), g->viewport()->geometry().bottom() + 1);
    QHeaderView* titulos = g->horizontalHeader();
    // Moves the credit total column to the first position; the column model must then name it at 0
    // and its footer must follow it.
    titulos->moveSection(titulos->visualIndex(columnaDe(g, "TOTALCOBRADOCREDITO")), 0);
    QApplication::processEvents();
    EXPECT_EQ(g->modeloColumnas()->nombreCampo(0), QStringLiteral("TOTALCOBRADOCREDITO"));
    EXPECT_EQ(textoPie("TOTALCOBRADOCREDITO"), QStringLiteral("319,37"));
    // Scrolls halfway sideways so the header offset is above zero; each footer section must then
    // start at the same viewport position and have the same width as its title.
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    EXPECT_GT(titulos->offset(), 0);
    for (const Caso& c : casos) {
        const int l = columnaDe(g, c.campo);
        EXPECT_EQ(pie->sectionViewportPosition(l), titulos->sectionViewportPosition(l)) << c.campo;
        EXPECT_EQ(pie->sectionSize(l), titulos->sectionSize(l)) << c.campo;
    }
}

TEST_F(ImportacionTicketsTest, TheTicketNumberCellExpandsAndCollapsesTheTicketsLines)
{
    TFormImportacionTickets v(dt.Contexto, nullptr, &avisos);
    v.resize(900, 560);
    v.show();
    v.FilenameEditFicheroZIP->setText(paquete);
    ASSERT_TRUE(v.Previsualizar()) << avisos.Todo().toStdString();
    TqvDBGrid* g = v.qvDBGrid;
    QApplication::processEvents();
    EXPECT_FALSE(v.qvDBGridLineas->isVisible());
    EXPECT_FALSE(v.IBCDSVisualizacionLineasTicket.active());

    // Only the lines of the current ticket, some of them.
    const auto lineasDelTicketActual = [&] {
        data::ClientDataSet& l = v.IBCDSVisualizacionLineasTicket;
        const QVariant id = v.IBCDSCabecerasVista.fieldByName(QStringLiteral("IDTICKET"))->value();
        if (!l.active() || l.recordCount() == 0)
            return false;
        for (l.first(); !l.eof(); l.next())
            if (l.fieldByName(QStringLiteral("TICKET"))->value() != id)
                return false;
        return true;
    };
    const int col = columnaDe(g, "NUMEROTICKET");
    // Centre of the expand button drawn in the ticket number cell of a given row.
    const auto boton = [&](int fila) { return g->botonExpansion(g->model()->index(fila, col)).center(); };
    // Only the ticket number column draws the button; the next column's rectangle is empty.
    ASSERT_FALSE(g->botonExpansion(g->model()->index(2, col)).isNull());
    EXPECT_TRUE(g->botonExpansion(g->model()->index(2, col + 1)).isNull());

    // A click beside the button only selects the cell.
    const QRect celda = g->visualRect(g->model()->index(1, col));
    // A click 3 pixels in from the cell's right edge, beside the button, moves to that row without
    // expanding: model row 1 is record 2, since recNo counts from 1.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(celda.right() - 3, celda.center().y()));
    EXPECT_FALSE(g->expandido());
    EXPECT_EQ(v.IBCDSCabecerasVista.recNo(), 2);

    // The button of another row: that ticket becomes current and its lines show.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, boton(2));
    EXPECT_TRUE(g->expandido());
    // Model row 2 becomes record 3.
    EXPECT_EQ(v.IBCDSCabecerasVista.recNo(), 3);
    EXPECT_TRUE(v.qvDBGridLineas->isVisible());
    EXPECT_TRUE(lineasDelTicketActual());

    // Expanded, the lines follow the current ticket.
    g->setCurrentIndex(g->model()->index(4, col));
    // Model row 4 becomes record 5, and the open lines grid reloads for that ticket.
    EXPECT_EQ(v.IBCDSCabecerasVista.recNo(), 5);
    EXPECT_TRUE(lineasDelTicketActual());

    // "-" on the cell collapses, "+" expands, and a click on the current row's "-" collapses.
    QTest::keyClick(g, Qt::Key_Minus);
    EXPECT_FALSE(g->expandido());
    EXPECT_FALSE(v.qvDBGridLineas->isVisible());
    // Collapsing also closes the lines dataset.
    EXPECT_FALSE(v.IBCDSVisualizacionLineasTicket.active());
    QTest::keyClick(g, Qt::Key_Plus);
    EXPECT_TRUE(g->expandido());
    EXPECT_TRUE(lineasDelTicketActual());
    // Row 4 is already current and expanded, so its button collapses the lines instead of
    // selecting the row.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, boton(4));
    EXPECT_FALSE(g->expandido());
    EXPECT_FALSE(v.qvDBGridLineas->isVisible());
    EXPECT_FALSE(v.IBCDSVisualizacionLineasTicket.active());
}

TEST_F(ImportacionTicketsTest, F1OpensItsHelpPage)
{
    TFormImportacionTickets w(dt.Contexto, nullptr, &avisos);
    w.show();
    dialogos_prueba::GuionDialogos guion;
    guion.aceptar(); // the test's program folder has no help pages
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The box names the help page the window asks for, ending in its path under Ayuda.
    EXPECT_TRUE(guion.ultimo().texto.endsWith("Ayuda/importaci.ndetickets.htm"))
        << guion.ultimo().texto.toStdString();
}
