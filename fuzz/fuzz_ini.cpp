// links: tramexa_ini
// libFuzzer target for the INI reader and writer: any bytes read as some sections and keys; one
// change chosen by the last byte (a value written, a key deleted, a section erased) is saved and
// read again, and every other entry reads back as it was.
#include "Carpeta.h"
#include "platform/ini/IniFile.h"
#include <QFile>
#include <cstdint>
#include <cstdlib>

namespace {

struct Entrada {
    QString seccion, clave, valor;
};

std::vector<Entrada> entradas(const ini::IniFile& f)
{
    std::vector<Entrada> r;
    for (const QString& s : f.sections())
        for (const QString& k : f.keys(s))
            r.push_back({s, k, f.readString(s, k)});
    return r;
}

bool igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const QString ruta = semillas::carpetaDeTrabajo("fuzz_ini") + QStringLiteral("/a.ini");
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(d), qint64(n));
    }
    try {
        ini::IniFile a(ruta);
        if (!a.exists())
            std::abort();
        const std::vector<Entrada> antes = entradas(a);
        for (const Entrada& e : antes) {
            // A flag is a whole number other than 0, whatever the default of a bad one.
            for (bool defecto : {false, true})
                if (a.readBool(e.seccion, e.clave, defecto) !=
                    (a.readInteger(e.seccion, e.clave, defecto) != 0))
                    std::abort();
            if (!a.valueExists(e.seccion, e.clave) || !a.sectionExists(e.seccion))
                std::abort();
        }
        const uint8_t eleccion = n > 0 ? d[n - 1] : 0;
        const Entrada* objetivo = antes.empty() ? nullptr : &antes[eleccion % antes.size()];
        QString seccion = objetivo ? objetivo->seccion : QStringLiteral("Fuzz");
        QString clave = objetivo ? objetivo->clave : QStringLiteral("Clave");
        const QString valor = (objetivo ? objetivo->valor : QString()) + QStringLiteral(" x\r\ny");
        const int accion = (eleccion >> 4) % 4;
        if (accion == 0) {
            seccion = QStringLiteral("Fuzz Nueva");
            clave = QStringLiteral("Clave");
        }
        // A value written as text, a whole number or a flag, by the bits above the action.
        const int forma = (eleccion >> 6) % 3;
        QString escrito = QString(valor).replace(u'\r', u' ').replace(u'\n', u' ').trimmed();
        if (accion <= 1 && forma == 0) {
            a.writeString(seccion, clave, valor);
        } else if (accion <= 1 && forma == 1) {
            a.writeInteger(seccion, clave, int(n) - 2000);
            escrito = QString::number(int(n) - 2000);
        } else if (accion <= 1) {
            a.writeBool(seccion, clave, n % 2);
            escrito = n % 2 ? QStringLiteral("1") : QStringLiteral("0");
        } else if (accion == 2) {
            a.deleteKey(seccion, clave);
        } else {
            a.eraseSection(seccion);
        }
        a.save();

        const ini::IniFile b(ruta);
        auto tocada = [&](const Entrada& e) {
            return igual(e.seccion, seccion) && (accion == 3 || igual(e.clave, clave));
        };
        for (const Entrada& e : antes)
            if (!tocada(e) && b.readString(e.seccion, e.clave, QStringLiteral("\x1f")) != e.valor)
                std::abort();
        const std::vector<Entrada> despues = entradas(b);
        for (const Entrada& e : despues)
            if (!tocada(e) && a.readString(e.seccion, e.clave, QStringLiteral("\x1f")) != e.valor)
                std::abort();
        const QString leido = b.readString(seccion, clave, QStringLiteral("\x1f"));
        if (accion <= 1 && leido != escrito)
            std::abort();
        if (accion >= 2 && leido != QStringLiteral("\x1f"))
            std::abort();
        if (accion == 3 && b.sectionExists(seccion))
            std::abort();
    } catch (const ini::IniError&) {
        std::abort(); // a file in our own folder always reads and saves
    }
    // A folder in the file's place is refused on reading, a file in the folder's place on saving,
    // both with the settings error.
    static const bool rechazos = [] {
        const QString& carpeta = semillas::carpetaDeTrabajo("fuzz_ini");
        for (int i = 0; i < 2; ++i)
            try {
                if (i == 0)
                    ini::IniFile{carpeta};
                else
                    ini::IniFile(carpeta + QStringLiteral("/a.ini/b.ini")).save();
                std::abort();
            } catch (const ini::IniError&) {
            }
        return true;
    }();
    (void)rechazos;
    return 0;
}
