#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "platform/error/Error.h"
#include "transfer/roads/AperturaHistorico.h"
#include "services/delivery/VariosEnvios.h"
#include "services/progress/Diario.h"
#include "services/zip/UnZip.h"
#include "transfer/engine/Avisos.h"
#include "platform/error/TextosError.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

const char* const kTotales = "Totales_Ticket";
const char* const kCabeceras = "Cabeceras_Ticket";
const char* const kLineas = "Lineas_Ticket";
const char* const kClientes = "Clientes";
const char* const kMovimientos = "Movimientos_Caja";
const char* const kVales = "Vales";

// Every member of the archive read whole and its checksum checked: "" when sound (or nowhere to
// try it: the unpacking itself will say what fails), else the reader's own words.
QString danoArchivo(const QString& archivo, const QString& carpeta)
{
    return ComprobarArchivoZip(archivo, carpeta, QString());
}

// A damaged package is said once, as the poll says it: nothing imported, and who can mend it.
QString textoPaqueteDanado(const QString& archivo, const QString& dano)
{
    return QStringLiteral("El paquete %1 está dañado: no se ha importado nada.\r\nPida a la tienda que lo "
                          "reenvíe.\r\n%2")
        .arg(QDir::toNativeSeparators(archivo), dano);
}

// The totals' count of tickets as the store wrote it: an integral number in any numeric or text
// form ("12", "12.0", 12.0, "1,2E1"); none when it is null or not such a number.
std::optional<qint64> cuentaTickets(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    double d = 0;
    bool ok = false;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        QString texto = v.toString().trimmed();
        if (const qint64 n = texto.toLongLong(&ok); ok)
            return n;
        d = QLocale::c().toDouble(texto.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e15)
        return std::nullopt;
    return qint64(d);
}

const QStringList& tablasPaquete()
{
    static const QStringList t = {QLatin1String(kTotales), QLatin1String(kCabeceras),
                                  QLatin1String(kLineas),  QLatin1String(kMovimientos),
                                  QLatin1String(kVales),   QLatin1String(kClientes)};
    return t;
}

} // namespace

QString CuentaTraspaso(int n, const QString& singular, const QString& plural)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

QString TResultadoImportacionTickets::Resumen() const
{
    // The words of the import's box: what the head office had already apart from the rest.
    const auto parte = [](int hechos, int descartados, int repetidos, const char* singular,
                          const char* plural, const char* descartado, const char* descartados_) {
        QString t = CuentaTraspaso(hechos, QString::fromUtf8(singular), QString::fromUtf8(plural));
        QStringList notas;
        if (repetidos > 0)
            notas << CuentaTraspaso(repetidos, QStringLiteral("ya recibido"), QStringLiteral("ya recibidos"));
        if (descartados - repetidos > 0)
            notas << CuentaTraspaso(descartados - repetidos, QString::fromUtf8(descartado),
                                    QString::fromUtf8(descartados_));
        if (!notas.isEmpty())
            t += QStringLiteral(" (") + notas.join(QStringLiteral(", ")) + QLatin1Char(')');
        return t;
    };
    QStringList partes{parte(Tickets.TicketsProcesados, Tickets.TicketsDescartados, Tickets.TicketsRepetidos,
                             "ticket", "tickets", "descartado", "descartados"),
                       parte(Tickets.LineasProcesadas, Tickets.LineasDescartadas, 0, "línea", "líneas",
                             "descartada", "descartadas"),
                       parte(Movimientos.MovimientosProcesados, Movimientos.MovimientosDescartados,
                             Movimientos.MovimientosRepetidos, "movimiento de caja", "movimientos de caja",
                             "descartado", "descartados")};
    QString t = QStringLiteral("importado: ") + partes.join(QStringLiteral(", ")) + QLatin1Char('.');
    QStringList cajas = Tickets.CajasDesconocidas;
    for (const QString& c : Movimientos.CajasDesconocidas)
        if (!cajas.contains(c))
            cajas << c;
    if (!cajas.isEmpty())
        t += QLatin1Char(' ') + cajas.join(QLatin1Char(' '));
    if (const QString mal = DefectosPaquete(); !mal.isEmpty())
        t += QLatin1Char(' ') + mal;
    if (ErrorClientes)
        t += QStringLiteral(" Los clientes del paquete no se han podido importar.");
    else if (Tickets.Error || Movimientos.Error)
        t += QStringLiteral(" La importación ha fallado.");
    return t;
}

QString TResultadoImportacionTickets::DefectosPaquete() const
{
    QStringList partes;
    if (Tickets.LineasSinCabecera > 0)
        partes << CuentaTraspaso(Tickets.LineasSinCabecera, QStringLiteral("línea sin su ticket"),
                                 QStringLiteral("líneas sin su ticket"));
    if (Tickets.CabecerasRepetidas > 0)
        partes << CuentaTraspaso(Tickets.CabecerasRepetidas, QStringLiteral("ticket repetido"),
                                 QStringLiteral("tickets repetidos"));
    if (partes.isEmpty())
        return {};
    return QStringLiteral("El paquete trae %1: no se han importado.").arg(partes.join(QStringLiteral(" y ")));
}

QString TResultadoImportacionTickets::Aviso() const
{
    // "12 tickets (2 ya recibidos, 1 descartado)"
    const auto parte = [](int hechos, int descartados, int repetidos, const char* singular,
                          const char* plural, bool femenino) {
        QString t = CuentaTraspaso(hechos, QString::fromUtf8(singular), QString::fromUtf8(plural));
        QStringList notas;
        if (repetidos > 0)
            notas << QStringLiteral("%1 ya %2")
                         .arg(repetidos)
                         .arg(repetidos == 1
                                  ? (femenino ? QStringLiteral("recibida") : QStringLiteral("recibido"))
                                  : (femenino ? QStringLiteral("recibidas") : QStringLiteral("recibidos")));
        const int otros = descartados - repetidos;
        if (otros > 0)
            notas << QStringLiteral("%1 %2").arg(otros).arg(
                otros == 1 ? (femenino ? QStringLiteral("descartada") : QStringLiteral("descartado"))
                           : (femenino ? QStringLiteral("descartadas") : QStringLiteral("descartados")));
        if (!notas.isEmpty())
            t += QStringLiteral(" (") + notas.join(QStringLiteral(", ")) + QLatin1Char(')');
        return t;
    };
    QString t = QStringLiteral("importado: ") +
        QStringList{parte(Tickets.TicketsProcesados, Tickets.TicketsDescartados, Tickets.TicketsRepetidos,
                          "ticket", "tickets", false),
                    parte(Tickets.LineasProcesadas, Tickets.LineasDescartadas, 0, "línea", "líneas", true),
                    parte(Movimientos.MovimientosProcesados, Movimientos.MovimientosDescartados,
                          Movimientos.MovimientosRepetidos, "movimiento de caja", "movimientos de caja",
                          false)}
            .join(QStringLiteral(", ")) +
        QLatin1Char('.');
    QStringList cajas = Tickets.CajasDesconocidas;
    for (const QString& c : Movimientos.CajasDesconocidas)
        if (!cajas.contains(c))
            cajas << c;
    if (!cajas.isEmpty())
        t += QStringLiteral("\r\n\r\n") + cajas.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\nDé de alta la caja y vuelva a importar el paquete.");
    if (const QString mal = DefectosPaquete(); !mal.isEmpty())
        t += QStringLiteral("\r\n\r\n") + mal + QStringLiteral(" Pida a la tienda que lo reenvíe.");
    if (!Tickets.TicketsSinCliente.isEmpty())
        t += QStringLiteral("\r\n\r\nLa central no tiene el cliente de estos tickets, que no se han "
                            "importado:\r\n") +
            Tickets.TicketsSinCliente.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\nCorrija el fichero de clientes del paquete y vuelva a importarlo.");
    if (Tickets.Error || Movimientos.Error)
        t += QStringLiteral("\r\n\r\nLa importación ha fallado: el paquete no se ha importado entero.");
    return t;
}

bool TResultadoImportacionTickets::Perdidas() const
{
    // A ticket the head office has came with its lines, and a line number received twice in
    // one ticket is one line; anything else left out is lost unless the package comes again.
    return Tickets.TicketsDescartados > Tickets.TicketsRepetidos ||
        Tickets.LineasDescartadas > Tickets.LineasRepetidas ||
        Movimientos.MovimientosDescartados > Movimientos.MovimientosRepetidos || Tickets.Error ||
        Movimientos.Error || ErrorClientes;
}

TImportacionPaqueteTickets::TImportacionPaqueteTickets(TContextoSitio& sitio,
                                                       TOpcionesImportacionTickets opciones)
    : sitio_(sitio), opciones_(std::move(opciones)), avisos_(traspasos::AvisosDe(opciones_.Avisos))
{
    tickets_.MantenerGestion = opciones_.MantenerGestion;
}

void TImportacionPaqueteTickets::fallo(const QString& texto)
{
    avisos_.Fallo(texto);
    resultado_.Fallos << texto;
}

void TImportacionPaqueteTickets::fallo(const std::exception& e)
{
    avisos_.Fallo(e);
    resultado_.Fallos << TextoError(e);
}

bool TImportacionPaqueteTickets::Abrir()
{
    return traspasos::AbrirHistoricoUnaVez(sitio_, abierto_, [this](const std::exception& e) { fallo(e); });
}

TImportacionPaqueteTickets::~TImportacionPaqueteTickets()
{
    Cerrar();
}

void TImportacionPaqueteTickets::CambiarPaquete(const QString& paquete)
{
    opciones_.Paquete = paquete;
    if (cargado_ && paquete != archivoCargado_)
        cargado_ = false;
}

QString TImportacionPaqueteTickets::Carpeta() const
{
    return QFileInfo(opciones_.Paquete).absolutePath();
}

void TImportacionPaqueteTickets::borrarFicheros() const
{
    const QString carpeta = Carpeta();
    for (const QString& t : tablasPaquete()) {
        const QString f = TFicherosTabla::BuscarFicheroTabla(carpeta, t);
        if (!f.isEmpty())
            QFile::remove(f);
    }
}

void TImportacionPaqueteTickets::Descartar()
{
    borrarFicheros();
    cargado_ = false;
}

bool TImportacionPaqueteTickets::Cargar()
{
    Abrir();
    const QString archivo = opciones_.Paquete;
    const QString carpeta = Carpeta();
    cargado_ = false;
    if (!QFileInfo(archivo).isFile()) {
        fallo(QStringLiteral("No existe el fichero %1.").arg(archivo));
        return false;
    }
    // Checked whole before it is unpacked here: the unpacking would say each damaged member in a
    // box of its own, and not what it means.
    if (const QString dano = opciones_.Comprobados ? QString() : danoArchivo(archivo, carpeta);
        !dano.isEmpty()) {
        fallo(textoPaqueteDanado(archivo, dano));
        return false;
    }
    QStringList miembros;
    try {
        TUnZip lector;
        QStringList lista;
        lector.GetFileList(archivo, lista);
        for (const QString& l : lista)
            miembros << TUnZip::NombreDeLinea(l).section(QLatin1Char('/'), -1).toUpper();
    } catch (const std::exception& e) {
        fallo(textoPaqueteDanado(archivo, TextoError(e)));
        return false;
    }
    for (const char* necesario : {kTotales, kCabeceras, kLineas})
        if (!miembros.contains(QString::fromLatin1(necesario).toUpper() + QStringLiteral(".QV"))) {
            fallo(QStringLiteral("El fichero %1 no es un paquete de tickets: le falta %2.QV.")
                      .arg(archivo, QLatin1String(necesario)));
            return false;
        }
    // Unpacked already by the caller's check: read where they are, unless a table went missing.
    bool descomprimido = opciones_.Descomprimido;
    for (const char* necesario : {kTotales, kCabeceras, kLineas})
        descomprimido = descomprimido &&
            !TFicherosTabla::BuscarFicheroTabla(carpeta, QLatin1String(necesario)).isEmpty();
    if (!descomprimido && !DescomprimirFichero(archivo, opciones_.MostrarProgreso)) {
        borrarFicheros(); // half a package is never loaded later
        return false;
    }
    // Table files of an earlier package left in the folder are not this package's.
    for (const QString& t : tablasPaquete())
        if (!miembros.contains(t.toUpper() + QStringLiteral(".QV"))) {
            const QString viejo = TFicherosTabla::BuscarFicheroTabla(carpeta, t);
            if (!viejo.isEmpty())
                QFile::remove(viejo);
        }
    try {
        const auto totales = TFicherosTabla::LeerFicheroTabla(carpeta, QLatin1String(kTotales));
        if (!totales || totales->filas.empty())
            throw Error(
                QStringLiteral("El fichero %1.QV del paquete está vacío.").arg(QLatin1String(kTotales)));
        const TFilaTraspaso& t = totales->filas.front();
        totales_.TotalCobrado = t.valor(QStringLiteral("TOTALCOBRADO")).toDouble();
        totales_.TotalTicket = t.valor(QStringLiteral("TOTALTICKET")).toDouble();
        totales_.TotalCobradoTarjeta = t.valor(QStringLiteral("TOTALCOBRADOTARJETA")).toDouble();
        totales_.TotalCobradoCredito = t.valor(QStringLiteral("TOTALCOBRADOCREDITO")).toDouble();
        totales_.NumeroTickets = t.valor(QStringLiteral("NUMEROTICKETS")).toString();
        tickets_.CargarPaqueteTickets(carpeta);
        // The totals count the tickets the store sent: a headers file that holds fewer lost
        // some on the way, and its import would pass for the whole package.
        const std::optional<qint64> dichos = cuentaTickets(t.valor(QStringLiteral("NUMEROTICKETS")));
        if (!dichos)
            throw Error(QStringLiteral("El paquete está incompleto: %1.QV no dice cuántos tickets trae (%2); "
                                       "pida a la tienda que lo reenvíe.")
                            .arg(QLatin1String(kTotales),
                                 totales_.NumeroTickets.isEmpty() ? QStringLiteral("vacío")
                                                                  : totales_.NumeroTickets));
        const int leidos = tickets_.IBCDSImportacionTickets ? tickets_.IBCDSImportacionTickets->filas() : 0;
        if (leidos < *dichos)
            throw Error(
                QStringLiteral("El paquete está incompleto: %1.QV dice %2 tickets y %3.QV trae %4; pida a "
                               "la tienda que lo reenvíe.")
                    .arg(QLatin1String(kTotales))
                    .arg(*dichos)
                    .arg(QLatin1String(kCabeceras))
                    .arg(leidos));
    } catch (const std::exception& e) {
        borrarFicheros();
        fallo(e);
        return false;
    }
    cargado_ = true;
    archivoCargado_ = archivo;
    return true;
}

bool TImportacionPaqueteTickets::Importar(const std::function<bool()>& cargar)
{
    resultado_ = TResultadoImportacionTickets();
    Abrir();
    try {
        tickets_.MantenerGestion = opciones_.MantenerGestion;
        if (opciones_.MantenerGestion) {
            // Attached again only when it is not, or was lost (the trigger check with it).
            tickets_.AbrirGestion();
            gestion_ = true;
        } else
            sitio_.Conexiones.ConectarBDV7(sitio_.Parametros.RutaBDV7);
    } catch (const std::exception& e) {
        resultado_.Motivo = TextoError(e);
        fallo(e);
        // Nothing of a loaded package stays unpacked; a new try unpacks it again.
        if (cargado_)
            Descartar();
        return false;
    }
    // Only a loaded package is imported: without one, nothing of an earlier one is touched.
    if (!Cargado() && !(cargar ? cargar() : Cargar())) {
        resultado_.Motivo = QStringLiteral("No se ha podido cargar el paquete.");
        return false;
    }
    // The ticket import brings the package's customers in first, with the same switches, and
    // stops when they fail: importing them here as well only showed each failure twice.
    resultado_.Importado = true;
    // The counts come in one notice at the end, not a box per part.
    tickets_.InformarCuentas = false;
    resultado_.Tickets = tickets_.ImportarTickets();
    resultado_.ErrorClientes = resultado_.Tickets.ClientesFallidos;
    if (!sitio_.Conexiones.ConexionPerdida)
        resultado_.Movimientos = tickets_.ImportarMovimientosCaja();
    resultado_.Fallos << resultado_.Tickets.Fallos << resultado_.Movimientos.Fallos;
    // The poll writes its own line; a hand import leaves its counts in the log as well.
    if (!opciones_.Desatendido)
        EscribirDiario(QStringLiteral("Importación de Ventas: paquete %1: %2")
                           .arg(QFileInfo(opciones_.Paquete).fileName(), resultado_.Resumen()));
    Descartar();
    return true;
}

TResultadoImportacionTickets TImportacionPaqueteTickets::Ejecutar()
{
    resultado_ = TResultadoImportacionTickets();
    Abrir();
    // The opening of the history database failed with its connection lost: told once already.
    if (sitio_.Conexiones.ConexionPerdida)
        return resultado_;
    // A road of several packages tries the opening once: the later ones are not imported either.
    if (!sitio_.Conexiones.IBDBHistorico.connected()) {
        resultado_.Motivo = QStringLiteral("La base de datos histórica no está abierta.");
        return resultado_;
    }
    if (Cargar())
        Importar();
    return resultado_;
}

void TImportacionPaqueteTickets::Cerrar()
{
    if (cerrado_)
        return;
    cerrado_ = true;
    tickets_.IBCDSImportacionTickets.reset();
    tickets_.IBCDSImportacionLineasTicket.reset();
    tickets_.IBCDSImportacionMovCaja.reset();
    if (gestion_)
        try {
            sitio_.Conexiones.ConectarBDV7(QString());
        } catch (const std::exception& e) {
            fallo(e);
        }
    if (!abierto_)
        return; // never opened: the connections are as they were
    try {
        sitio_.Conexiones.ConectarBDHistorico(QString());
    } catch (const std::exception& e) {
        fallo(e);
    }
}
