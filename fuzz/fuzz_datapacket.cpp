// links: tramexa_data
// libFuzzer target for the table-file reader: any bytes either load as a packet whose rows
// match its fields, or are refused with a DataError; nothing else may happen. Read whole and
// in pieces, the same rows or the same error.
#include "Carpeta.h"
#include "Semillas.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    semillas::escribirPaquetes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    // Read whole and in small pieces: the same rows or the same error (a NUL or a DOCTYPE
    // among the rows once ended a piece without a word).
    std::vector<char> otra = buffer;
    QString enPiezas;
    size_t filasEnPiezas = 0;
    try {
        filasEnPiezas =
            data::parsePacket(otra.data(), size, QStringLiteral("fuzz.QV"), 1 + size % 97).rows.size();
    } catch (const data::DataError& e) {
        enPiezas = e.message();
    }
    std::vector<char> entero = buffer;
    try {
        const size_t filas = data::parsePacket(entero.data(), size, QStringLiteral("fuzz.QV"), 0).rows.size();
        if (!enPiezas.isEmpty() || filas != filasEnPiezas)
            std::abort();
    } catch (const data::DataError& e) {
        if (e.message() != enPiezas)
            std::abort();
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
            const QString ruta = semillas::carpetaDeTrabajo("fuzz_datapacket") + QStringLiteral("/T.QV");
            data::saveDataSetToFile(cds, ruta);
            if (data::readPacketFile(ruta).rows.size() != p.rows.size())
                std::abort();
        }
    } catch (const data::DataError&) {
    }
    return 0;
}
