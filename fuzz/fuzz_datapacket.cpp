// links: tramexa_data
// libFuzzer target for the table-file reader: any bytes either load as a packet whose rows
// match its fields, or are refused with a DataError; nothing else may happen. Read whole, in
// pieces from memory and from the disk, the same rows or the same error; and an accepted file
// holds, to an XML reader of its own, one packet whose every ROW element was read.
#include "Carpeta.h"
#include "Semillas.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The rows an independent reader finds: ROW elements anywhere, elements at the top, lists of
// rows; nothing when it does not take the bytes for XML (it is stricter than ours).
struct Recuento {
    bool xml = false;
    size_t filas = 0, raices = 0, listas = 0;
};

Recuento contar(const QByteArray& bytes)
{
    Recuento r;
    QXmlStreamReader x(bytes);
    int profundidad = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            return {};
        if (t == QXmlStreamReader::StartElement) {
            if (profundidad++ == 0)
                ++r.raices;
            if (x.qualifiedName() == QLatin1String("ROW"))
                ++r.filas;
            else if (x.qualifiedName() == QLatin1String("ROWDATA"))
                ++r.listas;
        } else if (t == QXmlStreamReader::EndElement) {
            --profundidad;
        }
    }
    r.xml = !x.hasError();
    return r;
}

[[noreturn]] void fallo(const char* que, const QString& a, const QString& b)
{
    fprintf(stderr, "%s: \"%s\" / \"%s\"\n", que, qPrintable(a), qPrintable(b));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    semillas::escribirPaquetes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString ruta = semillas::carpetaDeTrabajo("fuzz_datapacket") + QStringLiteral("/F.QV");
    const QString fuente = QDir::toNativeSeparators(ruta);
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    // The whole document, against which every other reading is judged.
    QString error;
    size_t filas = 0;
    {
        std::vector<char> entero = buffer;
        try {
            filas = data::parsePacket(entero.data(), size, fuente, 0).rows.size();
        } catch (const data::DataError& e) {
            error = e.message();
        }
    }
    const auto igual = [&](const char* como, const auto& leer) {
        try {
            const size_t n = leer();
            if (!error.isEmpty() || n != filas)
                fallo(como, error, QString::number(n) + QStringLiteral(" filas"));
        } catch (const data::DataError& e) {
            if (e.message() != error)
                fallo(como, error, e.message());
        }
    };
    igual("en piezas", [&] {
        std::vector<char> otra = buffer;
        return data::parsePacket(otra.data(), size, fuente, 1 + size % 97).rows.size();
    });
    // From the disk in pieces, the start and end of the rows looked for near the file's ends.
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const size_t pieza = 1 + size % 61, extremos = std::max<size_t>(10, size / (2 + size % 5));
    igual("disco en piezas", [&] { return data::readPacketFile(ruta, pieza, extremos).rows.size(); });
    if (error.isEmpty()) {
        // Every row the file holds was read, from its one list of its one packet.
        const Recuento r = contar(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (r.xml && (r.filas != filas || r.raices != 1 || r.listas != 1))
            fallo("filas sin leer", QString::number(filas),
                  QStringLiteral("%1 ROW, %2 raíces, %3 ROWDATA").arg(r.filas).arg(r.raices).arg(r.listas));
    }
    try {
        data::Packet p = data::parsePacket(buffer.data(), size, QStringLiteral("fuzz.QV"));
        for (const data::Row& r : p.rows)
            if (r.size() != p.fields.size())
                std::abort();
        // What was read must survive a save and a second read unchanged in shape.
        std::vector<const data::Row*> rows;
        for (const data::Row& r : p.rows)
            rows.push_back(&r);
        QByteArray again = data::writePacket(p.fields, rows);
        data::Packet q = data::parsePacket(again.data(), size_t(again.size()), QStringLiteral("again.QV"));
        if (q.rows.size() != p.rows.size() || q.fields.size() != p.fields.size())
            std::abort();
        data::ClientDataSet cds;
        cds.loadFromPacket(std::move(q));
        cds.last();
        // Once a process, through a file as the program saves and reads them.
        static bool porFichero = false;
        if (!porFichero) {
            porFichero = true;
            const QString t = semillas::carpetaDeTrabajo("fuzz_datapacket") + QStringLiteral("/T.QV");
            data::saveDataSetToFile(cds, t);
            if (data::readPacketFile(t).rows.size() != p.rows.size())
                std::abort();
        }
    } catch (const data::DataError&) {
    }
    return 0;
}
