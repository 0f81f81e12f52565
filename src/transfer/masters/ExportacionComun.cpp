#include "transfer/masters/ExportacionComun.h"
#include "transfer/masters/FiltrosTraspaso.h"
#include "transfer/masters/IODatosV7SQL.h"
#include "platform/ini/IniFile.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/FicherosTabla.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

TEjecucionExportacion::TEjecucionExportacion(TFormIODatosV7SQL& ventana, const QString& nombreArchivo)
    : ventana_(ventana), nombreArchivo_(nombreArchivo)
{
}

bool TEjecucionExportacion::Preparar()
{
    ColorEtiqueta(ventana_.LabelNombreFicheroGenerado, "black");
    ventana_.LabelNombreFicheroGenerado->clear();
    ventana_.LabelUltimoFicheroGenerado->setVisible(true);
    carpeta = ventana_.CarpetaTraspaso();
    ventana_.Repintar();
    if (carpeta.isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Indique la carpeta destino de los ficheros."), mtWarning, mbOK);
        return false;
    }
    archivo = QDir(carpeta).filePath(nombreArchivo_);
    if (!ventana_.Sitio().Conexiones.IBDBVorlan7SQL.connected()) {
        MostrarMensajeDlg(QStringLiteral("No hay conexión con la base de datos de Vorlan7 SQL."), mtError,
                          mbOK);
        return false;
    }
    preparada_ = true;
    return true;
}

void TEjecucionExportacion::Exportar(const QString& tabla, const QString& titulo,
                                     const TConsultaTabla& consulta, const QVariantMap& parametros,
                                     bool fotos)
{
    if (abortada_)
        return;
    try {
        TFicherosTabla(ventana_.Sitio())
            .ExportarTabla(tabla, titulo, carpeta, consulta.where, consulta.orderBy, parametros, fotos);
    } catch (const std::exception& e) {
        Abortar(e); // a folder that cannot be made ends the run
        return;
    }
    ventana_.LabelNombreFicheroGenerado->setText(titulo);
    ventana_.Repintar();
}

void TEjecucionExportacion::Abortar(const std::exception& e)
{
    abortada_ = true;
    OcultarEspera();
    MostrarError(e);
}

void TEjecucionExportacion::Detener()
{
    abortada_ = true;
    OcultarEspera();
}

void TEjecucionExportacion::EmpaquetarYEnviar(bool clientes, const QString& textoEnviando)
{
    if (abortada_)
        return;
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), true);
    MostrarEstado(QStringLiteral("Generando fichero ") + archivo, QStringLiteral("Comprimiendo ficheros..."));
    try {
        empaquetado = ComprimirFicherosTraspaso(archivo, clientes,
                                                ventana_.Sitio().Parametros.Generar_Fichero_CSV_DIBAL);
    } catch (const std::exception& e) {
        Abortar(e);
        return;
    }
    ventana_.BitBtnIniciarTraspaso->setFocus();
    if (!empaquetado)
        return; // the packer has said why; nothing stale is sent
    MostrarMensajeDlg(QStringLiteral("Fichero de Traspaso generado: \r\n") + archivo, mtInformation, mbOK);
    ftp = ventana_.Sitio().Parametros.Enviar_FTP;
    if (!ftp)
        return;
    MostrarEstado(QStringLiteral("Enviando al FTP el Fichero ") + archivo, QStringLiteral("Enviando..."));
    ventana_.LabelUltimoFicheroGenerado->clear();
    ventana_.LabelNombreFicheroGenerado->setText(textoEnviando);
    ventana_.Repintar();
    try {
        enviado = EnviarFicheroCarpetasFTP(ventana_.Sitio().Parametros, archivo, &fallos);
    } catch (const std::exception& e) {
        enviado = false;
        fallos << QString::fromUtf8(e.what());
        MostrarError(e);
    }
    ColorEtiqueta(ventana_.LabelNombreFicheroGenerado, "red");
    if (enviado) {
        ventana_.LabelNombreFicheroGenerado->setText(
            QStringLiteral("Fichero ENVIADO al FTP de todas las Tiendas"));
        ventana_.Repintar();
        // The window closes itself after the run: the result is read here first (the failed
        // folders have had their own notice from the upload).
        int tiendas = 0;
        try {
            tiendas = int(LeerCarpetasFTP(ini::IniFile(FicheroConfiguracionEnvios())).size());
        } catch (const std::exception&) {
        }
        MostrarMensajeDlg(QStringLiteral("Fichero ENVIADO al FTP de %1 %2")
                              .arg(tiendas)
                              .arg(tiendas == 1 ? QStringLiteral("tienda") : QStringLiteral("tiendas")),
                          mtInformation, mbOK);
    } else {
        QStringList carpetas;
        for (const QString& f : fallos)
            carpetas << f.section(QStringLiteral(": "), 0, 0);
        ventana_.LabelNombreFicheroGenerado->setText(QStringLiteral("No se ha podido enviar el fichero a: ") +
                                                     carpetas.join(QStringLiteral(", ")));
    }
    ventana_.Repintar();
}

void TEjecucionExportacion::Terminar()
{
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), true);
    ventana_.BitBtnIniciarTraspaso->setEnabled(true);
    ventana_.TerminarTraspaso();
    if (!preparada_)
        return;
    if (enviado)
        MostrarEstado(QStringLiteral("Se ha enviado al FTP el Fichero ") + archivo,
                      QStringLiteral("Enviado"));
    else if (empaquetado && !ftp)
        MostrarEstado(QStringLiteral("Fichero de Traspaso generado: ") + archivo, QStringLiteral("Generado"));
    else if (empaquetado)
        MostrarEstado(QStringLiteral("No se ha enviado al FTP el Fichero ") + archivo,
                      QStringLiteral("No enviado"));
    else
        MostrarEstado(QStringLiteral("No se ha generado el fichero ") + archivo, QStringLiteral("Error"));
}

bool TEjecucionExportacion::Completa() const
{
    return preparada_ && !abortada_ && contador_.Errores() == 0 && empaquetado && (!ftp || enviado);
}

void GuardarFechaUltimoEnvio(TParametrosEnvio& parametros, const QDateTime& fecha)
{
    try {
        parametros.FechaUltimoEnvio = fecha;
        ini::IniFile f(FicheroConfiguracionEnvios());
        GrabarFechaUltimoEnvio(f, fecha);
        f.save();
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

QTimer* CrearTimerBlink(TFormIODatosV7SQL& ventana)
{
    auto* t = new QTimer(&ventana);
    t->setObjectName(QStringLiteral("TimerBlink"));
    t->setInterval(5000);
    QObject::connect(t, &QTimer::timeout, ventana.BitBtnSalir, &QPushButton::click);
    return t;
}
