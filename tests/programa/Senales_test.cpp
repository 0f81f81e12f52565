// links: tramexa_sitiodemo
// The real program, window and jobs, stopped by SIGTERM, SIGINT and SIGHUP: it ends within
// seconds on its own, a job says so in its log with exit code 1, no core file can be written,
// and both databases open cleanly afterwards.
#include "ProcesoTramexa.h"
#include "platform/fb/Fb.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of /proc/<pid>/<file> that starts with the key, or "".
QString lineaProc(qint64 pid, const char* fichero, const QString& clave)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(fichero)));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (l.startsWith(clave))
            return l;
    return QString();
}

// True once the process catches SIGHUP: our handlers are in (the database library's never
// catches it).
bool atiendeSenales(qint64 pid)
{
    const QString l = lineaProc(pid, "status", QStringLiteral("SigCgt:"));
    bool ok = false;
    const qulonglong mascara = l.section(QLatin1Char('\t'), 1).trimmed().toULongLong(&ok, 16);
    return ok && (mascara & (1ull << (SIGHUP - 1))) != 0;
}

struct Sitio {
    QTemporaryDir dir;
    QString central, tienda;
    sitiodemo::RutasSitio rutasCentral, rutasTienda;

    Sitio()
    {
        central = dir.filePath("central");
        tienda = dir.filePath("tienda");
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        o.tipo = sitiodemo::TipoSitio::Central;
        rutasCentral = sitiodemo::crearBasesSitio(central + "/bd", o);
        o.tipo = sitiodemo::TipoSitio::Tienda;
        rutasTienda = sitiodemo::crearBasesSitio(tienda + "/bd", o);
        sitiodemo::escribirEnvioTPV(central, rutasCentral, sitiodemo::TipoSitio::Central,
                                    dir.filePath("intercambio"));
        sitiodemo::escribirEnvioTPV(tienda, rutasTienda, sitiodemo::TipoSitio::Tienda,
                                    dir.filePath("intercambio"));
    }
};

// The settings of a quick job come through a pipe that is filled only after the signal: the job
// waits there with its handlers in, so the signal always finds it at work.
class AjustesPorTuberia {
public:
    explicit AjustesPorTuberia(const QString& fichero) : fichero_(fichero)
    {
        QFile f(fichero_);
        if (f.open(QIODevice::ReadOnly))
            contenido_ = f.readAll();
        f.close();
        QFile::remove(fichero_);
        ok_ = ::mkfifo(QFile::encodeName(fichero_).constData(), 0600) == 0;
    }
    ~AjustesPorTuberia()
    {
        QFile::remove(fichero_);
        QFile f(fichero_);
        if (f.open(QIODevice::WriteOnly))
            f.write(contenido_);
    }
    bool ok() const { return ok_; }
    // Hands the settings to the job once it reads them (or gives up when it ended).
    void llenar(QProcess& p)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && p.state() == QProcess::Running) {
            const int fd = ::open(QFile::encodeName(fichero_).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const bool escrito = ::write(fd, contenido_.constData(), size_t(contenido_.size())) ==
                    contenido_.size();
                ::close(fd);
                EXPECT_TRUE(escrito);
                return;
            }
            QThread::msleep(5);
        }
    }

private:
    QString fichero_;
    QByteArray contenido_;
    bool ok_ = false;
};

void abreLimpia(const QString& ruta)
{
    fb::Database db;
    ASSERT_NO_THROW(db.attach(ruta)) << ruta.toStdString();
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare("SELECT COUNT(*) FROM RDB$RELATIONS");
    st.execute();
    EXPECT_TRUE(st.fetch());
    st.closeCursor();
    tr.commit();
    db.detach();
}

} // namespace

TEST(Senales, EachStopSignalEndsTheWindowAndEveryJobCleanly)
{
    Sitio sitio;
    struct Caso {
        const char* nombre;
        bool central;
        QStringList argumentos;
        int esperaMs; // after the handlers are in: into the window's loop or the job's work
        bool tuberia; // settings through a pipe: the job waits for them
    } casos[] = {
        {"ventana", true, {}, 1500, false},
        {"trabajo 2", false, {"2", "01/01/2000", "31/12/2099"}, 1500, false}, // its send window waits
        {"trabajo 3", false, {"3"}, 300, true},
        {"trabajo 4", false, {"4"}, 300, true},
    };
    const int senales[] = {SIGTERM, SIGINT, SIGHUP};
    for (const Caso& c : casos) {
        for (int senal : senales) {
            const std::string caso = std::string(c.nombre) + " / " + std::to_string(senal);
            const QString carpeta = c.central ? sitio.central : sitio.tienda;
            QFile::remove(carpeta + "/Tramexa.log");
            std::optional<AjustesPorTuberia> tuberia;
            if (c.tuberia) {
                tuberia.emplace(carpeta + "/Envio_TPV.ini");
                ASSERT_TRUE(tuberia->ok()) << caso;
            }
            QProcess p;
            testsupport::iniciarTramexa(p, carpeta, c.argumentos);
            ASSERT_TRUE(p.waitForStarted()) << caso;
            QElapsedTimer t;
            t.start();
            while (!atiendeSenales(p.processId()) && p.state() == QProcess::Running && t.elapsed() < 30000)
                QThread::msleep(5);
            ASSERT_TRUE(atiendeSenales(p.processId())) << caso;
            // Core dumps are off before the handlers go in.
            EXPECT_TRUE(lineaProc(p.processId(), "limits", "Max core file size")
                            .simplified()
                            .startsWith("Max core file size 0 0"))
                << caso;
            QThread::msleep(c.esperaMs);
            testsupport::senalar(p, senal);
            if (tuberia)
                tuberia->llenar(p);
            const bool termino = p.waitForFinished(15000);
            if (!termino) {
                p.kill();
                p.waitForFinished();
            }
            ASSERT_TRUE(termino) << caso << ": still running after the signal";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << caso;
            QFile f(carpeta + "/Tramexa.log");
            const QString diario = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            if (c.central) {
                EXPECT_EQ(p.exitCode(), 0) << caso; // as through "Salir"
            } else {
                EXPECT_EQ(p.exitCode(), 1) << caso << "\n" << diario.toStdString();
                EXPECT_FALSE(diario.contains("cancelado por el usuario")) << caso;
                EXPECT_TRUE(diario.trimmed().endsWith(QStringLiteral(": detenido por una señal (%1)")
                                                          .arg(senal == SIGTERM      ? "SIGTERM"
                                                                   : senal == SIGINT ? "SIGINT"
                                                                                     : "SIGHUP")))
                    << caso << "\n"
                    << diario.toStdString();
            }
            tuberia.reset();
            const sitiodemo::RutasSitio& rutas = c.central ? sitio.rutasCentral : sitio.rutasTienda;
            abreLimpia(rutas.gestion);
            abreLimpia(rutas.historico);
        }
    }
}
