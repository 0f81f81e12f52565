// links: tramexa_sitiodemo tramexa_shell_upgrade
// The ticket export on the demo store: pending days, the package of a range, the send record
// and the marks, without deliveries (the road test delivers).
#include "TiendaPrueba.h"
#include "services/dialogs/DialogosPrueba.h"
#include "components/controls/qvDBDateTimePicker.h"
#include "transfer/tickets/ExportacionTickets.h"
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace tiendaprueba;

namespace {

// The demo store's day as a quoted SQL literal for pasting into queries. It is the same day as
// kUltimoDia, as the expected messages naming 10/12/2026 show.
const QString kDia = QStringLiteral("'2026-12-10'");

class ExportacionTickets : public ::testing::Test {
protected:
    TiendaDemo tienda;
    dialogos_prueba::GuionDialogos guion;

    // Any dialog still in the script's shown list fails the test, with its title and text. A test
    // that expects one empties the list, as the F1 test does with limpiar.
    void TearDown() override
    {
        for (const auto& d : guion.mostrados())
            ADD_FAILURE() << "dialog: " << d.titulo.toStdString() << " " << d.texto.toStdString();
    }

    // Sends the range with no delivery; the package read back.
    Paquete enviar(TFormExportacionTickets& w, const QDate& desde, const QDate& hasta, bool* ok = nullptr)
    {
        w.FijarFechas(desde, hasta);
        w.CargarDatos();
        // The answer to the send window is set before EnviarVentas opens it; SinEntregas answers
        // with no delivery.
        ResponderEnvio(SinEntregas);
        const bool enviado = w.EnviarVentas();
        // ok is optional. The expectation below fails the test whether or not the caller asked for
        // the result.
        if (ok)
            *ok = enviado;
        EXPECT_TRUE(enviado) << w.FalloEnvio.toStdString();
        // The record with the highest IDENVIOS is the one just written, and its RUTA_FICHERO names
        // the package that is read back.
        const QString ruta =
            tienda.valor("SELECT RUTA_FICHERO FROM ENVIOS_CENTRAL ORDER BY IDENVIOS DESC ROWS 1").toString();
        return LeerPaquete(ruta);
    }
};

} // namespace

TEST_F(ExportacionTickets, PendingDaysPerSeriesAndTillWithTheirTotals)
{
    // One ticket of the day already sent by hand is neither listed nor packed.
    const qint64 marcado = tienda.entero("SELECT MIN(IDTICKET) FROM HISTORICOCABECERASTICKET WHERE "
                                         "f_StripTime(FECHAALTA) = " +
                                         kDia);
    tienda.ejecutar(
        QStringLiteral("UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 1 WHERE IDTICKET = %1").arg(marcado));
    const QString pendientes = "FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = " + kDia +
        " AND IDTICKET <> " + QString::number(marcado);
    // Counts the distinct series and till pairs among the day's pending tickets, because the grid
    // shows one row per pair.
    const qint64 grupos = tienda.entero("SELECT COUNT(*) FROM (SELECT DISTINCT SERIETICKET, CAJA " +
                                        pendientes + ")");
    ASSERT_GE(grupos, 4); // two tills with two series each on one day
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.FijarFechas(kUltimoDia, kUltimoDia);
    w.CargarDatos();
    EXPECT_EQ(w.qvRxMDatos.recordCount(), grupos);
    int tickets = 0;
    // Each row's date is the day at midnight UTC. The NUMEROTICKETS values add up to the pending
    // count checked below.
    for (w.qvRxMDatos.first(); !w.qvRxMDatos.eof(); w.qvRxMDatos.next()) {
        EXPECT_EQ(w.qvRxMDatos.fieldByName("FECHAALTA")->asDateTime(),
                  QDateTime(kUltimoDia, QTime(0, 0), Qt::UTC));
        tickets += w.qvRxMDatos.fieldByName("NUMEROTICKETS")->asInteger();
    }
    EXPECT_EQ(tickets, tienda.entero("SELECT COUNT(*) " + pendientes));
    EXPECT_EQ(w.TextoPie("NUMEROTICKETS"), QString::number(tickets));
    const double total = tienda.valor("SELECT SUM(TOTALTICKET) " + pendientes).toDouble();
    EXPECT_FALSE(w.TextoPie("TOTALTICKET").isEmpty());
    EXPECT_NE(w.TextoPie("TOTALTICKET").indexOf(QLatin1Char(',')), -1); // Spanish decimals

    const Paquete p = enviar(w, kUltimoDia, kUltimoDia);
    // The package's header table has one IDTICKET per packed ticket, and the hand-marked ticket
    // must not be among them.
    const auto ids = p.columna("Cabeceras_Ticket", "IDTICKET");
    EXPECT_EQ(qint64(ids.size()), tickets);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), QString::number(marcado)), 0);
    // The record's totals are compared with sums over the pending tickets, allowing half a cent
    // for rounding.
    EXPECT_NEAR(tienda.valor("SELECT TOTAL_TICKETS FROM ENVIOS_CENTRAL").toDouble(), total, 0.005);
    EXPECT_NEAR(
        tienda.valor("SELECT TOTAL_EFECTIVO + TOTAL_TARJETA + TOTAL_CREDITO FROM ENVIOS_CENTRAL").toDouble(),
        tienda.valor("SELECT SUM(TOTALCOBRADO + TOTALCOBRADOTARJETA + TOTALCOBRADOCREDITO) " + pendientes)
            .toDouble(),
        0.005);
    // The manual mark stays as it was; the reload shows nothing pending for the day.
    EXPECT_TRUE(
        tienda
            .valor(QStringLiteral("SELECT NUMERO_ENVIO FROM HISTORICOCABECERASTICKET WHERE IDTICKET = %1")
                       .arg(marcado))
            .isNull());
    w.CargarDatos();
    EXPECT_EQ(w.qvRxMDatos.recordCount(), 0);
}

TEST_F(ExportacionTickets, RecordNamesThePackageAndMarksEachRowOnce)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    // This is the store's first send, so its record has IDENVIOS 1.
    const Paquete p1 = enviar(w, kUltimoDia, kUltimoDia);
    const QString ruta =
        tienda.valor("SELECT RUTA_FICHERO FROM ENVIOS_CENTRAL WHERE IDENVIOS = 1").toString();
    EXPECT_TRUE(QFileInfo::exists(ruta)) << ruta.toStdString();
    // The name starts with Envio_TPV_, the store code, today's date and an underscore. For a run
    // on 10 December 2026 the prefix would be Envio_TPV_0001_10-12-2026_.
    EXPECT_TRUE(QFileInfo(ruta).fileName().startsWith("Envio_TPV_0001_" +
                                                      QDate::currentDate().toString("dd-MM-yyyy") + "_"))
        << ruta.toStdString();
    // The package is written directly into the store's exchange folder.
    EXPECT_EQ(QFileInfo(ruta).absolutePath(), QFileInfo(tienda.intercambio).absoluteFilePath());
    EXPECT_EQ(tienda.valor("SELECT REFERENCIA FROM ENVIOS_CENTRAL").toString(),
              "Envío de Tickets: Tienda 0001 (" + QDate::currentDate().toString("dd-MM-yyyy") + ")");
    EXPECT_EQ(QDir(tienda.intercambio).entryList({"*.QV"}, QDir::Files).size(), 0); // table files removed
    // Each of the six table files appears exactly once in the package.
    for (const char* f :
         {"Clientes", "Vales", "Cabeceras_Ticket", "Lineas_Ticket", "Totales_Ticket", "Movimientos_Caja"})
        EXPECT_EQ(p1.ficheros.count(QLatin1String(f)), 1u) << f;
    const QString dia = "f_StripTime(FECHAALTA) = " + kDia;
    // IS DISTINCT FROM also matches NULL, so a header of the day missing either mark counts as a
    // miss.
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE " + dia +
                            " AND (NUMERO_ENVIO IS DISTINCT FROM 1 OR ENVIADO IS DISTINCT FROM 1)"),
              0);
    // No header outside the day got a send number.
    EXPECT_EQ(
        tienda.entero(
            "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL AND NOT " + dia),
        0);
    const qint64 movimientosDia = tienda.entero(
        "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE f_StripTime(FECHAMOVIMIENTO) = " + kDia);
    ASSERT_GT(movimientosDia, 0);
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE NUMERO_ENVIO = 1"),
              movimientosDia);

    // A wider range sends the day's cash movements and vouchers again; they keep number 1.
    const Paquete p2 = enviar(w, kUltimoDia.addDays(-1), kUltimoDia);
    // The two-day range runs from 2026-12-09 to kDia.
    const qint64 movimientosDosDias = tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE "
                                                    "f_StripTime(FECHAMOVIMIENTO) >= '2026-12-09' AND "
                                                    "f_StripTime(FECHAMOVIMIENTO) <= " +
                                                    kDia);
    // The second package holds every cash movement of both days, including the day's movements
    // already sent in package 1.
    EXPECT_EQ(qint64(p2.columna("Movimientos_Caja", "IDMOVIMIENTOSCAJA").size()), movimientosDosDias);
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE NUMERO_ENVIO = 1"),
              movimientosDia);
    // Only the earlier day's movements take number 2. For example, 5 movements on the 9th and 7 on
    // the 10th give 12 packed, with 5 numbered 2.
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE NUMERO_ENVIO = 2"),
              movimientosDosDias - movimientosDia);
    EXPECT_EQ(qint64(p2.columna("Cabeceras_Ticket", "IDTICKET").size()),
              tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 2"));
    // All of the day's tickets went in package 1, so none of them takes number 2.
    EXPECT_EQ(
        tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 2 AND " + dia), 0);
}

// Nothing to send in the range: no send window, no package, no record, and the clerk is told.
// Cash movements and vouchers go in every package of their range, so a day whose tickets went
// already is still sent.
TEST_F(ExportacionTickets, ARangeWithNothingInItSendsNothingAndSaysSo)
{
    const QString dia = "f_StripTime(FECHAMOVIMIENTO) = " + kDia;
    // The day must have cash movements, or the second case would have nothing to send.
    ASSERT_GT(tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE " + dia), 0);
    // Every ticket of the day is marked as sent, which leaves only cash movements and vouchers to
    // go for that day.
    tienda.ejecutar("UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 1 WHERE "
                    "f_StripTime(FECHAALTA) = " +
                    kDia);
    const struct {
        QDate dia;
        bool enviado;
        const char* aviso;
    } casos[] = {
        {QDate(2020, 1, 1), false,
         "No hay tickets, movimientos de caja ni vales que enviar entre el 01/01/2020 y el 01/01/2020: no "
         "se envía nada."},
        {kUltimoDia, true, "Exportación de ventas terminada: no había tickets pendientes"},
    };
    // envios is the number of records expected so far; it goes up only in a case that sends.
    int envios = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso);
        TFormExportacionTickets w(tienda.dt.Contexto);
        w.FijarFechas(c.dia, c.dia);
        bool abierta = false;
        // abierta records whether the path reached the send window at all.
        ResponderEnvio([&abierta](TFormInformacionEnvio& f) {
            abierta = true;
            SinEntregas(f);
        });
        dialogos_prueba::GuionDialogos fin;
        fin.aceptar();
        // The start button runs the whole path: loading, sending and the closing notice.
        w.findChild<QPushButton*>("BitBtnAceptar")->click();
        EXPECT_EQ(abierta, c.enviado);
        ASSERT_EQ(fin.mostrados().size(), 1u);
        EXPECT_TRUE(fin.ultimo().texto.startsWith(QString::fromUtf8(c.aviso)))
            << fin.ultimo().texto.toStdString();
        EXPECT_EQ(fin.ultimo().tipo, int(mtInformation));
        EXPECT_EQ(w.NadaQueEnviar, !c.enviado);
        EXPECT_EQ(w.result() == QDialog::Accepted, c.enviado);
        // ++envios is applied only in the sending case, so one record exists after the loop.
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), c.enviado ? ++envios : envios);
    }
    // Once the loop ends, every cash movement of the day has a send number, given by the second
    // case's package.
    EXPECT_EQ(tienda.entero(
                  "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE NUMERO_ENVIO IS NOT NULL AND " + dia),
              tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE " + dia));
}

TEST_F(ExportacionTickets, CancelledSendRecordsAndMarksNothing)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.FijarFechas(kUltimoDia, kUltimoDia);
    w.CargarDatos();
    // The window hook shows the window and then rejects it, as a clerk's cancel would.
    TFormInformacionEnvio::ejecutarVentana = [](TFormInformacionEnvio& f) {
        f.FormShow();
        f.reject();
        return f.result();
    };
    EXPECT_FALSE(w.EnviarVentas());
    EXPECT_EQ(w.FalloEnvio, "Envío cancelado por el usuario");
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL"),
              0);
    // Nothing is written to the exchange folder, not even the table files.
    EXPECT_TRUE(QDir(tienda.intercambio).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportacionTickets, StartButtonSendsReloadsAndClosesSayingWhatWent)
{
    // The number of the day's tickets, all pending here, which the first case's closing message
    // quotes.
    const qint64 delDia = tienda.entero(
        "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = " + kDia);
    const struct {
        QDate dia;
        QString fin;
    } casos[] = {
        {kUltimoDia,
         QStringLiteral("Exportación de ventas terminada: %1 tickets enviados (entre el 10/12/2026 "
                        "y el 10/12/2026).")
             .arg(delDia)},
        // One ticket left of the day before: its count reads as one.
        {kUltimoDia.addDays(-1),
         "Exportación de ventas terminada: 1 ticket enviado (entre el 09/12/2026 y el 09/12/2026)."},
    };
    // Marks every ticket of 2026-12-09 as sent except the one with the lowest ID, so the second
    // case sends one ticket and gets the singular wording.
    tienda.ejecutar("UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 1 WHERE "
                    "f_StripTime(FECHAALTA) = '2026-12-09' AND IDTICKET <> (SELECT MIN(IDTICKET) FROM "
                    "HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = '2026-12-09')");
    int envios = 0;
    for (const auto& c : casos) {
        TFormExportacionTickets w(tienda.dt.Contexto);
        w.FijarFechas(c.dia, c.dia);
        ResponderEnvio(SinEntregas);
        dialogos_prueba::GuionDialogos fin;
        fin.aceptar();
        w.findChild<QPushButton*>("BitBtnAceptar")->click();
        ASSERT_EQ(fin.mostrados().size(), 1u);
        // The message is compared as exact text, so both the plural and the singular forms are
        // checked.
        EXPECT_EQ(fin.ultimo().texto, c.fin);
        EXPECT_EQ(w.TextoEstado(), "  Proceso terminado ...");
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(w.FalloEnvio.isEmpty());
        EXPECT_EQ(w.qvRxMDatos.recordCount(), 0); // reloaded: nothing left for the day
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), ++envios);
    }
}

// A date changed after the load: the list is loaded again before the send, so the grid, the
// package and the marks hold the same tickets.
TEST_F(ExportacionTickets, WhatIsListedIsWhatIsSent)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.show();
    w.FijarFechas(kUltimoDia, kUltimoDia);
    w.CargarDatos();
    // The start date moves four days earlier after the load, with no reload. pieAntes therefore
    // still holds the footer of the one-day list.
    w.findChild<TqvDBDateTimePicker*>("qvDBDateTimePickerFechaDesde")->setDate(kUltimoDia.addDays(-4));
    const QString pieAntes = w.TextoPie("NUMEROTICKETS");
    int listados = -1;
    QString pie;
    // The hook reads the grid and footer while the send window is open, which shows whether the
    // reload came before the send.
    ResponderEnvio([&](TFormInformacionEnvio& f) {
        SinEntregas(f);
        listados = 0;
        for (w.qvRxMDatos.first(); !w.qvRxMDatos.eof(); w.qvRxMDatos.next())
            listados += w.qvRxMDatos.fieldByName("NUMEROTICKETS")->asInteger();
        pie = w.TextoPie("NUMEROTICKETS"); // while the send is confirmed
        QApplication::processEvents();
        // Screenshots go under TRAMEXA_BUILD_DIR, or under the system temporary folder when it is
        // unset.
        const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) +
            QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/TFormExportacionTickets_recargada.png")));
    });
    ASSERT_TRUE(w.EnviarVentas()) << w.FalloEnvio.toStdString();
    // 2026-12-06 is kUltimoDia minus four days, the start date set on the picker.
    const qint64 delRango = tienda.entero(
        "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) BETWEEN '2026-12-06' AND "
        "'2026-12-10'");
    EXPECT_EQ(listados, delRango);
    EXPECT_EQ(pie, QString::number(delRango)) << "footer before the reload: " << pieAntes.toStdString();
    // The grid sum, the footer, TicketsEnviados and the send marks must all give the same count.
    EXPECT_EQ(w.TicketsEnviados, delRango);
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 1"),
              delRango);
}

// The start button ends with "Proceso terminado ..." only after a send that went through.
TEST_F(ExportacionTickets, StartButtonSaysWhenTheSendDidNotHappen)
{
    struct Caso {
        QString tienda;
        bool abreEnvio;
        QString aviso;
    } casos[] = {
        {"", false, "No hay ninguna tienda en la configuración de envíos"},
        // The clerk's own cancel is a notice, not a warning.
        {"0001", true, "Envío cancelado: no se ha enviado nada."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aviso.toStdString());
        // The store code is set on the shared parameters before the window that reads them is
        // created.
        tienda.parametros.CodigoTienda = c.tienda;
        TFormExportacionTickets w(tienda.dt.Contexto);
        w.FijarFechas(kUltimoDia, kUltimoDia);
        bool abierta = false;
        // This hook rejects without showing the window, which counts as the clerk's own cancel.
        TFormInformacionEnvio::ejecutarVentana = [&abierta](TFormInformacionEnvio& f) {
            abierta = true;
            f.reject();
            return f.result();
        };
        dialogos_prueba::GuionDialogos fin;
        fin.aceptar();
        w.findChild<QPushButton*>("BitBtnAceptar")->click();
        EXPECT_EQ(abierta, c.abreEnvio);
        ASSERT_EQ(fin.mostrados().size(), 1u);
        EXPECT_TRUE(fin.ultimo().texto.startsWith(c.aviso)) << fin.ultimo().texto.toStdString();
        // The status line must not show the success text after a send that did not happen.
        EXPECT_NE(w.TextoEstado(), "  Proceso terminado ...");
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
    }
}

TEST_F(ExportacionTickets, Screenshot)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.show();
    // The proposed range is the 15 days before today through today.
    EXPECT_EQ(w.FechaHasta.date(), QDate::currentDate());
    EXPECT_EQ(w.FechaDesde.date(), QDate::currentDate().addDays(-15));
    // The pending days of the proposed range are listed as the window opens.
    EXPECT_TRUE(w.DatosCargados);
    // Rows are expected only when kUltimoDia falls inside that range; otherwise the date of the
    // run would decide the outcome.
    if (kUltimoDia >= QDate::currentDate().addDays(-15) && kUltimoDia <= QDate::currentDate()) {
        EXPECT_GT(w.qvRxMDatos.recordCount(), 0);
    }
    w.FijarFechas(kUltimoDia.addDays(-4), kUltimoDia);
    w.CargarDatos();
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) +
        QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/TFormExportacionTickets.png")));
}

// A click into the day of "Desde" while the grid has the focus, then "14": the range starts
// on the 14th.
TEST_F(ExportacionTickets, UnClicEnElDiaYDosCifrasCambianElDia)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.show();
    QApplication::setActiveWindow(&w);
    w.FijarFechas(QDate(2026, 12, 2), kUltimoDia);
    QApplication::processEvents();
    auto* desde = w.findChild<TqvDBDateTimePicker*>("qvDBDateTimePickerFechaDesde");
    auto* texto = desde->findChild<QLineEdit*>();
    ASSERT_NE(texto, nullptr);
    // Clicks four pixels plus one digit's width from the left, at half height, which lands inside
    // the day at the start of the date text.
    QTest::mouseClick(texto, Qt::LeftButton, {},
                      QPoint(4 + texto->fontMetrics().horizontalAdvance("0"), texto->height() / 2));
    QApplication::processEvents();
    // The keys go to whichever widget has the focus after the click, so the click must have moved
    // the focus from the grid to the date.
    QTest::keyClicks(QApplication::focusWidget(), "14");
    QApplication::processEvents();
    EXPECT_EQ(w.FechaDesde.date(), QDate(2026, 12, 14)) << desde->text().toStdString();
}

TEST_F(ExportacionTickets, F1OpensItsHelpPage)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.show();
    guion.aceptar(); // the test's program folder has no help pages
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The help path is checked only by its ending, because the program folder differs from run to
    // run.
    EXPECT_TRUE(guion.ultimo().texto.endsWith("Ayuda/exportaci.ndetickets.htm"))
        << guion.ultimo().texto.toStdString();
    // Empties the shown list so that TearDown does not report the expected dialog as a failure.
    guion.limpiar();
}
