#pragma once
// A scratch folder of the fuzzing process under the temporary folder (fuzz/run.sh points that at
// memory), made once.
#include <QDir>
#include <QString>
#include <unistd.h>

namespace semillas {

inline const QString& carpetaDeTrabajo(const char* nombre)
{
    static const QString base = [nombre] {
        const QString b = QDir::tempPath() +
            QStringLiteral("/%1_%2").arg(QLatin1String(nombre)).arg(::getpid());
        QDir().mkpath(b);
        return b;
    }();
    return base;
}

} // namespace semillas
