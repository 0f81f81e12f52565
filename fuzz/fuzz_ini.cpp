// libFuzzer target for the INI reader: any bytes read as some sections and keys, and what was
// read is read the same after a save and a second read.
#include "platform/ini/IniFile.h"
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    static const QString base = QDir::tempPath() + QStringLiteral("/fuzz_ini_%1").arg(::getpid());
    static const bool hecho = QDir().mkpath(base);
    (void)hecho;
    const QString ruta = base + QStringLiteral("/a.ini"), otra = base + QStringLiteral("/b.ini");
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(d), qint64(n));
    }
    try {
        ini::IniFile a(ruta);
        const QStringList secciones = a.sections();
        QStringList valores;
        for (const QString& s : secciones)
            for (const QString& k : a.keys(s))
                valores << s + u'\x1f' + k + u'\x1f' + a.readString(s, k);
        // A change and a save keep everything else as it was read.
        ini::IniFile b(ruta);
        b.writeString(QStringLiteral("Fuzz"), QStringLiteral("Clave"), QStringLiteral("valor"));
        b.deleteKey(QStringLiteral("Fuzz"), QStringLiteral("Clave"));
        QFile::remove(otra);
        QFile::copy(ruta, otra);
        ini::IniFile c(otra);
        c.save();
        ini::IniFile e(otra);
        QStringList otra_vez;
        for (const QString& s : e.sections())
            for (const QString& k : e.keys(s))
                otra_vez << s + u'\x1f' + k + u'\x1f' + e.readString(s, k);
        if (e.sections() != secciones || otra_vez != valores)
            std::abort();
    } catch (const ini::IniError&) {
    }
    return 0;
}
