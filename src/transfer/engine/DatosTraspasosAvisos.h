#pragma once
// The dialog and progress routines the engine reports through.
#include "services/dialogs/VariosDialogos.h"
#include <QString>
#include <QVariant>
#include <exception>
#include <stdexcept>

#include "services/progress/VariosProgreso.h"

namespace traspasos {

inline void Progreso(int indice, int total, const QString& titulo, bool exportando)
{
    MostrarProgresoTraspaso(indice, total, titulo, exportando);
}

// Database errors by their code, the rest by kind.
void MostrarFallo(const std::exception& e);

// A reference that has no translation in its map.
class ErrorTraduccion : public std::runtime_error {
public:
    ErrorTraduccion(const QString& tabla, const QString& columna, const QVariant& id);
};

inline int IdDe(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? 0 : v.toInt();
}

} // namespace traspasos
