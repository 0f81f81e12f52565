// links: tramexa_sitiodemo tramexa_shell_upgrade tramexa_transfer_tickets
// The sales send road on the demo store with no window: load, deliver (no e-mail, no FTP),
// record and mark; and the refusals that must leave nothing written, recorded or marked.
#include "../tickets/TiendaPrueba.h"
#include "services/dialogs/DialogosPrueba.h"
#include "transfer/roads/EnvioVentas.h"
#include <QDir>

using namespace tiendaprueba;

namespace {

int ticketsPendientes(TqvRxMemoryData& pendientes)
{
    int n = 0;
    for (pendientes.first(); !pendientes.eof(); pendientes.next())
        n += int(pendientes.fieldByName(QStringLiteral("NUMEROTICKETS"))->asInteger());
    return n;
}

TPaqueteVentas paquete(const TiendaDemo& tienda, const QString& referencia)
{
    TPaqueteVentas p;
    p.Carpeta = QDir(tienda.intercambio).absolutePath() + QLatin1Char('/');
    p.Nombre = QStringLiteral("Envio");
    p.Referencia = referencia;
    p.Observaciones = QStringLiteral("Cierre del día");
    return p;
}

} // namespace

TEST(EnvioVentas, TheRoadAloneSendsRecordsAndMarksTheRange)
{
    TiendaDemo tienda;
    TOpcionesEnvioVentas o;
    o.Desde = o.Hasta = kUltimoDia;
    QStringList estados;
    o.Estado = [&estados](const QString& t) { estados << t; };
    TEnvioVentas envio(tienda.dt.Contexto, o);
    ASSERT_TRUE(envio.CargarPendientes());
    const int pendientes = ticketsPendientes(envio.Pendientes());
    ASSERT_GT(pendientes, 0);

    QString referenciaPropuesta;
    const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
        referenciaPropuesta = referencia;
        return EntregarPaqueteVentas(envio.Tickets(), paquete(tienda, referencia));
    });
    ASSERT_TRUE(r.Enviado) << r.Fallo.toStdString();
    EXPECT_EQ(referenciaPropuesta, envio.Referencia());
    EXPECT_TRUE(referenciaPropuesta.startsWith("Envío de Tickets: Tienda "));
    EXPECT_EQ(r.TicketsEnviados, pendientes);
    EXPECT_EQ(estados, QStringList{"  Marcando Tickets enviados ..."});

    const qint64 numero = tienda.entero("SELECT IDENVIOS FROM ENVIOS_CENTRAL");
    EXPECT_EQ(tienda.valor("SELECT OBSERVACIONES FROM ENVIOS_CENTRAL").toString(), "Cierre del día");
    EXPECT_EQ(tienda.entero(QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE "
                                           "NUMERO_ENVIO = %1")
                                .arg(numero)),
              pendientes);
    // Only the package stays in the folder, and the range has nothing left to send.
    EXPECT_EQ(QDir(tienda.intercambio).entryList(QDir::Files), QStringList{"Envio.zip"});
    ASSERT_TRUE(envio.CargarPendientes());
    EXPECT_TRUE(envio.Pendientes().isEmpty());
}

TEST(EnvioVentas, ARefusedPackageLeavesNothingWrittenRecordedOrMarked)
{
    struct Caso {
        const char* nombre;
        std::function<void(TPaqueteVentas&)> cambio;
        const char* motivo;
    };
    const Caso casos[] = {
        {"text the record cannot hold",
         [](TPaqueteVentas& p) { p.Observaciones = QStringLiteral("Caja € 2"); },
         "El carácter \"€\" de \"Observaciones\" no se puede guardar"},
        {"FTP with no store folder",
         [](TPaqueteVentas& p) {
             p.PorFTP = true;
             p.FTPDireccion = QStringLiteral("127.0.0.1:1");
             p.FTPCarpeta.clear();
         },
         "No está configurada la carpeta FTP de la tienda"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TiendaDemo tienda;
        TOpcionesEnvioVentas o;
        o.Desde = o.Hasta = kUltimoDia;
        TEnvioVentas envio(tienda.dt.Contexto, o);
        ASSERT_TRUE(envio.CargarPendientes());
        dialogos_prueba::GuionDialogos guion;
        guion.siempre(mrOk);
        const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
            TPaqueteVentas p = paquete(tienda, referencia);
            c.cambio(p);
            return EntregarPaqueteVentas(envio.Tickets(), p);
        });
        EXPECT_FALSE(r.Enviado);
        EXPECT_TRUE(r.Fallo.contains(QString::fromUtf8(c.motivo))) << r.Fallo.toStdString();
        ASSERT_EQ(guion.mostrados().size(), 1u); // said once, plainly
        EXPECT_EQ(guion.ultimo().texto, r.Fallo);
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
        EXPECT_EQ(
            tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL"), 0);
        EXPECT_TRUE(QDir(tienda.intercambio).entryList(QDir::Files).isEmpty());
    }
}
