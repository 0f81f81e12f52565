// links: tramexa_shell_ftp tramexa_sitiodemo tramexa_shell_upgrade
// A stop signal in the middle of the poll's ticket import: the poll ends with the package's line
// and its closing line in the log, the whole tickets kept, the package on the server for the
// next poll and nothing of it left in the local folder.
// (A program of its own: a stop signal cannot be taken back in a process.)
#include "../transfer/tickets/PaquetesTickets.h"
#include "NetServers.h"
#include "SitioPrueba.h"
#include "TestSupport.h"
#include "platform/fb/FbEngine.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Senales.h"
#include "services/progress/Diario.h"
#include "services/progress/PantallaProgreso.h"
#include "shell/ftp/ComprobacionFTP.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// SIGTERM to this process when the import reaches the fourth ticket header.
class SenalEnLaImportacion : public TPantallaProgreso {
public:
    SenalEnLaImportacion() : anterior_(TPantallaProgreso::Instalada()) { TPantallaProgreso::Instalar(this); }
    ~SenalEnLaImportacion() override { TPantallaProgreso::Instalar(anterior_); }
    void Estado(const QString& texto1, const QString& texto2) override
    {
        if (!enviada && texto1 == QStringLiteral("Importando datos de Cabeceras de Ticket") &&
            texto2.startsWith(QStringLiteral("Nº Registro: 4 de "))) {
            enviada = true;
            kill(getpid(), SIGTERM);
        }
    }
    void TextosEspera(const QString&, const QString&) override {}
    void AbrirEspera() override {}
    void CerrarEspera() override {}
    bool enviada = false;

private:
    TPantallaProgreso* anterior_;
};

} // namespace

TEST(ImportacionFTPDetenida, ASignalInThePollsImportIsSaidAndThePackageStaysOnTheServer)
{
    // The engine first: the program's stop handlers take the signals over from it, as at start.
    fb::loadEngine();
    sys::StopSignals::take();
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    TParametrosEnvio parametros;
    {
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        paquetes::escribirPaquete(dt, sitios, paquetes::kUltimoDia, paquetes::kUltimoDia,
                                  tienda + QStringLiteral("/Envio.zip"));
        QFile::setPermissions(tienda + QStringLiteral("/Envio.zip"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    }
    testsupport::ProgramHome home;
    {
        ini::IniFile f(FicheroConfiguracionEnvios());
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta0"), QStringLiteral("TIENDA01"));
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta1"), QStringLiteral("TIENDA02"));
        f.save();
    }
    paquetes::ajustesCentral(parametros, sitios);
    parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    parametros.FTP_Usuario = srv.user();
    parametros.FTP_Clave = srv.password();
    net::tiemposRedPorDefecto() = srv.account().tiempos;
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);

    TResumenComprobacionFTP r;
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    {
        SenalEnLaImportacion senal;
        r = ComprobarFTPCarpetas(dt.Contexto);
        ASSERT_TRUE(senal.enviada) << r.Lineas.join('\n').toStdString();
    }
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());
    const QString diario = [] {
        QFile f(FicheroDiario());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    EXPECT_EQ(sys::stopSignal(), SIGTERM);
    EXPECT_TRUE(r.Detenido);
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, 1) << diario.toStdString();
    EXPECT_TRUE(
        diario.contains(QStringLiteral("Carpeta TIENDA01: paquete Envio.zip: importación detenida por "
                                       "una señal")))
        << diario.toStdString();
    EXPECT_TRUE(diario.contains(QStringLiteral(
        "Comprobación FTP detenida por una señal (SIGTERM): 0 paquetes importados, 1 pendiente.")))
        << diario.toStdString();
    // The tickets before the stop stay (whole: a group ends between two tickets), not all of them.
    const qint64 dentro = paquetes::ticketsEn(sitios.central.historico) - antes;
    EXPECT_GE(dentro, 0);
    EXPECT_LT(dentro, 12);
    EXPECT_TRUE(QFile::exists(tienda + QStringLiteral("/Envio.zip")));
    EXPECT_FALSE(QFile::exists(tienda + QStringLiteral("/PROCESADOS/Envio.zip.PROCESADO")));
    EXPECT_EQ(QDir(CarpetaPaquetesFTP()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << diario.toStdString();
    EXPECT_FALSE(QDir(srv.root() + QStringLiteral("/TIENDA02")).exists());
    net::tiemposRedPorDefecto() = {};
}
