/*
 * Tests of the table-file format. It is an XML DATAPACKET whose FIELDS describe each column and
 * whose ROW elements carry one attribute per non-null value. writePacket and writePacketFile
 * produce it from fields and row pointers, and parsePacket and readPacketFile read it back, whole,
 * in pieces of a given size, from disk or into a PacketSink. everyType and variedTable build the
 * packets, pointers adapts them for the writers, and expectSameRows compares results. The tests
 * cover round trips, the engine's own layout, encodings, hostile values, an exact byte digest, and
 * damaged input, which every reading path must refuse with the same DataError naming the file.
 */
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <random>

using namespace data;

namespace {

// Gives the file's bytes for comparison with what a test wrote or expects.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// An ASSERT inside a void helper returns only from the helper; the calling test goes on and sees
// the failure afterwards.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Values compared by kind: doubles bit for bit, everything else with QVariant's ==.
void expectSameRows(const Packet& a, const Packet& b)
{
    ASSERT_EQ(a.fields.size(), b.fields.size());
    for (size_t i = 0; i < a.fields.size(); ++i) {
        EXPECT_EQ(a.fields[i].name, b.fields[i].name);
        EXPECT_EQ(int(a.fields[i].type), int(b.fields[i].type)) << a.fields[i].name.toStdString();
    }
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (size_t i = 0; i < a.fields.size(); ++i) {
            const QVariant& x = a.rows[r][i];
            const QVariant& y = b.rows[r][i];
            // Validity is compared first, so a null never passes for an empty string or zero.
            ASSERT_EQ(x.isValid(), y.isValid()) << "row " << r << " field " << a.fields[i].name.toStdString();
            if (!x.isValid())
                continue;
            // Doubles are compared by their bytes, so -0.0 against 0.0, or a last-bit rounding
            // change, fails.
            if (x.metaType().id() == QMetaType::Double) {
                const double dx = x.toDouble(), dy = y.toDouble();
                EXPECT_EQ(std::memcmp(&dx, &dy, sizeof dx), 0) << "row " << r << ": " << dx << " vs " << dy;
            } else {
                EXPECT_EQ(x, y) << "row " << r << " field " << a.fields[i].name.toStdString() << ": "
                                << x.toString().toStdString() << " vs " << y.toString().toStdString();
                // The stored type must match as well, so a value that compares equal after a
                // conversion still fails.
                EXPECT_EQ(x.metaType(), y.metaType()) << a.fields[i].name.toStdString();
            }
        }
}

// Sixteen columns of every field type. The rows are one of extreme values, one of empty but
// non-null values beside nulls, one all-null row, and then seven rows that each set only PRECIO
// (column 4) and its 17-digit text in CODIGO.
Packet everyType()
{
    Packet p;
    // IMPORTE$, IMPORTE_ and "1 CON ESPACIO" are names that cannot stand as XML attribute names as
    // they are. The file checks below show how they are renamed.
    p.fields = {
        {"CODIGO", FieldType::String, 20},
        {"CANTIDAD", FieldType::SmallInt},
        {"ID", FieldType::Integer},
        {"GRANDE", FieldType::LargeInt},
        {"PRECIO", FieldType::Float},
        {"SALDO", FieldType::Currency},
        {"TIPO", FieldType::Bcd, 15, 4},
        {"DIA", FieldType::Date},
        {"HORA", FieldType::Time},
        {"FECHAALTA", FieldType::DateTime},
        {"ACTIVO", FieldType::Boolean},
        {"NOTAS", FieldType::Memo},
        {"FOTO", FieldType::Blob},
        {"IMPORTE$", FieldType::Float},
        {"1 CON ESPACIO", FieldType::String, 5},
        {"IMPORTE_", FieldType::Float},
    };
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // -9007199254740993 is -(2^53 + 1), which no double holds exactly, so it must survive as a
    // qlonglong. -32768 and INT32_MIN are the lowest SmallInt and Integer values.
    p.rows.push_back({QString::fromUtf8("  Ñandú \"<&>' €  "), -32768, INT32_MIN,
                      QVariant(qlonglong(-9007199254740993LL)), 0.1, 8.5, 28.625, QDate(1995, 2, 2),
                      QTime(10, 0, 0, 7), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999), Qt::UTC),
                      true, QStringLiteral("línea 1\r\nlínea 2\ttab\n"), bytes, -16.0, QString(""),
                      249200000.0});
    p.rows.push_back({QString(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                      QVariant(), QVariant(), QVariant(), false, QString(""), QByteArray(""), QVariant(),
                      QVariant(), QVariant()});
    // A Row of n invalid QVariants; the file test expects it to be written as a bare <ROW/>.
    p.rows.push_back(Row(p.fields.size())); // every value null
    // Doubles that need all 17 digits or sit at the range ends: a third, negative zero, a tiny
    // normal value, the smallest subnormal, the largest finite value, a large integer and 0.1 +
    // 0.2.
    for (double d : {1.0 / 3, -0.0, 1e-300, std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::max(), 123456789012345678.0, 0.30000000000000004}) {
        Row r(p.fields.size());
        r[4] = d;
        r[0] = QString::number(d, 'g', 17);
        p.rows.push_back(r);
    }
    return p;
}

// The writers take row pointers. These point into p.rows, so they stay valid only while p is alive
// and its rows are not resized.
std::vector<const Row*> pointers(const Packet& p)
{
    std::vector<const Row*> out;
    for (const Row& r : p.rows)
        out.push_back(&r);
    return out;
}

} // namespace

TEST(DataPacket, EveryTypeRoundTripsWithNullsApartFromEmptyAndDoublesExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TODO.QV");
    const Packet p = everyType();
    writePacketFile(path, p.fields, pointers(p));
    const Packet back = readPacketFile(path);
    expectSameRows(p, back);
    // Column 0 is CODIGO, declared 20 wide, and column 6 is TIPO with 4 decimals.
    EXPECT_EQ(back.fields[0].size, 20);
    EXPECT_EQ(back.fields[6].decimals, 4);

    const QByteArray file = readAll(path);
    EXPECT_TRUE(file.startsWith(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"));
    // Under the ISO-8859-1 declaration, Ñ and ú are written as the single bytes D1 and FA. Quote,
    // <, &, > and ' become named entities, the euro sign outside Latin-1 becomes &#8364;, and the
    // surrounding spaces are kept.
    EXPECT_TRUE(file.contains("CODIGO=\"  \xD1"
                              "and\xFA &quot;&lt;&amp;&gt;&apos; &#8364;  \""));
    EXPECT_TRUE(file.contains("&#013;&#010;"));
    // attrname holds a valid XML name and fieldname the real one. IMPORTE$ becomes IMPORTE_, which
    // pushes the real IMPORTE_ column to IMPORTE__1. In "1 CON ESPACIO" the leading digit and the
    // space each become an underscore.
    EXPECT_TRUE(file.contains("attrname=\"IMPORTE_\" fieldname=\"IMPORTE$\" fieldtype=\"r8\""));
    EXPECT_TRUE(file.contains("attrname=\"IMPORTE__1\" fieldname=\"IMPORTE_\"")); // no clash
    EXPECT_TRUE(file.contains(
        "attrname=\"__CON_ESPACIO\" fieldname=\"1 CON ESPACIO\" fieldtype=\"string\" WIDTH=\"5\""));
    EXPECT_TRUE(file.contains("fieldtype=\"r8\" SUBTYPE=\"Money\""));
    EXPECT_TRUE(file.contains("fieldtype=\"fixed\" WIDTH=\"15\" DECIMALS=\"4\""));
    EXPECT_TRUE(file.contains("fieldtype=\"bin.hex\" SUBTYPE=\"Text\""));
    // Dates are written as YYYYMMDD, times as HH:MM:SS followed by three millisecond digits with
    // no separator, and date-times join both with T.
    EXPECT_TRUE(file.contains(
        " DIA=\"19950202\" HORA=\"10:00:00007\" FECHAALTA=\"20261216T23:59:59999\" ACTIVO=\"TRUE\""));
    EXPECT_TRUE(file.contains(" PRECIO=\"0.1\" SALDO=\"8.5\" TIPO=\"28.625\""));
    EXPECT_TRUE(file.contains("IMPORTE_=\"-16\" __CON_ESPACIO=\"\" IMPORTE__1=\"249200000\""));
    // In the second row nulls are left out while empty values keep ="", which is how null and
    // empty are told apart. The all-null third row is an empty ROW.
    EXPECT_TRUE(file.contains("<ROW CODIGO=\"\" ACTIVO=\"FALSE\" NOTAS=\"\" FOTO=\"\"/><ROW/>"));
    // Each PRECIO must be written without an exponent, even 1e-300, the smallest subnormal and the
    // largest double. The 8 found are row 1's 0.1 plus the seven rows of doubles.
    auto it = QRegularExpression(" PRECIO=\"([^\"]*)\"").globalMatch(QString::fromLatin1(file));
    int doubles = 0;
    while (it.hasNext()) {
        const QString v = it.next().captured(1);
        EXPECT_FALSE(v.contains(u'e') || v.contains(u'E')) << v.toStdString();
        ++doubles;
    }
    EXPECT_EQ(doubles, 8);
}

TEST(DataPacket, ReadsWhatTheRealEngineWrites)
{
    // Layout of the engine's own files: no encoding, PARAMS with attributes, a midnight
    // dateTime as the date alone, Base64 blobs, RowState of merged rows.
    QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"EmpNo\" fieldtype=\"i4\" required=\"true\"/>"
        "<FIELD attrname=\"LastName\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"HireDate\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"Salary\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"Notes\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1\"/>"
        "<FIELD attrname=\"Graphic\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>"
        "<FIELD attrname=\"Dept\" fieldtype=\"fixed\" WIDTH=\"3\" DECIMALS=\"0\" readonly=\"true\"/>"
        "<FIELD attrname=\"Vacation\" fieldtype=\"ui2\"/><FIELD attrname=\"Wide\" fieldtype=\"string.uni\" "
        "WIDTH=\"40\"/>"
        "</FIELDS><PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1033\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"0\" EmpNo=\"2\" LastName=\"Nelson\" HireDate=\"19881228\" Salary=\"40000\" "
        "Notes=\"a&#013;&#010;b\" Graphic=\"AAH/\" Dept=\"600\" Vacation=\"12\"/>"
        "<ROW EmpNo=\"4\" LastName=\"Young\" HireDate=\"19881228T01:05:03000\" Wide=\"ok\"/>"
        "</ROWDATA></DATAPACKET>";
    // The last argument names the source; it appears in error messages.
    const Packet p = parsePacket(xml.data(), size_t(xml.size()), "employee.xml");
    ASSERT_EQ(p.fields.size(), 9u);
    EXPECT_TRUE(p.fields[0].required);
    EXPECT_TRUE(p.fields[6].readOnly);
    // A bin.hex column with the Graphics subtype is read as a plain Blob.
    EXPECT_EQ(int(p.fields[5].type), int(FieldType::Blob));
    // The string.uni WIDTH of 40 is read as 20, half of it.
    EXPECT_EQ(p.fields[8].size, 20);
    ASSERT_EQ(p.rows.size(), 2u);
    // A date with no time part is read as midnight UTC.
    EXPECT_EQ(p.rows[0][2].toDateTime(), QDateTime(QDate(1988, 12, 28), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(p.rows[1][2].toDateTime(), QDateTime(QDate(1988, 12, 28), QTime(1, 5, 3), Qt::UTC));
    EXPECT_EQ(p.rows[0][4].toString(), "a\r\nb");
    // Graphics values are Base64 and decode to raw bytes.
    EXPECT_EQ(p.rows[0][5].toByteArray(), QByteArray("\x00\x01\xff", 3));
    // Salary is absent from the second ROW, so it reads as null.
    EXPECT_FALSE(p.rows[1][3].isValid());

    // Undeclared Latin-1 bytes are not taken for UTF-8.
    QByteArray latin =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"9\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW N=\"Espa\xF1"
        "a\"/></ROWDATA></DATAPACKET>";
    // F1 followed by "a" is no valid UTF-8, so the undeclared file is read as Latin-1.
    EXPECT_EQ(parsePacket(latin.data(), size_t(latin.size()), "x").rows[0][0].toString(),
              QString::fromUtf8("España"));

    // Entities in every encoding, names included.
    struct Case {
        const char* decl;
        QByteArray value;
        const char* text;
    };
    const Case cases[] = {
        {" encoding=\"ISO-8859-1\"", "&#8364;&#x20AC;&amp;&lt;&gt;&quot;&apos;\xD1&#013;&#010;",
         "€€&<>\"'Ñ\r\n"},
        {" encoding=\"UTF-8\"", "&#8364;\xC3\x91&#128512;", "€Ñ😀"},
        {" encoding=\"UTF-8\"", "x\xEF\xBB\xBF&amp;\xEF\xBB\xBF\xEF\xBB\xBFy", "x\uFEFF&\uFEFF\uFEFFy"},
        {"", "a&#9;b", "a\tb"},
    };
    for (const Case& k : cases) {
        QByteArray x = QByteArray("<?xml version=\"1.0\"") + k.decl +
            "?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"A\" fieldname=\"A&amp;B\" fieldtype=\"string\" "
            "WIDTH=\"30\"/></FIELDS><PARAMS/>"
            "</METADATA><ROWDATA><ROW A=\"" +
            k.value + "\"/></ROWDATA></DATAPACKET>";
        const Packet q = parsePacket(x.data(), size_t(x.size()), "x");
        // The column name comes from fieldname, entities decoded, not from attrname.
        EXPECT_EQ(q.fields[0].name, "A&B");
        // In the third case the byte-order marks inside UTF-8 text are kept as U+FEFF characters,
        // not skipped.
        EXPECT_EQ(q.rows[0][0].toString(), QString::fromUtf8(k.text)) << k.decl;
    }
    // Each is refused: an undefined named entity, a NUL reference, a lone surrogate, a code point
    // above U+10FFFF, a bare ampersand and an empty reference.
    for (const char* bad : {"&nada;", "&#0;", "&#xD800;", "&#99999999;", "a & b", "&#;"}) {
        QByteArray x = QByteArray(
                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DATAPACKET "
                           "Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/>"
                           "</METADATA><ROWDATA><ROW A=\"") +
            bad + "\"/></ROWDATA></DATAPACKET>";
        EXPECT_THROW(parsePacket(x.data(), size_t(x.size()), "x"), DataError) << bad;
    }
}

TEST(DataPacket, DamagedOrForeignPacketsAreRefusedWholeWithTheFileNamed)
{
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><DATAPACKET "
        "Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"F\" fieldtype=\"date\"/>"
        "<FIELD attrname=\"B\" fieldtype=\"bin.hex\" "
        "SUBTYPE=\"Binary\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    const QByteArray tail = "</ROWDATA></DATAPACKET>";
    struct Case {
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {QByteArray(), "vacío"},
        {"esto no es XML", "vacío"},
        {head + "<ROW ID=\"1\"/>", "cortado"},
        {head.left(head.size() / 2), "dañado"},
        {"<?xml version=\"1.0\"?><CLIENTES><ROW/></CLIENTES>", "no es un paquete de datos"},
        {QByteArray(head).replace("Version=\"2.0\"", "Version=\"3.0\"") + tail, "versión"},
        {"<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>", "lista de campos"},
        {QByteArray(head).replace("\"i4\"", "\"i16\"") + tail, "tipo desconocido"},
        {QByteArray(head).replace("\"i4\"", "\"string\"") + tail, "anchura"},
        {QByteArray(head).replace("attrname=\"F\"", "attrname=\"ID\"") + tail, "repetido"},
        {QByteArray(head).replace("\"i4\"", "\"nested\"") + tail, "anidada"},
        {head + "<ROW ID=\"1\"/><ROW ID=\"x1\"/>" + tail, "fila 2 tiene en el campo ID"},
        {head + "<ROW ID=\"99999999999\"/>" + tail, "campo ID"},
        {head + "<ROW ID=\"1.5\"/>" + tail, "campo ID"},
        {head + "<ROW F=\"20261345\"/>" + tail, "campo F"},
        {head + "<ROW F=\"2026-12-01\"/>" + tail, "campo F"},
        {head + "<ROW B=\"@@@@\"/>" + tail, "campo B"},
        {head + "<ROW ID=\"1\" OTRO=\"2\"/>" + tail, "atributo desconocido OTRO"},
        {head + "<ROW ID=\"1\" RowState=\"4\"/>" + tail, "sin consolidar"},
        {head + "<ROW ID=\"1\"><ROW ID=\"2\"/></ROW>" + tail, "anidadas"},
        {head + "<FILA ID=\"1\"/>" + tail, "<FILA>"},
        {head + "texto" + tail, "texto suelto"},
        {QByteArray(head).replace("ISO-8859-1", "EBCDIC") + tail, "EBCDIC"},
        {QByteArray(head).replace("ISO-8859-1", "UTF-8") + "<ROW ID=\"1\" F=\"\xFF\"/>" + tail, "UTF-8"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("Cabeceras_Ticket.QV");
    ClientDataSet cds;
    Packet good;
    good.fields = {{"ID", FieldType::Integer}};
    good.rows = {{1}, {2}};
    // The dataset starts with two rows of one field. Every failed load below must leave it exactly
    // so, making a load all or nothing.
    cds.loadFromPacket(good);
    for (const Case& c : cases) {
        writeAll(path, c.bytes);
        try {
            cds.loadFromFile(path);
            ADD_FAILURE() << "accepted: " << c.bytes.toStdString();
        } catch (const DataError& e) {
            // Each message must carry the full path, and the phrase of its case.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says)))
                << c.says << " / " << e.message().toStdString();
        }
        // The dataset keeps what it held.
        ASSERT_TRUE(cds.active());
        EXPECT_EQ(cds.recordCount(), 2);
        EXPECT_EQ(cds.fieldCount(), 1);
    }
    try {
        cds.loadFromFile(dir.filePath("NOEXISTE.QV"));
        ADD_FAILURE();
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("NOEXISTE.QV")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("no existe")) << e.message().toStdString();
    }
}

TEST(DataPacket, AFailedSaveNamesTheFileAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // The sub directory does not exist, so the write fails.
    const QString path = dir.filePath("sub/ARTICULOS.QV");
    const Packet p = everyType();
    try {
        writePacketFile(path, p.fields, pointers(p));
        ADD_FAILURE();
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    // Neither the target nor any temporary or partial file may be left in the directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DataPacket, HostileValuesEitherReadBackEqualOrAreRefusedAtExportWithTheirPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ARTICULOS.QV");
    const QByteArray before = "anterior";
    // The two ends of a surrogate pair, used alone or in the wrong order to build text that has no
    // valid encoding.
    const char16_t hi = 0xD800, lo = 0xDC00;
    struct Case {
        PacketField field;
        QVariant value;
        const char* refused; // empty: must read back equal
    };
    const Case cases[] = {
        {{"NOMBRE", FieldType::String, 10}, QString(QChar(0)), "U+0000"},
        {{"NOMBRE", FieldType::String, 10}, QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "U+0000"},
        {{"NOTAS", FieldType::Memo}, QString(QChar(hi)), "U+D800"},
        {{"NOTAS", FieldType::Memo}, QString(QChar(lo)) + QChar(hi), "U+DC00"},
        {{"NOTAS", FieldType::Memo}, QStringLiteral("x") + QChar(hi), "U+D800"},
        {{"ALTA", FieldType::Date}, QDate(10000, 1, 1), "9999"},
        {{"ALTA", FieldType::Date}, QDate(-5, 1, 1), "9999"},
        {{"ALTA", FieldType::DateTime}, QDateTime(QDate(12026, 5, 1), QTime(1, 2, 3), Qt::UTC), "9999"},
        {{"HORA", FieldType::Time}, QTime(25, 0), "hora"},
        {{"CANTIDAD", FieldType::SmallInt}, 40000, "40000"},
        {{"STOCK", FieldType::Integer}, qlonglong(1) << 40, "1099511627776"},
        // What a table file can carry comes back equal.
        {{"NOMBRE", FieldType::String, 10}, QString::fromUtf16(u"\U0001F600 \u0001\u001F\t\uFFFD\uFFFF"), ""},
        {{"NOTAS", FieldType::Memo}, QStringLiteral("&#0; &amp; ]]> <!-- \r \n \r\n"), ""},
        // U+FEFF is a character, wherever it stands (fromUtf16 would drop a leading one here).
        {{"NOTAS", FieldType::Memo}, QStringView(u"\uFEFF\u0200\u0505I").toString(), ""},
        {{"NOTAS", FieldType::Memo}, QStringView(u"a\uFEFF\uFEFFb\uFEFF").toString(), ""},
        {{QStringView(u"\uFEFFNOMBRE").toString(), FieldType::String, 10},
         QStringView(u"\uFEFF\uFFFE").toString(),
         ""},
        {{"ALTA", FieldType::Date}, QDate(9999, 12, 31), ""},
        {{"ALTA", FieldType::Date}, QDate(1, 1, 1), ""},
        {{"CANTIDAD", FieldType::SmallInt}, -32768, ""},
        // A column name that Latin-1 cannot hold.
        {{QStringView(u"PRECIO\u03A9\u42F3").toString(), FieldType::Integer}, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.name.toStdString() + " " + c.value.toString().toStdString());
        // Old content is written first, so a refused export can be checked to leave it untouched.
        writeAll(path, before);
        Packet p;
        p.fields = {{"ID", FieldType::Integer}, c.field};
        p.rows = {{1, QVariant()}, {2, c.value}};
        try {
            writePacketFile(path, p.fields, pointers(p));
            // Reaching this line means the value was written; that is only right for cases whose
            // refused text is empty.
            EXPECT_STREQ(c.refused, "") << "written";
            expectSameRows(p, readPacketFile(path));
        } catch (const DataError& e) {
            EXPECT_STRNE(c.refused, "") << e.message().toStdString();
            const QString m = e.message();
            // The message must name the table (the file's base name, quoted), row 2 (the first row
            // is the null one), the column, and the offending value or limit, for example
            // 1099511627776 for 2^40 in an Integer.
            EXPECT_TRUE(m.contains("\"ARTICULOS\"") && m.contains("fila 2") && m.contains(c.field.name) &&
                        m.contains(QString::fromUtf8(c.refused)))
                << m.toStdString();
            EXPECT_EQ(readAll(path), before); // the older file stays
        }
    }
    // A column name no file can carry is refused too.
    Packet p;
    p.fields = {{QStringLiteral("MAL") + QChar(0), FieldType::Integer}};
    // The third argument names the table in messages.
    EXPECT_THROW(writePacket(p.fields, {}, "T"), DataError);
    // So are a column without name, a repeated one and decimals the reader refuses; 64 is the
    // most it takes.
    const std::vector<PacketField> malas[] = {{{"", FieldType::Integer}},
                                              {{"ID", FieldType::Integer}, {"id", FieldType::String, 5}},
                                              {{"TIPO", FieldType::Bcd, 20, -1}},
                                              {{"TIPO", FieldType::Bcd, 20, 65}}};
    for (const std::vector<PacketField>& campos : malas)
        EXPECT_THROW(writePacket(campos, {}, "T"), DataError) << campos.back().name.toStdString();
    p.fields = {{"TIPO", FieldType::Bcd, 20, 64}};
    QByteArray escrito = writePacket(p.fields, {}, "T");
    EXPECT_EQ(parsePacket(escrito.data(), size_t(escrito.size()), "T.QV").fields[0].decimals, 64);
}

TEST(DataPacket, AHugeWidthOfAWideStringIsReadWithoutOverflow)
{
    QByteArray f =
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" "
        "fieldtype=\"string.uni\" WIDTH=\"2147483647\"/></FIELDS></METADATA><ROWDATA><ROW "
        "A=\"x\"/></ROWDATA></DATAPACKET>";
    const Packet p = parsePacket(f.data(), size_t(f.size()), "ancho.QV");
    // Half of 2147483647, rounded up, is 1073741824. The width must be taken without overflowing
    // int.
    EXPECT_EQ(p.fields[0].size, 1073741824);
}

namespace {

// The hex SHA-256 of the file variedTable(4000) must be written as; any change to the writer's
// output bytes changes it.
const char kVariedTableSha256[] = "49c24d6bbcb591d8642bb211c5c6afb206e1ee7f8c95b73ff8167263a36d2dfe";

// Many rows of every type, with nulls, escapes, characters outside Latin-1 and long values:
// large enough for the reader to take it in several pieces.
Packet variedTable(int rows)
{
    Packet p = everyType();
    p.rows.clear();
    QByteArray blob;
    for (int i = 0; i < 64; ++i)
        blob.append(char(i * 7));
    for (int i = 0; i < rows; ++i) {
        Row r(p.fields.size());
        // every(n) holds on every n-th row from row 0, which spreads nulls over columns at
        // different rates.
        auto every = [i](int n) { return i % n == 0; };
        r[0] = every(11) ? QVariant() : QVariant(QStringLiteral("Cód %1 <&> \"ñ\" € \U0001F600").arg(i));
        // i % 65536 - 32768 stays within SmallInt's -32768..32767.
        r[1] = every(5) ? QVariant() : QVariant(i % 65536 - 32768);
        r[2] = i * 7919 - 1000000;
        r[3] = every(3) ? QVariant() : QVariant(qlonglong(i) * 1000003LL * (i % 2 ? -1 : 1));
        r[4] = i / 7.0;
        r[5] = every(4) ? QVariant() : QVariant(i * 0.01);
        r[6] = (i % 1000) / 8.0;
        r[7] = every(6) ? QVariant() : QVariant(QDate(1900, 1, 1).addDays(i * 13));
        // i * 86399 wraps modulo 86400000 ms so the time stays within one day. At i = 3999 the
        // product is about 345.5 million, which still fits in int.
        r[8] = QTime(0, 0).addMSecs(i * 86399 % 86400000);
        r[9] = QDateTime(QDate(2020, 2, 29).addDays(i % 3000), QTime(0, 0).addSecs(i * 37 % 86400), Qt::UTC);
        r[10] = every(7) ? QVariant() : QVariant(i % 2 == 0);
        // Memos on odd rows only, with up to 299 x characters, giving long values.
        r[11] = every(2)
            ? QVariant()
            : QVariant(QStringLiteral("línea %1\r\nsegunda\t'%2'").arg(i).arg(QString(i % 300, QChar(u'x'))));
        r[12] = every(9) ? QVariant() : QVariant(blob.left(i % 64));
        r[13] = every(8) ? QVariant() : QVariant(-i * 1e10);
        r[14] = QString(i % 6, QChar(u'a' + i % 26));
        r[15] = every(10) ? QVariant() : QVariant(1e-5 * i);
        p.rows.push_back(std::move(r));
    }
    return p;
}

} // namespace

TEST(DataPacket, ALargeVariedTableWritesTheSameBytesAsBeforeAndReadsBackWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("VARIADA.QV");
    const Packet p = variedTable(4000);
    writePacketFile(path, p.fields, pointers(p));
    const QByteArray file = readAll(path);
    // The digest of what this table was written as before the reader was reworked.
    EXPECT_EQ(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().toStdString(),
              kVariedTableSha256);

    const Packet back = readPacketFile(path);
    expectSameRows(p, back);
    // Writing the rows read back must reproduce the same bytes, so the reader loses nothing the
    // writer puts in.
    writePacketFile(path, back.fields, pointers(back));
    EXPECT_EQ(readAll(path), file);

    // The same rows in layouts the reader takes whole rather than in pieces, or in pieces
    // whose boundaries fall inside markup: line breaks and comments between the rows.
    QByteArray spaced = file;
    spaced.replace("<ROWDATA>", "<ROWDATA >");
    QByteArray lines = file;
    // CRLF and a tab between rows, as whitespace the reader must skip.
    lines.replace("/><ROW", "/>\r\n\t<ROW");
    QByteArray comments = file;
    // Each comment holds a ROW of its own that must not be read.
    comments.replace("/><ROW ", "/><!-- <ROW ID=\"1\"/> --><ROW ");
    // Read from the disk and from memory alike.
    QByteArray utf8 = QString::fromLatin1(file).toUtf8().replace("ISO-8859-1", "UTF-8");
    const QString otherPath = dir.filePath("OTRA.QV");
    // Latin-1 that names no encoding: its bytes are plainly no UTF-8.
    QByteArray latin1 = QByteArray(file).replace(" encoding=\"ISO-8859-1\"", "");
    for (QByteArray* other : {&spaced, &lines, &comments, &utf8, &latin1}) {
        writeAll(otherPath, *other);
        expectSameRows(p, readPacketFile(otherPath));
        expectSameRows(p, parsePacket(other->data(), size_t(other->size()), "otra"));
    }
    // UTF-8 that names no encoding, with one stray byte near the end: not Latin-1, whose reading
    // would change every accent.
    QByteArray undeclared = QByteArray(utf8).replace(" encoding=\"UTF-8\"", "");
    undeclared.insert(undeclared.lastIndexOf("<ROW "), "<ROW CODIGO=\"\xFF\"/>");

    // A fault near the end of a large file is told as in a small one.
    struct Fault {
        QByteArray bytes;
        const char* says;
    };
    // Inserting just before the last row makes the inserted row the 4000th, which is the row
    // number the messages must give.
    const qsizetype lastRow = file.lastIndexOf("<ROW ");
    const Fault faults[] = {
        {file.left(file.lastIndexOf("</ROWDATA>")), "cortado"},
        {QByteArray(file).insert(lastRow + 5, "ID=\"x\" "), "fila 4000 tiene en el campo ID"},
        {QByteArray(file).insert(lastRow, "<ROW RowState=\"2\"/>"), "fila 4000 tiene cambios sin consolidar"},
        {QByteArray(file).insert(lastRow, "</ROWDATA>"), "no cierran"},
        {QByteArray(file).insert(lastRow, "<ROW ID=\"1\">"), "no cierran"},
        {QByteArray(utf8).insert(utf8.lastIndexOf("<ROW "), "<ROW CODIGO=\"\xFF\"/>"), "declara UTF-8"},
        {undeclared, "no declara su codificación y sus bytes no son UTF-8 ni claramente Latin-1"},
        {"\xEF\xBB\xBF" + file, "marca de UTF-8"}, // a Latin-1 file behind the mark
        {QByteArray(file).replace("</ROWDATA>", "</ROWDATA><ROWDATA><ROW ID=\"7\"/></ROWDATA>"),
         "más de una lista de filas"},
    };
    for (const Fault& f : faults) {
        writeAll(otherPath, f.bytes);
        try {
            readPacketFile(otherPath);
            ADD_FAILURE() << "accepted: " << f.says;
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(f.says)))
                << f.says << " / " << e.message().toStdString();
        }
    }
}

// Each of 4000 runs applies random damage and then parses twice, whole and in pieces of 1 to 64
// bytes. Both must give the same error text, or rows expectSameRows finds equal.
TEST(DataPacket, RowsReadInPiecesOfAnySizeGiveWhatTheWholeDocumentGivesDamagedOrNot)
{
    // Small files damaged at random, mostly between rows, where the pieces are cut; pieces of
    // a few bytes put a cut in every kind of markup. Same rows, or the same error.
    std::vector<QByteArray> bases;
    const Packet every = everyType();
    bases.push_back(writePacket(every.fields, pointers(every)));
    const Packet varied = variedTable(30);
    bases.push_back(writePacket(varied.fields, pointers(varied)));
    // A copy with whitespace, a comment, a CDATA section and a processing instruction between
    // rows, so the cuts fall inside these too.
    bases.push_back(QByteArray(bases[1]).replace("/><ROW", "/> <!-- c --> <![CDATA[x]]><?pi x?>\n<ROW"));
    bases.push_back(QByteArray(bases[1]).replace("ISO-8859-1", "UTF-8"));
    const QByteArray bits[] = {QByteArray("\0", 1),
                               "<!DOCTYPE d [<!ENTITY e \"<ROW ID='9'/>\">]>",
                               "<",
                               ">",
                               "/",
                               "\"",
                               "!",
                               "-",
                               "&",
                               "<!--",
                               "-->",
                               "<ROW",
                               "</ROWDATA>",
                               "<ROWDATA>",
                               "<![CDATA[",
                               "]]>",
                               "<?",
                               "?>",
                               " ",
                               "x",
                               "RowState=\"0\" ",
                               "ID=\"3\" ",
                               "\xFF"};
    // A fixed seed makes every run apply the same damage.
    std::mt19937 rng(777);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        QByteArray x = bases[rng() % bases.size()];
        // n is 1, or 2 when the draw is a multiple of 8, so about one file in eight takes two
        // edits.
        for (int m = 0, n = 1 + (rng() % 8 == 0); m < n; ++m) {
            qsizetype at = rng() % (x.size() + 1);
            // Half the time the edit moves to just past the next "/>", a row boundary where pieces
            // are cut.
            if (rng() % 2 && x.indexOf("/>", at) >= 0)
                at = x.indexOf("/>", at) + 2;
            // The edits are: insert one of the fragments above, delete 0 to 2 bytes, or copy up to
            // 39 bytes of the file to another place.
            switch (rng() % 3) {
            case 0:
                x.insert(at, bits[rng() % std::size(bits)]);
                break;
            case 1:
                x.remove(at, rng() % 3);
                break;
            default:
                x.insert(at, x.mid(rng() % (x.size() + 1), rng() % 40));
            }
        }
        const size_t piece = 1 + rng() % 64;
        // Each parse gets its own copy, since parsePacket takes a writable pointer.
        QByteArray a = x, b = x;
        QString whole, inPieces;
        Packet pw, pp;
        try {
            // A size of 0 reads the document whole.
            pw = parsePacket(a.data(), size_t(a.size()), "f", 0);
        } catch (const DataError& e) {
            whole = e.message();
        }
        try {
            pp = parsePacket(b.data(), size_t(b.size()), "f", piece);
        } catch (const DataError& e) {
            inPieces = e.message();
        }
        ASSERT_EQ(inPieces.toStdString(), whole.toStdString()) << x.toStdString();
        if (!whole.isEmpty())
            continue;
        ++accepted;
        expectSameRows(pw, pp);
        ASSERT_FALSE(HasFailure()) << x.toStdString();
    }
    // More than 200 of the 4000 must still parse, so the run also tests matching rows and not only
    // matching errors.
    EXPECT_GT(accepted, 200);
}

TEST(DataPacket, DamageAmongOrBesideTheRowsRefusesTheFileInEveryReadingPath)
{
    // Large enough to be read from the disk a piece at a time; the damage lies in a later piece,
    // or beside the rows, where only the whole file shows it.
    const Packet table = variedTable(4000);
    const QByteArray good = writePacket(table.fields, pointers(table));
    // The damage goes just after a row boundary in the last quarter. If none were found, indexOf's
    // -1 plus 2 gives 1, which this check catches.
    const qsizetype at = good.indexOf("/><ROW", good.size() * 3 / 4) + 2;
    ASSERT_GT(at, 2);
    const qsizetype close = good.lastIndexOf("</ROWDATA>");
    const std::pair<QByteArray, const char*> bads[] = {
        {QByteArray(good).insert(at, QByteArray("\0", 1)), "posición"},
        {QByteArray(good).insert(at, "<!DOCTYPE d [<!ENTITY e \"x\">]>"), "posición"},
        {QByteArray(good).insert(at, "<!DOCTYPE d \"<ROW ID='1'/>\">"), "posición"},
        {QByteArray(good).insert(good.indexOf("<ROWDATA>") + 9, "\xEF\xBB\xBF"), "texto suelto"},
        {QByteArray(good).insert(close + 10, "<ROWDATA><ROW ID=\"1\"/></ROWDATA>"), "más de una lista"},
        {QByteArray(good).insert(close + 10, "<ROW ID=\"1\"/>"), "filas fuera de su lista"},
        {good + good.mid(good.indexOf("<DATAPACKET")), "<DATAPACKET> tras el fin del paquete"},
    };
    QTemporaryDir dir;
    for (const auto& [bad, says] : bads) {
        SCOPED_TRACE(says);
        const QString path = dir.filePath("T.QV");
        writeAll(path, bad);
        QString whole;
        try {
            QByteArray b = bad;
            // The whole-document error is the reference text every other path must repeat exactly.
            parsePacket(b.data(), size_t(b.size()), QDir::toNativeSeparators(path), 0);
        } catch (const DataError& e) {
            whole = e.message();
        }
        ASSERT_TRUE(whole.contains(QString::fromUtf8(says))) << whole.toStdString();
        // Counts rows as they stream to the sink; begin resets the count.
        struct Counter : PacketSink {
            size_t rows = 0;
            void begin(const std::vector<PacketField>&, size_t) override { rows = 0; }
            void row(Row&&) override { ++rows; }
        };
        const std::vector<std::pair<const char*, std::function<void()>>> paths = {
            {"memory in pieces",
             [&] {
                 QByteArray b = bad;
                 parsePacket(b.data(), size_t(b.size()), QDir::toNativeSeparators(path));
             }},
            {"memory, small pieces",
             [&] {
                 QByteArray b = bad;
                 parsePacket(b.data(), size_t(b.size()), QDir::toNativeSeparators(path), 100);
             }},
            {"disk", [&] { readPacketFile(path); }},
            {"disk, small pieces", [&] { readPacketFile(path, 4096, 1024); }},
            {"disk into a sink",
             [&] {
                 Counter c;
                 readPacketFile(path, c);
             }},
        };
        for (const auto& [name, read] : paths) {
            try {
                read();
                ADD_FAILURE() << name << ": read without an error";
            } catch (const DataError& e) {
                EXPECT_EQ(e.message().toStdString(), whole.toStdString()) << name;
            }
        }
    }
}

TEST(DataPacket, TextsAreReadInTheEncodingTheFileShowsOrTheFileIsRefused)
{
    // One text column, its row thirty times over, so that the disk reader takes it in pieces too.
    const auto packet = [](const QByteArray& prologue, const QByteArray& value, const QByteArray& attr = "N") {
        // One string column, 20 wide, with the same row 30 times; attr names the column and its
        // row attribute alike.
        return prologue + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"" + attr +
            "\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA><ROWDATA>" +
            QByteArray("<ROW " + attr + "=\"" + value + "\"/>").repeated(30) + "</ROWDATA></DATAPACKET>";
    };
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const QByteArray cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray mark = "\xEF\xBB\xBF";
    struct Case {
        QByteArray bytes;
        QString reads; // or the error's words
        const char* says = nullptr;
    };
    const Case cases[] = {
        {packet(latin1, "\xD1" "and\xFA \x80"), QString::fromUtf8("Ñandú \u0080")},
        {packet(cp1252, "\x80 \x93x\x94 \x8A\x9F \x81"), QString::fromUtf8("€ “x” ŠŸ \u0081")},
        {packet("<?xml version=\"1.0\" encoding=\"CP1252\"?>", "&#8364;\x80"), QString::fromUtf8("€€")},
        // A mark is borne out by the bytes, whatever the prologue declares.
        {packet(mark + latin1, "\xC3\x91" "and\xC3\xBA"), QString::fromUtf8("Ñandú")},
        {packet(mark + latin1, "\xD1" "and\xFA"), {}, "empieza con la marca de UTF-8 pero sus bytes no lo son"},
        {packet(mark, "x\xFF"), {}, "marca de UTF-8"},
        {packet(utf8, "\xED\xA0\x80"), {}, "declara UTF-8 pero sus bytes no lo son"}, // a surrogate
        {packet(utf8, "\xE0\x80\xAF"), {}, "declara UTF-8"},                           // overlong
        {packet(utf8, "\xF4\x90\x80\x80"), {}, "declara UTF-8"},                       // past U+10FFFF
        {packet(utf8, "\xF0\x9F\x98\x80"), QString::fromUtf8("\U0001F600")},
        // Nothing declared: UTF-8, or plainly Latin-1, or refused.
        {packet({}, "\xC3\x91" "and\xC3\xBA"), QString::fromUtf8("Ñandú")},
        {packet({}, "\xD1" "and\xFA \xA0\xD3\xA0"), QString::fromUtf8("Ñandú \u00A0Ó\u00A0")},
        {packet({}, "\xC3\x91" "and\xC3\xBA\xFF"), {}, "no declara su codificación y sus bytes no son UTF-8"},
        {packet({}, "\x80"), {}, "ni claramente Latin-1"}, // windows-1252's euro sign
        {packet({}, "\xD1" "a\x91"), {}, "ni claramente Latin-1"},
        // A column name the file holds in windows-1252 names its row values too.
        {packet(cp1252, "s\x9A", "C\x8A"), QString::fromUtf8("sš")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("T.QV");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        writeAll(path, c.bytes);
        const std::vector<std::pair<const char*, std::function<Packet()>>> readers = {
            {"whole", [&] { QByteArray b = c.bytes; return parsePacket(b.data(), size_t(b.size()), path, 0); }},
            {"pieces", [&] { QByteArray b = c.bytes; return parsePacket(b.data(), size_t(b.size()), path, 7); }},
            {"disk", [&] { return readPacketFile(path); }},
            {"disk in pieces", [&] { return readPacketFile(path, 16, 256); }},
        };
        // Keeps each file above 2 × 256 bytes, the larger size given to the disk reader in pieces.
        ASSERT_GT(c.bytes.size(), 2 * 256);
        for (const auto& [name, read] : readers) {
            try {
                const Packet p = read();
                ASSERT_FALSE(c.says) << name << " accepted it";
                ASSERT_EQ(p.rows.size(), 30u) << name;
                EXPECT_EQ(p.rows[29][0].toString().toStdString(), c.reads.toStdString()) << name;
                // Only the last case names its column in windows-1252; the name must come back as
                // CŠ, and its row values must still be found under it.
                if (c.bytes.contains("C\x8A")) {
                    EXPECT_EQ(p.fields[0].name, QString::fromUtf8("CŠ"));
                }
            } catch (const DataError& e) {
                ASSERT_TRUE(c.says) << name << ": " << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << name << ": " << e.message().toStdString();
            }
        }
    }
}
