#include "transfer/roads/DecisionesFTP.h"
#include "transfer/roads/ClienteFTPPaquetes.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include <QDir>

namespace {

// A name as it may be shown: control characters become "?".
QString visible(const QString& nombre)
{
    QString r = nombre;
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return r;
}

QString delPaquete(const QString& nombre, const QString& texto)
{
    return QStringLiteral("paquete %1: %2").arg(visible(nombre), texto);
}

// Whether the server's bytes are the ones remembered; nullopt until they are fetched. A size
// and a time the same to the second are no proof (a sender may keep or set file times): only
// the hash of the bytes decides.
std::optional<bool> mismosBytes(const TPaqueteListado& p)
{
    const TPaqueteRecordado& antes = *p.recordado;
    if (!p.huella)
        return std::nullopt;
    return !p.huella->isEmpty() && *p.huella == antes.huella;
}

} // namespace

TDecisionDescarga DecidirDescarga(const TPaqueteListado& p)
{
    using P = TPasoDescarga;
    if (p.carpeta || !TClienteFTPPaquetes::EsPaqueteTienda(p.nombre))
        return {P::Ignorar, {}};
    if (const QString motivo = net::MotivoNombreRemotoNoValido(p.nombre); !motivo.isEmpty())
        return {
            P::Rechazar,
            QStringLiteral("Se rechaza el fichero \"%1\" del servidor: %2.").arg(visible(p.nombre), motivo)};
    if (p.detenido)
        return {P::Detenerse, {}};
    if (p.memoria == TMemoriaFTP::SinPreguntar)
        return {P::Tomar, {}};
    if (p.memoria == TMemoriaFTP::Fallida)
        return {P::Fallar, {}};
    if (p.memoria == TMemoriaFTP::DeOtra)
        return {
            P::DejarAOtra,
            delPaquete(p.nombre, QStringLiteral("lo está recogiendo otra comprobación; se le deja a ella."))};
    if (p.recordado) {
        const std::optional<bool> igual = mismosBytes(p);
        if (!igual)
            return {P::Descargar, {}};
        if (*igual) {
            if (!p.archivado)
                return {P::SoloArchivar, {}};
            if (p.archivado->isEmpty())
                return {
                    P::Archivado,
                    delPaquete(p.nombre, QStringLiteral("ya importado; ahora se ha borrado del servidor."))};
            return {P::SigueEnServidor,
                    delPaquete(p.nombre,
                               QStringLiteral("ya importado; sigue en el servidor. %1").arg(*p.archivado))};
        }
    }
    if (!p.huella)
        return {P::Descargar, {}};
    if (!p.dano)
        return {P::Comprobar, {}};
    if (!p.dano->isEmpty()) {
        if (!p.sinEspacio.isEmpty())
            return {P::Quedar, delPaquete(p.nombre, p.sinEspacio)};
        return {P::Quedar,
                delPaquete(p.nombre,
                           QStringLiteral("paquete dañado: pida a la tienda que lo reenvíe "
                                          "(%1); queda en el servidor.")
                               .arg(*p.dano))};
    }
    switch (p.local) {
    case TSitioLocal::SinMirar:
        return {P::Comprobar, {}};
    case TSitioLocal::OtroPaquete:
        // A package of that name that was not imported yet is never replaced.
        return {P::Quedar,
                QStringLiteral("Ya hay en %1 otro paquete \"%2\" sin importar; el del servidor queda allí.")
                    .arg(QDir::toNativeSeparators(p.carpetaLocal), p.nombre)};
    case TSitioLocal::MismoPaquete:
        return {P::UsarLocal, {}};
    case TSitioLocal::Libre:
        break;
    }
    return {P::Guardar, {}};
}

TDecisionFalloDescarga DecidirFalloDescarga(const TFalloDescargaFTP& f)
{
    using P = TPasoFalloDescarga;
    // Stopped by a signal: nothing is said here, the poll tells it once.
    if (f.detenido)
        return {P::Detenerse, {}, false};
    if (!f.sinEspacio.isEmpty())
        return {P::Quedar, delPaquete(f.nombre, f.sinEspacio), false};
    if (!f.conexionRota) {
        if (!f.sigueEnServidor)
            return {P::PreguntarSiSigue, {}, false};
        // Taken away between the listing and the download: nothing waits for a poll.
        if (!*f.sigueEnServidor)
            return {P::YaNoEsta,
                    QStringLiteral("El paquete \"%1\" ya no está en el servidor.").arg(visible(f.nombre)),
                    false};
    }
    // The client's text names the server, not the package the store will ask about.
    return {P::QuedarConFallo,
            QStringLiteral("No se ha podido descargar el paquete \"%1\"; queda en el servidor. %2")
                .arg(f.nombre, f.mensaje),
            f.conexionRota};
}

int PaquetesPendientes(const QList<net::EntradaListado>& entradas, qsizetype desde)
{
    int n = 0;
    for (qsizetype j = desde; j < entradas.size(); ++j)
        if (!entradas[j].carpeta && TClienteFTPPaquetes::EsPaqueteTienda(entradas[j].nombre) &&
            net::MotivoNombreRemotoNoValido(entradas[j].nombre).isEmpty())
            ++n;
    return n;
}

bool ImportacionLimpia(const TResultadoImportacionTickets& r)
{
    // Nothing failed on the way and every row went in or was here already: the hand import
    // warns by the same rule.
    return r.Limpio() && !r.Perdidas();
}

TDecisionImportado DecidirImportado(const TResultadoImportacionTickets& r, const TPaqueteImportado& p)
{
    using A = TAccionImportado;
    // The database is gone: told once by the import; the next poll tries again.
    if (p.basePerdida)
        return {A::DejarTodos, false, false, false,
                QStringLiteral("no se ha importado: se ha perdido la conexión con la base de datos; "
                               "queda en el servidor para la próxima comprobación.")};
    if (!p.limpio) {
        const QString porQue = !r.Importado
            ? (r.Motivo.isEmpty() ? QStringLiteral("No se ha podido cargar.") : r.Motivo)
            : r.Resumen();
        return {
            A::DejarParaSiguiente, false, false, false,
            QStringLiteral("no se ha importado del todo; queda en el servidor. %1").arg(porQue).trimmed()};
    }
    // Every ticket and movement of it was here already (imported by a poll that could not
    // remember it): not counted a second time.
    const bool yaEstaba = r.Tickets.TicketsProcesados == 0 && r.Tickets.TicketsRepetidos > 0 &&
        r.Movimientos.MovimientosProcesados == 0;
    const QString hecho = yaEstaba ? QStringLiteral("ya estaba ") + r.Resumen() : r.Resumen();
    if (p.sinServidor)
        return {A::RecordarEnServidor, !yaEstaba, yaEstaba, !yaEstaba,
                hecho + QStringLiteral(" No se ha podido borrar del servidor: no hay conexión.")};
    if (!p.archivado)
        return {A::Archivar, false, false, false, {}};
    if (p.archivado->isEmpty())
        return {A::Terminar, !yaEstaba, yaEstaba, false, hecho};
    return {A::RecordarEnServidor, !yaEstaba, yaEstaba, !yaEstaba, hecho + QLatin1Char(' ') + *p.archivado};
}

QString LineaCierreComprobacion(const TCierreComprobacionFTP& c)
{
    const QString fin = !c.senal.isEmpty()
        ? QStringLiteral("Comprobación FTP detenida por una señal (%1)").arg(c.senal)
        : QStringLiteral("Comprobación FTP terminada");
    QString importados = CuentaTraspaso(c.importados, QStringLiteral("paquete importado"),
                                        QStringLiteral("paquetes importados"));
    // Imported but not off the server: the box says so, not only the log.
    if (c.quedanAlli > 0)
        importados += c.quedanAlli == c.importados && c.quedanAlli == 1
            ? QStringLiteral(" (queda en el servidor)")
            : QStringLiteral(" (%1 en el servidor)")
                  .arg(CuentaTraspaso(c.quedanAlli, QStringLiteral("queda"), QStringLiteral("quedan")));
    // Every package met is in one count; the rare ones only when there are any.
    QStringList partes{importados};
    if (c.yaRecibidos > 0)
        partes << CuentaTraspaso(c.yaRecibidos, QStringLiteral("ya recibido"), QStringLiteral("ya recibidos"));
    if (c.deOtra > 0)
        partes << CuentaTraspaso(c.deOtra, QStringLiteral("recogido por otra comprobación"),
                                 QStringLiteral("recogidos por otra comprobación"));
    partes << CuentaTraspaso(c.pendientes, QStringLiteral("pendiente"), QStringLiteral("pendientes"));
    if (c.fallidos > 0)
        partes << CuentaTraspaso(c.fallidos, QStringLiteral("fallido"), QStringLiteral("fallidos"));
    QString cierre = fin + QStringLiteral(": ") + partes.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Folders the lost server or database kept us from: their packages wait there, uncounted.
    if (!c.sinVisitar.isEmpty())
        cierre += QStringLiteral(" Sin revisar por falta de conexión: %1.")
                      .arg(c.sinVisitar.join(QStringLiteral(", ")));
    return cierre;
}
