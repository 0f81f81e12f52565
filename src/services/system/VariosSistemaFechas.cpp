/*
 * Formats day-boundary texts by hand with arg, month first and without zero padding, so the locale
 * never changes them.
 */
#include "services/system/VariosSistemaFechas.h"

namespace {

QString diaMesPrimero(const QDate& fecha)
{
    return QStringLiteral("%1/%2/%3").arg(fecha.month()).arg(fecha.day()).arg(fecha.year());
}

} // namespace

QString FechaInicioDia(const QDate& fecha)
{
    return diaMesPrimero(fecha) + QStringLiteral(" 00:00:00");
}

QString FechaFinDia(const QDate& fecha)
{
    return diaMesPrimero(fecha) + QStringLiteral(" 23:59:59.999");
}
