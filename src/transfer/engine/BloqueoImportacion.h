#pragma once
// One master-data import at a time per management database, whatever machine, program folder or
// spelling of the path reaches it: the importing process holds, on an attachment of its own, an
// uncommitted change of the one row of BLOQUEOIMPORTACION, taken NO WAIT. The engine drops it
// with the attachment, so a killed process, or its machine gone, leaves nothing to clear, and a
// held row always means a live holder. The table and its row are made by the start's upgrade of
// the management database; without them no import runs.
#include "platform/fb/Fb.h"
#include <QString>

namespace traspasos {

class TBloqueoImportacion {
public:
    // Attaches to `ruta` and takes the row. Never waits: the jobs must not.
    TBloqueoImportacion(const QString& ruta, const QString& usuario, const QString& clave);
    ~TBloqueoImportacion();
    TBloqueoImportacion(const TBloqueoImportacion&) = delete;
    TBloqueoImportacion& operator=(const TBloqueoImportacion&) = delete;

    bool Obtenido() const { return estado_ == Estado::Obtenido; }
    // Another attachment holds it: an import runs on this database.
    bool Ocupado() const { return estado_ == Estado::Ocupado; }
    // Why it could not be taken (the database unreachable or read-only, the table or its row not
    // made), or empty.
    const QString& Fallo() const { return fallo_; }
    // The database's own id, kept in the row: names the work folders of its imports.
    const QString& IdBaseDatos() const { return id_; }
    // Lets it go before the end of the object (rolled back: the row keeps nothing of the run).
    void Liberar();

private:
    enum class Estado { Obtenido, Ocupado, Fallido };
    void tomar();
    fb::Database db_;
    fb::Transaction tr_{db_};
    Estado estado_ = Estado::Fallido;
    QString fallo_;
    QString id_;
};

// "Otra importación de datos está en curso en <base de datos>; inténtelo más tarde"
QString TextoImportacionEnCurso(const QString& rutaBD);
// The table or its row is missing: the start's upgrade could not make it.
QString TextoSinTablaBloqueo(const QString& rutaBD);
QString TextoTablaBloqueoSinFila(const QString& rutaBD);
// The import could not reserve the database for itself: it does not run.
QString TextoSinBloqueo(const QString& rutaBD, const QString& motivo);

// The table of the lock, as the management database's upgrade makes it.
QString SentenciaCrearTablaBloqueo();

} // namespace traspasos
