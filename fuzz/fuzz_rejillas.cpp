// libFuzzer target for the grid layout files ("Rejillas.ini"): any bytes read as the column
// lists of their sections with the grids' delimiters, or are refused with the layout's error;
// what was read, written and read again stays the same on every later pass, and a column can be
// retitled.
#include "Carpeta.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "platform/ini/IniFile.h"
#include <QFile>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList pasada(const QString& ruta, const QString& seccion, const QStringList& columnas, const QString& d)
{
    ini::IniFile f(ruta);
    qvEscribirDisposicion(f, seccion, columnas, d);
    f.save();
    return qvLeerDisposicion(ini::IniFile(ruta), seccion, d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const QString& base = semillas::carpetaDeTrabajo("fuzz_rejillas");
    const QString ruta = base + QStringLiteral("/") + kFicheroRejillas,
                  otra = base + QStringLiteral("/b.ini");
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(d), qint64(n));
    }
    QFile::remove(otra);
    try {
        const ini::IniFile a(ruta);
        for (const QString& seccion : a.sections())
            for (const QString& delimitador : {QStringLiteral(";;"), QStringLiteral(",")}) {
                QStringList columnas;
                try {
                    columnas = qvLeerDisposicion(a, seccion, delimitador);
                } catch (const TqvErrorDisposicion&) {
                    continue;
                }
                const QStringList claves = a.keys(seccion);
                if (columnas.size() != claves.size())
                    std::abort();
                for (qsizetype i = 0; i < columnas.size(); ++i)
                    if (!columnas[i].startsWith(claves[i] + u'\t'))
                        std::abort();
                const QStringList una = pasada(otra, seccion, columnas, delimitador);
                if (pasada(otra, seccion, una, delimitador) != una)
                    std::abort();
                if (!una.isEmpty()) {
                    QStringList retitulada = una;
                    const QString campo = qvCampoDeColumna(una[0]);
                    if (!qvCambiarTituloColumna(retitulada, campo, QStringLiteral("Título")) ||
                        retitulada[0].section(u'\t', 2, 2) != QStringLiteral("Título"))
                        std::abort();
                }
            }
    } catch (const ini::IniError&) {
    }
    return 0;
}
