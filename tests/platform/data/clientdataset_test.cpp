/*
 * Tests of ClientDataSet in two settings. The first fills a temporary database, opens a
 * parameterised query, then unsets the transaction and detaches the database before reading
 * anything. It then saves the rows to a table file and loads them into a second dataset, where
 * names, types and values must match, with doubles compared bit for bit. The second builds a
 * dataset from an in-memory Packet and takes it through named indexes, an appended row, a record
 * filter, saving, refresh, close and open, and emptying. Both tests read columns through column(),
 * which walks the cursor in the current order.
 */
#include "FbTestDb.h"
#include "platform/data/ClientDataSet.h"
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace data;
using testsupport::TempDatabase;

namespace {

// Collects one field's value per visible row, from first() to eof(), so the index and filter in
// force decide the order and count. The cursor is left at eof.
QList<QVariant> column(ClientDataSet& cds, const QString& field)
{
    QList<QVariant> out;
    for (cds.first(); !cds.eof(); cds.next())
        out << cds.fieldByName(field)->value();
    return out;
}

} // namespace

// The column types both database layouts use, read from a query with a parameter, saved,
// and read back after the connection is gone.
TEST(ClientDataSet, QueryRowsSurviveTheConnectionAndRoundTripThroughATableFile)
{
    // The temporary directory outlives the inner block, so the file written after the database is
    // gone stays there until the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("ARTICULOS.QV");
    ClientDataSet original;
    {
        // The database lives only in this block. The reads after it therefore prove the dataset
        // holds its rows without a connection.
        TempDatabase t;
        // OBSERVACIONES reaches its text blob through this domain, and is later expected to be
        // typed as FieldType::Memo.
        t.exec("CREATE DOMAIN TQVMEMO AS BLOB SUB_TYPE 1");
        t.exec("CREATE TABLE ARTICULOS (IDARTICULOS INTEGER NOT NULL PRIMARY KEY, TIPO SMALLINT, "
               "CODIGO VARCHAR(18), CLAVE CHAR(4), NOMBRE VARCHAR(40), PRECIO DOUBLE PRECISION, "
               "PESO FLOAT, IMPORTE NUMERIC(15,2), MEDIDA NUMERIC(9,3), FECHAALTA DATE, "
               "OBSERVACIONES TQVMEMO, FOTO BLOB SUB_TYPE 0, ACTIVO BOOLEAN)");
        fb::Statement ins(t.tr());
        ins.prepare("INSERT INTO ARTICULOS VALUES (:ID, :TIPO, :CODIGO, :CLAVE, :NOMBRE, :PRECIO, :PESO, "
                    ":IMPORTE, :MEDIDA, :FECHAALTA, :OBS, :FOTO, :ACTIVO)");
        // Bytes of i * 7 wrap modulo 256. Since 7 and 256 share no factor, the 5000-byte blob
        // holds every byte value.
        QByteArray foto;
        for (int i = 0; i < 5000; ++i)
            foto.append(char(i * 7));
        // Row 3 has quotes, markup characters, trailing spaces, CRLF and 0.1 + 0.2. Row 1 is null
        // apart from its key. Row 2 has empty strings, -0.0 and 1899-12-30. Row 4 has extremes
        // such as 1e-300 and a leap day. The query below takes IDARTICULOS >= 2, so the all-null
        // row 1 never reaches the dataset.
        const QVariantList rows[] = {
            {3, 2, QString::fromUtf8("ÑU-01 \"x\""), "AB", QString::fromUtf8("Café <molido> & más  "),
             0.1 + 0.2, 1.5, 1234.56, 2.125, QDateTime(QDate(2026, 12, 16), QTime(9, 7, 3)),
             QString::fromUtf8("línea 1\r\nlínea 2"), foto, true},
            {1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {2, 0, "", "", "", -0.0, 0.0, 0.0, 0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "",
             QByteArray(""), false},
            {4, -5, "Z", "Z", "Z", 1e-300, -3.25, -0.01, -1.001,
             QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59)), QVariant(), QVariant(), QVariant()},
        };
        for (const QVariantList& r : rows) {
            // The names follow the column order of the INSERT, and each row sets every parameter
            // by name.
            const char* names[] = {"ID",      "TIPO",   "CODIGO",    "CLAVE", "NOMBRE", "PRECIO", "PESO",
                                   "IMPORTE", "MEDIDA", "FECHAALTA", "OBS",   "FOTO",   "ACTIVO"};
            for (int i = 0; i < r.size(); ++i)
                ins.setValue(names[i], r[i]);
            ins.execute();
        }
        // Commits the inserts while keeping the transaction open, so the dataset's query below can
        // still run in it and see them.
        t.tr().commitRetaining();

        original.setTransaction(&t.tr());
        // The text names the parameter :Desde while setParam uses DESDE, so the test expects
        // parameter names to match without regard to case.
        original.setCommandText(
            "SELECT * FROM ARTICULOS WHERE IDARTICULOS >= :Desde ORDER BY IDARTICULOS DESC");
        original.setParam("DESDE", 2);
        original.open();
        // The transaction is cleared and the connection detached while the dataset stays open.
        // Every check after this needs the rows to have been fetched into memory at open().
        original.setTransaction(nullptr);
        t.db().detach();
    }
    // Desde = 2 in descending order keeps ids 4, 3 and 2, which makes 3 rows.
    ASSERT_EQ(original.recordCount(), 3);
    EXPECT_EQ(column(original, "IDARTICULOS"), QList<QVariant>({4, 3, 2}));
    EXPECT_EQ(int(original.fieldByName("FECHAALTA")->type()), int(FieldType::DateTime));
    // The lower-case lookup expects fieldByName to ignore case.
    EXPECT_EQ(int(original.fieldByName("observaciones")->type()), int(FieldType::Memo));
    // The size comes from the VARCHAR(18) column.
    EXPECT_EQ(original.fieldByName("CODIGO")->size(), 18);
    original.saveToFile(path);

    ClientDataSet back;
    back.loadFromFile(path);
    ASSERT_EQ(back.fieldCount(), original.fieldCount());
    ASSERT_EQ(back.recordCount(), original.recordCount());
    for (int i = 0; i < back.fieldCount(); ++i) {
        EXPECT_EQ(back.field(i)->name(), original.field(i)->name());
        EXPECT_EQ(int(back.field(i)->type()), int(original.field(i)->type()))
            << back.field(i)->name().toStdString();
    }
    for (int r = 0; r < back.recordCount(); ++r)
        for (int i = 0; i < back.fieldCount(); ++i) {
            const QVariant a = original.valueAt(r, i), b = back.valueAt(r, i);
            ASSERT_EQ(a.isValid(), b.isValid()) << r << " " << back.field(i)->name().toStdString();
            // memcmp tells -0.0 in row id 2 from 0.0, which QVariant equality would not.
            if (a.metaType().id() == QMetaType::Double) {
                const double x = a.toDouble(), y = b.toDouble();
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x << " " << y;
            } else {
                EXPECT_EQ(a, b) << r << " " << back.field(i)->name().toStdString();
            }
        }
    // Saving keeps the fetched order 4, 3, 2, so the last row is id 2. Its empty CODIGO stays an
    // empty string, while the CHAR(4) CLAVE reads back padded to its width with four spaces.
    back.last();
    EXPECT_EQ(back.fieldByName("CODIGO")->value(), QVariant(QString("")));
    EXPECT_EQ(back.fieldByName("CLAVE")->asString(), "    ");
}

TEST(ClientDataSet, IndexesFilterCountEmptyAndReopen)
{
    Packet p;
    p.fields = {{"ID", FieldType::Integer}, {"NOMBRE", FieldType::String, 10}, {"PRECIO", FieldType::Float}};
    p.rows = {{1, "b", 3.0}, {2, "A", 1.0},        {3, "a", 2.0},
              {4, "C", 5.0}, {5, QVariant(), 4.0}, {6, "B", 0.5}};
    ClientDataSet cds;
    cds.loadFromPacket(p);
    // The expected orders below show what the flags do. {true, false} sorts A, a, b, B, C ignoring
    // case, keeping file order among equal keys. With no flags, capitals come before lower case.
    // {false, true} runs PRECIO down from 5.0 to 0.5.
    cds.addIndex("Indice_NOMBRE", "NOMBRE", {true, false});
    cds.addIndex("PorNombre", "nombre");
    cds.addIndex("PrecioDesc", "PRECIO", {false, true});
    struct Case {
        const char* index;
        QList<QVariant> ids;
    };
    const Case cases[] = {
        {"Indice_NOMBRE", {5, 2, 3, 1, 6, 4}}, // nulls first, equal keys in file order
        {"PorNombre", {5, 2, 6, 4, 3, 1}},
        {"PrecioDesc", {4, 5, 1, 3, 2, 6}},
        {"", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        // An empty name drops the index and returns to file order.
        cds.setIndexName(c.index);
        EXPECT_EQ(column(cds, "ID"), c.ids) << c.index;
    }
    EXPECT_THROW(cds.setIndexName("Falta"), DataError);
    // An index by field name is accepted, then replaced by the named index below.
    cds.setIndexFieldNames("ID");

    // A new row takes its place in the index order.
    cds.setIndexName("PorNombre");
    // Under PorNombre "Aa" sorts after "A" (id 2) and before "B" (id 6), so id 7 comes third.
    cds.appendRecord({7, "Aa", 9.0});
    EXPECT_EQ(column(cds, "ID"), QList<QVariant>({5, 2, 7, 6, 4, 3, 1}));

    // The filter keeps PRECIO >= 2, which drops id 2 (1.0) and id 6 (0.5). recordCount then counts
    // only the 5 visible rows, still in PorNombre order.
    cds.onFilterRecord = [](DataSet& d) { return d.fieldByName("PRECIO")->asFloat() >= 2; };
    cds.setFiltered(true);
    EXPECT_EQ(cds.recordCount(), 5);
    EXPECT_EQ(column(cds, "ID"), QList<QVariant>({5, 7, 4, 3, 1}));
    cds.setFiltered(false);

    QTemporaryDir dir;
    cds.saveToFile(dir.filePath("X.QV")); // natural order, whatever the index
    ClientDataSet other;
    other.loadFromFile(dir.filePath("X.QV"));
    // The file holds insertion order, so the appended id 7 comes last.
    EXPECT_EQ(column(other, "ID"), QList<QVariant>({1, 2, 3, 4, 5, 6, 7}));

    cds.refresh(); // nothing to reload: the rows stay
    EXPECT_EQ(cds.recordCount(), 7);
    cds.close();
    cds.open(); // the loaded rows are kept while closed
    EXPECT_EQ(cds.recordCount(), 7);
    // Emptying removes rows but keeps the dataset active with its three fields, and close and open
    // do not bring the rows back.
    cds.emptyDataSet();
    EXPECT_EQ(cds.recordCount(), 0);
    EXPECT_TRUE(cds.active());
    cds.close();
    cds.open();
    EXPECT_EQ(cds.recordCount(), 0);
    EXPECT_EQ(cds.fieldCount(), 3);

    // A dataset with no command text and nothing loaded refuses to open.
    ClientDataSet none;
    EXPECT_THROW(none.open(), DataError);
}
