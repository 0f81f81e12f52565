// links: tramexa_sitiodemo tramexa_shell_upgrade
// Two polls of one store folder at the same moment, each in a process of its own, from two
// program folders (two head-office PCs) or one (a shared folder), on the shared embedded
// history database: every ticket goes in
// once, every package is archived once, and nothing leaves the server without its copy.
#include "../../transfer/tickets/PaquetesTickets.h"
#include "NetServers.h"
#include "ConsultaPrueba.h"
#include "TestSupport.h"
#include "platform/data/DataPacket.h"
#include "platform/ini/IniFile.h"
#include "services/zip/UnZip.h"
#include "shell/ftp/ComprobacionFTP.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include "ProcesoTramexa.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::esperarFichero;

// Environment variable through which the two-poll test hands each child process its settings as
// eight newline-separated fields; the child test skips itself when the variable is absent or holds
// another count.
const char* const kOrden = "TRAMEXA_PRUEBA_COMPROBACION";

// Lists plain and hidden files but no folders, sorted by name, so the PROCESADOS folder never
// shows up in the store folder's listing and a comparison with a sorted list is stable.
QStringList ficheros(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// One of the two pollers, started by the test below: waits for the signal file, polls, and
// writes its counts and its log.
TEST(DosComprobaciones, UnaDeLasDos)
{
    // Fields: 0 management database, 1 history database, 2 server port, 3 user, 4 password, 5
    // signal file to wait for, 6 counts file to write, 7 shared program folder or empty.
    const QStringList orden = qEnvironmentVariable(kOrden).split(QLatin1Char('\n'));
    // Run straight from the test runner, the variable is missing and the split yields a single
    // empty field, so the test is skipped.
    if (orden.size() != 8)
        GTEST_SKIP() << "started by the test of two polls at once";
    testsupport::ProgramHome home;
    if (!orden[7].isEmpty()) // a program folder both pollers share (a network folder)
        qputenv("TRAMEXA_HOME", QFile::encodeName(orden[7]));
    {
        // Names TIENDA01 under Conexion/Carpeta0 in the sending configuration file, the same
        // folder the parent creates on the server.
        ini::IniFile f(FicheroConfiguracionEnvios());
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta0"), QStringLiteral("TIENDA01"));
        f.save();
    }
    TParametrosEnvio parametros;
    parametros.CodigoTienda = QString::fromLatin1(sitiodemo::kCodigoCentral);
    parametros.RutaBDV7 = orden[0];
    parametros.RutaBDHistorico = orden[1];
    parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(orden[2]);
    parametros.FTP_Usuario = orden[3];
    parametros.FTP_Clave = orden[4];
    parametros.Enviar_FTP = true;
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    // The empty ".listo" file tells the parent this child is set up. It then waits up to 60 s for
    // the shared signal file, so both children start polling at nearly the same moment.
    QFile(orden[6] + QStringLiteral(".listo")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(esperarFichero(orden[5], 60000));
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    QFile f(orden[6]);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // First line "imported pending failures", then the poll's log lines; the parent parses exactly
    // this layout.
    f.write(QStringLiteral("%1 %2 %3\n").arg(r.Importados).arg(r.Pendientes).arg(r.Fallos.size()).toUtf8() +
            r.Lineas.join(QLatin1Char('\n')).toUtf8());
}

TEST(DosComprobaciones, TwoPollsAtOnceTakeEveryPackageOnceAndArchiveItOnce)
{
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    constexpr int kVueltas = 3, kPaquetes = 3;
    {
        // The scope closes this site and the memory before any child opens the history database.
        TSitioPrueba dt;
        dt.Conexiones.Desatendido = true;
        // The memory's table is there before the polls, as the start's upgrade leaves it: the
        // polls race for the packages, not for the table.
        TMemoriaPaquetesFTP memoria(dt.Avisos);
        memoria.Abrir(sitios.central.historico, dt.Conexiones.UsuarioBD, dt.Conexiones.ClaveBD);
        for (int v = 0; v < kVueltas; ++v)
            for (int p = 0; p < kPaquetes; ++p) {
                // Each package gets its own day, counting back from kUltimoDia: round 1, package 2
                // is 5 days back, so the nine packages cover nine consecutive days.
                const QDate d = paquetes::kUltimoDia.addDays(-(v * kPaquetes + p));
                paquetes::escribirPaquete(dt, sitios, d, d,
                                          datos.filePath(QStringLiteral("v%1p%2.zip").arg(v).arg(p)));
            }
    }
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    // Ticket count before any poll. Each round adds the tickets of its packages to it, giving the
    // total the database must hold after that round.
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
    qint64 esperados = antes;
    QStringList archivados;
    for (int v = 0; v < kVueltas; ++v) {
        SCOPED_TRACE(v);
        for (int p = 0; p < kPaquetes; ++p) {
            const QString nombre = QStringLiteral("v%1p%2.zip").arg(v).arg(p);
            const QString destino = tienda + QLatin1Char('/') + nombre;
            ASSERT_TRUE(QFile::copy(datos.filePath(nombre), destino));
            QFile::setPermissions(destino,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
            // PROCESADOS keeps the earlier rounds' archives, so the expected names pile up across
            // rounds.
            archivados << nombre + QStringLiteral(".PROCESADO");
        }
        for (int p = 0; p < kPaquetes; ++p)
            esperados += paquetes::ticketsDelPaquete(
                datos.filePath(QStringLiteral("v%1p%2.zip").arg(v).arg(p)));
        const QString senal = datos.filePath(QStringLiteral("vamos%1").arg(v));
        // mkpath does nothing once the folder exists, so calling it every round does no harm.
        QDir().mkpath(datos.filePath(QStringLiteral("compartida")));
        std::unique_ptr<QProcess> procesos[2];
        for (int i = 0; i < 2; ++i) {
            auto& pr = procesos[i];
            pr = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Field 7 is filled only in round 1, so that round runs both children from one program
            // folder.
            env.insert(QLatin1String(kOrden),
                       QStringList{sitios.central.gestion, sitios.central.historico,
                                   QString::number(srv.port()), srv.user(), srv.password(), senal,
                                   datos.filePath(QStringLiteral("cuentas%1-%2").arg(v).arg(i)),
                                   // The second round from one program folder, the others from two.
                                   v == 1 ? datos.filePath(QStringLiteral("compartida")) : QString()}
                           .join(QLatin1Char('\n')));
            pr->setProcessEnvironment(env);
            pr->setProcessChannelMode(QProcess::MergedChannels);
            // Reruns this same test binary, limited to the child test.
            pr->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=DosComprobaciones.UnaDeLasDos")});
        }
        // Waits for both ".listo" files before writing the signal, so neither child polls before
        // the other is ready. EXPECT rather than ASSERT, so a timeout still leaves the processes
        // to be waited on below.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(
                esperarFichero(datos.filePath(QStringLiteral("cuentas%1-%2.listo").arg(v).arg(i)), 60000));
        QFile(senal).open(QIODevice::WriteOnly);
        int importados = 0;
        QString lineas;
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(procesos[i]->waitForFinished(180000));
            const QString salida = QString::fromLocal8Bit(procesos[i]->readAll());
            EXPECT_EQ(procesos[i]->exitCode(), 0) << salida.toStdString();
            QFile f(datos.filePath(QStringLiteral("cuentas%1-%2").arg(v).arg(i)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << salida.toStdString();
            const QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            // The first line split on blanks gives the imported, pending and failure counts.
            const QStringList n = l.value(0).split(QLatin1Char(' '));
            importados += n.value(0).toInt();
            EXPECT_EQ(n.value(1).toInt(), 0) << l.join('\n').toStdString(); // nothing left pending
            EXPECT_EQ(n.value(2).toInt(), 0) << l.join('\n').toStdString(); // no failure
            lineas += l.join('\n') + QLatin1Char('\n');
        }
        // Summed over both children, the imports must be exactly three: each package was taken by
        // one poller only.
        EXPECT_EQ(importados, kPaquetes) << lineas.toStdString();
        // More tickets than expected would mean a package was imported twice.
        EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), esperados) << lineas.toStdString();
        EXPECT_EQ(ficheros(tienda), QStringList()) << lineas.toStdString();
        QStringList todos = archivados;
        todos.sort();
        // Every round's archive is there exactly once, with nothing else.
        EXPECT_EQ(ficheros(tienda + QStringLiteral("/PROCESADOS")), todos) << lineas.toStdString();
        for (int p = 0; p < kPaquetes; ++p) {
            const QString nombre = QStringLiteral("v%1p%2.zip").arg(v).arg(p);
            // Each archived copy must match the package it came from, byte for byte.
            QFile a(datos.filePath(nombre)),
                b(tienda + QStringLiteral("/PROCESADOS/") + nombre + QStringLiteral(".PROCESADO"));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll()) << nombre.toStdString();
        }
    }
    // The memory keeps nothing of packages that left the server.
    EXPECT_EQ(testsupport::entero(sitios.central.historico,
                                  QStringLiteral("SELECT COUNT(*) FROM PAQUETESFTPRECIBIDOS")),
              0);
}
