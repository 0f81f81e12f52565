// links: tramexa_sitiodemo
// The generation window on a head office whose databases live on the tests' Firebird server: the
// server stopped under a generation and started again, the same window in the same process lists
// the pending tickets and writes the rest of the notes, with no restart of the program.
#include "FbServer.h"
#include "components/controls/qvBoton.h"
#include "services/dialogs/DialogosPrueba.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/notes/AlbaranesGenerados.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "TestSupport.h"
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ReconexionGeneracion, AServerStoppedAndStartedUnderTheWindowIsUsedAgainAtTheNextClick)
{
    testsupport::ProgramHome home;
    sitiodemo::OpcionesSitio o;
    o.escriturasForzadas = false;
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(home.file("bd"), o);
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    dt.Conexiones.UsuarioBD = servidor.user();
    dt.Conexiones.ClaveBD = servidor.password();
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(servidor.path(rutas.gestion)));
    ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(servidor.path(rutas.historico)));

    // Eight pending tickets of eight customers: eight notes, in batches of 1, 2, 4 ...
    const QDate hoy = QDate::currentDate();
    {
        fb::Statement a(dt.Conexiones.IBTransactionV7SQL);
        a.prepare("SELECT FIRST 1 CODIGO FROM ARTICULOS ORDER BY IDARTICULOS");
        a.execute();
        ASSERT_TRUE(a.fetch());
        const QString articulo = a.value(0).toString();
        a.closeCursor();
        fb::Transaction& tr = dt.Conexiones.IBTransactionHistorico;
        fb::Statement c(tr), l(tr);
        c.prepare(
            "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
            "CLIENTE, CODIGOCLIENTE, NOMBRECLIENTE, AGENTEVENTA, FECHAALTA, TOTALTICKET, TOTALCOBRADO, "
            "TOTALCOBRADOTARJETA, TOTALCOBRADOCREDITO, TOTALDESCUENTOS, ESTADOTICKET) VALUES (:ID, 2, 1, "
            "1, :ID, :CLI, :COD, 'Cliente', 1, :FECHA, 10, 10, 0, 0, 0, 'C')");
        l.prepare(
            "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, "
            "CODIGOARTICULO, NOMBREARTICULO, IVA, PORCENTAJEIVA, DOBLESTOCK, DESCUENTO, PRECIO, "
            "PRECIOCONIVA, CANTIDAD1, CANTIDAD2, PRECIOMEDIOCOSTE, TOTALLINEA) VALUES (:ID, :ID, 1, 7001, "
            ":ART, 'Artículo', 1, 21, 0, 0, 10, 10, 1, 0, 0, 10)");
        for (int cliente = 1; cliente <= 8; ++cliente) {
            c.setInt("ID", 1000 + cliente);
            c.setInt("CLI", cliente);
            c.setString("COD", QString::number(cliente).rightJustified(7, '0'));
            c.setDateTime("FECHA", QDateTime(hoy, QTime(12, 0)));
            c.execute();
            l.setInt("ID", 1000 + cliente);
            l.setString("ART", articulo);
            l.execute();
        }
        tr.commitRetaining();
    }
    dialogos_prueba::GuionDialogos guion;
    guion.registrarSinLanzar();
    traspasos::TAvisosRegistrados avisos;
    TDatosInformes informes(dt.Contexto, dt.Historico);
    TFormGeneracionAlbaranTickets w(informes, nullptr, &avisos);
    w.EjecutarAlbaranesGenerados = [](TFormAlbaranesGenerados&) {};
    w.show();
    QApplication::processEvents();
    auto* verTickets = w.findChild<TqvBoton*>("qvBotonDetalle");
    auto* generar = w.findChild<QPushButton*>("BitBtnAceptar");
    ASSERT_TRUE(verTickets && generar);
    emit verTickets->clicked();
    const int pendientes = informes.qTickets.recordCount();
    ASSERT_GE(pendientes, 8);

    bool parado = false;
    // The signal carries the number of notes done so far. Notes go in batches of 1, 2, 4..., so
    // stopping the server after the first note leaves it down before the second batch; parado
    // makes the stop happen only once.
    const auto conexion = QObject::connect(&informes, &TDatosInformes::AlbaranTerminado, [&](int hechos) {
        if (hechos == 1 && !parado) {
            parado = true;
            servidor.stop();
        }
    });
    generar->click();
    // Disconnect so the second generation, after the restart, cannot stop the server again.
    QObject::disconnect(conexion);
    ASSERT_TRUE(parado);
    EXPECT_TRUE(w.UltimoResultado.ConexionPerdida) << avisos.Todo().toStdString();
    EXPECT_TRUE(avisos.Todo().contains("Se ha perdido la conexión con la base de datos 127.0.0.1/"))
        << avisos.Todo().toStdString();
    // This is how many notes committed before the loss. After the restart the list must show
    // pendientes minus escritos, for example 8 - 1 = 7 if only the eight tickets were pending.
    const int escritos = w.UltimoResultado.AlbaranesEscritos;

    // While the server is down the list says the connection to the database was lost.
    guion.limpiar();
    // With the server down, clicking the list shows a dialog instead of rows. Its title must be
    // the lost-connection text, and its body must not contain "denegado".
    emit verTickets->clicked();
    ASSERT_FALSE(guion.mostrados().empty());
    EXPECT_TRUE(guion.ultimo().titulo.startsWith("Se ha perdido la conexión con la base de datos 127.0.0.1/"))
        << guion.ultimo().titulo.toStdString() << " / " << guion.ultimo().texto.toStdString();
    EXPECT_FALSE(guion.ultimo().texto.contains("denegado")) << guion.ultimo().texto.toStdString();

    // The same server object starts again, under the same window, in the same process. Nothing is
    // reconnected by hand.
    ASSERT_TRUE(servidor.restart());
    guion.limpiar();
    avisos.registros.clear();
    emit verTickets->clicked();
    EXPECT_TRUE(guion.mostrados().empty()) << guion.ultimo().texto.toStdString();
    EXPECT_EQ(informes.qTickets.recordCount(), pendientes - escritos);
    generar->click();
    EXPECT_TRUE(w.UltimoResultado.Correcto())
        << w.UltimoResultado.ErrorPasada.toStdString() << avisos.Todo().toStdString();
    // Each of these tickets belongs to a different customer, so each note takes one ticket. The
    // two runs together must account for every ticket that was pending, each exactly once.
    EXPECT_EQ(escritos + w.UltimoResultado.AlbaranesEscritos, pendientes);
    EXPECT_EQ(informes.qTickets.recordCount(), 0);
    EXPECT_TRUE(guion.mostrados().empty()) << guion.ultimo().texto.toStdString();
    // An empty path closes both connections. At this point the server is still up, because dt is
    // destroyed before servidor.
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());
}
