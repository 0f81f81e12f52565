/*
 * Checks that the table file format round-trips every column. For each table in a schema script, a
 * client dataset opened on that table gets three rows: extreme values, empty values and nulls,
 * chosen per field type. The dataset is saved to a file and loaded into a fresh dataset. Field
 * names, types, sizes and every value must match, with doubles compared bit for bit.
 */
#include "EsquemaPrueba.h"
#include "platform/data/ClientDataSet.h"
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace data;

namespace {

// Three rows per table: extreme values, empty values, nulls.
QVariant valor(const Field& f, int fila)
{
    // Row 2 is all nulls.
    if (fila == 2)
        return {};
    const bool vacio = fila == 1;
    switch (f.type()) {
    case FieldType::String: {
        // The sample is repeated and then cut to the field size, so it fills the column exactly
        // with quotes, markup characters, CR/LF and non-ASCII text.
        const QString s = QString::fromUtf8(" Ñ\"<&>'\r\n€x ").repeated(20).left(f.size());
        return vacio ? QString("") : s;
    }
    case FieldType::SmallInt:
        return vacio ? 0 : -32768;
    case FieldType::Integer:
        return vacio ? 0 : INT32_MIN;
    case FieldType::LargeInt:
        // -9007199254740993 lies beyond 2^53, so any pass through a double would change its value.
        return QVariant(qlonglong(vacio ? 0 : -9007199254740993LL));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        // -0.0 and 0.1 + 0.2 (which is not exactly 0.3) survive only if the file keeps every bit
        // of the double.
        return vacio ? -0.0 : 0.1 + 0.2;
    case FieldType::Date:
        return QDate(2026, 12, 16);
    case FieldType::Time:
        return QTime(23, 59, 59, 999);
    case FieldType::DateTime:
        return vacio ? QDateTime(QDate(2026, 12, 16), QTime(0, 0))
                     : QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0, 1));
    case FieldType::Boolean:
        return !vacio;
    case FieldType::Memo:
        return vacio ? QString("") : QString::fromUtf8("memo\r\nlínea\t2");
    case FieldType::Blob:
        // The bytes include a NUL, so the length is passed explicitly.
        return vacio ? QByteArray("") : QByteArray("\x00\xff\x10", 3);
    }
    return {};
}

void idaYVuelta(const QString& script)
{
    testsupport::TempDatabase t;
    const QStringList tablas = esquemaprueba::tablasDeScript(t, script);
    // The script must yield more than 5 tables, so an empty or unread script fails here.
    ASSERT_GT(tablas.size(), 5);
    QTemporaryDir dir;
    for (const QString& tabla : tablas) {
        SCOPED_TRACE(tabla.toStdString());
        ClientDataSet cds;
        cds.setTransaction(&t.tr());
        cds.setCommandText("SELECT * FROM " + tabla);
        cds.open();
        for (int fila = 0; fila < 3; ++fila) {
            cds.append();
            for (int i = 0; i < cds.fieldCount(); ++i)
                cds.field(i)->setValue(valor(*cds.field(i), fila));
            cds.post();
        }
        // Each table gets its own file in a temporary folder that is removed with dir.
        const QString ruta = dir.filePath(tabla + ".QV");
        cds.saveToFile(ruta);
        ClientDataSet back;
        back.loadFromFile(ruta);
        ASSERT_EQ(back.fieldCount(), cds.fieldCount());
        ASSERT_EQ(back.recordCount(), 3);
        for (int i = 0; i < cds.fieldCount(); ++i) {
            EXPECT_EQ(back.field(i)->name(), cds.field(i)->name());
            EXPECT_EQ(int(back.field(i)->type()), int(cds.field(i)->type()));
            EXPECT_EQ(back.field(i)->size(), cds.field(i)->size());
            for (int r = 0; r < 3; ++r) {
                const QVariant a = cds.valueAt(r, i), b = back.valueAt(r, i);
                ASSERT_EQ(a.isValid(), b.isValid()) << cds.field(i)->name().toStdString() << " " << r;
                // memcmp tells -0.0 from 0.0, which == would treat as equal.
                if (a.metaType().id() == QMetaType::Double) {
                    const double x = a.toDouble(), y = b.toDouble();
                    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
                } else {
                    EXPECT_EQ(a, b) << cds.field(i)->name().toStdString() << " " << r;
                }
            }
        }
    }
}

} // namespace

TEST(TableFileLayouts, EveryColumnOfTheManagementLayoutRoundTrips)
{
    idaYVuelta("vorlan7.sql");
}
TEST(TableFileLayouts, EveryColumnOfTheHistoryLayoutRoundTrips)
{
    idaYVuelta("historico.sql");
}
