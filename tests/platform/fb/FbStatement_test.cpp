// links: tramexa_data
#include "FbTestDb.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DbDataSet.h"
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace fb;
using testsupport::TempDatabase;

// Readable failures: the value with its offset.
inline void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

// TZ for the whole process while it lives; the earlier value (or none) comes back after.
class ProcessZone {
public:
    explicit ProcessZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ProcessZone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// One dateTime value as the table-file reader gives it.
QDateTime tableFileValue(const char* text)
{
    QByteArray xml = QByteArray(
                         "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                         "<FIELDS><FIELD attrname=\"ALTA\" fieldtype=\"dateTime\"/></FIELDS><PARAMS/>"
                         "</METADATA><ROWDATA><ROW ALTA=\"") +
        text + "\"/></ROWDATA></DATAPACKET>";
    const data::Packet p = data::parsePacket(xml.data(), size_t(xml.size()), QStringLiteral("t.xml"));
    return p.rows.at(0).at(0).toDateTime();
}

} // namespace

// Stored date-times are wall-clock times: whatever the machine's zone does on the day, they are
// written and read as they are, and equal the same time read from a table file.
TEST(FbStatement, WallClockDateTimesCrossSummerTimeChangesUnchanged)
{
    ProcessZone madrid("Europe/Madrid");
    if (QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid())
        GTEST_SKIP() << "no summer-time zone data here";

    struct Case {
        const char* name;
        const char* fileText; // as a table file writes it
        QDate date;
        QTime time;
        QVariant localKey; // the same value as the screen holds it, where local time has it
    };
    const Case cases[] = {
        {"spring gap", "20260329T02:30:00000", QDate(2026, 3, 29), QTime(2, 30), QVariant()},
        {"autumn repeated hour", "20261025T02:30:00250", QDate(2026, 10, 25), QTime(2, 30, 0, 250),
         QDateTime(QDate(2026, 10, 25), QTime(2, 30, 0, 250))},
        {"plain date", "20261216", QDate(2026, 12, 16), QTime(0, 0), QDate(2026, 12, 16)},
    };

    TempDatabase t;
    // Dialect 1, as the system's databases: DATE holds a date and a time.
    t.exec("CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, TS DATE, TSO DATE, TST DATE, D DATE)");
    Statement ins(t.tr());
    ins.prepare("INSERT INTO W VALUES (:ID, :TS, :TSO, :TST, :D)");
    int id = 0;
    for (const Case& c : cases) {
        const QDateTime w = tableFileValue(c.fileText);
        ASSERT_TRUE(w.isValid()) << c.name;
        ins.setInt("ID", ++id);
        ins.setDateTime("TS", w);
        // Another zone, and text: each writes its own date and time.
        ins.setDateTime("TSO", QDateTime(c.date, c.time, QTimeZone(5 * 3600)));
        ins.setString("TST", QDateTime(c.date, c.time, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss.zzz"));
        ins.setValue("D", c.date);
        ins.execute();
    }
    t.tr().commitRetaining();

    Statement sel(t.tr());
    sel.prepare("SELECT TS, TSO, TST, D FROM W ORDER BY ID");
    sel.execute();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sel.fetch());
        const QDateTime w = tableFileValue(c.fileText);
        for (int col = 0; col < 3; ++col) {
            const QDateTime got = sel.value(col).toDateTime();
            EXPECT_EQ(got.date(), c.date) << sel.column(col).name.toStdString();
            EXPECT_EQ(got.time(), c.time) << sel.column(col).name.toStdString();
            EXPECT_EQ(got, w) << sel.column(col).name.toStdString();
        }
        EXPECT_EQ(sel.value(3).toDateTime(), QDateTime(c.date, QTime(0, 0), Qt::UTC));
    }
    EXPECT_FALSE(sel.fetch());

    // A dataset on the table finds each row by the file's value and by the screen's.
    data::DbDataSet ds;
    ds.setTransaction(&t.tr());
    ds.setSelectSql("SELECT ID, TS FROM W ORDER BY ID");
    ds.open();
    id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const QDateTime w = tableFileValue(c.fileText);
        ASSERT_TRUE(ds.locate("TS", w));
        EXPECT_EQ(ds.fieldByName("ID")->asInteger(), id);
        EXPECT_EQ(ds.fieldByName("TS")->asDateTime(), w);
        if (c.localKey.isValid()) {
            ds.first();
            ASSERT_TRUE(ds.locate("TS", c.localKey));
            EXPECT_EQ(ds.fieldByName("ID")->asInteger(), id);
        }
    }
}
