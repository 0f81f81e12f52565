#pragma once
#include "platform/net/ErrorRed.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace net {

struct CuentaFtp {
    QString servidor;
    int puerto = 21;
    QString usuario; // empty: anonymous
    QString clave;
    TiemposRed tiempos = tiemposRedPorDefecto();
    bool pasivo = true; // false: active mode, the server connects back to us
};

// FTP client over one control connection, kept between calls and closed with QUIT when the
// client is destroyed. Folders are relative to the login folder unless they start with "/".
// Transfers use the image type, and passive data connections unless the account asks for
// active ones.
class FtpCliente {
public:
    explicit FtpCliente(CuentaFtp cuenta);
    ~FtpCliente();
    FtpCliente(const FtpCliente&) = delete;
    FtpCliente& operator=(const FtpCliente&) = delete;

    const CuentaFtp& cuenta() const { return cuenta_; }
    void setProgreso(ProgresoRed p) { progreso_ = std::move(p); }
    void setTraza(TrazaRed t) { traza_ = std::move(t); }     // every command and reply line
    void setPasivo(bool pasivo) { cuenta_.pasivo = pasivo; } // from the next transfer on

    // Logs in and enters the folder; throws when either fails.
    void comprobarCarpeta(const QString& carpeta);
    // Uploads under a temporary name in the folder and renames it to `nombre` (replacing a
    // file of that name) only after the whole transfer went through.
    void subir(const QString& ficheroLocal, const QString& carpeta, const QString& nombre);
    QStringList listarNombres(const QString& carpeta); // NLST
    // NLST -a: names starting with '.' too, on servers that hide them otherwise (a server
    // that takes no options may answer with nothing or an error).
    QStringList listarNombresOcultos(const QString& carpeta);
    QStringList listarDetalle(const QString& carpeta); // LIST, one line per entry
    // Writes to a temporary file beside `ficheroLocal`, renamed when complete. A server that
    // refuses SIZE gets a plain RETR.
    void descargar(const QString& rutaRemota, const QString& ficheroLocal);
    // What the server says of a file (SIZE, MDTM): -1 and an invalid time for what it does not
    // answer. A file that is not there is thrown: when neither is answered, the folder's listing
    // decides.
    struct DatosFichero {
        qint64 tamano = -1;
        QDateTime fecha; // UTC, to the second
    };
    DatosFichero datosFichero(const QString& rutaRemota);
    void borrar(const QString& rutaRemota);
    void crearCarpeta(const QString& rutaRemota);
    void borrarCarpeta(const QString& rutaRemota);
    void renombrar(const QString& desde, const QString& hasta); // hasta: name in the same folder, or absolute
    void desconectar();                                         // QUIT now

    // Temporary name an upload of `nombre` travels under, new for every upload, so that two
    // senders of one name never write into one file.
    static QString nombreTemporal(const QString& nombre);
    // A temporary name of ours (any file name) left more than a day before `ahora`.
    static bool esTemporalAbandonado(const QString& nombreListado, const QDateTime& ahora);

private:
    struct Impl;
    CuentaFtp cuenta_;
    ProgresoRed progreso_;
    TrazaRed traza_; // before d_: the QUIT of the handle's clean-up is traced too
    std::unique_ptr<Impl> d_;
    QByteArray url(const QString& carpeta, const QString& nombre = {}) const;
    void ordenes(const QString& carpeta, const QStringList& ordenes, const QString& objeto);
    enum class Listado { Nombres, NombresOcultos, Detalle };
    QStringList listar(const QString& carpeta, Listado tipo);
};

} // namespace net
