/*
 * Parses the command line into a mode, a job and its dates, and collects every date problem of the
 * sales export into one message.
 */
#include "shell/trabajos/ArgumentosInicio.h"

QDate LeerFechaArgumento(const QString& texto)
{
    const QString t = texto.trimmed();
    // The first format requires two-digit day and month; the second also accepts single digits.
    for (const char* formato : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(formato));
        if (d.isValid())
            return d;
    }
    return {};
}

TArgumentosInicio LeerArgumentos(const QStringList& argumentos)
{
    TArgumentosInicio a;
    if (argumentos.isEmpty())
        return a;
    // Any argument at all means store mode; an unrecognised first argument leaves the job at
    // Ninguno.
    a.ModoCentral = false;
    const QString primero = argumentos.first();
    if (primero == QLatin1String("2"))
        a.Trabajo = TTrabajo::ExportarVentas;
    else if (primero == QLatin1String("3"))
        a.Trabajo = TTrabajo::ImportarArticulos;
    else if (primero == QLatin1String("4"))
        a.Trabajo = TTrabajo::ImportarClientes;

    QStringList errores;
    for (int i : {1, 2}) {
        // value() gives an empty string past the end, which parses to a null date.
        const QString texto = argumentos.value(i);
        const QDate fecha = LeerFechaArgumento(texto);
        (i == 1 ? a.FechaDesde : a.FechaHasta) = fecha;
        // Only the sales export uses the dates; a run with empty dates would send nothing.
        if (a.Trabajo != TTrabajo::ExportarVentas || fecha.isValid())
            continue;
        const QString nombre = i == 1 ? QStringLiteral("fecha desde") : QStringLiteral("fecha hasta");
        // A missing argument and an unparsable one get different messages.
        if (i >= argumentos.size())
            errores << QStringLiteral("Falta el argumento %1 (%2): se espera una fecha dd/mm/aaaa.")
                           .arg(i + 1)
                           .arg(nombre);
        else
            errores << QStringLiteral("El argumento %1 (%2) \"%3\" no es una fecha válida: se espera "
                                      "dd/mm/aaaa.")
                           .arg(i + 1)
                           .arg(nombre, texto);
    }
    // Only when both dates are valid, so an inversion is never reported alongside a bad date.
    if (errores.isEmpty() && a.Trabajo == TTrabajo::ExportarVentas && a.FechaDesde > a.FechaHasta)
        errores << QStringLiteral("Las fechas están invertidas: la fecha desde (%1) es posterior a la fecha "
                                  "hasta (%2).")
                       .arg(argumentos.value(1).trimmed(), argumentos.value(2).trimmed());
    a.Error = errores.join(QStringLiteral("\r\n"));
    return a;
}
