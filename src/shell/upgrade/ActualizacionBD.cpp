#include "shell/upgrade/ActualizacionBD.h"
#include "platform/file/GuardadoComprobado.h"
#include "platform/error/Error.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "transfer/engine/ContextoSitio.h"
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QUuid>
#include <functional>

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

// A send of a day reads the day's rows by these dates: without an index each send reads the whole
// history. Where the layout has one starting with the column already, none is added.
const std::vector<TIndiceFechaHistorico> IndicesFechaHistorico = {
    {QStringLiteral("IDXENVIOTICKETSFECHA"), QStringLiteral("HISTORICOCABECERASTICKET"),
     QStringLiteral("FECHAALTA")},
    {QStringLiteral("IDXENVIOMOVIMIENTOSFECHA"), QStringLiteral("HISTORICOMOVIMIENTOSCAJA"),
     QStringLiteral("FECHAMOVIMIENTO")},
    {QStringLiteral("IDXENVIOVALESFECHA"), QStringLiteral("TPV_HISTORICOVALES"),
     QStringLiteral("FECHAALTA_VALE")},
};

// Keys earlier versions of this program created: the narrower movement key everywhere, and at a
// store every key of the received rows.
const QStringList ClavesAntiguasHistorico = {QStringLiteral("UNQHISTORICOMOVIMIENTOSCAJA1")};

namespace {

// "object TABLE ... is in use": another attachment holds the table; metadata waits for it.
constexpr long kObjetoEnUso = 335544453;
// "no permission for ... access": the user may not change the database.
constexpr long kSinPermiso = 335544352;

// The engine's message on one line, the last of a notice: never a statement shown to a user.
QString PalabrasMotor(const QString& mensaje)
{
    QStringList lineas = mensaje.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (QString& l : lineas)
        l = l.trimmed();
    lineas.removeAll(QString());
    return lineas.join(QStringLiteral(" - "));
}

// What failed, for the log (the engine's message and the statement, one entry each) and for the
// user (one Spanish sentence per cause, the engine's words on the line after it).
struct Fallos {
    QStringList log;
    QStringList avisos;
    void anadir(const QString& entrada, const QString& aviso, const QString& motor = {})
    {
        log << entrada;
        avisos << (motor.isEmpty() ? aviso : aviso + QStringLiteral("\r\n") + motor);
    }
};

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

QString ejecutar(TContextoSitio& sitio, const QString& sentencia, bool* aplicada, FalloClave* clase = nullptr,
                 QString* motor = nullptr)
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
        if (motor)
            *motor = PalabrasMotor(e.message());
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
        if (motor)
            *motor = PalabrasMotor(TextoError(e));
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
void actualizarPendiente(TContextoSitio& sitio, Fallos& fallos)
{
    bool completa = true;
    const int total = int(SentenciasActualizacionHistorico.size());
    for (int i = 0; i < total; ++i) {
        const bool marca = i == total - 1;
        if (marca && !completa) {
            const QString t = QStringLiteral(
                "No se registra la actualización: se repetirá en el próximo arranque.");
            fallos.anadir(t, t);
            break;
        }
        bool aplicada = false;
        FalloClave clase = FalloClave::Ninguno;
        QString motor;
        const QString r = ejecutar(sitio, SentenciasActualizacionHistorico.at(i), &aplicada, &clase, &motor);
        // A statement an interrupted run already applied is done, not failed.
        if (!vacio(r) && !aplicada) {
            fallos.anadir(
                r,
                QStringLiteral("No se pudo aplicar el paso %1 de %2 de la actualización de la base de "
                               "datos histórica%3.")
                    .arg(i + 1)
                    .arg(total)
                    .arg(clase == FalloClave::EnUso
                             ? QStringLiteral(": otro programa está usando la tabla que cambia")
                             : QString()),
                motor);
            completa = false;
        }
    }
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

QString textoEnUso(const QString& accion, const QString& nombre, const QString& tabla)
{
    return QStringLiteral("No se pudo %1 la clave única %2: otro programa está usando la tabla %3. "
                          "Se intentará de nuevo en el próximo arranque.")
        .arg(accion, nombre, tabla);
}

void quitarClave(TContextoSitio& sitio, const QString& nombre, const QString& tabla, Fallos& fallos)
{
    if (!existeRestriccion(sitio, nombre))
        return;
    bool aplicada = false;
    FalloClave clase = FalloClave::Ninguno;
    QString motor;
    const QString r = ejecutar(sitio, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2;").arg(tabla, nombre),
                               &aplicada, &clase, &motor);
    if (vacio(r))
        return;
    const QString aviso = clase == FalloClave::EnUso
        ? textoEnUso(QStringLiteral("quitar"), nombre, tabla)
        : QStringLiteral("No se pudo quitar la clave única %1 de la tabla %2.").arg(nombre, tabla);
    fallos.anadir(aviso + QStringLiteral("\r\n") + r, aviso, motor);
}

void crearClaves(TContextoSitio& sitio, Fallos& fallos)
{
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
        QString motor;
        const QString r = ejecutar(sitio, c.Sentencia, &aplicada, &clase, &motor);
        if (vacio(r) || aplicada)
            continue;
        QString aviso;
        switch (clase) {
        case FalloClave::Repetidos:
            // Rows doubled before the key existed stay as they are: which copy goes is the user's call.
            aviso = QStringLiteral("No se pudo crear la clave única %1 de los %2 recibidos: la base de "
                                   "datos histórica tiene %2 repetidos. Mientras falte, dos "
                                   "importaciones a la vez pueden duplicarlos.")
                        .arg(c.Nombre, c.Que);
            break;
        case FalloClave::EnUso:
            aviso = textoEnUso(QStringLiteral("crear"), c.Nombre, c.Tabla);
            break;
        case FalloClave::Ninguno:
        case FalloClave::Otro:
            aviso = QStringLiteral("No se pudo crear la clave única %1 de los %2 recibidos.")
                        .arg(c.Nombre, c.Que);
            break;
        }
        fallos.anadir(aviso + QStringLiteral("\r\n") + r, aviso, motor);
    }
}

} // namespace

QStringList CrearClavesUnicasHistorico(TContextoSitio& sitio)
{
    Fallos fallos;
    crearClaves(sitio, fallos);
    return fallos.log;
}

QString SentenciaIndicesColumna()
{
    return QStringLiteral(
        "SELECT COUNT(*) FROM RDB$INDICES I\r\n"
        "  INNER JOIN RDB$INDEX_SEGMENTS S ON (S.RDB$INDEX_NAME = I.RDB$INDEX_NAME)\r\n"
        "WHERE (I.RDB$RELATION_NAME = :ParTabla) AND (S.RDB$FIELD_NAME = :ParColumna) AND\r\n"
        "      (S.RDB$FIELD_POSITION = 0) AND (COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0)");
}

namespace {

void crearIndicesFecha(TContextoSitio& sitio, Fallos& fallos)
{
    if (sitio.Central) // the head office sends nothing: its imports would only write one more index
        return;
    sitio.Conexiones.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
    for (const TIndiceFechaHistorico& i : IndicesFechaHistorico) {
        {
            fb::Statement q(sitio.Conexiones.IBTransactionHistorico);
            q.prepare(SentenciaIndicesColumna());
            q.setString(QStringLiteral("ParTabla"), i.Tabla);
            q.setString(QStringLiteral("ParColumna"), i.Columna);
            q.execute();
            const bool hay = q.fetch() && q.value(0).toInt() > 0;
            q.closeCursor();
            if (hay)
                continue;
        }
        bool aplicada = false;
        FalloClave clase = FalloClave::Ninguno;
        QString motor;
        const QString r = ejecutar(
            sitio, QStringLiteral("CREATE INDEX %1 ON %2 (%3);").arg(i.Nombre, i.Tabla, i.Columna), &aplicada,
            &clase, &motor);
        if (vacio(r) || aplicada) // another start created it meanwhile
            continue;
        const QString aviso =
            (clase == FalloClave::EnUso
                 ? QStringLiteral("No se pudo crear el índice %1: otro programa está usando la tabla %2. "
                                  "Se intentará de nuevo en el próximo arranque; mientras falte, los "
                                  "envíos de tickets leen todo el histórico.")
                 : QStringLiteral("No se pudo crear el índice %1 de la tabla %2; mientras falte, los "
                                  "envíos de tickets leen todo el histórico."))
                .arg(i.Nombre, i.Tabla);
        fallos.anadir(aviso + QStringLiteral("\r\n") + r, aviso, motor);
    }
}

} // namespace

QStringList CrearIndicesFechaHistorico(TContextoSitio& sitio)
{
    Fallos fallos;
    crearIndicesFecha(sitio, fallos);
    return fallos.log;
}

const QString IndicePendientesHistorico = QStringLiteral("IDXPENDIENTESCLIENTEFECHA");

namespace {

// The poll's memory of the packages it takes from the FTP server (see MemoriaPaquetesFTP.h).
const QString kCrearPaquetesFTP = QStringLiteral("CREATE TABLE PAQUETESFTPRECIBIDOS (\r\n"
                                                 "  CLAVE VARCHAR(64) NOT NULL PRIMARY KEY,\r\n"
                                                 "  CARPETA VARCHAR(255),\r\n"
                                                 "  NOMBRE VARCHAR(255),\r\n"
                                                 "  TAMANO DOUBLE PRECISION,\r\n"
                                                 "  FECHASERVIDOR VARCHAR(14),\r\n"
                                                 "  HUELLA VARCHAR(64),\r\n"
                                                 "  ARCHIVADO SMALLINT,\r\n"
                                                 "  NOMBREARCHIVADO VARCHAR(800),\r\n"
                                                 "  FECHA DATE)");

qint64 contar(fb::Database& db, const QString& sql, const QString& nombre = {})
{
    fb::Transaction tr(db, fb::TransactionParams{true, true, true, true, 0});
    fb::Statement st(tr);
    st.prepare(sql);
    if (st.hasParam(QStringLiteral("Nombre")))
        st.setString(QStringLiteral("Nombre"), nombre);
    st.execute();
    const qint64 n = st.fetch() ? st.value(0).toLongLong() : 0;
    st.closeCursor();
    tr.commit();
    return n;
}

bool hayTabla(fb::Database& db, const QString& tabla)
{
    return contar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Nombre"),
                  tabla) > 0;
}

bool hayIndice(fb::Database& db, const QString& indice)
{
    return contar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :Nombre"),
                  indice) > 0;
}

bool hayFilaBloqueo(fb::Database& db)
{
    return contar(db,
                  QStringLiteral("SELECT COUNT(*) FROM BLOQUEOIMPORTACION WHERE IDBLOQUEOIMPORTACION = 1")) >
        0;
}

// One change, made when `hecho` says it is missing. Its transaction (unless `modo` says not to)
// waits for another start's uncommitted change of the same object, so the second start meets it
// made ("already exists") instead of a conflict; any other failure but a database that cannot be changed is tried again
// a few times (metadata another attachment holds a moment), asking first whether it is made.
// Empty on success, else the cause and the engine's words.
QString aplicar(fb::Database& db, const std::function<bool()>& hecho,
                const std::function<void(fb::Transaction&)>& cambio, FalloClave* clase,
                fb::TransactionParams modo = fb::TransactionParams{}.waitingForLocks(10))
{
    QString motor;
    for (int intento = 0; intento < 5; ++intento) {
        if (hecho())
            return {};
        try {
            fb::Transaction tr(db, modo);
            tr.start();
            cambio(tr);
            tr.commit();
            return {};
        } catch (const fb::FbError& e) {
            *clase = clasificar(e);
            // The cause in Spanish before the engine's words: what the user can change.
            const QString causa = e.hasCode(fb::isc::read_only_database)
                ? QStringLiteral("La base de datos es de solo lectura.\r\n")
                : e.hasCode(kSinPermiso) ? QStringLiteral("El usuario de la base de datos no tiene permiso "
                                                          "para cambiarla.\r\n")
                                         : QString();
            motor = causa + PalabrasMotor(e.message());
            if (hecho())
                return {};
            // A database that cannot be changed stays so; anything else may be another start's
            // change of the same object in flight (a conflict, a duplicate in the system tables).
            if (e.hasCode(fb::isc::read_only_database) || e.hasCode(kSinPermiso))
                return motor;
        }
        QThread::msleep(100 * (intento + 1));
    }
    return motor;
}

void ddl(fb::Database& db, fb::Transaction& tr, const QStringList& sentencias)
{
    for (const QString& s : sentencias)
        db.executeImmediate(tr, s);
}

} // namespace

QStringList CrearTablasGestion(fb::Database& db)
{
    QStringList fallos;
    FalloClave clase = FalloClave::Ninguno;
    const QString ruta = db.path();
    const QString motivo = QStringLiteral(" Mientras falte, la importación de datos no puede ejecutarse con "
                                          "seguridad y no se realiza.");
    QString r = aplicar(
        db, [&] { return hayTabla(db, QStringLiteral("BLOQUEOIMPORTACION")); },
        [&](fb::Transaction& tr) { ddl(db, tr, {traspasos::SentenciaCrearTablaBloqueo()}); }, &clase);
    if (r.isEmpty()) {
        // Its own transaction: the grant needs the table committed.
        try {
            db.executeImmediate(QStringLiteral("GRANT ALL ON BLOQUEOIMPORTACION TO PUBLIC"));
        } catch (const fb::FbError&) {
            // Only the users other than its maker need it; they are told by the import if so.
        }
        r = aplicar(
            db, [&] { return hayFilaBloqueo(db); },
            [&](fb::Transaction& tr) {
                fb::Statement st(tr);
                st.prepare(
                    QStringLiteral("INSERT INTO BLOQUEOIMPORTACION (IDBLOQUEOIMPORTACION, IDBASEDATOS) "
                                   "VALUES (1, :Id)"));
                st.setString(QStringLiteral("Id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
                st.execute();
            },
            &clase);
        if (!r.isEmpty())
            fallos << QStringLiteral("No se pudo añadir la fila de la tabla BLOQUEOIMPORTACION de la base de "
                                     "datos %1 (la reserva de las importaciones).%2\r\n%3")
                          .arg(ruta, motivo, r);
    } else {
        fallos << QStringLiteral("No se pudo crear la tabla BLOQUEOIMPORTACION en la base de datos %1 (la "
                                 "reserva de las importaciones).%2\r\n%3")
                      .arg(ruta, motivo, r);
    }
    return fallos;
}

QStringList CrearTablasHistorico(fb::Database& db, bool central)
{
    QStringList fallos;
    if (!central) // the poll and the delivery notes are the head office's
        return fallos;
    const QString ruta = db.path();
    FalloClave clase = FalloClave::Ninguno;
    QString r = aplicar(
        db, [&] { return hayTabla(db, QStringLiteral("PAQUETESFTPRECIBIDOS")); },
        [&](fb::Transaction& tr) { ddl(db, tr, {kCrearPaquetesFTP}); }, &clase);
    if (r.isEmpty()) {
        try {
            db.executeImmediate(QStringLiteral("GRANT ALL ON PAQUETESFTPRECIBIDOS TO PUBLIC"));
        } catch (const fb::FbError&) {
            // Only the users other than its maker need it; the poll says so if so.
        }
    } else {
        fallos << QStringLiteral("No se pudo crear la tabla PAQUETESFTPRECIBIDOS en la base de datos %1 (los "
                                 "paquetes recibidos por FTP). Mientras falte, la comprobación del FTP no "
                                 "puede recoger los paquetes con seguridad y no se realiza.\r\n%2")
                      .arg(ruta, r);
    }
    clase = FalloClave::Ninguno;
    r = aplicar(
        db, [&] { return hayIndice(db, IndicePendientesHistorico); },
        [&](fb::Transaction& tr) {
            ddl(db, tr,
                {QStringLiteral("CREATE INDEX %1 ON HISTORICOCABECERASTICKET (CODIGOCLIENTE, FECHAALTA)")
                     .arg(IndicePendientesHistorico)});
        },
        // A table the tills' or the polls' transactions hold is not waited for: said, and tried
        // again at the next start.
        &clase, fb::TransactionParams{});
    if (!r.isEmpty())
        fallos << QStringLiteral("No se pudo crear el índice %1 de la tabla HISTORICOCABECERASTICKET%2. "
                                 "Mientras falte, la lista de tickets pendientes tarda más en mostrarse.%3"
                                 "\r\n%4")
                      .arg(IndicePendientesHistorico,
                           clase == FalloClave::EnUso ? QStringLiteral(": otro programa está usando la tabla")
                                                      : QString(),
                           clase == FalloClave::EnUso
                               ? QStringLiteral(" Se intentará de nuevo en el próximo arranque.")
                               : QString(),
                           r);
    return fallos;
}

QStringList ActualizarBDGestion(TContextoSitio& sitio)
{
    const QString ruta = sitio.Parametros.RutaBDV7;
    if (ruta.trimmed().isEmpty())
        return {};
    fb::Database db;
    try {
        db.attach(ruta, sitio.Conexiones.UsuarioBD, sitio.Conexiones.ClaveBD);
    } catch (const std::exception&) {
        return {};
    }
    QStringList fallos;
    try {
        fallos = CrearTablasGestion(db);
    } catch (const std::exception& e) {
        fallos << QStringLiteral("No se pudo comprobar la base de datos %1 al arrancar: la importación de "
                                 "datos no puede ejecutarse con seguridad.\r\n%2")
                      .arg(ruta, PalabrasMotor(TextoError(e)));
    }
    try {
        db.detach();
    } catch (const std::exception&) {
    }
    if (!fallos.isEmpty()) {
        MostrarAviso(QStringLiteral("Error al actualizar la base de datos de gestión"),
                     fallos.join(QStringLiteral("\r\n\r\n")));
    }
    return fallos;
}

QStringList ActualizarBDHistorico(TContextoSitio& sitio)
{
    Fallos fallos;
    if (ActualizacionPendiente(sitio))
        actualizarPendiente(sitio, fallos);
    crearClaves(sitio, fallos);
    crearIndicesFecha(sitio, fallos);
    sitio.Conexiones.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
    for (const QString& f : CrearTablasHistorico(sitio.Conexiones.IBDBHistorico, sitio.Central))
        fallos.anadir(f, f);
    if (!fallos.log.isEmpty()) {
        QSaveFile log(FicheroLogActualizacion);
        if (log.open(QIODevice::WriteOnly))
            log.write(fallos.log.join(QStringLiteral("\r\n")).toUtf8());
        const QString fallo = fichero::ConfirmarGuardado(log);
        if (!fallo.isEmpty())
            throw Error(QStringLiteral("No se pudo escribir el fichero %1: %2").arg(FicheroLogActualizacion, fallo));
        // The statements stay in the log; the user reads what failed and what happens next.
        MostrarAviso(QStringLiteral("Error al actualizar la base de datos histórica"),
                     fallos.avisos.join(QStringLiteral("\r\n\r\n")) +
                         QStringLiteral("\r\n\r\nDetalles en el fichero %1.").arg(FicheroLogActualizacion));
    }
    return fallos.log;
}
