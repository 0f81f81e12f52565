/*
 * Turns any exception into Spanish texts for the user: a short title and longer details, or one
 * string joining both. A database error goes through TextosErrorBD(const FbError&). That function
 * first looks for cases read from the whole error: a row held by another transaction, a missing or
 * busy file, a read-only database or a lost connection. Otherwise it falls back to the switch on
 * the primary code. TextoError picks its path by dynamic type, and TextosError adds a title to its
 * text, with running out of memory set apart.
 */
#include "platform/error/TextosError.h"
#include "platform/error/Error.h"
#include "platform/fb/FbError.h"
#include <QRegularExpression>
#include <new>

namespace {

// The fallback title shows the code in uppercase hexadecimal after a cast to unsigned 64-bit, so
// 255 gives "FF" and -1 gives sixteen F's.
QString TextoErrorPorDefecto(long codigo)
{
    return QStringLiteral("Se produjo el error: %1\r\nPor favor, contacte con Quivra Informática")
        .arg(QString::number(static_cast<qulonglong>(codigo), 16).toUpper());
}

// The engine's message on one line: its lines are one cause.
QString LineaMotor(const QString& mensaje)
{
    // Static, so the pattern is compiled once. It splits on any run of CR and LF characters.
    static const QRegularExpression saltos(QStringLiteral("[\r\n]+"));
    // For example, "a\r\n  b \n" splits to "a" and "  b ", trims to "a" and "b", and joins as "a -
    // b".
    QStringList lineas = mensaje.split(saltos, Qt::SkipEmptyParts);
    for (QString& l : lineas)
        l = l.trimmed();
    // Lines that held only blanks are empty after trimming and are dropped here, so no " -  - "
    // gaps appear.
    lineas.removeAll(QString());
    return lineas.join(QStringLiteral(" - "));
}

} // namespace

TextosAviso TextosErrorBD(long codigo, const QString& mensaje)
{
    // Each listed code has fixed texts. Any other code gets the hex title with the engine's
    // message as details.
    switch (codigo) {
    case fb::isc::io_error_open:
        return {QStringLiteral("Error al abrir la Base de Datos"),
                QStringLiteral("El sistema no puede hallar la Base de Datos especificada.\r\n"
                               "Compruebe que la ruta es correcta, el fichero existe\r\n"
                               "y el usuario tiene permisos de acceso.")};
    case fb::isc::no_dup: {
        // The engine's message names the violated index. Each pair maps an index name to its text,
        // and the first name found in the message wins, in table order.
        static const char* const indices[][2] = {
            {"IDXCLIENTES1", "El Código de Cliente ya está asignado"},
            {"IDXCLIENTES2", "El Nombre del Cliente ya está asignado"},
            {"IDXCLIENTES3", "El Código de Cliente ya está asignado"},
            {"IDXCLIENTES4", "El Nombre del Cliente ya está asignado"},
        };
        for (const auto& indice : indices)
            if (mensaje.contains(QLatin1String(indice[0])))
                return {QStringLiteral("Aviso"), QString::fromUtf8(indice[1])};
        // A unique index not in the table gets the generic title with the engine's message.
        return {TextoErrorPorDefecto(codigo), mensaje};
    }
    case fb::isc::unavailable:
        return {QStringLiteral("No hay acceso a la Base de Datos"),
                QStringLiteral("La base de datos no existe o \r\n"
                               "el servidor de InterBase está desactivado.")};
    case fb::isc::login:
        return {QStringLiteral("Se produjo un error"),
                QStringLiteral("La clave introducida no es correcta.\r\n"
                               "Pudiera ser que no ha dado de alta este código de caja\r\n"
                               "como un usuario normal dentro del Administrador de\r\n"
                               "Vorlan7 SQL con la misma clave de acceso que la caja.")};
    case fb::isc::except:
        return {QStringLiteral("Aviso"),
                QStringLiteral("Ya se ha realizado la apertura de esta caja.\r\n"
                               "Si desea realizar otra apertura de caja,\r\n"
                               "debe realizar previamente un cierre de la misma.")};
    case fb::isc::unique_key_violation:
        return {QStringLiteral("Clave duplicada"),
                QStringLiteral("Ya hay un registro igual al selecionado.")};
    case fb::isc::network_error:
        return {QStringLiteral("No hay acceso al equipo servidor"),
                QStringLiteral("No se ha podido establecer conexión ya que el equipo\r\n"
                               "de destino ha denegado activamente dicha conexión.\r\n"
                               "Compruebe el estado de su red y sus permisos dentro de la "
                               "misma.")};
    case fb::isc::network_read:
        return {QStringLiteral("Se ha perdido la conexión con el servidor de InterBase"),
                QStringLiteral("Se perdió la conexión con el servidor de InterBase.\r\n"
                               "Revise el equipo Servidor y compruebe que tiene\r\n"
                               "activo el servidor de InterBase. (Panel de Control/InterBase "
                               "Manager)")};
    default:
        return {TextoErrorPorDefecto(codigo), mensaje};
    }
}

// The order of checks decides the text when several apply: held row, then missing or busy file,
// then read-only, then lost connection with a known database, then lost connection without one,
// then the code switch.
TextosAviso TextosErrorBD(const fb::FbError& error)
{
    if (error.rowHeld()) {
        // The table the row belongs to: the error's own, else the one a rejected row's text names.
        QString tabla = error.table();
        // A rejected row's message may name its table when the error itself carries none.
        if (tabla.isEmpty()) {
            static const QRegularExpression deTabla(QStringLiteral("de la tabla ([A-Za-z0-9_$]+)"));
            // For example, "... de la tabla CLIENTES" captures "CLIENTES". No match leaves the
            // table empty.
            tabla = deTabla.match(error.message()).captured(1);
        }
        // With rowCode "42" and table "CLIENTES" the title becomes "Otro programa tiene en uso el
        // registro de código 42 de la tabla CLIENTES".
        QString fila = QStringLiteral("un registro");
        if (!error.rowCode().isEmpty())
            fila = QStringLiteral("el registro de código %1").arg(error.rowCode());
        if (!tabla.isEmpty())
            fila += QStringLiteral(" de la tabla %1").arg(tabla);
        return {QStringLiteral("Otro programa tiene en uso %1").arg(fila),
                QStringLiteral("Otro programa (u otra copia de éste) está modificando ese registro en "
                               "este momento y no lo ha liberado a tiempo.\r\nNo se ha cambiado; se "
                               "volverá a intentar en la próxima ejecución.")};
    }
    // Empty unless the primary code is a failed open carrying at least two string arguments.
    const QString fichero = error.fileName();
    if (error.fileMissing())
        return {QStringLiteral("No existe el fichero de la base de datos %1").arg(fichero),
                QStringLiteral("Compruebe la ruta de la base de datos en la configuración de envíos.")};
    if (error.fileInUse())
        return {QStringLiteral("La base de datos %1 está abierta por otro programa").arg(fichero),
                QStringLiteral("Otro programa u otra copia del motor de base de datos tiene abierto el "
                               "fichero\r\n%1.\r\nCiérrelo y vuelva a intentarlo.")
                    .arg(fichero)};
    // The engine's words, flattened to one line. conMotor appends them as the last line of the
    // details only when there are any.
    const QString motor = LineaMotor(error.message());
    const auto conMotor = [&motor](QString largo) {
        if (!motor.isEmpty())
            largo += QStringLiteral("\r\n") + motor;
        return largo;
    };
    // hasCode, not the primary code: the read-only code may sit anywhere in the status vector.
    if (error.hasCode(fb::isc::read_only_database)) {
        // The leading space is added only with a name, so the title reads "La base de datos es de
        // solo lectura" when none is known.
        const QString cual = error.database().isEmpty() ? QString() : QLatin1Char(' ') + error.database();
        return {
            QStringLiteral("La base de datos%1 es de solo lectura").arg(cual),
            conMotor(QStringLiteral("No se ha cambiado nada: la base de datos está puesta en modo de solo "
                                    "lectura.\r\nPóngala en modo de lectura y escritura y vuelva a "
                                    "intentarlo."))};
    }
    // A connection this program had and lost (the server stopped or restarted, the network cut):
    // named, and attached again at its next use. A first connection the server refuses keeps the
    // texts by code below.
    if (fb::connectionLost(error) && !error.database().isEmpty())
        return {QStringLiteral("Se ha perdido la conexión con la base de datos %1").arg(error.database()),
                conMotor(QStringLiteral("Se ha cortado la conexión con el servidor de la base de datos "
                                        "(servidor detenido, red caída o base de datos cerrada).\r\n"
                                        "Se volverá a conectar en cuanto se use de nuevo y el servidor "
                                        "responda."))};
    // A connection the server or the network cut, whatever words the engine gave it ("Error
    // writing data to the connection", "connection shutdown"): said in Spanish, the engine's
    // own words kept as the last line. The two codes with a text of their own keep it.
    if (fb::connectionLost(error) && error.iscCode() != fb::isc::network_read &&
        error.iscCode() != fb::isc::network_error) {
        // Reached only when no database is named, or when the database is named but the primary
        // code is network_read or network_error; other lost connections with a named database
        // return above.
        return {QStringLiteral("Se ha perdido la conexión con la base de datos"),
                conMotor(QStringLiteral("Se ha cortado la conexión con el servidor de la base de datos "
                                        "(servidor detenido, red caída o base de datos cerrada).\r\n"
                                        "Compruebe que el servidor está en marcha y vuelva a intentarlo."))};
    }
    // Everything else is chosen by the primary code alone.
    return TextosErrorBD(error.iscCode(), error.message());
}

QString TextoError(const std::exception& e)
{
    // An FbError with code 0, such as the Latin-1 or not-connected errors, skips the code texts
    // and is shown by message() below, since FbError derives from Error.
    if (auto* bd = dynamic_cast<const fb::FbError*>(&e); bd && bd->iscCode() != 0) {
        const TextosAviso t = TextosErrorBD(*bd);
        // The details are left out when empty or identical to the title. Otherwise they follow on
        // a new line.
        return t.largo.isEmpty() || t.largo == t.corto ? t.corto : t.corto + QStringLiteral("\r\n") + t.largo;
    }
    if (auto* propio = dynamic_cast<const ::Error*>(&e))
        return propio->message();
    return QString::fromUtf8(e.what());
}

TextosAviso TextosError(const std::exception& error)
{
    // Of the platform's system-error kinds only running out of memory exists in C++; resources,
    // heap and access-violation failures have no exception here.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return {QStringLiteral("Error de sistema"),
                QStringLiteral("No hay memoria suficiente\r\r") + TextoError(error)};
    // Every other exception gets the same generic title.
    return {QStringLiteral("Excepción"), TextoError(error)};
}
