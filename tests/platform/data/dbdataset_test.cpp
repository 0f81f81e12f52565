/*
 * Tests a SQL-backed dataset against a temporary database. The fixture creates TARIFAS with two
 * rows and sets a generator to 2. It points the dataset at the transaction with select, insert,
 * modify, delete and refresh statements, a generator for the key, and the :Desde parameter.
 * stored() reads the table through its own statement on the same transaction, so tests can check
 * what each write actually left. The tests cover writes that use old key values, a failed post, a
 * dataset with no change statements, and fetching in chunks.
 */
#include "FbTestDb.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DbDataSet.h"
#include <gtest/gtest.h>

using namespace data;
using testsupport::TempDatabase;

namespace {

class DbDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FACTOR has a default and the insert statement leaves it out, so its value comes from the
        // database and the refresh statement reads it back.
        t.exec("CREATE TABLE TARIFAS (IDTARIFAS INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(4), "
               "NOMBRE VARCHAR(35), FACTOR DOUBLE PRECISION DEFAULT 1)");
        t.exec("CREATE GENERATOR GENIDTARIFAS");
        // The next generated key is 3, the first one after rows 1 and 2.
        t.exec("SET GENERATOR GENIDTARIFAS TO 2");
        t.exec("INSERT INTO TARIFAS VALUES (1, \"T1\", \"General\", 1)");
        t.exec("INSERT INTO TARIFAS VALUES (2, \"T2\", \"Mayorista\", 0.8)");
        ds.setObjectName("tTarifas");
        ds.setTransaction(&t.tr());
        ds.setSelectSql("SELECT * FROM TARIFAS WHERE IDTARIFAS >= :Desde ORDER BY IDTARIFAS");
        ds.setInsertSql(
            "INSERT INTO TARIFAS (IDTARIFAS, CODIGO, NOMBRE) VALUES (:IDTARIFAS, :CODIGO, :NOMBRE)");
        // Every column is set, the key included; the WHERE clause uses :OLD_IDTARIFAS, the value
        // before the edit, so a row whose key changed is still found.
        ds.setModifySql("UPDATE TARIFAS SET IDTARIFAS = :IDTARIFAS, CODIGO = :CODIGO, NOMBRE = :NOMBRE, "
                        "FACTOR = :FACTOR WHERE IDTARIFAS = :OLD_IDTARIFAS");
        ds.setDeleteSql("DELETE FROM TARIFAS WHERE IDTARIFAS = :OLD_IDTARIFAS");
        // Runs after a post, keyed by the new IDTARIFAS, to read back columns the database filled,
        // such as FACTOR.
        ds.setRefreshSql("SELECT FACTOR FROM TARIFAS WHERE IDTARIFAS = :IDTARIFAS");
        ds.setGenerator("IDTARIFAS", "GENIDTARIFAS");
        // A lower bound of 0 selects every row.
        ds.setParam("Desde", 0);
    }
    // Returns the first column of each fetched row; it shares the dataset's transaction, so it
    // sees the dataset's writes.
    QList<QVariant> stored(const QString& sql)
    {
        fb::Statement st(t.tr());
        st.prepare(sql);
        st.execute();
        QList<QVariant> out;
        while (st.fetch())
            out << st.value(0);
        return out;
    }
    TempDatabase t;
    DbDataSet ds;
};

} // namespace

TEST_F(DbDataSetTest, InsertModifyDeleteAndRefreshWithOldValues)
{
    ds.open();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName("nombre")->asString(), "General");
    EXPECT_EQ(ds.fieldByName("CODIGO")->size(), 4);

    int seen = 0;
    ds.onNewRecord = [&](DataSet& d) { seen = d.fieldByName("IDTARIFAS")->asInteger(); };
    ds.append();
    EXPECT_EQ(seen, 3); // the generator ran before the user's event
    ds.fieldByName("CODIGO")->setValue("T3");
    ds.post();
    EXPECT_DOUBLE_EQ(ds.fieldByName("FACTOR")->asFloat(), 1.0); // default read back
    EXPECT_EQ(stored("SELECT CODIGO FROM TARIFAS WHERE IDTARIFAS = 1"), QList<QVariant>({"T1"}));
    EXPECT_EQ(stored("SELECT CODIGO FROM TARIFAS ORDER BY IDTARIFAS"), QList<QVariant>({"T1", "T2", "T3"}));

    ASSERT_TRUE(ds.locate("CODIGO", "T2"));
    ds.edit();
    ds.fieldByName("IDTARIFAS")->setValue(20); // the key itself changes: :OLD_ finds the row
    ds.fieldByName("FACTOR")->setValue(0.75);
    ds.post();
    // Key 2 became 20, and the row kept its other values.
    EXPECT_EQ(stored("SELECT IDTARIFAS FROM TARIFAS ORDER BY IDTARIFAS"), QList<QVariant>({1, 3, 20}));

    ds.first();
    // Rows come ordered by key, so first() is ID 1; the delete finds it through :OLD_IDTARIFAS.
    ds.deleteRecord();
    EXPECT_EQ(stored("SELECT IDTARIFAS FROM TARIFAS ORDER BY IDTARIFAS"), QList<QVariant>({3, 20}));
    EXPECT_EQ(ds.recordCount(), 2);

    t.exec("INSERT INTO TARIFAS VALUES (50, \"T5\", \"Otra\", 2)");
    t.tr().commitRetaining();
    // refresh runs the select again, so the row added outside the dataset appears: 3, 20 and 50.
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 3);
    // The new value applies at the next open: 20 and above leaves 20 and 50.
    ds.setParam("Desde", 20);
    ds.close();
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(DbDataSetTest, AFailedPostKeepsTheEditAndTheRow)
{
    // Empty names turn the generator off, so the key is set by hand.
    ds.setGenerator({}, {});
    ds.open();
    ds.append();
    ds.fieldByName("IDTARIFAS")->setValue(1); // duplicate key
    try {
        ds.post();
        FAIL();
    } catch (const fb::FbError& e) {
        EXPECT_EQ(e.iscCode(), fb::isc::unique_key_violation);
    }
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    // The rejected row is not counted, and the insert stays open so another key can be tried.
    EXPECT_EQ(ds.recordCount(), 2);
    ds.fieldByName("IDTARIFAS")->setValue(9);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(DbDataSetTest, WithoutChangeStatementsTheDataSetIsReadOnlyAndCommandsOpenEmpty)
{
    DbDataSet q;
    q.setTransaction(&t.tr());
    q.setSelectSql("SELECT CODIGO FROM TARIFAS");
    q.open();
    // With only a select statement, append, edit and delete each throw DataError.
    EXPECT_THROW(q.append(), DataError);
    EXPECT_THROW(q.edit(), DataError);
    EXPECT_THROW(q.deleteRecord(), DataError);
    q.close();
    q.setSelectSql("UPDATE TARIFAS SET NOMBRE = :N");
    q.setParam("N", "Cambiado");
    // A statement that returns no rows leaves the dataset active with zero fields.
    q.open(); // runs the statement
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.fieldCount(), 0);
    EXPECT_EQ(stored("SELECT DISTINCT NOMBRE FROM TARIFAS"), QList<QVariant>({"Cambiado"}));
    // A generator name holding ';' and a space is rejected before use.
    EXPECT_THROW(q.setGenerator("X", "GEN; DROP"), DataError);
}

// A dataset that fetches as it is shown: a chunk at open, the next ones as a model scrolls or
// the cursor moves past the last row; last() and locate() bring the rest; every row once.
TEST_F(DbDataSetTest, RowsPerFetchBringsTheRowsInChunksAsTheyAreNeeded)
{
    // Adds rows 3 to 11, giving 11 in all.
    for (int i = 3; i <= 11; ++i)
        t.exec(QStringLiteral("INSERT INTO TARIFAS VALUES (%1, \"T%1\", \"Tarifa\", 1)").arg(i));
    ds.setRowsPerFetch(4);
    DataSetModel modelo(&ds);
    std::vector<std::pair<int, int>> insertadas;
    QObject::connect(&modelo, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int a, int b) { insertadas.emplace_back(a, b); });
    ds.open();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(modelo.rowCount(), 4);
    ASSERT_TRUE(modelo.canFetchMore({}));
    // The next chunk arrives as one rowsInserted signal for rows 4 to 7, counting from 0.
    modelo.fetchMore({});
    EXPECT_EQ(modelo.rowCount(), 8);
    EXPECT_EQ(insertadas, (std::vector<std::pair<int, int>>{{4, 7}}));
    // Model row 7 holds key 8.
    EXPECT_EQ(modelo.data(modelo.index(7, 0), Qt::UserRole).toInt(), 8);
    // Past the last row fetched: the next chunk, the cursor on row 9.
    ds.setRecNo(8);
    ds.next();
    EXPECT_EQ(ds.fieldByName("IDTARIFAS")->asInteger(), 9);
    // Only 3 rows were left, so the chunk past row 8 brings them all and nothing remains to fetch.
    EXPECT_EQ(ds.recordCount(), 11);
    EXPECT_FALSE(ds.canFetchMore());
    ds.close();
    ds.open();
    // T10 is the tenth row, beyond the first chunk of 4, so locate keeps fetching; all 11 rows end
    // up loaded.
    EXPECT_TRUE(ds.locate("CODIGO", "T10"));
    EXPECT_EQ(ds.recordCount(), 11);
    ds.close();
    ds.open();
    ds.last();
    EXPECT_EQ(ds.fieldByName("IDTARIFAS")->asInteger(), 11);
    // last() fetches every row and leaves eof set.
    EXPECT_TRUE(ds.eof());
    QList<QVariant> ids;
    for (ds.first(); !ds.eof(); ds.next())
        ids << ds.fieldByName("IDTARIFAS")->value();
    // The walk sees each of the 11 rows once; no fetch repeats a row.
    EXPECT_EQ(ids.size(), 11);
}
