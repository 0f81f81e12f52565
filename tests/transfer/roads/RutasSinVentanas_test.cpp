// main: core
// links: tramexa_transfer_roads tramexa_sitiodemo tramexa_shell_upgrade
// The FTP poll and the ticket package import under a core application: no widget library is
// linked, so neither road (nor what it unpacks or reports with) can reach a window.
#include "../tickets/PaquetesTickets.h"
#include "NetServers.h"
#include "SondeoPrueba.h"
#include "TestSupport.h"
#include "platform/ini/IniFile.h"
#include "services/progress/Diario.h"
#include "transfer/roads/ComprobacionPaquetesFTP.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::FtpServer;

namespace {

// Reads the whole file as UTF-8. A file that cannot be opened gives an empty string, so the
// expectations that print the log still run when no log was written.
QString leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Overwrites the file with the bytes. ASSERT_TRUE inside a void helper only returns from this
// helper, so the calling test carries on after a failed open.
void escribir(const QString& fichero, const QByteArray& bytes)
{
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class RutasSinVentanas : public ::testing::Test {
protected:
    // Each test its own sites: the same day's tickets go in once.
    void SetUp() override
    {
        // The tests prove something only under a core application: if it inherited
        // QGuiApplication, a road could open a window and both tests would still pass.
        ASSERT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
        sitios_ = paquetes::crearSitios(dir_.path());
        // The connections are marked unattended before the package is written and before either
        // road runs; the hand-run test supplies its notices through opciones.Avisos instead.
        dt.Conexiones.Desatendido = true;
        // Writes the one-day package for kUltimoDia into dia.zip in the temporary folder. Both
        // tests import this package, and the 12 tickets they expect come from it.
        paquetes::escribirPaquete(dt, sitios_, paquetes::kUltimoDia, paquetes::kUltimoDia, paqueteBueno());
        paquetes::ajustesCentral(dt.Contexto.Parametros, sitios_);
    }
    QString paqueteBueno() const { return dir_.filePath(QStringLiteral("dia.zip")); }
    void TearDown() override
    {
        // Connects both databases to an empty name after each test. This runs before any member is
        // destroyed, so it comes before dir_ and its sites go.
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }

    // Members are destroyed in reverse order of declaration, so dir_, declared first, outlives dt,
    // home and sitios_, which all use paths inside it.
    QTemporaryDir dir_;
    paquetes::Sitios sitios_;
    testsupport::ProgramHome home;
    TSitioPrueba dt;
};

} // namespace

TEST_F(RutasSinVentanas, ThePollImportsAGoodPackageAndLeavesADamagedOneOnTheServer)
{
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    ASSERT_TRUE(sondeoprueba::dejarPaquete(tienda, paqueteBueno(), QStringLiteral("A.zip")));
    // Plain text saved under a .zip name: the download works but the unpacking fails, and this is
    // the package the poll must leave on the server.
    escribir(tienda + "/roto.zip", "esto no es un zip");
    // Gives the damaged file the same permissions that dejarPaquete sets on A.zip. The server can
    // read it, so the refusal comes from its contents and not from a failed download.
    QFile::setPermissions(tienda + "/roto.zip",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    const TOpcionesComprobacionFTP opciones = sondeoprueba::opcionesTienda01(srv, home);
    // Tickets are counted before the poll, so the check below is relative: one good package adds
    // exactly 12.
    const qint64 antes = paquetes::ticketsEn(sitios_.central.historico);

    const TResumenComprobacionFTP r = ComprobarFTP(dt.Contexto, opciones);
    // The log is read once, after the poll, and is printed with every failed expectation.
    const QString diario = leer(FicheroDiario());
    EXPECT_TRUE(r.Conectado) << diario.toStdString();
    EXPECT_EQ(r.Importados, 1) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, 1) << diario.toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios_.central.historico), antes + 12);
    // The good package has gone from the top of the store folder and only the damaged one remains.
    EXPECT_EQ(QDir(tienda).entryList(QDir::Files), QStringList{"roto.zip"});
    // The imported package is archived under PROCESADOS, with .PROCESADO added to its full name:
    // A.zip becomes A.zip.PROCESADO.
    EXPECT_EQ(QDir(tienda + "/PROCESADOS").entryList(QDir::Files), QStringList{"A.zip.PROCESADO"});
    EXPECT_TRUE(diario.contains("paquete roto.zip: paquete dañado: pida a la tienda que lo reenvíe"))
        << diario.toStdString();
}

// A run by hand (progress asked for, nobody flagged absent) has no window to show here: the
// package is unpacked without one, and a damaged package is refused with nothing written.
TEST_F(RutasSinVentanas, TheTicketRoadRunsByHandWithNoWindow)
{
    // The in folder under the program home holds both packages for the hand run.
    QDir().mkpath(home.file(QStringLiteral("in")));
    const QString bueno = home.file(QStringLiteral("in/dia.zip"));
    ASSERT_TRUE(QFile::copy(paqueteBueno(), bueno));
    const QString roto = home.file(QStringLiteral("in/roto.zip"));
    escribir(roto, "esto no es un zip");
    const qint64 antes = paquetes::ticketsEn(sitios_.central.historico);

    TOpcionesImportacionTickets opciones;
    opciones.MostrarProgreso = true;
    opciones.Avisos = &dt.Avisos;
    // The damaged package goes first. The ticket count must not change before the good one runs
    // with the same options object.
    opciones.Paquete = roto;
    EXPECT_FALSE(TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar().Importado);
    EXPECT_EQ(paquetes::ticketsEn(sitios_.central.historico), antes);

    // Only the path changes; MostrarProgreso and Avisos carry over from the refused run.
    opciones.Paquete = bueno;
    const TResultadoImportacionTickets r = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
    EXPECT_TRUE(r.Completo()) << r.Resumen().toStdString();
    EXPECT_EQ(r.Tickets.TicketsProcesados, 12);
    EXPECT_EQ(paquetes::ticketsEn(sitios_.central.historico), antes + 12);
    // No *.QV table file unpacked from the package is left behind in the in folder.
    EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
}
