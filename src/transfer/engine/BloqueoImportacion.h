#pragma once
// One master-data import at a time per management database, whatever machine, program folder or
// spelling of the path reaches it: the importing process holds, on an attachment of its own, an
// uncommitted change of the one row of BLOQUEOIMPORTACION, taken NO WAIT. The engine drops it
// with the attachment, so a killed process, or its machine gone, leaves nothing to clear.
#include "platform/fb/Fb.h"
#include <QString>

namespace traspasos {

class TBloqueoImportacion {
public:
    // Attaches to `ruta` and takes the row, making the table and its row when missing. Never
    // waits: the jobs must not.
    TBloqueoImportacion(const QString& ruta, const QString& usuario, const QString& clave);
    ~TBloqueoImportacion();
    TBloqueoImportacion(const TBloqueoImportacion&) = delete;
    TBloqueoImportacion& operator=(const TBloqueoImportacion&) = delete;

    bool Obtenido() const { return estado_ == Estado::Obtenido; }
    // Another attachment holds it: an import runs on this database.
    bool Ocupado() const { return estado_ == Estado::Ocupado; }
    // Held, but by a process of this machine that is known to have ended: the engine has not
    // let its lock go yet (it judges by process id, and that id now runs another program).
    // What the lock guards against cannot happen; the lock itself stays until the engine sees it.
    bool TitularTerminado();
    // Why it could not even be tried (the database unreachable, the table not made), or empty.
    const QString& Fallo() const { return fallo_; }
    // The database's own id, kept in the row: names the work folders of its imports.
    const QString& IdBaseDatos() const { return id_; }
    // Lets it go before the end of the object (rolled back: the row keeps nothing of the run).
    void Liberar();

private:
    enum class Estado { Obtenido, Ocupado, Fallido };
    void tomar();
    void apuntarTitular();
    fb::Database db_;
    fb::Transaction tr_{db_};
    Estado estado_ = Estado::Fallido;
    QString fallo_;
    QString id_;
};

// "Otra importación de datos está en curso en <base de datos>; inténtelo más tarde"
QString TextoImportacionEnCurso(const QString& rutaBD);
// The import could not reserve the database for itself: it does not run.
QString TextoSinBloqueo(const QString& rutaBD, const QString& motivo);

// The table of the lock, as the management database's upgrade makes it.
QString SentenciaCrearTablaBloqueo();

} // namespace traspasos
