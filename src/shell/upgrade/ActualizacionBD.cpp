#include "shell/upgrade/ActualizacionBD.h"
#include "platform/error/Error.h"
#include "services/dialogs/VariosDialogos.h"
#include "transfer/engine/ContextoSitio.h"
#include <QFile>
#include <QSaveFile>

const QString VersionActualizacionHistorico = QStringLiteral("Tramexa TPV 2013");
const QString FicheroLogActualizacion = QStringLiteral("Actualizacion_TramexaTPV.log");

const QStringList SentenciasActualizacionHistorico = {
    QStringLiteral("CREATE GENERATOR GENIDENVIOS_CENTRAL;"),
    QStringLiteral("CREATE TABLE ENVIOS_CENTRAL(\r\n"
                   "  IDENVIOS TQVID NOT NULL,\r\n"
                   "  REFERENCIA TQVNOMBRE50,\r\n"
                   "  FECHA_ENVIO TQVFECHA,\r\n"
                   "  TOTAL_EFECTIVO TQVCANTIDAD,\r\n"
                   "  TOTAL_TARJETA TQVCANTIDAD,\r\n"
                   "  TOTAL_CREDITO TQVCANTIDAD,\r\n"
                   "  TOTAL_TICKETS TQVCANTIDAD,\r\n"
                   "  RUTA_FICHERO TQVOBSERVACIONES,\r\n"
                   "  OBSERVACIONES TQVOBSERVACIONES,\r\n"
                   "  RECIBIDOSN TQVLOGICO,\r\n"
                   "CONSTRAINT PKENVIOS PRIMARY KEY (IDENVIOS));"),
    QStringLiteral("ALTER TABLE HISTORICOCABECERASTICKET ADD ENVIADO TQVLOGICO, ADD NUMERO_ENVIO TQVID;"),
    QStringLiteral("ALTER TABLE HISTORICOCABECERASTICKET ADD CONSTRAINT FKHISTORICOCABECERASTICKET3 "
                   "FOREIGN KEY (NUMERO_ENVIO) REFERENCES ENVIOS_CENTRAL (IDENVIOS) ON DELETE SET NULL;"),
    QStringLiteral(
        "UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 0, NUMERO_ENVIO = NULL WHERE (ENVIADO IS NULL)"),
    QStringLiteral("CREATE OR ALTER TRIGGER TRHISTORICOCABECERASTICKET2 FOR HISTORICOCABECERASTICKET\r\n"
                   "ACTIVE BEFORE INSERT POSITION 1\r\n"
                   "AS\r\n"
                   "BEGIN\r\n"
                   "  IF (NEW.FechaAlta IS NULL)\r\n"
                   "  THEN NEW.FechaAlta = f_StripTime(\"NOW\");\r\n"
                   "END"),
    QStringLiteral("GRANT ALL ON ENVIOS_CENTRAL TO PUBLIC;"),
    QStringLiteral("ALTER TABLE HISTORICOMOVIMIENTOSCAJA ADD ENVIADO TQVLOGICO, ADD NUMERO_ENVIO TQVID;"),
    QStringLiteral("ALTER TABLE TPV_HISTORICOVALES ADD ENVIADO TQVLOGICO, ADD NUMERO_ENVIO TQVID;"),
    QStringLiteral("INSERT INTO BDV7(OBJID, VERSION, NAME, LASTUPDATE) VALUES (102,1375105,\"Tramexa TPV "
                   "2013\",\"NOW\");"),
};

// Received rows keep their identity once: the last word when two imports of one package, or
// two polls of one store folder, run at the same time. Only where received rows land: a store's
// tills write its own history database, and may record two movements in the same instant.
const std::vector<TClaveUnicaHistorico> ClavesUnicasHistorico = {
    {QStringLiteral("UNQHISTORICOCABECERASTICKET1"), QStringLiteral("tickets"),
     QStringLiteral("HISTORICOCABECERASTICKET"),
     QStringLiteral("ALTER TABLE HISTORICOCABECERASTICKET ADD CONSTRAINT UNQHISTORICOCABECERASTICKET1 "
                    "UNIQUE (TIENDA, CAJA, SERIETICKET, NUMEROTICKET);")},
    // A movement is its till's, instant, type, amount and concept: two real ones of one minute
    // differ in amount or concept.
    {QStringLiteral("UNQHISTORICOMOVIMIENTOSCAJA2"), QStringLiteral("movimientos de caja"),
     QStringLiteral("HISTORICOMOVIMIENTOSCAJA"),
     QStringLiteral("ALTER TABLE HISTORICOMOVIMIENTOSCAJA ADD CONSTRAINT UNQHISTORICOMOVIMIENTOSCAJA2 "
                    "UNIQUE (TIENDA, CAJA, FECHAMOVIMIENTO, TIPOMOVIMIENTO, IMPORTEMOVIMIENTO, CONCEPTO);")},
};

// Keys earlier versions of this program created: the narrower movement key everywhere, and at a
// store every key of the received rows.
const QStringList ClavesAntiguasHistorico = {QStringLiteral("UNQHISTORICOMOVIMIENTOSCAJA1")};

namespace {

// "object TABLE ... is in use": another attachment holds the table; metadata waits for it.
constexpr long kObjetoEnUso = 335544453;

// Why a key could not be created or dropped.
enum class FalloClave { Ninguno, Repetidos, EnUso, Otro };

FalloClave clasificar(const fb::FbError& e)
{
    if (e.hasCode(fb::isc::no_dup) || e.hasCode(fb::isc::unique_key_violation))
        return FalloClave::Repetidos;
    if (e.hasCode(kObjetoEnUso) || e.hasCode(fb::isc::lock_conflict) || e.hasCode(fb::isc::deadlock))
        return FalloClave::EnUso;
    return FalloClave::Otro;
}

// The error of a statement whose object is there already: the statement was applied by an
// earlier, interrupted run.
bool yaAplicada(const fb::FbError& e)
{
    return e.message().contains(QLatin1String("already exists"), Qt::CaseInsensitive) ||
        (e.hasCode(fb::isc::unique_key_violation) && e.message().contains(QLatin1String("RDB$")));
}

QString ejecutar(TContextoSitio& sitio, const QString& sentencia, bool* aplicada,
                 FalloClave* clase = nullptr)
{
    TConexionesSitio& bd = sitio.Conexiones;
    fb::Transaction& tr = bd.IBTransactionHistorico;
    *aplicada = false;
    try {
        bd.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
        tr.ensureStarted();
        bd.IBDBHistorico.executeImmediate(tr, sentencia);
        if (tr.inTransaction())
            tr.commit();
        // Reopened so the next statement sees the changed metadata.
        bd.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
        return QString();
    } catch (const fb::FbError& e) {
        *aplicada = yaAplicada(e);
        if (clase)
            *clase = clasificar(e);
        try {
            if (tr.inTransaction())
                tr.rollback();
        } catch (const std::exception&) {
            // The statement's own failure is the one to tell; its transaction goes with the connection.
        }
        return e.message() + QStringLiteral("\r\n") + sentencia;
    } catch (const std::exception& e) {
        if (clase)
            *clase = FalloClave::Otro;
        try {
            if (tr.inTransaction())
                tr.rollback();
        } catch (const std::exception&) {
            // The statement's own failure is the one to tell; its transaction goes with the connection.
        }
        return QString::fromLocal8Bit(e.what()) + QStringLiteral("\r\n") + sentencia;
    }
}

bool vacio(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            return false;
    return true;
}

} // namespace

QString SentenciaMarcaActualizacion()
{
    return QStringLiteral(
        "SELECT COALESCE(COUNT(OBJID), 0) as OBJID\r\nFROM BDV7\r\nWHERE (NAME = :ParVersion)");
}

QString SentenciaExisteRestriccion()
{
    return QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :ParNombre");
}

bool ActualizacionPendiente(TContextoSitio& sitio)
{
    sitio.Conexiones.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
    fb::Statement q(sitio.Conexiones.IBTransactionHistorico);
    q.prepare(SentenciaMarcaActualizacion());
    q.setString(QStringLiteral("ParVersion"), VersionActualizacionHistorico);
    q.execute();
    const int objid = q.fetch() ? q.value(0).toInt() : 0;
    q.closeCursor();
    return objid == 0;
}

QString EjecutarSQLHistorico(TContextoSitio& sitio, const QString& sentencia)
{
    bool aplicada = false;
    return ejecutar(sitio, sentencia, &aplicada);
}

namespace {

// The module's statements, when the marker row is missing.
QStringList actualizarPendiente(TContextoSitio& sitio)
{
    QStringList fallos;
    bool completa = true;
    const int total = int(SentenciasActualizacionHistorico.size());
    for (int i = 0; i < total; ++i) {
        const bool marca = i == total - 1;
        if (marca && !completa) {
            fallos << QStringLiteral("No se registra la actualización: se repetirá en el próximo arranque.");
            break;
        }
        bool aplicada = false;
        const QString r = ejecutar(sitio, SentenciasActualizacionHistorico.at(i), &aplicada);
        // A statement an interrupted run already applied is done, not failed.
        if (!vacio(r) && !aplicada) {
            fallos << r;
            completa = false;
        }
    }
    return fallos;
}

bool existeRestriccion(TContextoSitio& sitio, const QString& nombre)
{
    fb::Statement q(sitio.Conexiones.IBTransactionHistorico);
    q.prepare(SentenciaExisteRestriccion());
    q.setString(QStringLiteral("ParNombre"), nombre);
    q.execute();
    const bool existe = q.fetch() && q.value(0).toInt() > 0;
    q.closeCursor();
    return existe;
}

} // namespace

namespace {

QString textoEnUso(const QString& accion, const QString& nombre, const QString& tabla)
{
    return QStringLiteral("No se pudo %1 la clave única %2: otro programa está usando la tabla %3. "
                          "Se intentará de nuevo en el próximo arranque.\r\n")
        .arg(accion, nombre, tabla);
}

void quitarClave(TContextoSitio& sitio, const QString& nombre, const QString& tabla, QStringList& fallos)
{
    if (!existeRestriccion(sitio, nombre))
        return;
    bool aplicada = false;
    FalloClave clase = FalloClave::Ninguno;
    const QString r = ejecutar(sitio, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2;").arg(tabla, nombre),
                               &aplicada, &clase);
    if (vacio(r))
        return;
    if (clase == FalloClave::EnUso)
        fallos << textoEnUso(QStringLiteral("quitar"), nombre, tabla) + r;
    else
        fallos << QStringLiteral("No se pudo quitar la clave única %1 de la tabla %2.\r\n").arg(nombre, tabla) + r;
}

} // namespace

QStringList CrearClavesUnicasHistorico(TContextoSitio& sitio)
{
    QStringList fallos;
    sitio.Conexiones.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
    for (const QString& nombre : ClavesAntiguasHistorico)
        quitarClave(sitio, nombre, QStringLiteral("HISTORICOMOVIMIENTOSCAJA"), fallos);
    for (const TClaveUnicaHistorico& c : ClavesUnicasHistorico) {
        if (!sitio.Central) {
            quitarClave(sitio, c.Nombre, c.Tabla, fallos);
            continue;
        }
        if (existeRestriccion(sitio, c.Nombre))
            continue;
        bool aplicada = false;
        FalloClave clase = FalloClave::Ninguno;
        const QString r = ejecutar(sitio, c.Sentencia, &aplicada, &clase);
        if (vacio(r) || aplicada)
            continue;
        switch (clase) {
        case FalloClave::Repetidos:
            // Rows doubled before the key existed stay as they are: which copy goes is the user's call.
            fallos << QStringLiteral("No se pudo crear la clave única %1 de los %2 recibidos: la base de "
                                     "datos histórica tiene %2 repetidos. Mientras falte, dos "
                                     "importaciones a la vez pueden duplicarlos.\r\n")
                          .arg(c.Nombre, c.Que) +
                    r;
            break;
        case FalloClave::EnUso:
            fallos << textoEnUso(QStringLiteral("crear"), c.Nombre, c.Tabla) + r;
            break;
        case FalloClave::Ninguno:
        case FalloClave::Otro:
            fallos << QStringLiteral("No se pudo crear la clave única %1 de los %2 recibidos.\r\n")
                          .arg(c.Nombre, c.Que) +
                    r;
            break;
        }
    }
    return fallos;
}

QStringList ActualizarBDHistorico(TContextoSitio& sitio)
{
    QStringList fallos;
    if (ActualizacionPendiente(sitio))
        fallos = actualizarPendiente(sitio);
    fallos << CrearClavesUnicasHistorico(sitio);
    if (!fallos.isEmpty()) {
        QSaveFile log(FicheroLogActualizacion);
        if (!log.open(QIODevice::WriteOnly) || log.write(fallos.join(QStringLiteral("\r\n")).toUtf8()) < 0 ||
            !log.commit())
            throw Error(QStringLiteral("No se pudo escribir el fichero %1").arg(FicheroLogActualizacion));
        MostrarAviso(QStringLiteral("Error al actualizar la base de datos histórica"),
                     fallos.join(QStringLiteral("\r\n\r\n")));
    }
    return fallos;
}
