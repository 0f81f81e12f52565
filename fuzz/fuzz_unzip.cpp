// links: tramexa_services_zip
// libFuzzer over the ZIP reader. Inputs starting with "PK" (and most others) are archives,
// unpacked twice in a scratch folder (as the program does it, then with masks) and listed;
// inputs whose first byte is 0xFF, 0xFE or 0xFD go straight to the shrink, reduce and implode
// decoders.
#include "Carpeta.h"
#include "services/zip/UnZip.h"
#include "services/zip/UnZipFlujo.h"
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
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

// Nothing may appear beside the scratch folder's "caja".
void nadaFuera(const QString& base)
{
    if (QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) !=
        QStringList{QStringLiteral("caja")})
        abort();
}

void archivo(const QString& arc, const uint8_t* d, size_t n)
{
    QFile f(arc);
    if (!f.open(QIODevice::WriteOnly))
        abort();
    f.write(reinterpret_cast<const char*>(d), qint64(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n > 0 && d[0] >= 0xFD) {
        decodificadores(d, n);
        return 0;
    }
    const QString& base = semillas::carpetaDeTrabajo("fuzz_unzip");
    const QString caja = base + QStringLiteral("/caja"), arc = caja + QStringLiteral("/p.zip");
    const QString cwd = QDir::currentPath();

    // As the program calls it: no masks, into the archive's own folder. Members in sub-folders and
    // names past 255 characters are refused, so only plain files may appear beside the archive,
    // and a run that says it went well left every member there with its size.
    QDir(caja).removeRecursively();
    QDir().mkpath(caja);
    archivo(arc, d, n);
    QDir::setCurrent(caja);
    bool bien = false;
    {
        TUnZip u;
        u.setArcName(arc);
        u.setExtrPath(caja);
        u.OnError = [](QObject*, const QString&) {};
        bien = u.Execute();
    }
    QDir::setCurrent(cwd);
    nadaFuera(base);
    // Once a process: an archive that is not there fails the unpack and the listing.
    static const bool sinArchivo = [&] {
        TUnZip falta;
        falta.setArcName(base + QStringLiteral("/no-existe.zip"));
        falta.setExtrPath(caja);
        falta.OnError = [](QObject*, const QString&) {};
        QStringList nada;
        try {
            falta.GetFileList(falta.ArcName(), nada);
        } catch (const EZipError&) {
            return !falta.Execute();
        }
        return false;
    }();
    if (!sinArchivo)
        abort();
    QStringList lista;
    try {
        TUnZip().GetFileList(arc, lista);
    } catch (const EZipError&) {
        lista.clear();
    }
    // A member "X/." is taken for the file X, whose folder is made before its writing fails (and
    // the run with it): that empty folder is the only other thing allowed beside the archive.
    QSet<QString> carpetasDePunto;
    for (const QString& l : std::as_const(lista)) {
        const QString nombre = TUnZip::NombreDeLinea(l).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (nombre.endsWith(QLatin1String("/.")))
            carpetasDePunto.insert(QDir::cleanPath(nombre));
    }
    const QFileInfoList puestos = QDir(caja).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::NoDotAndDotDot);
    for (const QFileInfo& f : puestos) {
        if (f.isDir() && !f.isSymLink() && !bien && carpetasDePunto.contains(f.fileName()) &&
            QDir(f.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            continue;
        if (!f.isFile() || f.isSymLink() || f.fileName().size() > 255)
            abort();
    }
    if (bien) {
        QStringList nombres;
        for (const QString& l : std::as_const(lista))
            nombres << TUnZip::NombreDeLinea(l);
        if (QSet<QString>(nombres.begin(), nombres.end()).size() == nombres.size())
            for (const QString& l : std::as_const(lista)) {
                const QString nombre = TUnZip::NombreDeLinea(l);
                // Folder entries, "a/" or as Windows writes them "a\\", hold no data.
                if (nombre == QLatin1String("p.zip") || nombre.endsWith(QLatin1Char('/')) ||
                    nombre.endsWith(QLatin1Char('\\')))
                    continue;
                const QFileInfo f(caja + QLatin1Char('/') + nombre);
                // The listing cuts a name at 255 characters: a longer file fails the run, so a
                // cut name with nothing behind it was a folder entry ("a.../"), which holds no data.
                if (nombre.size() == 255 && !f.exists())
                    continue;
                if (!f.isFile() || QString::number(f.size()) != l.section(QLatin1Char('\t'), -5, -5)) {
                    fprintf(stderr, "miembro \"%s\" listado como \"%s\", en disco %lld bytes\n",
                            qPrintable(nombre), qPrintable(l), f.isFile() ? f.size() : -1LL);
                    abort();
                }
            }
    }

    // With masks, sub-folders (and names trying to leave them) included: only for an archive
    // that has such names or lists badly, as a flat one took the same path above.
    bool conCarpetas = lista.isEmpty();
    for (const QString& l : std::as_const(lista))
        conCarpetas = conCarpetas || TUnZip::NombreDeLinea(l).contains(QLatin1Char('/')) ||
            TUnZip::NombreDeLinea(l).contains(QLatin1Char('\\'));
    if (!conCarpetas)
        return 0;
    QDir(caja).removeRecursively();
    QDir().mkpath(caja + QStringLiteral("/o/sub"));
    archivo(arc, d, n);
    QDir::setCurrent(caja);
    {
        TUnZip u;
        u.setArcName(arc);
        u.setExtrPath(caja + QStringLiteral("/o"));
        u.Files() = {QStringLiteral("*.*"), QStringLiteral("sub/*.*"), QStringLiteral("../*.*"),
                     QStringLiteral("/tmp/*.*")};
        u.OnError = [](QObject*, const QString&) {};
        u.Execute();
    }
    QDir::setCurrent(cwd);
    nadaFuera(base);
    if (QDir(caja).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) !=
        QStringList({QStringLiteral("o"), QStringLiteral("p.zip")}))
        abort();
    return 0;
}
