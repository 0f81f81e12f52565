#pragma once
// Display formats of fields, in the platform's format-string language, with the program's
// fixed Spanish separators (decimal ",", thousands ".") whatever the machine's locale says.
#include <QDateTime>
#include <QString>

namespace data {

// "#,##0.00", "0.000", "#", "0.00;-0.00;''" and the like: '0' digit, '#' optional digit,
// ',' thousands grouping, '.' decimal point, "..." or '...' literal text, ';' sections for
// positive;negative;zero. An empty format gives the plain text of the number.
QString FormatFloat(const QString& format, double value);

// "dd/mm/yyyy hh:nn:ss" and the like: d dd ddd dddd, m mm (month; minutes after h),
// yy yyyy, h hh, n nn, s ss, z zzz, "..." literals. An empty format gives the system's short
// date, followed by the long time when the time is not midnight.
QString FormatDateTime(const QString& format, const QDateTime& value);

// Number as the system writes it: ',' decimals, up to 15 significant digits, no grouping.
QString FloatToStr(double value);

} // namespace data
