#include "transfer/roads/ComprobacionPaquetesFTP.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "platform/error/TextosError.h"
#include "platform/sys/Senales.h"
#include "services/progress/Diario.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/roads/ClienteFTPPaquetes.h"
#include "transfer/roads/DecisionesFTP.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace {

// Every line of the poll, with the folder and package it is about. The receiver the ticket
// road is given: its failures are a line each, their text without the box's title, and no
// lines of Fallos (the poll says in one line of its own what a package's import left out).
class TDiarioComprobacion : public traspasos::TAvisosDiario {
public:
    explicit TDiarioComprobacion(TResumenComprobacionFTP& resumen) : resumen_(resumen) {}
    void Prefijo(const QString& p)
    {
        prefijo_ = p;
        CambiarPrefijo(p);
    }
    const QString& prefijo() const { return prefijo_; }
    void Linea(const QString& texto)
    {
        resumen_.Lineas << prefijo_ + texto;
        EscribirDiario(prefijo_ + texto);
    }
    // The poll's own failures: a database error in Spanish, not in the engine's English, and no
    // box title ("Excepción") in a line.
    void FalloPropio(const std::exception& e) { fallo(TextoError(e)); }
    void FalloPropio(const QString& texto) { fallo(texto); }

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override
    {
        switch (tipo) {
        case tAviso:
            resumen_.Lineas << prefijo_ + texto;
            TAvisosDiario::Anotar(tipo, texto, causa);
            break;
        case tAdvertencia:
            resumen_.Lineas << prefijo_ + texto;
            resumen_.Fallos << prefijo_ + texto;
            TAvisosDiario::Anotar(tipo, texto, causa);
            break;
        case tFallo:
            Linea(enUnaLinea(causa.trimmed().isEmpty() ? texto : causa));
            break;
        }
    }

private:
    static QString enUnaLinea(QString t)
    {
        t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return t.simplified();
    }
    void fallo(const QString& texto)
    {
        resumen_.Lineas << prefijo_ + texto;
        resumen_.Fallos << prefijo_ + texto;
        EscribirDiario(prefijo_ + texto);
    }

    TResumenComprobacionFTP& resumen_;
    QString prefijo_;
};

// The imported package's local copy takes the archived name, so a later package of the same
// name from another store finds the place free; an older copy is never replaced. Returns the
// new path (the old one when the rename failed).
QString marcarImportado(const QString& local)
{
    const QFileInfo fi(local);
    const QDir carpeta = fi.dir();
    const auto nombre = [&](const QString& base) {
        return carpeta.filePath(TClienteFTPPaquetes::NombreArchivado(base));
    };
    QString destino = nombre(fi.fileName());
    if (QFileInfo::exists(destino))
        destino = nombre(QFileInfo(AnadirSufijoFecha(local)).fileName());
    for (int i = 2; QFileInfo::exists(destino); ++i)
        destino = nombre(QFileInfo(AnadirSufijoFecha(local)).fileName() + QStringLiteral("_%1").arg(i));
    return QFile::rename(local, destino) ? destino : local;
}

// The FTP client's notices: its failures are the poll's own (lines of Fallos), the rest as the
// diary says them.
class TAvisosCliente : public traspasos::TReceptorAvisos {
public:
    explicit TAvisosCliente(TDiarioComprobacion& diario) : diario_(diario) {}
    void Progreso(int, int, const QString&, bool) override {}
    void Espera(bool) override {}

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override
    {
        if (tipo == tFallo)
            diario_.FalloPropio(traspasos::TextoFallo(texto, causa));
        else if (tipo == tAviso)
            diario_.Aviso(texto);
        else
            diario_.Advertencia(texto);
    }

private:
    TDiarioComprobacion& diario_;
};

// A package moved into a hidden folder of its own for its import (the one its check unpacked it
// into, when it has one), and back under its own path when done; a folder of its own goes with
// what is left in it. Where the folder cannot be had, the package stays where it is.
class TAparte {
public:
    TAparte(const QString& local, QString paquete, const std::shared_ptr<QTemporaryDir>& tablas)
        : paquete_(std::move(paquete))
    {
        if (!tablas || !tablas->isValid())
            propia_.emplace(QDir(local).filePath(QStringLiteral(".importacion-XXXXXX")));
        const QTemporaryDir& carpeta = propia_ ? *propia_ : *tablas;
        const QString dentro = QDir(carpeta.path()).filePath(QFileInfo(paquete_).fileName());
        if (carpeta.isValid() && QFile::rename(paquete_, dentro)) {
            dentro_ = dentro;
            conTablas_ = !propia_;
        }
    }
    ~TAparte()
    {
        if (!dentro_.isEmpty())
            QFile::rename(dentro_, paquete_);
    }
    TAparte(const TAparte&) = delete;
    TAparte& operator=(const TAparte&) = delete;
    const QString& ruta() const { return dentro_.isEmpty() ? paquete_ : dentro_; }
    // Beside the members its check unpacked.
    bool conTablas() const { return conTablas_; }

private:
    std::optional<QTemporaryDir> propia_;
    QString paquete_, dentro_;
    bool conTablas_ = false;
};

// One poll's walk over the store folders: each folder's packages fetched, then each one
// imported, archived and recorded in the memory; what it met is counted for the closing line.
class TSondeoFTP {
public:
    TSondeoFTP(TContextoSitio& sitio, TResumenComprobacionFTP& resumen, TDiarioComprobacion& diario,
               TClienteFTPPaquetes& ftp, TMemoriaPaquetesFTP& memoria, QString local,
               QStringList& lineasDialogos)
        : sitio_(sitio), resumen_(resumen), diario_(diario), ftp_(ftp), memoria_(memoria),
          local_(std::move(local)), lineasDialogos_(lineasDialogos)
    {
    }

    // One store folder: its packages fetched, then each taken through its import.
    void Carpeta(const QString& carpeta)
    {
        if (detenido() || cuentas_.sinServidor || sinBase_) {
            if (!resumen_.Detenido)
                sinVisitar_ << carpeta;
            return;
        }
        enCarpeta_ = QStringLiteral("Carpeta %1: ").arg(carpeta);
        diario_.Prefijo(enCarpeta_);
        QList<TPaqueteFTP> paquetes;
        if (!descargar(carpeta, paquetes))
            return;
        // Once the server is gone the packages already here are still imported; they stay on
        // the server and the next poll archives them (the import discards what it has).
        for (qsizetype i = 0; i < paquetes.size(); ++i)
            if (!paquete(paquetes, i))
                break;
    }

    // The counts into the summary and the closing line.
    void Cerrar()
    {
        resumen_.Pendientes = cuentas_.quedan;
        resumen_.SiguenEnServidor = cuentas_.siguen;
        diario_.Prefijo(QString());
        importacion_.reset();
        TCierreComprobacionFTP cierre;
        if (detenido())
            cierre.senal = sys::signalName(sys::stopSignal());
        cierre.importados = resumen_.Importados;
        cierre.quedanAlli = quedanAlli_;
        cierre.pendientes = resumen_.Pendientes;
        cierre.yaRecibidos = resumen_.YaRecibidos = yaRecibidos_ + cuentas_.siguen + cuentas_.archivados;
        cierre.deOtra = resumen_.DeOtra = cuentas_.deOtra;
        cierre.fallidos = resumen_.Fallidos = cuentas_.fallidos;
        cierre.sinVisitar = resumen_.SinVisitar = sinVisitar_;
        diario_.Linea(LineaCierreComprobacion(cierre));
    }

private:
    bool detenido() { return resumen_.Detenido = resumen_.Detenido || sys::stopSignal() != 0; }

    // The folder's new packages into the local folder; false when none can be had from it.
    bool descargar(const QString& carpeta, QList<TPaqueteFTP>& paquetes)
    {
        try {
            paquetes = ftp_.DescargarFicherosCarpeta(carpeta, local_, cuentas_, &memoria_);
            return true;
        } catch (const net::ErrorRed& e) {
            if (detenido())
                return false;
            diario_.FalloPropio(e);
            if (e.conexionRota()) {
                cuentas_.sinServidor = true; // the server is gone: the next poll tries again
                sinVisitar_ << carpeta;
            }
        } catch (const std::exception& e) {
            diario_.FalloPropio(e);
        }
        return false;
    }

    // This package and the ones fetched after it stay on the server, with no local copy.
    void dejarDesde(QList<TPaqueteFTP>& paquetes, qsizetype desde)
    {
        for (qsizetype j = desde; j < paquetes.size(); ++j) {
            QFile::remove(paquetes[j].rutaLocal);
            paquetes[j].toma.reset();
            paquetes[j].tablas.reset();
            ++cuentas_.quedan;
        }
    }

    // One fetched package: imported, then decided, archived and recorded. False when the rest
    // of the folder's packages stay (a stop, a lost database).
    bool paquete(QList<TPaqueteFTP>& paquetes, qsizetype i)
    {
        TPaqueteFTP& p = paquetes[i];
        // Stopped: what is fetched and not imported stays on the server for the next poll.
        if (detenido()) {
            dejarDesde(paquetes, i);
            return false;
        }
        diario_.Prefijo(enCarpeta_ + QStringLiteral("paquete %1: ").arg(p.nombre));
        const std::optional<TResultadoImportacionTickets> r = importar(p);
        p.tablas.reset(); // read: its room goes back before the next one
        if (!r) {
            dejarDesde(paquetes, i);
            return false;
        }
        TPaqueteImportado estado;
        estado.limpio = ImportacionLimpia(*r);
        estado.basePerdida = sitio_.Conexiones.ConexionPerdida;
        estado.sinServidor = cuentas_.sinServidor;
        const TDecisionImportado d = DecidirImportado(*r, estado);
        switch (d.accion) {
        case TAccionImportado::DejarTodos:
            diario_.FalloPropio(d.linea);
            ++cuentas_.fallidos;
            soltar(p);
            dejarDesde(paquetes, i + 1);
            sinBase_ = true;
            return false;
        case TAccionImportado::DejarParaSiguiente: {
            ++cuentas_.quedan;
            soltar(p);
            // A folder with no room is no fault of the package.
            const QString lleno = SinEspacio(local_, (r->Fallos + lineasDialogos_).join(QLatin1Char(' ')));
            diario_.Advertencia(lleno.isEmpty() ? d.linea : lleno);
            return true;
        }
        default:
            terminarImportado(p, *r, estado, d);
            return true;
        }
    }

    // Its import; nullopt when a stop signal ended it (said here).
    std::optional<TResultadoImportacionTickets> importar(const TPaqueteFTP& p)
    {
        // One road for every package of the poll: the history database attached once and its
        // statements prepared once.
        if (!importacion_) {
            TOpcionesImportacionTickets o;
            o.Desatendido = true;
            o.Comprobados = true; // each checked whole after its download
            // The management database attached once for the poll, as the history is.
            o.MantenerGestion = true;
            o.Avisos = &diario_;
            importacion_.emplace(sitio_, o);
        }
        // Unpacked in a folder of this poll's own: another poll on the same program folder (a
        // shared network folder) unpacks its own package's tables beside it at the same time.
        const TAparte aparte(local_, p.rutaLocal, p.tablas);
        importacion_->CambiarPaquete(aparte.ruta());
        // Its check unpacked it: read once.
        importacion_->Opciones().Descomprimido = aparte.conTablas();
        lineasDialogos_.clear();
        try {
            return importacion_->Ejecutar();
        } catch (const traspasos::TDetenido&) {
            // Stopped between two tickets: the whole ones are in, the package stays for the
            // next poll, which takes the rest as the ones not received yet.
            diario_.Advertencia(
                QStringLiteral("importación detenida por una señal; los tickets ya importados "
                               "se conservan y el paquete queda en el servidor."));
            resumen_.Detenido = true;
            importacion_->Descartar();
            return std::nullopt;
        }
    }

    // It stays on the server for the next poll: a copy here under its own name would only stand
    // in the way of the next package of that name.
    static void soltar(TPaqueteFTP& p)
    {
        QFile::remove(p.rutaLocal);
        p.toma.reset();
        p.tablas.reset();
    }

    // An imported package: archived when it may be, counted, recorded and said.
    void terminarImportado(TPaqueteFTP& p, const TResultadoImportacionTickets& r, TPaqueteImportado& estado,
                           TDecisionImportado d)
    {
        // Renamed before the server is touched: however the poll ends from here on, no copy is
        // left under the package's own name.
        TPaqueteFTP importado = p;
        importado.rutaLocal = marcarImportado(p.rutaLocal);
        TPaqueteRecordado recordado;
        recordado.huella = p.huella;
        bool reconectar = false;
        if (d.accion == TAccionImportado::Archivar) {
            try {
                ftp_.ArchivarPaquete(importado, recordado);
                estado.archivado = QString();
            } catch (const net::ErrorRed& e) {
                recordado.tamano = QFileInfo(importado.rutaLocal).size();
                estado.archivado = e.message();
                reconectar = e.conexionRota();
            }
            d = DecidirImportado(r, estado);
        } else
            recordado.tamano = QFileInfo(importado.rutaLocal).size();
        resumen_.Importados += d.contar;
        yaRecibidos_ += d.yaRecibido;
        quedanAlli_ += d.quedaAlli;
        recordar(p, d, recordado);
        if (d.accion == TAccionImportado::Terminar)
            diario_.Aviso(d.linea);
        else
            diario_.Advertencia(d.linea);
        if (reconectar)
            volverAConectar();
    }

    // Off the server: the memory forgets it; imported but still there: remembered, so the next
    // poll does not import it again and only tries to archive it.
    void recordar(TPaqueteFTP& p, const TDecisionImportado& d, const TPaqueteRecordado& recordado)
    {
        if (!p.toma)
            return;
        try {
            if (d.accion == TAccionImportado::Terminar)
                p.toma->Terminar();
            else
                p.toma->Recordar(recordado);
        } catch (const ErrorMemoriaPaquetes& m) {
            memoria_.Avisar(m);
        }
    }

    void volverAConectar()
    {
        try {
            ftp_.Reconectar();
        } catch (const std::exception& otra) {
            diario_.FalloPropio(otra);
            cuentas_.sinServidor = true;
        }
    }

    TContextoSitio& sitio_;
    TResumenComprobacionFTP& resumen_;
    TDiarioComprobacion& diario_;
    TClienteFTPPaquetes& ftp_;
    TMemoriaPaquetesFTP& memoria_;
    const QString local_;
    QStringList& lineasDialogos_;
    std::optional<TImportacionPaqueteTickets> importacion_;
    TCuentasDescarga cuentas_;
    bool sinBase_ = false;
    int quedanAlli_ = 0;  // imported by this poll, still on the server
    int yaRecibidos_ = 0; // imported by this poll, all of it here already
    QStringList sinVisitar_;
    QString enCarpeta_;
};

// The FTP account logged in; false (said, with the closing line) when it cannot be.
bool conectar(TClienteFTPPaquetes& ftp, const TOpcionesComprobacionFTP& opciones, TDiarioComprobacion& diario)
{
    try {
        ftp.Conectar(opciones.Servidor, opciones.Usuario, opciones.Clave);
        return true;
    } catch (const std::exception& e) {
        diario.Prefijo(QStringLiteral("Comprobación FTP: "));
        diario.FalloPropio(e);
        diario.Prefijo(QString());
        diario.Linea(QStringLiteral("Comprobación FTP terminada sin conexión con el servidor: no se ha "
                                    "revisado ninguna carpeta."));
        return false;
    }
}

// The memory of received packages, shared by every poller through the history database.
// Without it two polls would take one package and a package kept on the server would be
// imported and archived again each time: no poll without it (said, with the closing line).
bool abrirMemoria(TMemoriaPaquetesFTP& memoria, TContextoSitio& sitio, TDiarioComprobacion& diario)
{
    try {
        memoria.Abrir(sitio.Parametros.RutaBDHistorico, sitio.Conexiones.UsuarioBD, sitio.Conexiones.ClaveBD);
        memoria.Comprobar();
        return true;
    } catch (const ErrorMemoriaPaquetes& e) {
        diario.Prefijo(QStringLiteral("Comprobación FTP: "));
        diario.FalloPropio(QStringLiteral("no se puede comprobar con seguridad. ") + memoria.Fallo(e));
        diario.Prefijo(QString());
        diario.Linea(QStringLiteral("Comprobación FTP terminada sin revisar ninguna carpeta: no se ha "
                                    "descargado ni importado ningún paquete."));
        return false;
    }
}

} // namespace

TResumenComprobacionFTP ComprobarFTP(TContextoSitio& sitio, const TOpcionesComprobacionFTP& opciones)
{
    TResumenComprobacionFTP resumen;
    TDiarioComprobacion diario(resumen);
    // What the layers below the roads still show as a dialog (the unpacking's errors) is a line
    // of the poll too, and the engine knows the run has nobody at the screen. Their lines of a
    // package's import are kept too: a full disk they name is no damaged package.
    QStringList lineasDialogos;
    TDialogosDesatendidos desatendido([&diario, &lineasDialogos](const QString& linea) {
        lineasDialogos << linea;
        diario.Linea(linea);
    });

    QStringList carpetas;
    try {
        const ini::IniFile fichero(opciones.FicheroCarpetas);
        carpetas = LeerCarpetasFTP(fichero);
    } catch (const std::exception& e) {
        diario.FalloPropio(e);
        return resumen;
    }
    TAvisosCliente avisosCliente(diario);
    TClienteFTPPaquetes ftp(avisosCliente);
    if (!(resumen.Conectado = conectar(ftp, opciones, diario)))
        return resumen;
    TMemoriaPaquetesFTP memoria(diario);
    if (!abrirMemoria(memoria, sitio, diario)) {
        resumen.SinVisitar = carpetas;
        return resumen;
    }
    TSondeoFTP sondeo(sitio, resumen, diario, ftp, memoria, opciones.CarpetaLocal, lineasDialogos);
    for (const QString& carpeta : carpetas)
        sondeo.Carpeta(carpeta);
    sondeo.Cerrar();
    return resumen;
}
