// links: tramexa_sitiodemo tramexa_shell_upgrade tramexa_transfer_tickets
// The send of the job "2" on the demo store, in the process: from the send window on its boxes
// are shown and logged, and the end notice says how many tickets went.
#include "../../transfer/tickets/TiendaPrueba.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "shell/main/Comandos.h"
#include <QFile>
#include <QLineEdit>

using namespace tiendaprueba;

TEST(Trabajo2, EndNoticeShownAndLoggedWithTheTicketsThatWent)
{
    TiendaDemo tienda;
    const qint64 delDia = tienda.entero(
        "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = '2026-12-10'");
    ASSERT_GT(delDia, 0);
    QStringList diario;
    TDialogosDesatendidos desatendido([&diario](const QString& l) { diario << l; });
    dialogos_prueba::GuionDialogos guion;
    guion.aceptar();
    ResponderEnvio(SinEntregas);
    EXPECT_TRUE(comandos::ExportarVentas(tienda.dt.Contexto, nullptr, true, kUltimoDia, kUltimoDia));
    const QString fin = QStringLiteral("Exportación de ventas terminada: %1 tickets enviados (entre el "
                                       "10/12/2026 y el 10/12/2026).")
                            .arg(delDia);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().texto, fin);
    ASSERT_EQ(diario.size(), 1);
    EXPECT_TRUE(diario.first().endsWith(fin)) << diario.first().toStdString();
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 1"), delDia);
    // Nothing shown afterwards: the rest of the job is unattended again.
    EXPECT_FALSE(desatendido.conVentanas());
}

TEST(Trabajo2, FailureTheSendShowedGetsNoSecondBox)
{
    TiendaDemo tienda;
    TDialogosDesatendidos desatendido([](const QString&) {});
    dialogos_prueba::GuionDialogos guion;
    guion.registrarSinLanzar();
    guion.aceptar();
    // A text the send record cannot hold: the send refuses it with its own box.
    ResponderEnvio([](TFormInformacionEnvio& f) {
        SinEntregas(f);
        f.findChild<QLineEdit*>(QStringLiteral("EditReferencia"))->setText(QStringLiteral("Envío €"));
    });
    EXPECT_FALSE(comandos::ExportarVentas(tienda.dt.Contexto, nullptr, true, kUltimoDia, kUltimoDia));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().titulo, QStringLiteral("Envío no realizado"));
    EXPECT_TRUE(guion.fallos().empty());
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL"),
              0);
}

// Before the send window nobody answers: what the road could not read goes to the log, the
// job's own end is the one box, and the job fails.
TEST(Trabajo2, ALoadThatFailsIsLoggedNotShownAndTheJobFails)
{
    TiendaDemo tienda;
    tienda.parametros.RutaBDHistorico = tienda.home.file(QStringLiteral("no-existe/HISTORICO.FDB"));
    TDialogosDesatendidos desatendido([](const QString&) {});
    dialogos_prueba::GuionDialogos guion;
    guion.aceptar();
    EXPECT_FALSE(comandos::ExportarVentas(tienda.dt.Contexto, nullptr, true, kUltimoDia, kUltimoDia));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.startsWith(
        QStringLiteral("Exportación de ventas no realizada: no se han podido leer los tickets")))
        << guion.ultimo().texto.toStdString();
    QFile diario(FicheroDiario());
    ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(diario.readAll()).contains("No existe el fichero de la base de datos"));
}

// Nothing in the range: no send window and nothing recorded. A day whose tickets went already
// still holds its cash movements, and those are sent.
TEST(Trabajo2, NothingToSendOpensNoSendWindowButMovementsAloneGo)
{
    TiendaDemo tienda;
    TDialogosDesatendidos desatendido([](const QString&) {});
    tienda.ejecutar(
        "UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 1 WHERE f_StripTime(FECHAALTA) = '2026-12-10'");
    const struct {
        QDate dia;
        bool enviado;
        const char* aviso;
    } casos[] = {
        {QDate(2020, 1, 1), false,
         "No hay tickets, movimientos de caja ni vales que enviar entre el 01/01/2020 y el 01/01/2020: no se "
         "envía nada."},
        {kUltimoDia, true, "Exportación de ventas terminada: 0 tickets enviados"},
    };
    int envios = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso);
        bool abierta = false;
        ResponderEnvio([&abierta](TFormInformacionEnvio& f) {
            abierta = true;
            SinEntregas(f);
        });
        dialogos_prueba::GuionDialogos guion;
        guion.aceptar();
        EXPECT_TRUE(comandos::ExportarVentas(tienda.dt.Contexto, nullptr, true, c.dia, c.dia));
        EXPECT_EQ(abierta, c.enviado);
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_TRUE(guion.ultimo().texto.startsWith(QString::fromUtf8(c.aviso)))
            << guion.ultimo().texto.toStdString();
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), c.enviado ? ++envios : envios);
    }
}
