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
#include <gtest/gtest.h>

namespace {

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
    ASSERT_EQ(filas.columnas->nombres, compacta.columnas->nombres);
    ASSERT_EQ(filas.columnas->flotante, compacta.columnas->flotante);
    ASSERT_EQ(int(filas.filas.size()), compacta.filas());
    for (int r = 0; r < compacta.filas(); ++r)
        for (int c = 0; c < filas.filas[size_t(r)].columnCount(); ++c) {
            const QVariant& x = filas.filas[size_t(r)].valores[size_t(c)];
            const QVariant y = compacta.valor(r, c);
            const std::string donde = "fila " + std::to_string(r) + " " +
                filas.columnas->nombres.at(c).toStdString();
            ASSERT_EQ(x.isValid(), y.isValid()) << donde;
            ASSERT_EQ(!x.isValid(), compacta.esNulo(r, c)) << donde;
            if (!x.isValid())
                continue;
            ASSERT_EQ(x.metaType(), y.metaType()) << donde;
            if (x.metaType().id() == QMetaType::Double) {
                const double dx = x.toDouble(), dy = y.toDouble();
                ASSERT_EQ(std::memcmp(&dx, &dy, sizeof dx), 0) << donde;
            } else {
                ASSERT_EQ(x, y) << donde << ": " << x.toString().toStdString() << " / "
                                << y.toString().toStdString();
            }
            if (x.metaType().id() == QMetaType::QString) {
                ASSERT_EQ(x.toString().isNull(), y.toString().isNull()) << donde;
            }
        }
    EXPECT_TRUE(compacta.esNulo(0, -1));
    EXPECT_FALSE(compacta.valor(0, compacta.columnas->nombres.size()).isValid());
}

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
        r[2] = QVariant(qlonglong(i % 2 ? -9007199254740993LL : i));
        r[3] = i % 5 ? QVariant(0.1 * i) : QVariant(-0.0);
        if (i % 4)
            r[4] = 1e-300 * i;
        r[5] = 28.625;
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
        r[13] = i % 3 ? QVariant(bytes.left(i % 256)) : QVariant();
        p.rows.push_back(std::move(r));
    }
    return p;
}

} // namespace

TEST(TablaCompacta, HoldsWhatTheRowFormReadsInPiecesWholeOrStartedOverAndTheSameErrors)
{
    QTemporaryDir dir;
    const data::Packet p = variada(6000);
    std::vector<const data::Row*> filas;
    for (const data::Row& r : p.rows)
        filas.push_back(&r);
    const QByteArray latin1 = data::writePacket(p.fields, filas);
    ASSERT_GT(latin1.size(), 4 * 256 * 1024); // read from the disk in pieces
    // A UTF-8 file that turns out Latin-1 near its end: its pieces give way to a whole read, which
    // starts the rows again.
    QByteArray mezclado = QString::fromLatin1(latin1).toUtf8().replace(" encoding=\"ISO-8859-1\"", "");
    mezclado.insert(mezclado.lastIndexOf("<ROW "), "<ROW ID=\"-1\" CODIGO=\"\xFF\"/>");
    const QByteArray pequeno = data::writePacket(p.fields, {filas.begin(), filas.begin() + 40});

    for (const QByteArray* contenido : {&latin1, static_cast<const QByteArray*>(&mezclado), &pequeno}) {
        escribir(dir.filePath("LINEAS_TICKET.QV"), *contenido);
        const auto porFilas = TFicherosTabla::LeerFicheroTabla(dir.path(), "Lineas_Ticket");
        const auto compacta = TFicherosTabla::LeerFicheroTablaCompacta(dir.path(), "Lineas_Ticket");
        ASSERT_TRUE(porFilas && compacta);
        expectIguales(*porFilas, *compacta);
        if (contenido == &mezclado) {
            EXPECT_EQ(compacta->valor(compacta->filas() - 2, 10).toString(), QStringLiteral("\xFF"));
        }
    }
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
