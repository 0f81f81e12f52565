#include "transfer/engine/BloqueoImportacion.h"
#include "platform/error/TextosError.h"
#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

namespace traspasos {

namespace {

const QString kTabla = QStringLiteral("BLOQUEOIMPORTACION");

bool existeTabla(fb::Database& db)
{
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Tabla"));
    st.setString(QStringLiteral("Tabla"), kTabla);
    st.execute();
    const bool existe = st.fetch() && st.value(0).toInt() > 0;
    st.closeCursor();
    tr.commit();
    return existe;
}

// The table and its one row, made once by whichever process needs them first. Two making them
// at once: the second one's failure is no failure when the first one's is there.
void prepararTabla(fb::Database& db)
{
    if (!existeTabla(db)) {
        try {
            db.executeImmediate(SentenciaCrearTablaBloqueo());
        } catch (const fb::FbError&) {
            // Another process is making it at the same moment: its table shows once its DDL
            // commits, a moment later.
            bool hecha = existeTabla(db);
            for (int i = 0; !hecha && i < 50; ++i) {
                QThread::msleep(100);
                hecha = existeTabla(db);
            }
            if (!hecha)
                throw;
        }
    }
    fb::Transaction tr(db);
    try {
        fb::Statement st(tr);
        st.prepare(QStringLiteral("INSERT INTO BLOQUEOIMPORTACION (IDBLOQUEOIMPORTACION, IDBASEDATOS) "
                                  "SELECT 1, :Id FROM RDB$DATABASE WHERE NOT EXISTS "
                                  "(SELECT 1 FROM BLOQUEOIMPORTACION WHERE IDBLOQUEOIMPORTACION = 1)"));
        st.setString(QStringLiteral("Id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        st.execute();
        tr.commit();
    } catch (const fb::FbError& e) {
        tr.rollback();
        // Another process put it there just now.
        if (!e.rowHeld() && !e.hasCode(fb::isc::unique_key_violation) && !e.hasCode(fb::isc::no_dup))
            throw;
    }
}

// Who a process is on this machine: its id, the boot and its start within it. A process id
// given to another process later (a reboot, or just many processes) names another start.
QString arranque(qint64 pid)
{
    QFile arranque(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!arranque.open(QIODevice::ReadOnly) || !estado.open(QIODevice::ReadOnly))
        return {};
    const QByteArray st = estado.readAll();
    // The fields after the name, which is in parentheses and may hold blanks: start time is
    // the 22nd field, the 20th after the name.
    const QList<QByteArray> campos = st.mid(st.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 20)
        return {};
    return QString::fromLatin1(arranque.readAll().trimmed() + '/' + campos.at(19));
}

QString equipo()
{
    return QSysInfo::machineHostName().left(64);
}

} // namespace

QString SentenciaCrearTablaBloqueo()
{
    return QStringLiteral("CREATE TABLE BLOQUEOIMPORTACION (\r\n"
                          "  IDBLOQUEOIMPORTACION INTEGER NOT NULL,\r\n"
                          "  IDBASEDATOS VARCHAR(40),\r\n"
                          "  EQUIPO VARCHAR(64),\r\n"
                          "  PROCESO INTEGER,\r\n"
                          "  ARRANQUE VARCHAR(80),\r\n"
                          "  CONSTRAINT PKBLOQUEOIMPORTACION PRIMARY KEY (IDBLOQUEOIMPORTACION))");
}

TBloqueoImportacion::TBloqueoImportacion(const QString& ruta, const QString& usuario, const QString& clave)
{
    try {
        db_.attach(ruta, usuario, clave);
        tomar();
    } catch (const std::exception& e) {
        estado_ = Estado::Fallido;
        fallo_ = TextoError(e).simplified();
    }
}

void TBloqueoImportacion::tomar()
{
    // Read committed and NO WAIT: a row another attachment has changed and not ended is a
    // conflict at once; one it has ended is free.
    tr_.setDefaultAction(fb::EndAction::Rollback);
    for (int intento = 0; intento < 2; ++intento) {
        tr_.start();
        try {
            fb::Statement st(tr_);
            st.prepare(QStringLiteral("UPDATE BLOQUEOIMPORTACION SET IDBASEDATOS = IDBASEDATOS "
                                      "WHERE IDBLOQUEOIMPORTACION = 1"));
            st.execute();
            if (st.rowsAffected() > 0) {
                fb::Statement id(tr_);
                id.prepare(QStringLiteral(
                    "SELECT IDBASEDATOS FROM BLOQUEOIMPORTACION WHERE IDBLOQUEOIMPORTACION = 1"));
                id.execute();
                if (id.fetch())
                    id_ = id.value(0).toString().trimmed();
                id.closeCursor();
                estado_ = Estado::Obtenido;
                apuntarTitular();
                return;
            }
        } catch (const fb::FbError& e) {
            tr_.rollback();
            if (e.rowHeld()) {
                estado_ = Estado::Ocupado;
                return;
            }
            // A database the upgrade has not reached yet.
            if (intento > 0 || !e.hasCode(fb::isc::dsql_relation_err))
                throw;
            prepararTabla(db_);
            continue;
        }
        tr_.rollback();
        if (intento == 0)
            prepararTabla(db_);
    }
    // The row is there for another process that has not committed it yet: it is importing.
    estado_ = Estado::Ocupado;
}

// Row 2, committed: the machine and process of the last holder, for those who meet the lock
// held and must know whether that holder still runs (TitularTerminado). Only a holder writes
// it, so it never waits; a failure leaves the lock as good.
void TBloqueoImportacion::apuntarTitular()
{
    fb::Transaction tr(db_);
    try {
        fb::Statement st(tr);
        st.prepare(QStringLiteral(
            "UPDATE OR INSERT INTO BLOQUEOIMPORTACION (IDBLOQUEOIMPORTACION, EQUIPO, PROCESO, "
            "ARRANQUE) VALUES (2, :Equipo, :Proceso, :Arranque) MATCHING (IDBLOQUEOIMPORTACION)"));
        const qint64 pid = QCoreApplication::applicationPid();
        st.setString(QStringLiteral("Equipo"), equipo());
        st.setInt(QStringLiteral("Proceso"), pid);
        st.setString(QStringLiteral("Arranque"), arranque(pid));
        st.execute();
        tr.commit();
    } catch (const std::exception&) {
        try {
            tr.rollback();
        } catch (const std::exception&) {
        }
    }
}

bool TBloqueoImportacion::TitularTerminado()
{
    if (estado_ != Estado::Ocupado || !db_.connected())
        return false;
    try {
        fb::Transaction tr(db_);
        fb::Statement st(tr);
        st.prepare(QStringLiteral("SELECT EQUIPO, PROCESO, ARRANQUE FROM BLOQUEOIMPORTACION "
                                  "WHERE IDBLOQUEOIMPORTACION = 2"));
        st.execute();
        bool terminado = false;
        if (st.fetch() && st.value(0).toString().trimmed() == equipo()) {
            const QString apuntado = st.value(2).toString().trimmed();
            terminado = !apuntado.isEmpty() && arranque(st.value(1).toLongLong()) != apuntado;
        }
        st.closeCursor();
        tr.commit();
        return terminado;
    } catch (const std::exception&) {
        return false;
    }
}

void TBloqueoImportacion::Liberar()
{
    try {
        if (tr_.inTransaction())
            tr_.rollback();
        if (db_.connected())
            db_.detach();
    } catch (const std::exception&) {
        // A connection already lost holds nothing any more.
    }
    if (estado_ == Estado::Obtenido)
        estado_ = Estado::Fallido;
}

TBloqueoImportacion::~TBloqueoImportacion()
{
    Liberar();
}

QString TextoImportacionEnCurso(const QString& rutaBD)
{
    return QStringLiteral("Otra importación de datos está en curso en %1; inténtelo más tarde").arg(rutaBD);
}

QString TextoSinBloqueo(const QString& rutaBD, const QString& motivo)
{
    return QStringLiteral("No se ha podido reservar la base de datos %1 para la importación: %2\r\n"
                          "No se ha importado ningún dato.")
        .arg(rutaBD, motivo);
}

} // namespace traspasos
