/*
 * Keeps the record of FTP packages that all polls share, in a table of the history database. Abrir
 * attaches and checks that the table exists, and Comprobar checks its columns. Tomar hashes folder
 * and name into a key, reads any row already there, then holds that row in a transaction it has
 * not committed, kept by the returned TTomaPaquete. Terminar deletes the row and Recordar rewrites
 * it; both commit and end the hold, while Soltar or destruction rolls back. Failures come out as
 * ErrorMemoriaPaquetes with the text Fallo builds, and Avisar warns only once per object.
 */
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include "platform/error/TextosError.h"
#include "transfer/engine/Avisos.h"
#include <QCryptographicHash>
#include <QUrl>

namespace {

// Folder and name, whatever characters they hold, as a key the connection can carry.
QString claveDe(const QString& carpeta, const QString& nombre)
{
    // SHA-256 in hex gives 64 characters in 0-9 and a-f, whatever the input holds. The newline
    // between the two parts keeps folder "ab" with name "c" apart from folder "a" with name "bc".
    return QString::fromLatin1(
        QCryptographicHash::hash((carpeta + QLatin1Char('\n') + nombre).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

// What a person reading the table is shown: what Latin-1 cannot hold becomes "?".
QString legible(const QString& t)
{
    // The text is cut to 255 characters before the replacing. For example "Tienda\tÑ€" becomes
    // "Tienda?Ñ?": the tab is below 0x20, Ñ fits in Latin-1 and € does not. Only CARPETA and
    // NOMBRE get this text, and rows are matched by their key, so nothing lost here affects
    // lookups.
    QString r = t.left(255);
    for (QChar& c : r)
        if (c.unicode() > 0xff || c.unicode() < 0x20)
            c = QLatin1Char('?');
    return r;
}

// Another poll holds the row: a lock it has not let go, or its insert not committed yet.
bool deOtro(const fb::FbError& e)
{
    // In these three cases Tomar returns nullptr and the package is left to the other poll. Any
    // other engine error is thrown.
    return e.rowHeld() || e.hasCode(fb::isc::unique_key_violation) || e.hasCode(fb::isc::no_dup);
}

// "\r\n", "\n" and "\r" each become a space, then simplified() merges the spaces and trims. For
// example "lock\r\n  conflict\n" gives "lock conflict", which Fallo places after its own line
// break.
QString enUnaLinea(QString t)
{
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.simplified();
}

} // namespace

const QString TMemoriaPaquetesFTP::Tabla = QStringLiteral("PAQUETESFTPRECIBIDOS");

TMemoriaPaquetesFTP::~TMemoriaPaquetesFTP()
{
    // Detaching can throw, and a destructor must not let that out, so the error is swallowed here.
    try {
        if (db_.connected())
            db_.detach();
    } catch (const std::exception&) {
        // A connection already lost has nothing left to keep.
    }
}

QString TMemoriaPaquetesFTP::Fallo(const std::exception& e) const
{
    // An ErrorMemoriaPaquetes already carries a text built here. Passing it through as it is stops
    // the catch blocks that wrap again (Comprobar, Abrir, terminar) from naming the table twice.
    if (dynamic_cast<const ErrorMemoriaPaquetes*>(&e))
        return QString::fromUtf8(e.what());
    // The engine's own words, on a line of their own: the texts chosen by its error code belong
    // to the management tables (an exception of a trigger here is no till's).
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    const QString causa = bd ? enUnaLinea(bd->message()) : enUnaLinea(TextoError(e));
    return QStringLiteral("No se puede usar la tabla %1 de la base de datos %2 (los paquetes recibidos "
                          "por FTP):\r\n%3")
        .arg(Tabla, ruta_, causa);
}

void TMemoriaPaquetesFTP::Comprobar()
{
    try {
        if (!db_.connected())
            throw Error(QStringLiteral("no hay conexión con la base de datos"));
        fb::Transaction tr(db_, fb::TransactionParams{});
        tr.start();
        fb::Statement st(tr);
        // WHERE 1 = 0 reads no rows. Prepare and execute still fail when the table or any of the
        // nine listed columns is missing, so the table's shape is checked without reading its
        // data.
        st.prepare(QStringLiteral("SELECT CLAVE, CARPETA, NOMBRE, TAMANO, FECHASERVIDOR, HUELLA, ARCHIVADO, "
                                  "NOMBREARCHIVADO, FECHA FROM %1 WHERE 1 = 0")
                       .arg(Tabla));
        st.execute();
        st.fetch();
        st.closeCursor();
        tr.commit();
    } catch (const std::exception& e) {
        throw ErrorMemoriaPaquetes(Fallo(e));
    }
}

void TMemoriaPaquetesFTP::Avisar(const std::exception& e)
{
    if (dicho_)
        return;
    dicho_ = true;
    avisos_.Advertencia(Fallo(e));
}

void TMemoriaPaquetesFTP::Abrir(const QString& ruta, const QString& usuario, const QString& clave)
{
    // Set before the checks, so even the failure for an empty path names the path that was given.
    ruta_ = ruta;
    try {
        if (ruta.trimmed().isEmpty())
            throw Error(QStringLiteral("No se ha indicado la base de datos histórica."));
        // A connection that is already attached is reused. Calling Abrir a second time only checks
        // the table again.
        if (!db_.connected())
            db_.attach(ruta, usuario, clave);
        // Made by the start's upgrade of the history database; a poll never makes a table.
        fb::Transaction tr(db_, fb::TransactionParams{});
        tr.start();
        fb::Statement st(tr);
        st.prepare(
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(Tabla));
        st.execute();
        const bool hay = st.fetch() && st.value(0).toLongLong() > 0;
        st.closeCursor();
        tr.commit();
        if (!hay)
            throw Error(QStringLiteral("la tabla no existe; la crea el arranque del programa, que no pudo "
                                       "hacerlo (vea su aviso)"));
    } catch (const std::exception& e) {
        throw ErrorMemoriaPaquetes(Fallo(e));
    }
}

std::unique_ptr<TTomaPaquete> TMemoriaPaquetesFTP::Tomar(const QString& carpeta, const QString& nombre)
{
    if (!db_.connected())
        throw ErrorMemoriaPaquetes(Fallo(Error(QStringLiteral("no hay conexión con la base de datos"))));
    // The key is computed once and used by every statement of this hold, including the later
    // Terminar or Recordar.
    std::unique_ptr<TTomaPaquete> toma(new TTomaPaquete(*this, claveDe(carpeta, nombre)));
    try {
        toma->tr_ = std::make_unique<fb::Transaction>(db_, fb::TransactionParams{});
        toma->tr_->start();
        fb::Statement sel(*toma->tr_);
        sel.prepare(QStringLiteral("SELECT TAMANO, HUELLA, ARCHIVADO, NOMBREARCHIVADO FROM %1 "
                                   "WHERE CLAVE = :Clave")
                        .arg(Tabla));
        sel.setString(QStringLiteral("Clave"), toma->clave_);
        sel.execute();
        if (sel.fetch()) {
            toma->recordado_ = true;
            TPaqueteRecordado& r = toma->anterior_;
            // A NULL size becomes -1, the same value Recordar writes as NULL, so a missing size
            // survives the round trip.
            r.tamano = sel.isNull(0) ? -1 : qint64(sel.value(0).toDouble());
            r.huella = sel.value(1).toString().trimmed();
            r.archivado = sel.value(2).toInt() != 0;
            // Recordar stores this name percent-encoded. Decoding it here gives back characters
            // that a Latin-1 column could not hold.
            r.nombreArchivado = QUrl::fromPercentEncoding(sel.value(3).toString().toLatin1());
        }
        sel.closeCursor();
        fb::Statement st(*toma->tr_);
        if (toma->recordado_) {
            // Held from here on: another poll's update or delete meets the lock.
            st.prepare(QStringLiteral("UPDATE %1 SET CLAVE = CLAVE WHERE CLAVE = :Clave").arg(Tabla));
            st.setString(QStringLiteral("Clave"), toma->clave_);
            st.execute();
            // Another poll's Terminar deleted and committed the row between the select and this
            // update. The package is skipped, not re-inserted.
            if (st.rowsAffected() == 0) { // another poll has just finished it
                toma->tr_->rollback();
                return nullptr;
            }
        } else {
            // The new row stays uncommitted. A second poll inserting the same key meets it as a
            // held row or a unique-key violation, which deOtro recognises.
            st.prepare(QStringLiteral("INSERT INTO %1 (CLAVE, CARPETA, NOMBRE, ARCHIVADO) VALUES (:Clave, "
                                      ":Carpeta, :Nombre, 0)")
                           .arg(Tabla));
            st.setString(QStringLiteral("Clave"), toma->clave_);
            st.setString(QStringLiteral("Carpeta"), legible(carpeta));
            st.setString(QStringLiteral("Nombre"), legible(nombre));
            st.execute();
        }
    } catch (const fb::FbError& e) {
        if (deOtro(e)) {
            try {
                // A failed rollback is ignored: returning nullptr still leaves the package to the
                // other poll.
                toma->tr_->rollback();
            } catch (const std::exception&) {
            }
            return nullptr;
        }
        throw ErrorMemoriaPaquetes(Fallo(e));
    } catch (const std::exception& e) {
        throw ErrorMemoriaPaquetes(Fallo(e));
    }
    // tr_ is still open here, so the row stays held for as long as the returned object lives.
    return toma;
}

TTomaPaquete::TTomaPaquete(TMemoriaPaquetesFTP& memoria, QString clave)
    : memoria_(memoria), clave_(std::move(clave))
{
}

TTomaPaquete::~TTomaPaquete()
{
    Soltar();
}

void TTomaPaquete::Soltar()
{
    // terminar resets tr_ after it commits, so Soltar after Terminar or Recordar does nothing.
    if (tr_ && tr_->inTransaction()) {
        try {
            tr_->rollback();
        } catch (const std::exception&) {
            // The connection is gone, and the lock with it.
        }
    }
    tr_.reset();
}

void TTomaPaquete::terminar(const std::function<void(fb::Transaction&)>& cambio)
{
    // A second Terminar or Recordar on the same hold, or one after Soltar, ends up here and
    // throws.
    if (!tr_ || !tr_->inTransaction())
        throw ErrorMemoriaPaquetes(
            memoria_.Fallo(Error(QStringLiteral("el paquete ya no está tomado por esta comprobación"))));
    try {
        cambio(*tr_);
        tr_->commit();
        tr_.reset();
    } catch (const std::exception& e) {
        // The rollback puts the row back to its committed state and drops the lock before the
        // failure is thrown.
        Soltar();
        throw ErrorMemoriaPaquetes(memoria_.Fallo(e));
    }
}

void TTomaPaquete::Terminar()
{
    terminar([this](fb::Transaction& tr) {
        fb::Statement st(tr);
        // After this commit a later Tomar of the same folder and name finds no row and inserts a
        // fresh one.
        st.prepare(QStringLiteral("DELETE FROM %1 WHERE CLAVE = :Clave").arg(TMemoriaPaquetesFTP::Tabla));
        st.setString(QStringLiteral("Clave"), clave_);
        st.execute();
    });
}

void TTomaPaquete::Recordar(const TPaqueteRecordado& p)
{
    terminar([&](fb::Transaction& tr) {
        fb::Statement st(tr);
        st.prepare(
            QStringLiteral("UPDATE %1 SET TAMANO = :Tamano, FECHASERVIDOR = :FechaServidor, HUELLA = "
                           ":Huella, ARCHIVADO = :Archivado, NOMBREARCHIVADO = :NombreArchivado, FECHA = "
                           ":Fecha WHERE CLAVE = :Clave")
                .arg(TMemoriaPaquetesFTP::Tabla));
        // A negative size is stored as NULL, which Tomar reads back as -1.
        if (p.tamano < 0)
            st.setNull(QStringLiteral("Tamano"));
        else
            st.setDouble(QStringLiteral("Tamano"), double(p.tamano));
        // Only the hash tells a package's bytes: the server's time is no longer kept.
        st.setNull(QStringLiteral("FechaServidor"));
        st.setString(QStringLiteral("Huella"), p.huella);
        st.setInt(QStringLiteral("Archivado"), p.archivado ? 1 : 0);
        st.setString(QStringLiteral("NombreArchivado"),
                     QString::fromLatin1(QUrl::toPercentEncoding(p.nombreArchivado)));
        st.setDateTime(QStringLiteral("Fecha"), QDateTime::currentDateTime());
        st.setString(QStringLiteral("Clave"), clave_);
        st.execute();
        // Updating anterior_ makes Recordado() report what was just written, without reading the
        // row again.
        anterior_ = p;
        recordado_ = true;
    });
}
