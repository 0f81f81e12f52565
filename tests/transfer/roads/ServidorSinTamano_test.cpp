// main: core
// links: tramexa_transfer_roads tramexa_sitiodemo tramexa_shell_upgrade
// The FTP poll against a server that refuses SIZE, MDTM or both: its packages are still
// fetched, imported and archived.
#include "../tickets/PaquetesTickets.h"
#include "NetServers.h"
#include "SondeoPrueba.h"
#include "TestSupport.h"
#include "platform/ini/IniFile.h"
#include "services/progress/Diario.h"
#include "transfer/roads/ComprobacionPaquetesFTP.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::FtpServer;

namespace {

// Reads the log as UTF-8, or returns an empty string if the file cannot be opened, so failure
// messages still print.
QString leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The parameter is the comma-separated list of FTP commands that the server refuses.
class ServidorSinTamano : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        sitios_ = paquetes::crearSitios(dir_.path());
        dt.Conexiones.Desatendido = true;
        paquetes::escribirPaquete(dt, sitios_, paquetes::kUltimoDia, paquetes::kUltimoDia, paquete());
        paquetes::ajustesCentral(dt.Contexto.Parametros, sitios_);
    }
    void TearDown() override
    {
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }
    QString paquete() const { return dir_.filePath(QStringLiteral("dia.zip")); }

    QTemporaryDir dir_;
    paquetes::Sitios sitios_;
    testsupport::ProgramHome home;
    TSitioPrueba dt;
};

} // namespace

TEST_P(ServidorSinTamano, ThePollImportsAndArchivesThePackage)
{
    // The parameter becomes the server's cmds_denied line. For the third case that line reads
    // "cmds_denied=SIZE,MDTM\n".
    FtpServer srv(FtpServer::Mode::User, true, QByteArray("cmds_denied=") + GetParam() + "\n");
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    ASSERT_TRUE(sondeoprueba::dejarPaquete(tienda, paquete(), QStringLiteral("A.zip")));
    const TOpcionesComprobacionFTP opciones = sondeoprueba::opcionesTienda01(srv, home);
    // The count is taken before the poll, so the check below expects exactly 12 more tickets from
    // the one package.
    const qint64 antes = paquetes::ticketsEn(sitios_.central.historico);

    const TResumenComprobacionFTP r = ComprobarFTP(dt.Contexto, opciones);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 1) << diario.toStdString();
    // A refused SIZE or MDTM must not leave the package pending for a later poll.
    EXPECT_EQ(r.Pendientes, 0) << diario.toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios_.central.historico), antes + 12);
    // The store folder ends up empty because A.zip was moved into PROCESADOS.
    EXPECT_TRUE(QDir(tienda).entryList(QDir::Files).isEmpty()) << diario.toStdString();
    EXPECT_EQ(QDir(tienda + "/PROCESADOS").entryList(QDir::Files), QStringList{"A.zip.PROCESADO"});
    // Whichever command is refused, the log must not contain "No existe".
    EXPECT_FALSE(diario.contains(QStringLiteral("No existe"))) << diario.toStdString();
}

// Three cases: SIZE refused, MDTM refused, and both refused together.
INSTANTIATE_TEST_SUITE_P(Denegadas, ServidorSinTamano, ::testing::Values("SIZE", "MDTM", "SIZE,MDTM"));
