// links: tramexa_components_controls tramexa_ini
// libFuzzer target for the grid layout files ("Rejillas.ini"): any bytes read as the column
// lists of their sections with the grids' delimiters, or are refused with the layout's error;
// columns as a grid writes them read back exactly, any other settles by the second pass, and a
// column can be retitled.
#include "Carpeta.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "platform/ini/IniFile.h"
#include <QFile>
#include <cstdint>
#include <cstdlib>

namespace {

// Written and read again: through the file on disk (as a grid saves its layout on closing and
// reads it on opening), or in memory.
QStringList pasada(ini::IniFile& f, const QString& seccion, const QStringList& columnas, const QString& d,
                   bool enDisco)
{
    qvEscribirDisposicion(f, seccion, columnas, d);
    if (!enDisco)
        return qvLeerDisposicion(f, seccion, d);
    f.save();
    return qvLeerDisposicion(ini::IniFile(f.path()), seccion, d);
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
        ini::IniFile b(otra);
        bool porDisco = false;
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
                // Columns as a grid writes them (four or five parts, none holding the delimiter, a
                // line break or blanks at an end of the value) come back exactly.
                QStringList limpias;
                for (qsizetype i = 0; i < columnas.size(); ++i) {
                    const QString& c = columnas[i];
                    const QStringList partes = c.split(u'\t');
                    bool limpia = !claves[i].contains(u'\t') &&
                        (partes.size() == 4 || (partes.size() == 5 && !partes[4].isEmpty())) &&
                        partes[1] == partes[1].trimmed() && partes.last() == partes.last().trimmed();
                    for (const QString& parte : partes)
                        limpia = limpia && !parte.contains(delimitador[0]) && !parte.contains(u'\r') &&
                            !parte.contains(u'\n');
                    if (limpia)
                        limpias << c;
                }
                // Through the disk for the first list of an input only: the file is the slow part.
                const bool enDisco = !porDisco;
                porDisco = true;
                if (pasada(b, seccion, limpias, delimitador, enDisco) != limpias)
                    std::abort();
                // Any other column settles by the second pass (the first may split a part that held
                // the delimiter, and the second drop what lies past the group): later ones change
                // nothing.
                const QStringList una = pasada(b, seccion, columnas, delimitador, enDisco);
                const QStringList dos = pasada(b, seccion, una, delimitador, false);
                if (pasada(b, seccion, dos, delimitador, false) != dos)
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
