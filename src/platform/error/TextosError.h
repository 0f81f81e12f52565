#pragma once
// The texts of an error for a box or a log line, beside Error so any unit can write one without
// the dialogs.
#include <QString>
#include <exception>

// The texts MostrarErrorBD and MostrarError choose (short text, details).
namespace fb {
class FbError;
}

struct TextosAviso {
    QString corto;
    QString largo;
};
TextosAviso TextosErrorBD(long codigo, const QString& mensaje);
// The same for a whole error: a missing file or one held by another program says so and names
// the file before the texts by code.
TextosAviso TextosErrorBD(const fb::FbError& error);
TextosAviso TextosError(const std::exception& error);
// The text of any error for a box or a log line: a database error by its code in Spanish (short
// text, then the details), the program's own errors by message(), anything else by what().
QString TextoError(const std::exception& e);
