/*
 * Tests an in-memory dataset through the Articulos fixture, which defines four fields and logs the
 * name of every hook as it fires. Because of the log, a test can compare the exact hook order of
 * open, append, post, edit, cancel, delete and close. Other tests cover cursor moves, field lookup
 * by name in any case, value conversion with the decimal comma, required fields, locate, lookup
 * and filters, lookup fields in a second dataset, float and date formats, and a table model that
 * follows the dataset and edits through it. fill() opens the dataset, loads three rows and clears
 * the log, so a test sees only the hooks its own steps fire.
 */
#include "platform/data/DataSetModel.h"
#include "platform/data/Formato.h"
#include "platform/data/MemoryDataSet.h"
#include <gtest/gtest.h>

using namespace data;

namespace {

// A table of articles with an event log of every hook.
struct Articulos {
    // Fields are added before open; every test drives this one dataset.
    MemoryDataSet ds;
    // Hook names in firing order; tests clear it between steps so each expectation covers a single
    // call.
    QStringList log;
    Articulos()
    {
        ds.setObjectName("mdArticulos");
        ds.addField("ID", FieldType::Integer);
        ds.addField("Nombre", FieldType::String, 30);
        ds.addField("PRECIO", FieldType::Float);
        ds.addField("ALTA", FieldType::DateTime);
        // trace(name) returns a hook that appends name to log; both lambdas capture this, which
        // stays valid because ds is a member and dies with the fixture.
        auto trace = [this](const char* name) { return [this, name](DataSet&) { log << name; }; };
        ds.beforeOpen = trace("beforeOpen");
        ds.afterOpen = trace("afterOpen");
        ds.beforeInsert = trace("beforeInsert");
        ds.afterInsert = trace("afterInsert");
        ds.beforeEdit = trace("beforeEdit");
        ds.afterEdit = trace("afterEdit");
        ds.beforePost = trace("beforePost");
        ds.afterPost = trace("afterPost");
        ds.beforeCancel = trace("beforeCancel");
        ds.afterCancel = trace("afterCancel");
        ds.beforeDelete = trace("beforeDelete");
        ds.afterDelete = trace("afterDelete");
        ds.beforeScroll = trace("beforeScroll");
        ds.afterScroll = trace("afterScroll");
        // A test that assigns its own onNewRecord drops this trace, so onNewRecord no longer shows
        // in the log.
        ds.onNewRecord = trace("onNewRecord");
        ds.beforeClose = trace("beforeClose");
        ds.afterClose = trace("afterClose");
    }
    void fill()
    {
        ds.open();
        // IDs go in as 1, 2, 3 and "tuerca" is lowercase, so locate tests can tell case-sensitive
        // matches from case-insensitive ones; ALTA is null in rows 2 and 3.
        ds.appendRecord({1, "Tornillo", 0.25, QDateTime(QDate(2026, 1, 2), QTime(10, 0))});
        ds.appendRecord({2, "tuerca", 0.1, QVariant()});
        ds.appendRecord({3, "Arandela", 2.5, QVariant()});
        // Clearing here hides the open and append hooks from the caller.
        log.clear();
    }
};

} // namespace

TEST(DataSet, HooksRunInTheOrderOfEachStep)
{
    Articulos a;
    a.ds.open();
    // Opening an empty dataset still fires afterScroll once, after afterOpen.
    EXPECT_EQ(a.log, QStringList({"beforeOpen", "afterOpen", "afterScroll"}));
    a.log.clear();
    a.ds.append();
    // beforeScroll fires as the cursor leaves its position for the new row, and onNewRecord runs
    // before afterInsert, so defaults are in place when afterInsert sees the row.
    EXPECT_EQ(a.log,
              QStringList({"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
    // "id" resolves to the field added as "ID", because names match in any case.
    a.ds.fieldByName("id")->setValue(7);
    a.log.clear();
    a.ds.post();
    EXPECT_EQ(a.log, QStringList({"beforePost", "afterPost"}));
    a.log.clear();
    a.ds.edit();
    a.ds.cancel();
    EXPECT_EQ(a.log, QStringList({"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));
    a.log.clear();
    a.ds.edit();
    a.ds.deleteRecord(); // an edit still open is dropped, not posted
    // No beforePost or beforeCancel appears between afterEdit and beforeDelete, which shows the
    // open edit was dropped silently.
    EXPECT_EQ(a.log,
              QStringList(
                  {"beforeEdit", "afterEdit", "beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
    // The only row, ID 7, is gone.
    EXPECT_TRUE(a.ds.isEmpty());
    a.log.clear();
    a.ds.close();
    EXPECT_EQ(a.log, QStringList({"beforeClose", "afterClose"}));
}

TEST(DataSet, ScrollPostsAModifiedEditAndDropsAnUntouchedInsert)
{
    Articulos a;
    a.fill();
    a.ds.first();
    a.ds.edit();
    a.ds.fieldByName("NOMBRE")->setValue("Tornillo largo");
    // Moving while in edit posts the change, as the afterPost entry checked below shows.
    a.ds.next();
    a.ds.first();
    EXPECT_EQ(a.ds.fieldByName("nombre")->asString(), "Tornillo largo");
    EXPECT_TRUE(a.log.contains("afterPost"));

    a.ds.onNewRecord = [](DataSet& d) { d.fieldByName("ID")->setValue(99); };
    a.ds.insert();
    a.ds.next(); // only onNewRecord filled it: the row is cancelled
    // Still 3 rows and no ID 99: values set only by onNewRecord do not count as a user change, so
    // the scroll cancels the insert.
    EXPECT_EQ(a.ds.recordCount(), 3);
    EXPECT_FALSE(a.ds.locate("ID", 99));
}

TEST(DataSet, InsertGoesBeforeTheCurrentRowAndAppendLast)
{
    Articulos a;
    a.fill();
    // recNo counts from 1, so the cursor sits on ID 2 and insert puts the new row before it,
    // giving 1, 10, 2, 3.
    a.ds.setRecNo(2);
    a.ds.insert();
    a.ds.fieldByName("ID")->setValue(10);
    a.ds.post();
    // append adds after the last row whatever the cursor position is.
    a.ds.append();
    a.ds.fieldByName("ID")->setValue(11);
    a.ds.post();
    QList<int> ids;
    for (a.ds.first(); !a.ds.eof(); a.ds.next())
        ids << a.ds.fieldByName("ID")->asInteger();
    EXPECT_EQ(ids, QList<int>({1, 10, 2, 3, 11}));
    // next() on the last row sets eof without moving, so recNo stays 5 on ID 11 and prior() lands
    // on row 4, ID 3.
    EXPECT_EQ(a.ds.recNo(), 5);
    EXPECT_TRUE(a.ds.eof());
    a.ds.prior();
    EXPECT_FALSE(a.ds.eof());
    EXPECT_EQ(a.ds.fieldByName("ID")->asInteger(), 3);
}

TEST(DataSet, FieldsByNameIgnoringCaseNullsAndConversions)
{
    Articulos a;
    a.fill();
    a.ds.setRecNo(2);
    // findField gives the same pointer under any case and nullptr for an unknown name, where
    // fieldByName throws DataError.
    EXPECT_EQ(a.ds.findField("nombre"), a.ds.fieldByName("NOMBRE"));
    EXPECT_EQ(a.ds.findField("NoExiste"), nullptr);
    EXPECT_THROW(a.ds.fieldByName("NoExiste"), DataError);
    Field* alta = a.ds.fieldByName("Alta");
    EXPECT_TRUE(alta->isNull());
    // A null field reads as an empty string.
    EXPECT_EQ(alta->asString(), "");
    a.ds.edit();
    a.ds.fieldByName("NOMBRE")->setValue("");
    a.ds.fieldByName("PRECIO")->setValue("12,5"); // typed with the decimal comma
    // A non-numeric string for an Integer field throws, but the edit stays open and the post below
    // still succeeds.
    EXPECT_THROW(a.ds.fieldByName("ID")->setValue("doce"), DataError);
    a.ds.post();
    EXPECT_FALSE(a.ds.fieldByName("NOMBRE")->isNull()); // empty is not null
    EXPECT_DOUBLE_EQ(a.ds.fieldByName("PRECIO")->asFloat(), 12.5);
    // asString writes the decimal comma back: 12.5 becomes "12,5".
    EXPECT_EQ(a.ds.fieldByName("PRECIO")->asString(), "12,5");
    EXPECT_THROW(a.ds.fieldByName("PRECIO")->setValue(1), DataError); // not editing
}

TEST(DataSet, RequiredFieldFailsThePostAndKeepsTheEdit)
{
    Articulos a;
    // Set before open, so ID is still null at the first post.
    a.ds.fieldByName("ID")->setRequired(true);
    a.ds.open();
    a.ds.append();
    a.ds.fieldByName("NOMBRE")->setValue("x");
    EXPECT_THROW(a.ds.post(), DataError);
    // The failed post leaves the row in Insert, so the caller can fill ID and post again; only the
    // successful post counts it.
    EXPECT_EQ(a.ds.state(), DataSetState::Insert);
    a.ds.fieldByName("ID")->setValue(1);
    a.ds.post();
    EXPECT_EQ(a.ds.recordCount(), 1);
}

TEST(DataSet, LocateLookupFilterAndLookupFields)
{
    Articulos a;
    a.fill();
    // The first option ignores case, so "TUERCA" finds "tuerca"; the plain call below is
    // case-sensitive and finds nothing.
    EXPECT_TRUE(a.ds.locate("NOMBRE", "TUERCA", {true, false}));
    EXPECT_EQ(a.ds.fieldByName("ID")->asInteger(), 2);
    EXPECT_FALSE(a.ds.locate("NOMBRE", "TUERCA"));
    EXPECT_EQ(a.ds.fieldByName("ID")->asInteger(), 2); // a failed locate does not move
    // Several fields are joined by ';' with one value each, and the second option accepts a
    // partial value, so "Aran" matches "Arandela" with price 2.5.
    EXPECT_TRUE(a.ds.locate("NOMBRE;PRECIO", {"Aran", 2.5}, {false, true}));
    EXPECT_EQ(a.ds.lookup("ID", 1, "NOMBRE").toString(), "Tornillo");
    // No row has ID 8, so lookup returns an invalid QVariant.
    EXPECT_FALSE(a.ds.lookup("ID", 8, "NOMBRE").isValid());

    MemoryDataSet lineas;
    lineas.addField("ARTICULO", FieldType::Integer);
    // The lookup field matches ARTICULO against ID in a.ds and shows that row's NOMBRE: 3 gives
    // "Arandela", and 5 matches nothing.
    lineas.addLookupField("NOMBREARTICULO", FieldType::String, 30, "ARTICULO", &a.ds, "ID", "NOMBRE");
    lineas.open();
    lineas.appendRecord({3});
    lineas.appendRecord({5});
    lineas.first();
    EXPECT_EQ(lineas.fieldByName("NombreArticulo")->asString(), "Arandela");
    // valueAt counts row and column from 0: the second row (ARTICULO 5) in the lookup column is
    // null.
    EXPECT_EQ(lineas.valueAt(1, 1), QVariant());

    // Only prices below 1 pass, 0.25 (ID 1) and 0.1 (ID 2), so the count is 2 and the last row is
    // ID 2.
    a.ds.onFilterRecord = [](DataSet& d) { return d.fieldByName("PRECIO")->asFloat() < 1; };
    a.ds.setFiltered(true);
    EXPECT_EQ(a.ds.recordCount(), 2);
    a.ds.last();
    EXPECT_EQ(a.ds.fieldByName("ID")->asInteger(), 2);
    a.ds.setFiltered(false);
    EXPECT_EQ(a.ds.recordCount(), 3);
}

TEST(DataSet, DeleteOnEmptyAndOperationsOnAClosedDataSet)
{
    Articulos a;
    // Navigation on a closed dataset throws.
    EXPECT_THROW(a.ds.first(), DataError);
    a.ds.open();
    // Deleting from an empty dataset throws before any hook fires.
    EXPECT_THROW(a.ds.deleteRecord(), DataError);
    EXPECT_FALSE(a.log.contains("beforeDelete"));
    a.ds.edit(); // on an empty dataset: insert
    EXPECT_EQ(a.ds.state(), DataSetState::Insert);
    a.ds.deleteRecord(); // while inserting: cancel only
    EXPECT_EQ(a.ds.state(), DataSetState::Browse);
    // Because the insert was only cancelled, no delete hooks ran.
    EXPECT_FALSE(a.log.contains("beforeDelete"));
    a.ds.setReadOnly(true);
    // A read-only dataset rejects append with DataError.
    EXPECT_THROW(a.ds.append(), DataError);
}

TEST(DataSet, DisplayFormats)
{
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // In a format, ',' is the thousands mark and prints as '.', and '.' prints as ','. '#' drops a
    // leading zero (0.5 gives ",5"), and "#,##0" rounds 999.5 up to "1.000". Literal text such as
    // " €" is kept. The ';' sections are positive, negative and zero: -2 prints "(2,00)" without a
    // minus sign, and 0 prints "cero". An empty format prints plain "8,25".
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -0.5, "-0,50"},
        {"#,##0.00", 0, "0,00"},
        {"0.000", 2.5, "2,500"},
        {"#.##", 0.5, ",5"},
        {"#,##0", 999.5, "1.000"},
        {"0.00 €", 3, "3,00 €"},
        {"0.00;(0.00);cero", -2, "(2,00)"},
        {"0.00;(0.00);cero", 0, "cero"},
        {"", 8.25, "8,25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text)) << c.format;
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    // "nn" is minutes; in "d/m/yy hh:mm", "mm" after "hh" also reads as minutes (06), while "m" in
    // the date part is the month.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", t), "04/03/2026 05:06:07");
    EXPECT_EQ(FormatDateTime("d/m/yy hh:mm", t), "4/3/26 05:06");
    EXPECT_EQ(FormatDateTime({}, t), "04/03/2026 05:06:07");
    // With no format, the time part is shown only when it is not midnight.
    EXPECT_EQ(FormatDateTime({}, QDateTime(QDate(2026, 3, 4), QTime(0, 0))), "04/03/2026");

    Articulos a;
    a.fill();
    // The format changes only displayText; the last row's 2.5 shows as "2,50".
    a.ds.fieldByName("PRECIO")->setDisplayFormat("#,##0.00");
    a.ds.last();
    EXPECT_EQ(a.ds.fieldByName("PRECIO")->displayText(), "2,50");
}

TEST(DataSetModel, FollowsTheDataSetAndEditsThroughIt)
{
    Articulos a;
    // The hidden ALTA column leaves the model 3 columns; headers use the field name as it was
    // added.
    a.ds.fieldByName("ALTA")->setVisible(false);
    a.ds.fieldByName("PRECIO")->setDisplayFormat("0.00");
    a.fill();
    DataSetModel m(&a.ds);
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Nombre");
    // The display role gives the formatted text, while UserRole gives the raw double.
    EXPECT_EQ(m.data(m.index(2, 2)).toString(), "2,50");
    EXPECT_EQ(m.data(m.index(2, 2), Qt::UserRole).toDouble(), 2.5);
    // Rows added straight to the dataset show up in the model with no call on the model.
    a.ds.appendRecord({4, "Clavo", 0.01});
    EXPECT_EQ(m.rowCount(), 4);
    // setData edits and posts through the dataset, so the new name is stored.
    EXPECT_TRUE(m.setData(m.index(0, 1), "Perno"));
    a.ds.first();
    EXPECT_EQ(a.ds.fieldByName("NOMBRE")->asString(), "Perno");
    // "uno" cannot become an Integer: setData returns false, keeps the error text in lastError and
    // leaves the dataset in Browse.
    EXPECT_FALSE(m.setData(m.index(0, 0), "uno"));
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_EQ(a.ds.state(), DataSetState::Browse);
    a.ds.close();
    // Closing the dataset empties the model.
    EXPECT_EQ(m.rowCount(), 0);
}
