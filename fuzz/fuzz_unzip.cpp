// libFuzzer over the ZIP reader. Inputs starting with "PK" (and most others) are archives
// extracted into a scratch folder and listed; inputs whose first byte is 0xFF, 0xFE or 0xFD
// go straight to the shrink, reduce and implode decoders.
#include "services/zip/UnZip.h"
#include "services/zip/UnZipFlujo.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void decodificadores(const uint8_t* d, size_t n)
{
    if (n < 2)
        return;
    const int metodo = 1 + d[1] % 6; // 1 to 6
    const uint16_t flags = uint16_t(d[1] & 6);
    unzip::OrigenMemoria o(d + 2, n - 2);
    unzip::SalidaMemoria s(1u << 20);
    const unzip::Aviso nada = [](const QString&) {};
    if (metodo == 1)
        unzip::Unshrink(o, s, nada);
    else if (metodo == 6)
        unzip::Explode(o, s, flags, nada);
    else
        unzip::Unreduce(o, s, metodo - 1, nada);
    s.vaciar();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n > 0 && d[0] >= 0xFD) {
        decodificadores(d, n);
        return 0;
    }
    static const QString base = [] {
        QString b = QDir::tempPath() + QStringLiteral("/fuzz_unzip_%1").arg(::getpid());
        QDir().mkpath(b);
        return b;
    }();
    QDir(base).removeRecursively();
    QDir().mkpath(base + QStringLiteral("/caja/o/sub"));
    const QString arc = base + QStringLiteral("/caja/p.zip");
    {
        QFile f(arc);
        if (!f.open(QIODevice::WriteOnly))
            abort();
        f.write(reinterpret_cast<const char*>(d), qint64(n));
    }
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(base + QStringLiteral("/caja"));
    TUnZip u;
    u.setArcName(arc);
    u.setExtrPath(base + QStringLiteral("/caja/o"));
    u.Files() = {QStringLiteral("*.*"), QStringLiteral("sub/*.*"), QStringLiteral("../*.*"),
                 QStringLiteral("/tmp/*.*")};
    u.OnError = [](QObject*, const QString&) {};
    u.Execute();
    QDir::setCurrent(cwd);
    QStringList lista;
    u.GetFileList(arc, lista);
    // Nothing may appear beside the target folder.
    const QStringList fuera = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList caja = QDir(base + QStringLiteral("/caja"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (fuera != QStringList{QStringLiteral("caja")} ||
        caja != QStringList{QStringLiteral("o"), QStringLiteral("p.zip")})
        abort();
    return 0;
}
