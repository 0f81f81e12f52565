// links: tramexa_data
// libFuzzer target for the table-file reader: any bytes either load as a packet whose rows
// match its fields, or are refused with a DataError; nothing else may happen.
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
