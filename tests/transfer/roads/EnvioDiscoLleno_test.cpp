// links: tramexa_sitiodemo tramexa_shell_upgrade tramexa_transfer_tickets
// A package folder that fills up while the package is packed: the store's send and the head
// office's export stop there, say where the space ran out, and send, record and mark nothing.
#include "../tickets/TiendaPrueba.h"
#include "DiscoLleno.h"
#include "NetServers.h"
#include "services/dialogs/DialogosPrueba.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/EnvioVentas.h"
#include "transfer/roads/ExportacionMaestros.h"
#include <QDir>
#include <QFile>

using namespace tiendaprueba;

namespace {

// The opening of the no-space message for a folder, with the platform's separators. The tests only
// look for it inside the longer text.
QString sinEspacio(const QString& carpeta)
{
    return QStringLiteral("No hay espacio en %1:").arg(QDir::toNativeSeparators(carpeta));
}

// Returns an empty array when the file cannot be opened, so a missing package never equals
// "anterior".
QByteArray contenido(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(EnvioDiscoLleno, AStoresSendOfADayIsNeitherSentNorMarked)
{
    TiendaDemo tienda;
    // Mounts a small tmpfs of 1024 over the store's exchange folder. Where none can be mounted,
    // the test is skipped rather than failed.
    testsupport::DiscoPequeno disco(tienda.intercambio, 1024);
    if (!disco.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString enServidor = srv.makeFolder(QStringLiteral("TIENDA01"));
    // Network operations take the test server's timeouts as their defaults.
    net::tiemposRedPorDefecto() = srv.account().tiempos;
    TOpcionesEnvioVentas o;
    o.Desde = o.Hasta = kUltimoDia;
    o.Avisos = &tienda.dt.Avisos;
    TEnvioVentas envio(tienda.dt.Contexto, o);
    ASSERT_TRUE(envio.CargarPendientes());
    dialogos_prueba::GuionDialogos guion;
    guion.siempre(mrOk);
    bool empaquetando = false;
    // Enviar hands the proposed reference to this delivery callback and takes its result as the
    // send's.
    const TResultadoEnvioVentas r = envio.Enviar([&](const QString& referencia) {
        TPaqueteVentas p;
        p.Avisos = &tienda.dt.Avisos;
        p.Carpeta = QDir(tienda.intercambio).absolutePath() + QLatin1Char('/');
        p.Nombre = QStringLiteral("Envio");
        p.Referencia = referencia;
        p.PorFTP = true;
        p.FTPDireccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
        p.FTPUsuario = srv.user();
        p.FTPClave = srv.password();
        p.FTPCarpeta = QStringLiteral("TIENDA01");
        // The table files are written; the disk fills before the package.
        p.Empaquetando = [&](int) {
            // Records that packing began, so the failure that follows can only come from the
            // filled disk and not from an earlier step.
            empaquetando = true;
            disco.llenar();
        };
        return EntregarPaqueteVentas(envio.Tickets(), p);
    });
    ASSERT_TRUE(empaquetando);
    EXPECT_FALSE(r.Enviado);
    // The failure is shown once, in a single box, which names the folder that ran out of space and
    // says nothing was sent.
    ASSERT_EQ(guion.mostrados().size(), 1u);
    const QString texto = guion.ultimo().texto;
    EXPECT_TRUE(texto.contains(sinEspacio(QDir(tienda.intercambio).absolutePath()))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("No se ha enviado nada."))) << texto.toStdString();
    // Hidden files are listed too, so even a partial upload left on the server would fail the
    // check; the server log must hold no STOR.
    EXPECT_TRUE(QDir(enServidor).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(srv.log().contains(QStringLiteral("STOR"))) << srv.log().toStdString();
    // No send is recorded and no ticket carries a send number.
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL"),
              0);
    EXPECT_FALSE(QFileInfo::exists(QDir(tienda.intercambio).filePath(QStringLiteral("Envio.zip"))));
    // The day is still there to send.
    ASSERT_TRUE(envio.CargarPendientes());
    EXPECT_FALSE(envio.Pendientes().isEmpty());
}

// The head office's export of customers is packed into a folder that fills while packing. An old
// Clientes.zip there must survive unchanged.
TEST(EnvioDiscoLleno, TheHeadOfficesExportKeepsItsOldPackageAndUploadsNothing)
{
    testsupport::ProgramHome home;
    sitiodemo::OpcionesSitio os;
    os.escriturasForzadas = false;
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(home.file(QStringLiteral("sitio")), os);
    const QString carpeta = home.file(QStringLiteral("XML"));
    QDir().mkpath(carpeta);
    sitiodemo::escribirEnvioTPV(home.path(), rutas, sitiodemo::TipoSitio::Central, carpeta);
    TParametrosEnvio parametros;
    TSitioPrueba datos{parametros};
    parametros.Enviar_FTP = true;
    parametros.Generar_Fichero_CSV_DIBAL = false;
    ASSERT_TRUE(datos.Conexiones.ConectarBDV7(rutas.gestion));
    testsupport::DiscoPequeno disco(carpeta, 1024);
    if (!disco.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The old package is written after the small disk is mounted, so it lives on the disk that
    // will fill.
    const QString zip = QDir(carpeta).filePath(QStringLiteral("Clientes.zip"));
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    traspasos::TAvisosRegistrados avisos;
    dialogos_prueba::GuionDialogos guion;
    guion.siempre(mrOk);
    TOpcionesExportacionMaestros o;
    o.Clientes = true;
    o.Carpeta = carpeta;
    o.Avisos = &avisos;
    // Fills the disk as soon as packing starts.
    o.Empaquetando = [&](const QString&) { disco.llenar(); };
    const TResultadoExportacionMaestros r = TExportacionMaestros(datos.Contexto, o).Ejecutar();
    // Disconnects the management database before the results are checked.
    datos.Conexiones.ConectarBDV7(QString());
    EXPECT_FALSE(r.Completo);
    EXPECT_FALSE(r.Empaquetado);
    EXPECT_FALSE(r.PorFTP);
    EXPECT_TRUE(r.CarpetasFallidas.isEmpty());
    // The space message may arrive as a notice or in a box, so the text of both is gathered and
    // searched together.
    QStringList dicho = avisos.Todo().split(QStringLiteral("\n"));
    for (const dialogos_prueba::DialogoMostrado& d : guion.mostrados())
        dicho << d.texto;
    EXPECT_TRUE(dicho.join(QLatin1Char('\n')).contains(sinEspacio(carpeta)))
        << dicho.join('\n').toStdString();
    EXPECT_EQ(contenido(zip), QByteArray("anterior"));
}
