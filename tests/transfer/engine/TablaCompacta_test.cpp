// main: core
// links: tramexa_transfer_engine
// The compact form of a table file holds the same values the row form reads, whatever the file.
#include "transfer/engine/FicherosTabla.h"
#include "platform/data/DataPacket.h"
#include "platform/fb/FbStatement.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE inside this void helper returns only from the helper. The test goes on and fails on
// the file it then reads.
void escribir(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every value of the compact table against the row form of the same file: null or not, type,
// and value (doubles bit for bit, texts also in being empty or null).
void expectIguales(const TTablaFichero& filas, const TTablaCompacta& compacta)
{
    // Same column names and the same floating-point flags in both forms.
    ASSERT_EQ(filas.columnas->nombres, compacta.columnas->nombres);
    ASSERT_EQ(filas.columnas->flotante, compacta.columnas->flotante);
    ASSERT_EQ(int(filas.filas.size()), compacta.filas());
    for (int r = 0; r < compacta.filas(); ++r)
        for (int c = 0; c < filas.filas[size_t(r)].columnCount(); ++c) {
            const QVariant& x = filas.filas[size_t(r)].valores[size_t(c)];
            const QVariant y = compacta.valor(r, c);
            const std::string donde = "fila " + std::to_string(r) + " " +
                filas.columnas->nombres.at(c).toStdString();
            // An invalid QVariant is a null. It must agree with the compact value and with esNulo.
            ASSERT_EQ(x.isValid(), y.isValid()) << donde;
            ASSERT_EQ(!x.isValid(), compacta.esNulo(r, c)) << donde;
            if (!x.isValid())
                continue;
            ASSERT_EQ(x.metaType(), y.metaType()) << donde;
            // Doubles are compared by their bytes because == would treat -0.0 as 0.0. variada
            // writes -0.0 in every fifth row.
            if (x.metaType().id() == QMetaType::Double) {
                const double dx = x.toDouble(), dy = y.toDouble();
                ASSERT_EQ(std::memcmp(&dx, &dy, sizeof dx), 0) << donde;
            } else {
                ASSERT_EQ(x, y) << donde << ": " << x.toString().toStdString() << " / "
                                << y.toString().toStdString();
            }
            // For texts, a null string and an empty string must also match: QString("") must not
            // come back null.
            if (x.metaType().id() == QMetaType::QString) {
                ASSERT_EQ(x.toString().isNull(), y.toString().isNull()) << donde;
            }
        }
    // Out-of-range columns, -1 and one past the last, read as null and invalid instead of failing.
    EXPECT_TRUE(compacta.esNulo(0, -1));
    EXPECT_FALSE(compacta.valor(0, compacta.columnas->nombres.size()).isValid());
}

// Builds rows for 15 fields of every field type, with nulls at regular rows. Row 0 has SmallInt,
// Currency, Boolean, Memo and Blob null and PRECIO set to -0.0. VACIA is never set, so it is null
// in every row.
data::Packet variada(int filas)
{
    using data::FieldType;
    data::Packet p;
    p.fields = {
        {"ID", FieldType::Integer},     {"PEQUENO", FieldType::SmallInt},  {"GRANDE", FieldType::LargeInt},
        {"PRECIO", FieldType::Float},   {"SALDO", FieldType::Currency},    {"TIPO", FieldType::Bcd, 15, 4},
        {"DIA", FieldType::Date},       {"HORA", FieldType::Time},         {"FECHAALTA", FieldType::DateTime},
        {"ACTIVO", FieldType::Boolean}, {"CODIGO", FieldType::String, 30}, {"NOMBRE", FieldType::String, 50},
        {"NOTAS", FieldType::Memo},     {"FOTO", FieldType::Blob},         {"VACIA", FieldType::String, 5}};
    const QString textos[] = {QString::fromUtf8("Ñandú \"<&>' €"), QString(""), QStringLiteral("A1"),
                              QString::fromUtf8("\xF0\x9F\x98\x80 fuera del plano básico"),
                              QStringLiteral("línea 1\r\nlínea 2\ttab")};
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    for (int i = 0; i < filas; ++i) {
        data::Row r(p.fields.size());
        r[0] = i;
        if (i % 3)
            r[1] = i % 2 ? -32768 : 32767;
        // Odd rows use -9007199254740993, one past 2^53 in size, which a double cannot hold
        // exactly, so the value must stay an integer throughout.
        r[2] = QVariant(qlonglong(i % 2 ? -9007199254740993LL : i));
        r[3] = i % 5 ? QVariant(0.1 * i) : QVariant(-0.0);
        if (i % 4)
            r[4] = 1e-300 * i;
        r[5] = 28.625;
        // Dates spread from 1 January of year 1 up to about 3,000,000 days later. Times stay
        // within a day because they are taken modulo 86,400,000 ms.
        r[6] = QDate(1, 1, 1).addDays(qint64(i) * 997 % 3000000);
        r[7] = QTime::fromMSecsSinceStartOfDay(int(qint64(i) * 7919123 % 86400000));
        // A wall-clock time in a summer-time gap stays as written.
        r[8] = i % 7 ? fb::wallClock(QDate(2026, 3, 29), QTime(2, 30, 0, i % 1000))
                     : fb::wallClock(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
        if (i % 6)
            r[9] = i % 2 == 0;
        r[10] = textos[size_t(i) % std::size(textos)];                         // few values, many rows
        r[11] = QStringLiteral("Artículo %1 ").arg(i) + textos[size_t(i) % 4]; // each its own
        if (i % 2)
            r[12] = QStringLiteral("nota %1\n").arg(i % 10).repeated(i % 30);
        // The first i%256 bytes of a table of all 256 byte values, so zero and high bytes travel
        // too. Every third row is null.
        r[13] = i % 3 ? QVariant(bytes.left(i % 256)) : QVariant();
        p.rows.push_back(std::move(r));
    }
    return p;
}

} // namespace

TEST(TablaCompacta, HoldsWhatTheRowFormReadsInPiecesWholeOrStartedOverAndTheSameErrors)
{
    QTemporaryDir dir;
    // 6000 rows make the file large enough to be read from disk in pieces.
    const data::Packet p = variada(6000);
    std::vector<const data::Row*> filas;
    for (const data::Row& r : p.rows)
        filas.push_back(&r);
    // The writer declares ISO-8859-1, hence the name.
    const QByteArray latin1 = data::writePacket(p.fields, filas);
    // More than four pieces of 256 KiB.
    ASSERT_GT(latin1.size(), 4 * 256 * 1024); // read from the disk in pieces
    // A file that names no encoding, plain ASCII in its first pieces and plainly Latin-1 later:
    // its pieces give way to a whole read, which starts the rows again.
    QByteArray mezclado = QByteArray(latin1).replace(" encoding=\"ISO-8859-1\"", "");
    // Only the first half's high bytes become 'x', so the early pieces look like plain ASCII.
    for (qsizetype i = 0; i < mezclado.size() / 2; ++i)
        if (uchar(mezclado[i]) >= 0x80)
            mezclado[i] = 'x';
    // The extra row goes just before the last one. Its CODIGO byte is checked below in the
    // second-to-last row.
    mezclado.insert(mezclado.lastIndexOf("<ROW "), "<ROW ID=\"-1\" CODIGO=\"\xFF\"/>");
    // Forty rows, small enough for a single read.
    const QByteArray pequeno = data::writePacket(p.fields, {filas.begin(), filas.begin() + 40});

    // Each content is written under an upper-case name and read as "Lineas_Ticket", so the lookup
    // ignores case.
    for (const QByteArray* contenido : {&latin1, static_cast<const QByteArray*>(&mezclado), &pequeno}) {
        escribir(dir.filePath("LINEAS_TICKET.QV"), *contenido);
        const auto porFilas = TFicherosTabla::LeerFicheroTabla(dir.path(), "Lineas_Ticket");
        const auto compacta = TFicherosTabla::LeerFicheroTablaCompacta(dir.path(), "Lineas_Ticket");
        ASSERT_TRUE(porFilas && compacta);
        expectIguales(*porFilas, *compacta);
        if (contenido == &mezclado) {
            EXPECT_EQ(compacta->valor(compacta->filas() - 2, 10).toString(), QStringLiteral("\xFF"));
            EXPECT_EQ(compacta->valor(compacta->filas() - 1, 11).toString(),
                      p.rows.back()[11].toString()); // Latin-1 read as such
        }
    }
    // No file for that table: the compact reader returns an empty result and does not throw.
    EXPECT_FALSE(TFicherosTabla::LeerFicheroTablaCompacta(dir.path(), "Cabeceras_Ticket"));

    // A damaged file is refused with the row form's words.
    QByteArray roto = latin1;
    roto.insert(roto.lastIndexOf("<ROW ") + 5, "ID=\"x\" ");
    escribir(dir.filePath("LINEAS_TICKET.QV"), roto);
    QString porFilas, compacta;
    try {
        TFicherosTabla::LeerFicheroTabla(dir.path(), "Lineas_Ticket");
    } catch (const data::DataError& e) {
        porFilas = e.message();
    }
    try {
        TFicherosTabla::LeerFicheroTablaCompacta(dir.path(), "Lineas_Ticket");
    } catch (const data::DataError& e) {
        compacta = e.message();
    }
    EXPECT_TRUE(porFilas.contains(QLatin1String("fila 6000"))) << porFilas.toStdString();
    EXPECT_EQ(compacta, porFilas);
}

TEST(TablaCompacta, RowsOutsideTheOneListOfRowsRefuseTheFileInEveryReader)
{
    // Two fields: an integer ID and a string N of width 9.
    const QByteArray cabeza = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"
                              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" "
                              "fieldtype=\"i4\"/><FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"9\"/>"
                              "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    QByteArray filas;
    for (int i = 1; i <= 30; ++i)
        filas += "<ROW ID=\"" + QByteArray::number(i) + "\" N=\"fila\"/>";
    const QByteArray fin = "</ROWDATA></DATAPACKET>";
    // Appended after a row that lies outside its list. A reader that went on past that point would
    // fail on it with other words.
    const QByteArray mala = "<ROW ID=\"x\"/>"; // seen only if that place were read
    struct Caso {
        QByteArray bytes;
        const char* dice; // nullptr: the 30 rows
    };
    // The first two cases must read as the 30 rows; a comment after the list and a trailing CRLF
    // are harmless. Each other case must be refused with a message containing its fragment.
    const Caso casos[] = {
        {cabeza + filas + fin, nullptr},
        {cabeza + filas + "</ROWDATA><!-- <ROW ID=\"31\"/> --></DATAPACKET>\r\n", nullptr},
        {cabeza + filas + "</ROWDATA><ROWDATA><ROW ID=\"31\"/>" + mala + fin, "más de una lista de filas (ROWDATA)"},
        {cabeza + filas + "</ROWDATA><ROWDATA/></DATAPACKET>", "más de una lista de filas (ROWDATA)"},
        {cabeza + filas + "</ROWDATA><ROW ID=\"31\"/>" + mala + "</DATAPACKET>", "filas fuera de su lista de filas"},
        {cabeza + filas + "</ROWDATA><OTRO><ROW ID=\"31\"/></OTRO></DATAPACKET>", "filas fuera de su lista"},
        {QByteArray(cabeza).replace("<PARAMS/>", "<PARAMS><ROW ID=\"0\"/></PARAMS>") + filas + fin,
         "filas fuera de su lista"},
        {cabeza + filas + fin + cabeza + "<ROW ID=\"31\"/>" + mala + fin, "un elemento <DATAPACKET> tras el fin"},
        {cabeza + filas + fin + "<X/>", "un elemento <X> tras el fin del paquete"},
        {cabeza + "\xEF\xBB\xBF" + filas + fin, "texto suelto"},
        {cabeza + filas + "\xEF\xBB\xBF" + fin, "texto suelto"},
    };
    QTemporaryDir dir;
    const QString ruta = dir.filePath("T.QV");
    // Counts the rows handed to the receiver. begin resets the count.
    struct Contador : data::PacketSink {
        size_t filas = 0;
        void begin(const std::vector<data::PacketField>&, size_t) override { filas = 0; }
        void row(data::Row&&) override { ++filas; }
    };
    // Parses a copy, so the case's bytes stay as written for the next reader. A piece size of 0 is
    // the whole-buffer reader.
    const auto enMemoria = [&](const QByteArray& bytes, size_t pieza) {
        QByteArray b = bytes;
        return data::parsePacket(b.data(), size_t(b.size()), ruta, pieza).rows.size();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bytes.toStdString());
        escribir(ruta, c.bytes);
        // Nine readers: in memory whole and in pieces of 256 KiB, 1 and 5 bytes, from disk, from
        // disk with piece arguments, from disk to a receiver, and the row and compact table forms,
        // the last two by the name "t".
        const std::vector<std::pair<const char*, std::function<size_t()>>> lectores = {
            {"entero", [&] { return enMemoria(c.bytes, 0); }},
            {"en piezas", [&] { return enMemoria(c.bytes, 256 * 1024); }},
            {"piezas de un byte", [&] { return enMemoria(c.bytes, 1); }},
            {"piezas de cinco", [&] { return enMemoria(c.bytes, 5); }},
            {"disco", [&] { return data::readPacketFile(ruta).rows.size(); }},
            {"disco en piezas", [&] { return data::readPacketFile(ruta, 16, 300).rows.size(); }},
            {"disco a un receptor",
             [&] {
                 Contador n;
                 data::readPacketFile(ruta, n);
                 return n.filas;
             }},
            {"filas", [&] { return TFicherosTabla::LeerFicheroTabla(dir.path(), "t")->filas.size(); }},
            {"compacta", [&] { return size_t(TFicherosTabla::LeerFicheroTablaCompacta(dir.path(), "t")->filas()); }},
        };
        // Every case is at least 600 bytes, so the small piece sizes cut it many times.
        ASSERT_GE(c.bytes.size(), 600);
        QString primero; // every reader in the same words
        for (const auto& [nombre, leer] : lectores) {
            try {
                const size_t n = leer();
                // An accepted case must give exactly the 30 rows in every reader.
                EXPECT_FALSE(c.dice) << nombre << " lo leyó con " << n << " filas";
                EXPECT_EQ(n, 30u) << nombre;
            } catch (const data::DataError& e) {
                ASSERT_TRUE(c.dice) << nombre << ": " << e.message().toStdString();
                if (primero.isEmpty())
                    primero = e.message();
                // Every reader refuses a case with the same text as the first that refused it, and
                // that text names the file and the case's fragment.
                EXPECT_EQ(e.message().toStdString(), primero.toStdString()) << nombre;
                EXPECT_TRUE(e.message().contains(ruta) && e.message().contains(QString::fromUtf8(c.dice)))
                    << nombre << ": " << e.message().toStdString();
            }
        }
    }
}
