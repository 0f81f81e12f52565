#include "transfer/roads/ComprobacionPaquetesFTP.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "platform/error/TextosError.h"
#include "platform/sys/Senales.h"
#include "services/progress/Diario.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/ClienteFTPPaquetes.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// Every line of the poll, with the folder and package it is about.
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
    int Cajas() const { return cajas_; }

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
            ++resumen_.Errores;
            TAvisosDiario::Anotar(tipo, texto, causa);
            break;
        case tFallo:
            // A road's boxes: a line each, their text without the box's title; they make the
            // package's import unclean (Cajas) but are no lines of Fallos.
            caja(causa.trimmed().isEmpty() ? texto : causa);
            break;
        }
    }

private:
    void caja(const QString& texto)
    {
        QString t = texto;
        t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        t = t.simplified();
        ++cajas_;
        resumen_.Lineas << prefijo_ + t;
        EscribirDiario(prefijo_ + t);
    }
    void fallo(const QString& texto)
    {
        resumen_.Lineas << prefijo_ + texto;
        resumen_.Fallos << prefijo_ + texto;
        ++resumen_.Errores;
        EscribirDiario(prefijo_ + texto);
    }

    TResumenComprobacionFTP& resumen_;
    QString prefijo_;
    int cajas_ = 0;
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

QString porQue(const TResultadoImportacionTickets& r)
{
    if (!r.Importado)
        return r.Motivo.isEmpty() ? QStringLiteral("No se ha podido cargar.") : r.Motivo;
    return r.Resumen();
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
        switch (tipo) {
        case tAviso:
            diario_.Aviso(texto);
            break;
        case tAdvertencia:
            diario_.Advertencia(texto);
            break;
        case tFallo:
            diario_.FalloPropio(causa.isEmpty() || texto == QLatin1String("Excepción")
                                    ? (causa.isEmpty() ? texto : causa)
                                    : texto + QStringLiteral("\r\n") + causa);
            break;
        }
    }

private:
    TDiarioComprobacion& diario_;
};

} // namespace

TResumenComprobacionFTP ComprobarFTP(TContextoSitio& sitio, const TOpcionesComprobacionFTP& opciones)
{
    TResumenComprobacionFTP resumen;
    TDiarioComprobacion diario(resumen);
    traspasos::TAvisosInstalados instalado(diario);
    // What the layers below the roads still show as a dialog (the unpacking's errors) is a line
    // of the poll too, and the engine knows the run has nobody at the screen.
    TDialogosDesatendidos desatendido([&diario](const QString& linea) { diario.Linea(linea); });

    QStringList carpetas;
    try {
        const ini::IniFile fichero(opciones.FicheroCarpetas);
        carpetas = LeerCarpetasFTP(fichero);
    } catch (const std::exception& e) {
        diario.FalloPropio(e);
        return resumen;
    }

    TAvisosCliente avisosCliente(diario);
    TClienteFTPPaquetes ftp(&avisosCliente);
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
    // Without it the poll still imports, with nobody to share the packages with and nothing
    // remembered: said once.
    TMemoriaPaquetesFTP memoria;
    if (!sitio.Parametros.RutaBDHistorico.trimmed().isEmpty()) {
        try {
            memoria.Abrir(sitio.Parametros.RutaBDHistorico, sitio.Conexiones.UsuarioBD,
                          sitio.Conexiones.ClaveBD);
        } catch (const ErrorMemoriaPaquetes& e) {
            diario.Prefijo(QStringLiteral("Comprobación FTP: "));
            memoria.Avisar(e);
            diario.Prefijo(QString());
        }
    }
    TMemoriaPaquetesFTP* const conMemoria = memoria.Abierta() ? &memoria : nullptr;
    const auto detenido = [&resumen] {
        return resumen.Detenido = resumen.Detenido || sys::stopSignal() != 0;
    };
    TCuentasDescarga cuentas;
    bool& sinServidor = cuentas.sinServidor;
    bool sinBase = false;
    int quedanAlli = 0; // imported by this poll, still on the server
    QStringList sinVisitar;
    // One road for every package of the poll: the history database attached once and its
    // statements prepared once.
    std::optional<TImportacionPaqueteTickets> importacion;
    for (qsizetype n = 0; n < carpetas.size(); ++n) {
        const QString& carpeta = carpetas[n];
        if (sinServidor || sinBase || detenido()) {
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
        // Once the server is gone the packages already here are still imported; they stay on
        // the server and the next poll archives them (the import discards what it has).
        const auto basePerdida = [&sitio] { return sitio.Conexiones.ConexionPerdida; };
        for (qsizetype i = 0; i < paquetes.size(); ++i) {
            TPaqueteFTP& p = paquetes[i];
            // Stopped: what is fetched and not imported stays on the server for the next poll.
            if (detenido()) {
                for (qsizetype j = i; j < paquetes.size(); ++j) {
                    QFile::remove(paquetes[j].rutaLocal);
                    paquetes[j].toma.reset();
                    ++cuentas.quedan;
                }
                break;
            }
            diario.Prefijo(enCarpeta + QStringLiteral("paquete %1: ").arg(p.nombre));
            const auto errores = [&] { return resumen.Errores + diario.Cajas() + desatendido.errores(); };
            const int erroresAntes = errores();
            if (!importacion) {
                TOpcionesImportacionTickets o;
                o.Desatendido = true;
                importacion.emplace(sitio, o);
            }
            importacion->CambiarPaquete(p.rutaLocal);
            const TResultadoImportacionTickets r = importacion->Ejecutar();
            const bool limpio = errores() == erroresAntes;
            // The database is gone: told once by the import; the next poll tries again.
            // This package and the ones fetched after it stay on the server, with no local copy.
            if (basePerdida()) {
                for (qsizetype j = i; j < paquetes.size(); ++j) {
                    QFile::remove(paquetes[j].rutaLocal);
                    paquetes[j].toma.reset();
                    ++cuentas.quedan;
                }
                sinBase = true;
                break;
            }
            if (!r.Completo() || !limpio) {
                ++cuentas.quedan;
                // It stays on the server for the next poll: a copy here under its own name
                // would only stand in the way of the next package of that name.
                QFile::remove(p.rutaLocal);
                p.toma.reset();
                diario.Advertencia(QStringLiteral("no se ha importado del todo; queda en el servidor. %1")
                                       .arg(porQue(r))
                                       .trimmed());
                continue;
            }
            // Renamed before the server is touched: however the poll ends from here on, no copy
            // is left under the package's own name.
            TPaqueteFTP importado = p;
            importado.rutaLocal = marcarImportado(p.rutaLocal);
            // Every ticket and movement of it was here already (imported by a poll that could
            // not remember it): not counted a second time.
            const bool yaEstaba = r.Tickets.TicketsProcesados == 0 && r.Tickets.TicketsRepetidos > 0 &&
                r.Movimientos.MovimientosProcesados == 0;
            if (!yaEstaba)
                ++resumen.Importados;
            const QString hecho = yaEstaba ? QStringLiteral("ya estaba ") + r.Resumen() : r.Resumen();
            TPaqueteRecordado estado;
            estado.huella = p.huella;
            // Imported but still on the server: remembered, so the next poll does not fetch it
            // again and only tries to archive it.
            const auto sigueAlli = [&](const QString& motivo) {
                if (!yaEstaba)
                    ++quedanAlli;
                if (p.toma) {
                    try {
                        p.toma->Recordar(estado);
                    } catch (const ErrorMemoriaPaquetes& m) {
                        memoria.Avisar(m);
                    }
                }
                diario.Advertencia(hecho + QLatin1Char(' ') + motivo);
            };
            if (sinServidor) {
                estado.tamano = QFileInfo(importado.rutaLocal).size();
                sigueAlli(QStringLiteral("No se ha podido borrar del servidor: no hay conexión."));
                continue;
            }
            try {
                ftp.ArchivarPaquete(importado, estado);
                if (p.toma) {
                    try {
                        p.toma->Terminar();
                    } catch (const ErrorMemoriaPaquetes& m) {
                        memoria.Avisar(m);
                    }
                }
                diario.Aviso(hecho);
            } catch (const net::ErrorRed& e) {
                ftp.DatosServidor(importado, estado);
                sigueAlli(e.message());
                if (e.conexionRota()) {
                    try {
                        ftp.Reconectar();
                    } catch (const std::exception& otra) {
                        diario.FalloPropio(otra);
                        sinServidor = true;
                    }
                }
            }
        }
    }
    resumen.Pendientes = cuentas.quedan;
    resumen.SiguenEnServidor = cuentas.siguen;
    diario.Prefijo(QString());
    importacion.reset();
    const QString fin = detenido() ? QStringLiteral("Comprobación FTP detenida por una señal (%1)")
                                         .arg(sys::signalName(sys::stopSignal()))
                                   : QStringLiteral("Comprobación FTP terminada");
    QString importadosTexto = CuentaTraspaso(resumen.Importados, QStringLiteral("paquete importado"),
                                             QStringLiteral("paquetes importados"));
    // Imported but not off the server: the box says so, not only the log.
    if (quedanAlli > 0)
        importadosTexto += quedanAlli == resumen.Importados && quedanAlli == 1
            ? QStringLiteral(" (queda en el servidor)")
            : QStringLiteral(" (%1 en el servidor)")
                  .arg(CuentaTraspaso(quedanAlli, QStringLiteral("queda"), QStringLiteral("quedan")));
    QString cierre = (fin + QStringLiteral(": %1, %2."))
                         .arg(importadosTexto,
                              CuentaTraspaso(resumen.Pendientes, QStringLiteral("pendiente"),
                                             QStringLiteral("pendientes")));
    // Folders the lost server or database kept us from: their packages wait there, uncounted.
    if (!sinVisitar.isEmpty())
        cierre += QStringLiteral(" Sin revisar por falta de conexión: %1.")
                      .arg(sinVisitar.join(QStringLiteral(", ")));
    resumen.SinVisitar = sinVisitar;
    diario.Linea(cierre);
    return resumen;
}
