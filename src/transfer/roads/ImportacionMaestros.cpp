#include "transfer/roads/ImportacionMaestros.h"
#include "platform/data/DataPacket.h"
#include "platform/file/GuardadoComprobado.h"
#include "platform/error/Error.h"
#include "transfer/roads/SinUsuario.h"
#include "services/delivery/VariosEnvios.h"
#include "services/progress/Diario.h"
#include "platform/error/TextosError.h" // TextoError
#include "services/progress/VariosProgreso.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosMaestros.h"
#include "transfer/engine/FicherosPaquete.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "services/zip/UnZip.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <optional>

namespace {

// Switches the store's price triggers back on when the run ends, however it ends.
struct TTriggersActivos {
    TConexionesSitio& bd;
    traspasos::TReceptorAvisos& avisos;
    bool activo = false;
    // False when the switch failed (told, and its text added to `fallos`).
    bool Activar(QStringList* fallos = nullptr)
    {
        // On a lost connection the switch back cannot reach the database either.
        if (!activo || bd.ConexionPerdida)
            return true;
        activo = false;
        try {
            bd.ActivarTriggers(0);
            return true;
        } catch (const std::exception& e) {
            if (fallos)
                *fallos << TextoError(e);
            avisos.Fallo(e);
            return false;
        }
    }
    ~TTriggersActivos() { Activar(); }
};

// The folder without one trailing separator, as the window's folder edit gives it.
QString sinSeparador(QString t)
{
    t = t.trimmed();
    if (t.size() > 1 && (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\'))))
        t.chop(1);
    return t;
}

} // namespace

TImportacionMaestros::TImportacionMaestros(TContextoSitio& sitio, TOpcionesImportacionMaestros opciones)
    : sitio_(sitio), opciones_(std::move(opciones)), avisos_(traspasos::AvisosDe(opciones_.Avisos))
{
    if (opciones_.Carpeta.isEmpty())
        opciones_.Carpeta = sinSeparador(CarpetaPaquetesMaestros(sitio_.Parametros));
}

QString FicheroResumenImportacion(const QString& carpeta)
{
    return QDir(carpeta).filePath(QStringLiteral("Traspaso.log"));
}

namespace {

const QString kPrefijoTrabajo = QStringLiteral(".importacion-");

// Inside each work folder: the id of the database its import writes to.
const QString kFicheroBaseDatos = QStringLiteral("BaseDatos.id");

// Work folders of finished imports of this database (killed halfway, say). Called while this
// run holds the database's import lock, so no other import of it is under way: any machine's.
// A folder of another database, or one not yet named, is left to that database's imports.
void borrarCarpetasTerminadas(const QString& carpeta, const QString& idBaseDatos, const QString& propia)
{
    if (idBaseDatos.isEmpty())
        return;
    const QDir dir(carpeta);
    for (const QString& n : dir.entryList({kPrefijoTrabajo + QLatin1Char('*')},
                                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString ruta = dir.filePath(n);
        if (QFileInfo(ruta).canonicalFilePath() == QFileInfo(propia).canonicalFilePath())
            continue;
        QFile f(QDir(ruta).filePath(kFicheroBaseDatos));
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.read(256)).trimmed() == idBaseDatos) {
            f.close();
            QDir(ruta).removeRecursively();
        }
    }
}

// The table files a package lists, upper case.
QStringList miembros(const QString& archivo)
{
    QStringList lista, r;
    try {
        TUnZip().GetFileList(archivo, lista);
    } catch (const std::exception&) {
        return r; // told by the unpacking
    }
    for (const QString& l : lista)
        r << QFileInfo(TUnZip::NombreDeLinea(l)).fileName().toUpper();
    return r;
}

// Why a table file would be refused whole (unreadable, no columns, or without a column its rows
// are found by); empty when it would not. The reader's words name the file by the work folder:
// the caller puts the package's name there.
class TSoloColumnas : public data::PacketSink {
public:
    QStringList columnas;
    void begin(const std::vector<data::PacketField>& campos, size_t) override
    {
        columnas.clear();
        for (const data::PacketField& c : campos)
            columnas << c.name;
    }
    void row(data::Row&&) override {}
};

QString motivoRechazoFichero(const QString& ruta, const QStringList& claves)
{
    TSoloColumnas s;
    try {
        data::readPacketFile(ruta, s);
    } catch (const std::exception& e) {
        return TextoError(e);
    }
    if (s.columnas.isEmpty())
        return QStringLiteral("El fichero %1 no tiene columnas.").arg(QFileInfo(ruta).fileName());
    for (const QString& c : claves)
        if (!s.columnas.contains(c, Qt::CaseInsensitive))
            return QStringLiteral("El fichero %1 no tiene la columna %2.").arg(QFileInfo(ruta).fileName(), c);
    return {};
}

QString resumenTabla(const QString& titulo, const TDatosMaestros::TResumenTabla& t)
{
    QString linea = QStringLiteral("%1: %2 insertados, %3 actualizados, %4 rechazados")
                        .arg(titulo)
                        .arg(t.Insertados)
                        .arg(t.Actualizados)
                        .arg(t.Rechazados);
    if (t.Borrados > 0)
        linea += QStringLiteral(", %1 borrados").arg(t.Borrados);
    return linea;
}

} // namespace

TResultadoImportacionMaestros TImportacionMaestros::Ejecutar()
{
    const TSinUsuario sinUsuario(sitio_.Conexiones, opciones_.Desatendido);
    TResultadoImportacionMaestros r;
    if (opciones_.TipoImportacion == 1 || opciones_.TipoImportacion == 2) {
        const QString ruta = sitio_.Parametros.RutaBDV7;
        bool conectado = false;
        QString noAbierta;
        try {
            conectado = sitio_.Conexiones.ConectarBDV7(ruta);
        } catch (const std::exception& e) {
            noAbierta = TextoError(e);
            avisos_.Fallo(e);
        }
        if (!conectado) {
            guardarResumen(
                QStringLiteral("No se ha podido abrir la base de datos %1: no se ha importado ningún "
                               "dato.")
                    .arg(ruta),
                noAbierta.isEmpty() ? QStringList() : QStringList{noAbierta});
        } else {
            // Two imports into one database would undo each other's rows and trigger switches:
            // the second is refused at once (a job must not wait, and the window says why).
            // The lock lives in the database, so every machine and spelling of its path meets it.
            traspasos::TBloqueoImportacion bloqueo(ruta, sitio_.Conexiones.UsuarioBD,
                                                   sitio_.Conexiones.ClaveBD);
            QString rechazo;
            if (bloqueo.Ocupado()) {
                r.Ocupada = true;
                rechazo = traspasos::TextoImportacionEnCurso(ruta);
            } else if (!bloqueo.Obtenido()) {
                rechazo = traspasos::TextoSinBloqueo(ruta, bloqueo.Fallo());
            }
            if (rechazo.isEmpty()) {
                r.Completo = importar(r, bloqueo.IdBaseDatos());
            } else {
                avisos_.Fallo(rechazo);
                guardarResumen(rechazo, {});
                try {
                    sitio_.Conexiones.ConectarBDV7(QString());
                } catch (const std::exception&) {
                    // Nothing of this run is pending on it.
                }
            }
        }
    }
    OcultarEspera();
    avisos_.Progreso(0, 0, QString(), false);
    return r;
}

bool TImportacionMaestros::importar(TResultadoImportacionMaestros& r, const QString& idBaseDatos)
{
    const QString& carpeta = opciones_.Carpeta;
    const bool articulos = opciones_.TipoImportacion == 1;
    // The price triggers come back on whatever happens from here.
    TTriggersActivos triggers{sitio_.Conexiones, avisos_};
    triggers.activo = articulos;
    const QString archivo = QDir(carpeta).filePath(articulos ? QStringLiteral("Articulos_y_Precios.zip")
                                                             : QStringLiteral("Clientes.zip"));
    if (carpeta.isEmpty() || !QFileInfo(archivo).isFile()) {
        const QString falta = QStringLiteral("No se encuentra el fichero de traspaso ") + archivo;
        avisos_.Fallo(falta);
        // The summary of an earlier run must not pass for this one's.
        guardarResumen(falta + QStringLiteral("\r\nNo se ha importado ningún dato."), {});
        return false;
    }
    // Each run unpacks a copy of the package into a folder of its own: another import of the
    // same folder (another database, or the FTP poll) never reads or deletes this run's files.
    QTemporaryDir trabajo(QDir(carpeta).filePath(
        kPrefijoTrabajo + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    const QString copia = trabajo.isValid() ? QDir(trabajo.path()).filePath(QFileInfo(archivo).fileName())
                                            : QString();
    bool preparada = trabajo.isValid();
    if (preparada) {
        QSaveFile id(QDir(trabajo.path()).filePath(kFicheroBaseDatos));
        if (id.open(QIODevice::WriteOnly))
            id.write(idBaseDatos.toUtf8());
        preparada = fichero::ConfirmarGuardado(id).isEmpty() && QFile::copy(archivo, copia);
    }
    if (!preparada) {
        const QString texto = QStringLiteral("No se ha podido preparar la carpeta de trabajo en %1 "
                                             "para el fichero %2.\r\nNo se ha importado ningún dato.")
                                  .arg(carpeta, archivo);
        avisos_.Fallo(texto);
        guardarResumen(texto, {});
        return false;
    }
    borrarCarpetasTerminadas(carpeta, idBaseDatos, trabajo.path());
    const QString tablas = trabajo.path();
    // Checked whole before it is unpacked: the unpacking would say each damaged member in a box
    // of its own, beside the one that says what it means.
    QString dano = ComprobarArchivoZip(copia, tablas, QString());
    if (dano.isEmpty()) {
        try {
            if (!DescomprimirFichero(copia))
                dano = QStringLiteral("no se han podido extraer sus ficheros");
        } catch (const std::exception& e) {
            dano = TextoError(e);
        }
    }
    if (!dano.isEmpty()) {
        const QString texto = QStringLiteral("No se ha podido descomprimir el fichero ") + archivo +
            QStringLiteral(".\r\nNo se ha importado ningún dato.");
        avisos_.Fallo(texto + QStringLiteral("\r\n") + dano);
        guardarResumen(texto, {dano});
        return false;
    }
    const QStringList enPaquete = miembros(copia);

    QStringList fallos;       // the text of every failure told, for the summary
    QStringList noImportadas; // tables of the package that could not be imported at all
    TFicherosTabla ficheros(sitio_);
    TDatosMaestros maestros(sitio_, ficheros, avisos_);
    maestros.CarpetaFotos = carpeta; // the photos lie in the transfer folder, beside the package
    const int ultima = articulos ? (opciones_.Precios ? 12 : 10) : 6;
    // Every table file is read once before any row is written: one the import would refuse
    // whole leaves the package not imported at all, said once, naming the package and the table
    // (never this run's work folder) and what to do.
    for (int p = 1; p <= ultima; ++p) {
        const QString tabla = articulos ? TablaDeTipo(TablasArticulos, p) : TablaDeTipo(TablasClientes, p);
        const QString ruta = TFicherosTabla::BuscarFicheroTabla(tablas, tabla);
        if (ruta.isEmpty())
            continue;
        QString motivo;
        try {
            motivo = motivoRechazoFichero(ruta, maestros.ColumnasClave(p, tabla));
        } catch (const std::exception& e) {
            motivo = TextoError(e);
        }
        if (motivo.isEmpty())
            continue;
        motivo.replace(QDir(tablas).absolutePath() + QLatin1Char('/'), QString())
            .replace(tablas + QLatin1Char('/'), QString());
        const QString titulo = articulos ? TablaDeTipo(TitulosArticulos, p) : TablaDeTipo(TitulosClientes, p);
        r.TablasFallidas << titulo;
        r.Fin = QStringLiteral("No se ha importado el paquete %1: su tabla %2 (%3) no es válida.\r\n"
                               "No se ha importado ningún dato. Pida a la central que envíe el paquete "
                               "de nuevo.\r\n\r\n%4")
                    .arg(QFileInfo(archivo).fileName(), titulo, QFileInfo(ruta).fileName(), motivo);
        guardarResumen(r.Fin, {});
        return false;
    }
    {
        traspasos::TEspera espera(avisos_);
        for (int p = 1; p <= ultima; ++p) {
            const QString tabla = articulos ? TablaDeTipo(TablasArticulos, p)
                                            : TablaDeTipo(TablasClientes, p);
            const QString titulo = articulos ? TablaDeTipo(TitulosArticulos, p)
                                             : TablaDeTipo(TitulosClientes, p);
            const bool viene = enPaquete.contains(tabla.toUpper() + QStringLiteral(".QV"));
            bool correcta = true;
            QString sinMaestro;
            for (const QString& m : TDatosMaestros::TablasReferidas(tabla))
                if (noImportadas.contains(m, Qt::CaseInsensitive))
                    sinMaestro = m;
            if (viene && !sinMaestro.isEmpty()) {
                // Its rows would be refused for want of the ids of a table already told as not
                // imported: one cause, said once.
                correcta = false;
                noImportadas << tabla;
            } else if (viene && TFicherosTabla::BuscarFicheroTabla(tablas, tabla).isEmpty()) {
                // The package holds it, yet it is not there to read: that table failed.
                const Error e(
                    QStringLiteral("El paquete %1 trae la tabla %2, pero su fichero no se ha podido leer.")
                        .arg(archivo, tabla));
                fallos << TextoError(e);
                avisos_.Fallo(e);
                correcta = false;
                noImportadas << tabla;
            } else {
                const TDatosMaestros::TResultadoTabla t = maestros.ImportarTabla(
                    p, tabla, titulo, tablas, opciones_.Fotos, opciones_.SoloNuevos,
                    articulos ? opciones_.Ofertas : true);
                fallos << t.Fallos;
                correcta = t.Correcta();
                if (!t.Importada)
                    noImportadas << tabla;
                if (viene)
                    r.Resumen << resumenTabla(titulo, maestros.UltimoResumen);
            }
            if (!correcta)
                r.TablasFallidas << titulo;
            if (opciones_.TablaImportada)
                opciones_.TablaImportada(titulo);
            if (sitio_.Conexiones.ConexionPerdida)
                break; // told once; every later table would fail the same way
        }
        if (!triggers.Activar(&fallos))
            r.TablasFallidas << QStringLiteral("Activación de los precios");
    }
    if (sitio_.Parametros.Generar_Fichero_CSV_DIBAL) {
        const QString dibal = TFicherosTabla::BuscarFicheroTabla(tablas, QStringLiteral("DATOSDIBAL"));
        if (!dibal.isEmpty()) {
            try {
                CopiarFicheroBascula(dibal, sitio_.Parametros.RutaFicheroCSVDIVBAL);
            } catch (const std::exception& e) {
                fallos << TextoError(e);
                avisos_.Fallo(e);
                r.TablasFallidas << QStringLiteral("Fichero de la báscula");
            }
        }
    }
    OcultarEspera();
    avisos_.Progreso(0, 0, QString(), false);
    const QString resumen = r.Resumen.isEmpty()
        ? QString()
        : QStringLiteral("\r\n\r\n") + r.Resumen.join(QStringLiteral("\r\n"));
    const QString fin = r.TablasFallidas.isEmpty()
        ? QStringLiteral("¡¡ Actualización completada !!")
        : QStringLiteral("La actualización no se ha completado.\r\nTablas con errores: ") +
            r.TablasFallidas.join(QStringLiteral(", "));
    r.Fin = fin + resumen;
    guardarResumen(r.Fin, fallos);
    return r.TablasFallidas.isEmpty();
}

void TImportacionMaestros::guardarResumen(const QString& fin, const QStringList& rechazos) const
{
    QString texto = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
        QStringLiteral("  ") + sitio_.Parametros.RutaBDV7 + QStringLiteral("\r\n") + fin +
        QStringLiteral("\r\n");
    if (!rechazos.isEmpty())
        texto += QStringLiteral("\r\nErrores:\r\n") + rechazos.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\n");
    if (opciones_.Carpeta.isEmpty())
        return;
    const QString fichero = FicheroResumenImportacion(opciones_.Carpeta);
    QSaveFile f(fichero);
    // A summary that cannot be written does not change what the import did; an older one
    // must not pass for it.
    if (f.open(QIODevice::WriteOnly))
        f.write(texto.toUtf8());
    if (!fichero::ConfirmarGuardado(f).isEmpty())
        QFile::remove(fichero);
}
