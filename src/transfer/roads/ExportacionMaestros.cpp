#include "transfer/roads/ExportacionMaestros.h"
#include "platform/error/Error.h"
#include "platform/ini/IniFile.h"
#include "services/delivery/VariosEnvios.h"
#include "platform/error/TextosError.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/FicherosPaquete.h"
#include "transfer/engine/FicherosTabla.h"
#include "transfer/masters/FicheroDibal.h"
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace {

void llamar(const std::function<void(const QString&)>& f, const QString& texto)
{
    if (f)
        f(texto);
}

// A run ended by an error that is not one table's (a folder that cannot be made).
struct Abortada {};

} // namespace

// Passes progress, the wait and the preview on to the road's receiver and keeps what the tables
// and the scale file report as failed: a table that failed keeps the package from being made,
// and that is said once, with each cause, when the tables are done.
class TExportacionMaestros::TFallosTablas : public traspasos::TAvisosReenviados {
public:
    explicit TFallosTablas(traspasos::TReceptorAvisos& avisos) : TAvisosReenviados(avisos) {}
    QStringList Causas;

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override
    {
        if (tipo == tFallo)
            Causas << traspasos::TextoFallo(texto, causa);
        else
            Reenviar(tipo, texto, causa);
    }
};

TExportacionMaestros::TExportacionMaestros(TContextoSitio& sitio, TOpcionesExportacionMaestros opciones)
    : sitio_(sitio), opciones_(std::move(opciones)), avisos_(traspasos::AvisosDe(opciones_.Avisos))
{
}

TResultadoExportacionMaestros TExportacionMaestros::Ejecutar()
{
    TResultadoExportacionMaestros r;
    const QString carpeta = opciones_.Carpeta;
    if (carpeta.isEmpty()) {
        avisos_.Advertencia(QStringLiteral("Indique la carpeta destino de los ficheros."));
        return r;
    }
    if (!sitio_.Conexiones.IBDBVorlan7SQL.connected()) {
        avisos_.Fallo(QStringLiteral("No hay conexión con la base de datos de Vorlan7 SQL."));
        return r;
    }
    // The time the run starts: what changes from now on goes with the next send. By the clock
    // that stamps FECHAMODIFICACION, the database server's, whatever this PC's clock or zone.
    std::optional<QDateTime> inicio;
    const QDateTime inicioUtc = QDateTime::currentDateTimeUtc();
    if (!opciones_.Clientes) {
        try {
            inicio = HoraServidor(sitio_.Conexiones.IBDBVorlan7SQL);
        } catch (const std::exception& e) {
            avisos_.Fallo(QStringLiteral("No se ha podido leer la hora del servidor de la base de "
                                         "datos: la fecha del último envío se queda como estaba."),
                          TextoError(e));
        }
        TEstadoExportacionArticulos& rangos = opciones_.RangosArticulos;
        if (!rangos.todo && rangos.fechaUltimoEnvio.isValid()) {
            const QDateTime ultimo = rangos.fechaUltimoEnvio;
            // This PC's UTC clock at the last send counts only for the date that send saved.
            const QDateTime utc = ultimo == sitio_.Parametros.FechaUltimoEnvio ? LeerFechaUltimoEnvioUtc()
                                                                                : QDateTime();
            rangos.fechaUltimoEnvio =
                InicioCambios(ultimo, inicio.value_or(QDateTime()), utc, inicioUtc);
            const auto comoLeida = [](const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC); };
            if (inicio && comoLeida(*inicio) < comoLeida(ultimo))
                avisos_.Aviso(QStringLiteral("La hora del servidor de la base de datos (%1) es anterior a la "
                                             "del último envío (%2): su reloj ha retrocedido. Se envían los "
                                             "cambios desde el %3.")
                                  .arg(inicio->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                       ultimo.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                       rangos.fechaUltimoEnvio.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        }
    }
    r.Archivo = QDir(carpeta).filePath(opciones_.Clientes ? QStringLiteral("Clientes.zip")
                                                          : QStringLiteral("Articulos_y_Precios.zip"));
    filtrosArticulos_ = {};
    filtrosClientes_ = {};
    bool tablas = false;
    TFallosTablas fallos(avisos_);
    fallos_ = &fallos;
    try {
        tablas = ExportarTablas(r);
    } catch (const Abortada&) {
        tablas = false;
    }
    fallos_ = nullptr;
    avisos_.Progreso(0, 0, QString(), true);
    r.Fallos = fallos.Causas;
    if (!r.TablasFallidas.isEmpty())
        avisos_.Fallo(
            QStringLiteral("No se ha generado el fichero ") + r.Archivo,
            QStringLiteral("No se han podido exportar: ") + r.TablasFallidas.join(QStringLiteral(", ")) +
                QStringLiteral(".\r\nNo se ha empaquetado ni enviado nada.") +
                (r.Fallos.isEmpty() ? QString()
                                    : QStringLiteral("\r\n\r\n") + r.Fallos.join(QStringLiteral("\r\n"))));
    if (tablas)
        EmpaquetarYEnviar(r);
    r.Completo = tablas && r.Empaquetado && (!r.PorFTP || r.Enviado);
    if (r.Completo && inicio)
        GuardarFechaUltimoEnvio(sitio_.Parametros, *inicio, avisos_, inicioUtc);
    return r;
}

bool TExportacionMaestros::ExportarTabla(const QString& tabla, const QString& titulo,
                                         const TConsultaTabla& consulta, const QVariantMap& parametros,
                                         TResultadoExportacionMaestros& r)
{
    const QString carpeta = opciones_.Carpeta;
    // Last run's file must never stand in for this run's: gone before the table is written,
    // and a table that wrote nothing is a failure, not an old file.
    BorrarFicheroTabla(carpeta, tabla);
    if (!TFicherosTabla::BuscarFicheroTabla(carpeta, tabla).isEmpty()) {
        fallos_->Causas << QStringLiteral("No se pudo borrar el fichero %1 de la exportación anterior.")
                               .arg(TFicherosTabla::BuscarFicheroTabla(carpeta, tabla));
        r.TablasFallidas << titulo;
        return false;
    }
    bool escrita = false;
    try {
        escrita = TFicherosTabla(sitio_).ExportarTabla(
            tabla, titulo, carpeta, consulta.where, consulta.orderBy, parametros, opciones_.Fotos, *fallos_);
    } catch (const std::exception& e) {
        avisos_.Fallo(e); // a folder that cannot be made ends the run, said once
        throw Abortada();
    }
    if (!escrita || TFicherosTabla::BuscarFicheroTabla(carpeta, tabla).isEmpty()) {
        BorrarFicheroTabla(carpeta, tabla); // half a table never travels either
        r.TablasFallidas << titulo;
        return false;
    }
    llamar(opciones_.TablaExportada, titulo);
    return true;
}

bool TExportacionMaestros::ExportarTablas(TResultadoExportacionMaestros& r)
{
    const QString& carpeta = opciones_.Carpeta;
    traspasos::TEspera espera(avisos_);
    bool todas = true;
    if (opciones_.Clientes) {
        BorrarFicherosTabla(carpeta, TablasClientes);
        for (int p = 1; p <= int(TablasClientes.size()); ++p) {
            TFiltro& f = filtrosClientes_[size_t(p)];
            f = ConstruirFiltro(opciones_.RangosClientes, p, filtrosClientes_);
            todas = ExportarTabla(TablaDeTipo(TablasClientes, p), TablaDeTipo(TitulosClientes, p),
                                  ConsultaClientes(p, f), f.parametros, r) &&
                todas;
        }
        return todas;
    }
    BorrarFicherosTabla(carpeta, TablasArticulosZIP);
    for (int p = 1; p <= int(TablasArticulos.size()); ++p) {
        TFiltro& f = filtrosArticulos_[size_t(p)];
        f = ConstruirFiltro(opciones_.RangosArticulos, p, filtrosArticulos_);
        todas = ExportarTabla(TablaDeTipo(TablasArticulos, p), TablaDeTipo(TitulosArticulos, p),
                              ConsultaArticulos(p, f), f.parametros, r) &&
            todas;
    }
    // Without its scale file the package would give the tills new prices and leave the scales
    // on the old ones: it does not go out.
    if (sitio_.Parametros.Generar_Fichero_CSV_DIBAL &&
        !GenerarFicheroDibal(sitio_, opciones_.RangosArticulos, carpeta, *fallos_)) {
        r.TablasFallidas << QStringLiteral("fichero de la báscula");
        todas = false;
    }
    return todas;
}

void TExportacionMaestros::EmpaquetarYEnviar(TResultadoExportacionMaestros& r)
{
    llamar(opciones_.Empaquetando, r.Archivo);
    try {
        r.Empaquetado = ComprimirFicherosTraspaso(r.Archivo, opciones_.Clientes,
                                                  sitio_.Parametros.Generar_Fichero_CSV_DIBAL);
    } catch (const std::exception& e) {
        avisos_.Fallo(e);
        r.Empaquetado = false;
    }
    if (!r.Empaquetado)
        return; // the packer has said why; nothing stale is sent
    llamar(opciones_.Empaquetado, r.Archivo);
    r.PorFTP = sitio_.Parametros.Enviar_FTP;
    if (!r.PorFTP)
        return;
    llamar(opciones_.Enviando, r.Archivo);
    try {
        r.Enviado = EnviarFicheroCarpetasFTP(sitio_.Parametros, r.Archivo, &r.CarpetasFallidas);
    } catch (const std::exception& e) {
        r.Enviado = false;
        r.CarpetasFallidas << QString::fromUtf8(e.what());
    }
}

QDateTime HoraServidor(fb::Database& db)
{
    fb::Transaction tr(db, fb::TransactionParams{true, true, true, true, 0});
    fb::Statement st(tr);
    st.prepare(QStringLiteral("SELECT CAST(\"NOW\" AS DATE) FROM RDB$DATABASE"));
    st.execute();
    QDateTime ahora;
    if (st.fetch())
        ahora = st.value(0).toDateTime();
    st.closeCursor();
    tr.commit();
    if (!ahora.isValid())
        throw Error(QStringLiteral("la base de datos no ha dado su hora"));
    return ahora;
}

namespace {
const QString kSeccionConexion = QStringLiteral("Conexion");
const QString kClaveUtc = QStringLiteral("FechaUltimoEnvioUTC");
} // namespace

QDateTime LeerFechaUltimoEnvioUtc()
{
    try {
        const ini::IniFile f(FicheroConfiguracionEnvios());
        QDateTime d = QDateTime::fromString(f.readString(kSeccionConexion, kClaveUtc), Qt::ISODate);
        return d.isValid() ? d.toUTC() : QDateTime();
    } catch (const std::exception&) {
        return {}; // unknown: the fixed margin alone
    }
}

void GuardarFechaUltimoEnvio(TParametrosEnvio& parametros, const QDateTime& fecha,
                             traspasos::TReceptorAvisos& avisos, const QDateTime& utc)
{
    try {
        parametros.FechaUltimoEnvio = fecha;
        ini::IniFile f(FicheroConfiguracionEnvios());
        GrabarFechaUltimoEnvio(f, fecha);
        f.writeString(kSeccionConexion, kClaveUtc, utc.isValid() ? utc.toUTC().toString(Qt::ISODate) : QString());
        f.save();
    } catch (const std::exception& e) {
        avisos.Fallo(e);
    }
}
