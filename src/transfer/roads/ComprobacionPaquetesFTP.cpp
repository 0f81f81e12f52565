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

} // namespace

TResumenComprobacionFTP ComprobarFTP(TContextoSitio& sitio, const TOpcionesComprobacionFTP& opciones)
{
    TResumenComprobacionFTP resumen;
    TDiarioComprobacion diario(resumen);
    // What the layers below the roads still show as a dialog (the unpacking's errors) is a line
    // of the poll too, and the engine knows the run has nobody at the screen.
    // Their lines of a package's import are kept too: a full disk they name is no damaged package.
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
    try {
        ftp.Conectar(opciones.Servidor, opciones.Usuario, opciones.Clave);
        resumen.Conectado = true;
    } catch (const std::exception& e) {
        diario.Prefijo(QStringLiteral("Comprobación FTP: "));
        diario.FalloPropio(e);
        diario.Prefijo(QString());
        diario.Linea(QStringLiteral("Comprobación FTP terminada sin conexión con el servidor: no se ha "
                                    "revisado ninguna carpeta."));
        return resumen;
    }

    const QString& local = opciones.CarpetaLocal;
    // The memory of received packages, shared by every poller through the history database.
    // Without it two polls would take one package and a package kept on the server would be
    // imported and archived again each time: no poll without it.
    TMemoriaPaquetesFTP memoria(diario);
    try {
        memoria.Abrir(sitio.Parametros.RutaBDHistorico, sitio.Conexiones.UsuarioBD, sitio.Conexiones.ClaveBD);
        memoria.Comprobar();
    } catch (const ErrorMemoriaPaquetes& e) {
        diario.Prefijo(QStringLiteral("Comprobación FTP: "));
        diario.FalloPropio(QStringLiteral("no se puede comprobar con seguridad. ") + memoria.Fallo(e));
        diario.Prefijo(QString());
        resumen.SinVisitar = carpetas;
        diario.Linea(QStringLiteral("Comprobación FTP terminada sin revisar ninguna carpeta: no se ha "
                                    "descargado ni importado ningún paquete."));
        return resumen;
    }
    TMemoriaPaquetesFTP* const conMemoria = &memoria;
    const auto detenido = [&resumen] {
        return resumen.Detenido = resumen.Detenido || sys::stopSignal() != 0;
    };
    TCuentasDescarga cuentas;
    bool& sinServidor = cuentas.sinServidor;
    bool sinBase = false;
    int quedanAlli = 0;  // imported by this poll, still on the server
    int yaRecibidos = 0; // imported by this poll, all of it here already
    QStringList sinVisitar;
    // One road for every package of the poll: the history database attached once and its
    // statements prepared once.
    std::optional<TImportacionPaqueteTickets> importacion;
    for (qsizetype n = 0; n < carpetas.size(); ++n) {
        const QString& carpeta = carpetas[n];
        if (detenido() || sinServidor || sinBase) {
            if (!resumen.Detenido)
                sinVisitar << carpeta;
            continue;
        }
        const QString enCarpeta = QStringLiteral("Carpeta %1: ").arg(carpeta);
        diario.Prefijo(enCarpeta);
        QList<TPaqueteFTP> paquetes;
        try {
            paquetes = ftp.DescargarFicherosCarpeta(carpeta, local, cuentas, conMemoria);
        } catch (const net::ErrorRed& e) {
            if (detenido())
                continue;
            diario.FalloPropio(e);
            if (e.conexionRota()) {
                sinServidor = true; // the server is gone: the next poll tries again
                sinVisitar << carpeta;
            }
            continue;
        } catch (const std::exception& e) {
            diario.FalloPropio(e);
            continue;
        }
        // This package and the ones fetched after it stay on the server, with no local copy.
        const auto dejarDesde = [&](qsizetype desde) {
            for (qsizetype j = desde; j < paquetes.size(); ++j) {
                QFile::remove(paquetes[j].rutaLocal);
                paquetes[j].toma.reset();
                ++cuentas.quedan;
            }
        };
        // Once the server is gone the packages already here are still imported; they stay on
        // the server and the next poll archives them (the import discards what it has).
        for (qsizetype i = 0; i < paquetes.size(); ++i) {
            TPaqueteFTP& p = paquetes[i];
            // Stopped: what is fetched and not imported stays on the server for the next poll.
            if (detenido()) {
                dejarDesde(i);
                break;
            }
            diario.Prefijo(enCarpeta + QStringLiteral("paquete %1: ").arg(p.nombre));
            if (!importacion) {
                TOpcionesImportacionTickets o;
                o.Desatendido = true;
                o.Comprobados = true; // each checked whole after its download
                o.Avisos = &diario;
                importacion.emplace(sitio, o);
            }
            importacion->CambiarPaquete(p.rutaLocal);
            lineasDialogos.clear();
            TResultadoImportacionTickets r;
            try {
                r = importacion->Ejecutar();
            } catch (const traspasos::TDetenido&) {
                // Stopped between two tickets: the whole ones are in, the package stays for the
                // next poll, which takes the rest as the ones not received yet.
                diario.Advertencia(QStringLiteral("importación detenida por una señal; los tickets ya "
                                                  "importados se conservan y el paquete queda en el servidor."));
                resumen.Detenido = true;
                importacion->Descartar();
                dejarDesde(i);
                break;
            }
            TPaqueteImportado estado;
            estado.limpio = ImportacionLimpia(r);
            estado.basePerdida = sitio.Conexiones.ConexionPerdida;
            estado.sinServidor = sinServidor;
            TDecisionImportado d = DecidirImportado(r, estado);
            if (d.accion == TAccionImportado::DejarTodos) {
                diario.FalloPropio(d.linea);
                ++cuentas.fallidos;
                QFile::remove(p.rutaLocal);
                p.toma.reset();
                dejarDesde(i + 1);
                sinBase = true;
                break;
            }
            if (d.accion == TAccionImportado::DejarParaSiguiente) {
                ++cuentas.quedan;
                // It stays on the server for the next poll: a copy here under its own name
                // would only stand in the way of the next package of that name.
                QFile::remove(p.rutaLocal);
                p.toma.reset();
                // A folder with no room is no fault of the package.
                const QString lleno = SinEspacio(local, (r.Fallos + lineasDialogos).join(QLatin1Char(' ')));
                diario.Advertencia(lleno.isEmpty() ? d.linea : lleno);
                continue;
            }
            // Renamed before the server is touched: however the poll ends from here on, no copy
            // is left under the package's own name.
            TPaqueteFTP importado = p;
            importado.rutaLocal = marcarImportado(p.rutaLocal);
            TPaqueteRecordado recordado;
            recordado.huella = p.huella;
            bool reconectar = false;
            if (d.accion == TAccionImportado::Archivar) {
                try {
                    ftp.ArchivarPaquete(importado, recordado);
                    estado.archivado = QString();
                } catch (const net::ErrorRed& e) {
                    ftp.DatosServidor(importado, recordado);
                    estado.archivado = e.message();
                    reconectar = e.conexionRota();
                }
                d = DecidirImportado(r, estado);
            } else
                recordado.tamano = QFileInfo(importado.rutaLocal).size();
            if (d.contar)
                ++resumen.Importados;
            if (d.yaRecibido)
                ++yaRecibidos;
            if (d.quedaAlli)
                ++quedanAlli;
            if (p.toma) {
                try {
                    // Imported but still on the server: remembered, so the next poll does not
                    // fetch it again and only tries to archive it.
                    if (d.accion == TAccionImportado::Terminar)
                        p.toma->Terminar();
                    else
                        p.toma->Recordar(recordado);
                } catch (const ErrorMemoriaPaquetes& m) {
                    memoria.Avisar(m);
                }
            }
            if (d.accion == TAccionImportado::Terminar)
                diario.Aviso(d.linea);
            else
                diario.Advertencia(d.linea);
            if (reconectar) {
                try {
                    ftp.Reconectar();
                } catch (const std::exception& otra) {
                    diario.FalloPropio(otra);
                    sinServidor = true;
                }
            }
        }
    }
    resumen.Pendientes = cuentas.quedan;
    resumen.SiguenEnServidor = cuentas.siguen;
    diario.Prefijo(QString());
    importacion.reset();
    TCierreComprobacionFTP cierre;
    if (detenido())
        cierre.senal = sys::signalName(sys::stopSignal());
    cierre.importados = resumen.Importados;
    cierre.quedanAlli = quedanAlli;
    cierre.pendientes = resumen.Pendientes;
    cierre.yaRecibidos = resumen.YaRecibidos = yaRecibidos + cuentas.siguen + cuentas.archivados;
    cierre.deOtra = resumen.DeOtra = cuentas.deOtra;
    cierre.fallidos = resumen.Fallidos = cuentas.fallidos;
    cierre.sinVisitar = sinVisitar;
    resumen.SinVisitar = sinVisitar;
    diario.Linea(LineaCierreComprobacion(cierre));
    return resumen;
}
