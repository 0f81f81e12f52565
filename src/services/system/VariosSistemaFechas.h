#pragma once
// The day boundaries of VariosSistema, apart so that the engine takes them without the windows
// of the rest.
#include <QDate>
#include <QString>

// "M/d/yyyy 00:00:00" and "M/d/yyyy 23:59:59.999": day boundaries for statement texts, month
// first whatever the locale.
QString FechaInicioDia(const QDate& fecha);
QString FechaFinDia(const QDate& fecha);
