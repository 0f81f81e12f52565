// Creates the databases of a demo installation: a head office and the store "0001", each in
// its own program folder, empty or with demo rows, and on request their "Envio_TPV.ini".
// What exists is left as it is unless --recrear is given.
#include "transfer/engine/ScriptBD.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace sitiodemo;

namespace {

// Appends a newline, converts the whole text to the local 8-bit encoding and writes it with fputs,
// so accented messages follow the console's code page.
void escribir(FILE* f, const QString& texto)
{
    std::fputs((texto + u'\n').toLocal8Bit().constData(), f);
}

// Prints the usage to stderr and returns 2, so every caller can return its result straight out of
// main as the exit code for bad arguments.
int uso()
{
    escribir(stderr,
             QStringLiteral(
                 "Uso: tramexa_demo <carpeta> [--sitio central|tienda|ambos] [--vacia] [--ini] [--recrear]\n"
                 "                  [--fecha AAAA-MM-DD] [--carpeta-ftp NOMBRE]\n"
                 "  Crea <carpeta>/central y <carpeta>/tienda0001, cada una con VORLAN7.FDB (gestión) e\n"
                 "  HISTORICO.FDB (histórico de tickets), con datos de demostración salvo con --vacia.\n"
                 "  --ini       escribe también Envio_TPV.ini en cada carpeta, apuntando a sus bases y a\n"
                 "              la carpeta de intercambio <carpeta>/intercambio, y la carpeta FTP de la\n"
                 "              tienda (FTP_Carpeta; en la central, la primera carpeta que comprueba).\n"
                 "  --carpeta-ftp  carpeta FTP de la tienda (por omisión TIENDA0001); con --ini se\n"
                 "              escribe también en el Envio_TPV.ini de la tienda que ya exista.\n"
                 "  --recrear   borra y vuelve a crear las bases (y el Envio_TPV.ini) que ya existan; sin\n"
                 "              esta opción lo que ya existe se deja como está.\n"
                 "  --fecha     último día de los tickets de la tienda (por omisión, hoy)."));
    return 2;
}

// The help pages the build put beside this tool, into the site's "Ayuda" folder (program files:
// a newer page replaces the one there).
void copiarAyuda(const QString& sitio)
{
    // The source is the "Ayuda" folder beside the executable, wherever it was started from. The
    // target is "Ayuda" inside the site folder, created by mkpath when missing.
    const QDir origen(QCoreApplication::applicationDirPath() + QStringLiteral("/Ayuda"));
    const QDir destino(QDir(sitio).filePath(QStringLiteral("Ayuda")));
    // A missing source or a target that cannot be made only prints a message. The run's exit code
    // is not affected.
    if (!origen.exists() || !QDir().mkpath(destino.path())) {
        escribir(stderr, QStringLiteral("No se copian las páginas de ayuda a %1").arg(destino.path()));
        return;
    }
    for (const QString& pagina : origen.entryList(QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so the old page is removed first.
        // Without this, a newer page would never replace the one already there.
        QFile::remove(destino.filePath(pagina));
        if (!QFile::copy(origen.filePath(pagina), destino.filePath(pagina)))
            escribir(stderr, QStringLiteral("No se pudo copiar la página de ayuda %1").arg(pagina));
    }
}

// One site to build: its kind, its subfolder under the root folder, and the name used in messages.
struct Sitio {
    TipoSitio tipo;
    const char* carpeta;
    const char* nombre;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString carpeta;
    QString sitio = QStringLiteral("ambos");
    bool vacia = false, ini = false, recrear = false;
    QDate fecha;
    QString carpetaFtp;
    // An option that needs a value only takes it when another argument follows. For example, a
    // trailing "--sitio" falls through to the "--" branch below and prints the usage.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--vacia")) {
            vacia = true;
        } else if (a == QLatin1String("--ini")) {
            ini = true;
        } else if (a == QLatin1String("--recrear")) {
            recrear = true;
        } else if (a == QLatin1String("--sitio") && i + 1 < args.size()) {
            // The value is checked only after the loop, against central, tienda and ambos.
            sitio = args[++i];
        } else if (a == QLatin1String("--carpeta-ftp") && i + 1 < args.size()) {
            // One folder of the server, never a path out of it.
            carpetaFtp = args[++i].trimmed();
            if (carpetaFtp.isEmpty() || carpetaFtp.contains(QLatin1Char('/')) ||
                carpetaFtp.contains(QLatin1Char('\\')) || carpetaFtp.contains(QLatin1String("..")))
                return uso();
        } else if (a == QLatin1String("--fecha") && i + 1 < args.size()) {
            // Only the ISO form AAAA-MM-DD is accepted; anything that does not parse to a valid
            // date prints the usage.
            fecha = QDate::fromString(args[++i], Qt::ISODate);
            if (!fecha.isValid())
                return uso();
        } else if (a.startsWith(QLatin1String("--")) || !carpeta.isEmpty()) {
            return uso();
        } else {
            carpeta = a;
        }
    }
    if (carpeta.isEmpty() ||
        (sitio != QLatin1String("central") && sitio != QLatin1String("tienda") &&
         sitio != QLatin1String("ambos")))
        return uso();

    // Made absolute so that every path derived from it is absolute whatever the working directory,
    // including the paths written to the ini.
    const QDir raiz(QDir(carpeta).absolutePath());
    const QString intercambio = raiz.filePath(QStringLiteral("intercambio"));
    // With "ambos", both sites are added, head office first, then the store.
    QList<Sitio> sitios;
    if (sitio != QLatin1String("tienda"))
        sitios.append({TipoSitio::Central, "central", "la central"});
    if (sitio != QLatin1String("central"))
        sitios.append({TipoSitio::Tienda, "tienda0001", "la tienda 0001"});

    // Becomes 1 when any site fails. The loop still goes on with the next site.
    int resultado = 0;
    for (const Sitio& s : sitios) {
        const QString dir = raiz.filePath(QLatin1String(s.carpeta));
        const RutasSitio rutas = rutasSitio(dir);
        const QString rutaIni = QDir(dir).filePath(QStringLiteral("Envio_TPV.ini"));
        try {
            // Removes both databases and the ini before the checks below, so all three are made
            // fresh. A file that cannot be deleted fails this site before anything is created.
            if (recrear) {
                for (const QString& f : {rutas.gestion, rutas.historico, rutaIni})
                    if (QFileInfo::exists(f) && !QFile::remove(f))
                        throw scriptbd::ErrorScript(QStringLiteral("No se pudo borrar %1").arg(f));
            }
            const bool hayGestion = QFileInfo::exists(rutas.gestion);
            const bool hayHistorico = QFileInfo::exists(rutas.historico);
            // Both databases present: left alone. Exactly one present: an error that touches
            // nothing. Neither: both are created.
            if (hayGestion && hayHistorico) {
                escribir(stdout,
                         QStringLiteral("Las bases de datos de %1 ya existen en %2: se dejan como están.")
                             .arg(QLatin1String(s.nombre), dir));
            } else if (hayGestion || hayHistorico) {
                throw scriptbd::ErrorScript(
                    QStringLiteral(
                        "En %1 sólo existe %2; no se toca. Use --recrear para rehacer las dos bases.")
                        .arg(dir, hayGestion ? rutas.gestion : rutas.historico));
            } else {
                OpcionesSitio o;
                o.tipo = s.tipo;
                o.conDatos = !vacia;
                // A null date, when --fecha is not given, is passed as is; crearBasesSitio then
                // takes today.
                o.fechaBase = fecha;
                crearBasesSitio(dir, o);
                escribir(stdout,
                         QStringLiteral("Creadas las bases de datos de %1%2:\n  %3\n  %4")
                             .arg(QLatin1String(s.nombre), vacia ? QStringLiteral(" (vacías)") : QString(),
                                  rutas.gestion, rutas.historico));
            }
            if (ini) {
                // An existing store ini only gets its FTP_Carpeta updated, and only when
                // --carpeta-ftp was given. Any other existing ini is kept, and a missing one is
                // written whole.
                if (QFileInfo::exists(rutaIni) && s.tipo == TipoSitio::Tienda && !carpetaFtp.isEmpty()) {
                    escribirCarpetaFtp(dir, carpetaFtp);
                    escribir(stdout,
                             QStringLiteral("%1 ya existe: sólo se escribe FTP_Carpeta=%2.")
                                 .arg(rutaIni, carpetaFtp));
                } else if (QFileInfo::exists(rutaIni)) {
                    escribir(stdout, QStringLiteral("%1 ya existe: se deja como está.").arg(rutaIni));
                } else {
                    // An empty carpetaFtp lets escribirEnvioTPV use its default: TIENDA0001 as the
                    // store's folder, or the first folder the head office polls.
                    escribirEnvioTPV(dir, rutas, s.tipo, intercambio, carpetaFtp);
                    escribir(stdout, QStringLiteral("Escrito %1").arg(rutaIni));
                }
            }
        } catch (const fb::FbError& e) {
            escribir(stderr,
                     QStringLiteral("Error de base de datos en %1 (%2): %3")
                         .arg(QLatin1String(s.nombre))
                         .arg(e.iscCode())
                         .arg(e.message()));
            resultado = 1;
        } catch (const scriptbd::ErrorScript& e) {
            escribir(stderr, e.message());
            resultado = 1;
        } catch (const std::exception& e) {
            escribir(stderr, QString::fromLocal8Bit(e.what()));
            resultado = 1;
        }
        // The help pages are copied even when this site failed.
        copiarAyuda(dir);
    }
    // Exit code: 0 when every site worked, 1 when any failed; usage errors have already returned
    // 2.
    return resultado;
}
