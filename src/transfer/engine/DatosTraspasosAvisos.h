#pragma once
// Helpers of the engine units: progress and failures through the notice receiver, and the
// error of a reference without translation.
#include "platform/error/Error.h"
#include "platform/sys/Senales.h"
#include "transfer/engine/Avisos.h"
#include <QString>
#include <QVariant>
#include <exception>

namespace traspasos {

// A stop signal came in: the run ends at the step that sees it. Not a std::exception, so the
// handlers that report a failed row or table and go on with the next let it through.
struct TDetenido {
    int senal = 0;
};

// Ends the run at this step when a stop signal came in.
inline void ComprobarDetencion()
{
    if (const int senal = sys::stopSignal())
        throw TDetenido{senal};
}

// Every row of a run passes here, so a stop signal ends the run between two rows.
inline void Progreso(TReceptorAvisos& avisos, int indice, int total, const QString& titulo, bool exportando)
{
    ComprobarDetencion();
    avisos.Progreso(indice, total, titulo, exportando);
}

// The connection to a database is gone: the run stops at once with this one message.
class TConexionPerdida : public ::Error {
public:
    TConexionPerdida(const QString& ruta, const QString& detalle);
};

// The failure of a row the database refused, told with its table; returns the text told. A lost
// connection is thrown as TConexionPerdida instead (naming `ruta`), for the run to stop.
QString FalloFila(TReceptorAvisos& avisos, const std::exception& e, const QString& tabla,
                  const QString& ruta);

// A reference that has no translation in its map.
class ErrorTraduccion : public ::Error {
public:
    ErrorTraduccion(const QString& tabla, const QString& columna, const QVariant& id);
};

inline int IdDe(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? 0 : v.toInt();
}

} // namespace traspasos
