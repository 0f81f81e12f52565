#include "shell/ftp/ComprobacionFTP.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/progress/Diario.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/ftp/GestionFTP.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosTraspasos.h"
#include "transfer/tickets/ImportacionTickets.h"
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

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
    void Aviso(const QString& texto) override
    {
        resumen_.Lineas << prefijo_ + texto;
        TAvisosDiario::Aviso(texto);
    }
    void Advertencia(const QString& texto) override
    {
        resumen_.Lineas << prefijo_ + texto;
        ++resumen_.Errores;
        TAvisosDiario::Advertencia(texto);
    }
    void Error(const std::exception& e) override
    {
        resumen_.Lineas << prefijo_ + QString::fromUtf8(e.what());
        ++resumen_.Errores;
        TAvisosDiario::Error(e);
    }
    void ErrorBD(const std::exception& e) override
    {
        resumen_.Lineas << prefijo_ + QString::fromUtf8(e.what());
        ++resumen_.Errores;
        TAvisosDiario::ErrorBD(e);
    }

private:
    TResumenComprobacionFTP& resumen_;
    QString prefijo_;
};

// The imported package's local copy takes the archived name, so a later package of the same
// name from another store finds the place free; an older copy is never replaced.
void marcarImportado(const QString& local)
{
    QString destino = local + QStringLiteral(".PROCESADO");
    if (QFileInfo::exists(destino))
        destino = AnadirSufijoFecha(local) + QStringLiteral(".PROCESADO");
    for (int i = 2; QFileInfo::exists(destino); ++i)
        destino = AnadirSufijoFecha(local) + QStringLiteral("_%1.PROCESADO").arg(i);
    QFile::rename(local, destino);
}

QString porQue(const TFormImportacionTickets::TResultado& r)
{
    QStringList m;
    if (!r.Importado)
        m << (r.Motivo.isEmpty() ? QStringLiteral("no se ha podido cargar") : r.Motivo);
    m << r.Tickets.CajasDesconocidas;
    for (const QString& c : r.Movimientos.CajasDesconocidas)
        if (!m.contains(c))
            m << c;
    if (r.Tickets.Error || r.Movimientos.Error || r.ErrorClientes)
        m << QStringLiteral("la importación ha fallado");
    return m.join(QLatin1Char(' '));
}

} // namespace

QString CarpetaPaquetesFTP()
{
    return sys::programFile(QStringLiteral("XML"));
}

TResumenComprobacionFTP ComprobarFTPCarpetas()
{
    TResumenComprobacionFTP resumen;
    // The engine keeps its count boxes back only in the unattended reception.
    struct Desatendida {
        bool modo = ModoCentral, ftp = ParametrosEnvio.Enviar_FTP;
        Desatendida() { ModoCentral = ParametrosEnvio.Enviar_FTP = true; }
        ~Desatendida()
        {
            ModoCentral = modo;
            ParametrosEnvio.Enviar_FTP = ftp;
        }
    } desatendida;
    TDiarioComprobacion diario(resumen);
    traspasos::TAvisosInstalados instalado(diario);
    TDialogosDesatendidos desatendido([&diario](const QString& linea) { diario.Linea(linea); });

    QStringList carpetas;
    try {
        const ini::IniFile fichero(FicheroConfiguracionEnvios());
        carpetas = LeerCarpetasFTP(fichero);
    } catch (const std::exception& e) {
        diario.Error(e);
        return resumen;
    }

    TFormGestionFTP ftp;
    // Nobody is there to tick the window's box: passive, the mode the stores' sends use and
    // the one that passes the firewalls in front of a head office.
    ftp.UsePassive->setChecked(true);
    try {
        ftp.Conectar(ParametrosEnvio.FTP_Direccion, ParametrosEnvio.FTP_Usuario, ParametrosEnvio.FTP_Clave);
        resumen.Conectado = true;
    } catch (const std::exception& e) {
        diario.Prefijo(QStringLiteral("Comprobación FTP: "));
        diario.Error(e);
        return resumen;
    }

    const QString local = CarpetaPaquetesFTP();
    bool sinServidor = false, sinBase = false;
    for (const QString& carpeta : carpetas) {
        const QString enCarpeta = QStringLiteral("Carpeta %1: ").arg(carpeta);
        diario.Prefijo(enCarpeta);
        QList<TPaqueteFTP> paquetes;
        try {
            paquetes = ftp.DescargarFicherosCarpeta(carpeta, local, &resumen.Pendientes, &sinServidor);
        } catch (const net::ErrorRed& e) {
            diario.Error(e);
            if (e.conexionRota())
                break; // the server is gone: the next poll tries again
            continue;
        } catch (const std::exception& e) {
            diario.Error(e);
            continue;
        }
        // Once the server is gone the packages already here are still imported; they stay on
        // the server and the next poll archives them (the import discards what it has).
        for (const TPaqueteFTP& p : paquetes) {
            diario.Prefijo(enCarpeta + QStringLiteral("paquete %1: ").arg(p.nombre));
            const int erroresAntes = resumen.Errores + desatendido.errores();
            TFormImportacionTickets::TResultado r;
            {
                TFormImportacionTickets importacion;
                importacion.FilenameEditFicheroZIP->setText(p.rutaLocal);
                // Its opening of the history database may have failed already.
                const bool sinConexion = DatosTraspasos && DatosTraspasos->ConexionPerdida;
                if (!sinConexion && importacion.Previsualizar())
                    importacion.BitBtnImportarTickets->click();
                r = importacion.Resultado();
            }
            const bool limpio = resumen.Errores + desatendido.errores() == erroresAntes;
            // The database is gone: told once by the import; the next poll tries again.
            if (DatosTraspasos && DatosTraspasos->ConexionPerdida) {
                ++resumen.Pendientes;
                sinBase = true;
                break;
            }
            if (!r.Completo() || !limpio) {
                ++resumen.Pendientes;
                diario.Advertencia(QStringLiteral("no se ha importado del todo; queda en el servidor. %1")
                                       .arg(porQue(r))
                                       .trimmed());
                continue;
            }
            if (sinServidor) {
                ++resumen.Pendientes;
                diario.Advertencia(QStringLiteral("importado, pero queda en el servidor: no hay conexión."));
                continue;
            }
            try {
                ftp.ArchivarPaquete(p);
                marcarImportado(p.rutaLocal);
                ++resumen.Importados;
                diario.Aviso(QStringLiteral("importado: %1 tickets, %2 líneas, %3 movimientos de caja.")
                                 .arg(r.Tickets.TicketsProcesados)
                                 .arg(r.Tickets.LineasProcesadas)
                                 .arg(r.Movimientos.MovimientosProcesados));
            } catch (const net::ErrorRed& e) {
                // Imported but still on the server: the next poll fetches it again and the
                // import discards the tickets it already has.
                ++resumen.Pendientes;
                diario.Error(e);
                if (e.conexionRota()) {
                    try {
                        ftp.Reconectar();
                    } catch (const std::exception& otra) {
                        diario.Error(otra);
                        sinServidor = true;
                    }
                }
            }
        }
        if (sinServidor || sinBase)
            break;
    }
    diario.Prefijo(QString());
    diario.Linea(QStringLiteral("Comprobación FTP terminada: %1 paquetes importados, %2 pendientes.")
                     .arg(resumen.Importados)
                     .arg(resumen.Pendientes));
    return resumen;
}
