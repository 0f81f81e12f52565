#include "transfer/engine/BloqueoImportacion.h"
#include "platform/error/TextosError.h"

namespace traspasos {

QString SentenciaCrearTablaBloqueo()
{
    // EQUIPO, PROCESO and ARRANQUE are no longer read or written; kept so that one layout serves
    // the databases earlier versions made.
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
        fallo_ = TextoError(e);
    }
}

void TBloqueoImportacion::tomar()
{
    // Read committed and NO WAIT: a row another attachment has changed and not ended is a
    // conflict at once; one it has ended is free. A held row is a live holder: the engine lets
    // it go with the holder's attachment, whatever ended it.
    tr_.start();
    try {
        fb::Statement st(tr_);
        st.prepare(QStringLiteral("UPDATE BLOQUEOIMPORTACION SET IDBASEDATOS = IDBASEDATOS "
                                  "WHERE IDBLOQUEOIMPORTACION = 1"));
        st.execute();
        if (st.rowsAffected() == 0) {
            tr_.rollback();
            estado_ = Estado::Fallido;
            fallo_ = TextoTablaBloqueoSinFila(db_.path());
            return;
        }
        fb::Statement id(tr_);
        id.prepare(
            QStringLiteral("SELECT IDBASEDATOS FROM BLOQUEOIMPORTACION WHERE IDBLOQUEOIMPORTACION = 1"));
        id.execute();
        if (id.fetch())
            id_ = id.value(0).toString().trimmed();
        id.closeCursor();
        estado_ = Estado::Obtenido;
    } catch (const fb::FbError& e) {
        tr_.rollback();
        if (e.rowHeld()) {
            estado_ = Estado::Ocupado;
            return;
        }
        estado_ = Estado::Fallido;
        // Made by the start's upgrade only: a road never creates a table.
        fallo_ = e.hasCode(fb::isc::dsql_relation_err) ? TextoSinTablaBloqueo(db_.path()) : TextoError(e);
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

QString TextoSinTablaBloqueo(const QString& rutaBD)
{
    return QStringLiteral("La base de datos %1 no tiene la tabla BLOQUEOIMPORTACION, con la que una "
                          "importación se reserva la base de datos: la crea el arranque del programa, "
                          "que no pudo hacerlo (vea su aviso). Sin ella la importación no puede "
                          "ejecutarse con seguridad.")
        .arg(rutaBD);
}

QString TextoTablaBloqueoSinFila(const QString& rutaBD)
{
    return QStringLiteral("La tabla BLOQUEOIMPORTACION de la base de datos %1 no tiene su fila: la pone "
                          "el arranque del programa, que no pudo hacerlo (vea su aviso). Sin ella la "
                          "importación no puede ejecutarse con seguridad.")
        .arg(rutaBD);
}

QString TextoSinBloqueo(const QString& rutaBD, const QString& motivo)
{
    return QStringLiteral("No se ha podido reservar la base de datos %1 para la importación: %2\r\n"
                          "No se ha importado ningún dato.")
        .arg(rutaBD, motivo);
}

} // namespace traspasos
