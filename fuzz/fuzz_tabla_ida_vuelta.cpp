// links: tramexa_data
// libFuzzer target for the table-file writer: the bytes choose fields (type, name, size, decimals,
// flags) and values (any UTF-16 unit, any date, any double); what the writer accepts must read
// back equal, field by field and value by value, from memory and from a file on disk, as written
// or re-encoded (UTF-8 declared, undeclared or with its mark, a mark before a Latin-1 declaration;
// Latin-1 undeclared; windows-1252), with the rows
// read in small pieces or whole. The last two bytes also choose the form and the piece sizes.
#include "Carpeta.h"
#include "Semillas.h"
#include "platform/data/DataPacket.h"
#include <QDate>
#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Lector {
    const uint8_t* p;
    size_t n;
    template <typename T> T leer()
    {
        T v{};
        const size_t k = std::min(sizeof v, n);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    QString texto()
    {
        const size_t largo = leer<uint8_t>() % 16;
        QString s;
        for (size_t i = 0; i < largo && n > 0; ++i)
            s += QChar(char16_t(leer<uint16_t>()));
        return s;
    }
};

QVariant valor(data::FieldType t, Lector& l)
{
    using data::FieldType;
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
        return l.texto();
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QVariant(qlonglong(l.leer<int64_t>() >> (l.leer<uint8_t>() % 64)));
    case FieldType::LargeInt:
        return QVariant(qlonglong(l.leer<int64_t>()));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return l.leer<double>();
    case FieldType::Date:
        return QDate::fromJulianDay(l.leer<int32_t>());
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(l.leer<uint32_t>() % 86400000u));
    case FieldType::DateTime:
        return QDateTime(QDate::fromJulianDay(l.leer<int32_t>()),
                         QTime::fromMSecsSinceStartOfDay(int(l.leer<uint32_t>() % 86400000u)), Qt::UTC);
    case FieldType::Boolean:
        return bool(l.leer<uint8_t>() & 1);
    case FieldType::Blob: {
        const size_t largo = std::min<size_t>(l.leer<uint8_t>(), l.n);
        const QByteArray b(reinterpret_cast<const char*>(l.p), qsizetype(largo));
        l.p += largo;
        l.n -= largo;
        return b;
    }
    }
    return {};
}

// An undeclared file the reader must take as Latin-1: no control from 0x80 to 0x9F, and no byte
// above 0x7F that could start a UTF-8 sequence (one followed by a continuation byte).
bool claramenteLatin1(const QByteArray& b)
{
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = uchar(b[i]);
        if (c < 0x80)
            continue;
        if (c < 0xA0)
            return false;
        if (c >= 0xC2 && c <= 0xF4 && i + 1 < b.size() && (uchar(b[i + 1]) & 0xC0) == 0x80)
            return false;
    }
    return true;
}

// windows-1252 from 0x80 to 0x9F (the five it leaves unassigned stand for themselves).
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Our Latin-1 body as a windows-1252 writer writes it: its controls 0x80-0x9F as references, the
// characters windows-1252 has there as its bytes.
QByteArray enCp1252(const QByteArray& latin1)
{
    QByteArray out;
    for (const char ch : latin1) {
        const auto c = uchar(ch);
        if (c >= 0x80 && c < 0xA0 && kCp1252[c - 0x80] != c)
            out += "&#" + QByteArray::number(c) + ';';
        else
            out += ch;
    }
    for (int i = 0; i < 32; ++i)
        if (kCp1252[i] >= 0x100)
            out.replace("&#" + QByteArray::number(kCp1252[i]) + ';', QByteArray(1, char(0x80 + i)));
    return out;
}

// The forms a table file reaches a store in: as our writer writes it, or re-encoded.
enum class Forma {
    Latin1,
    Utf8Declarado,
    Utf8SinPrologo,
    Utf8ConMarca,
    Latin1SinPrologo,
    Cp1252,
    MarcaYLatin1Declarado, // the mark wins
    Cuantas
};

// The written bytes in a form; false when that form may read otherwise (a Latin-1 file without
// prologue whose bytes happen to be UTF-8, or not plainly Latin-1).
bool enForma(const QByteArray& escrito, Forma forma, QByteArray& out)
{
    const qsizetype fin = escrito.indexOf("?>");
    const QByteArray cuerpo = fin < 0 ? escrito : escrito.mid(fin + 2);
    const QByteArray utf8 = QString::fromLatin1(cuerpo).toUtf8();
    switch (forma) {
    case Forma::Latin1:
    case Forma::Cuantas:
        out = escrito;
        return true;
    case Forma::Utf8Declarado:
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8;
        return true;
    case Forma::Utf8SinPrologo:
        out = utf8;
        return true;
    case Forma::Utf8ConMarca:
        out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8;
        return true;
    case Forma::Latin1SinPrologo:
        out = cuerpo;
        return cuerpo == utf8 || claramenteLatin1(cuerpo);
    case Forma::Cp1252:
        out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + enCp1252(cuerpo);
        return true;
    case Forma::MarcaYLatin1Declarado:
        out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + utf8;
        return true;
    }
    return true;
}

bool iguales(data::FieldType t, const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    switch (t) {
    case data::FieldType::SmallInt:
    case data::FieldType::Integer:
    case data::FieldType::LargeInt:
        return a.toLongLong() == b.toLongLong();
    case data::FieldType::Float:
    case data::FieldType::Currency:
    case data::FieldType::Bcd: {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    }
    case data::FieldType::DateTime: // wall-clock time, whatever zone the value carries
        return a.toDateTime().date() == b.toDateTime().date() &&
            a.toDateTime().time() == b.toDateTime().time();
    case data::FieldType::Blob:
        return a.toByteArray() == b.toByteArray();
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    semillas::escribir("tres_campos", QByteArray("\x03\x00\x0b\x0c\x02\x05\x41\x00\x00\x00\x42", 11));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    Lector l{d, n};
    data::Packet p;
    const int campos = 1 + l.leer<uint8_t>() % 6;
    static const char* const nombres[] = {"ID", "1 NOMBRE", "PRECIO$", "NOTAS", "ALTA", "Ñ"};
    for (int i = 0; i < campos; ++i) {
        // Type, then the name (ours, or any text), size, decimals and flags.
        const uint8_t tipo = l.leer<uint8_t>();
        const auto t = data::FieldType(tipo % 13);
        data::PacketField f{QString::fromUtf8(nombres[i]), t, 10, 2};
        if (tipo & 0x80) {
            f.name = l.texto();
            f.size = l.leer<int16_t>();
            f.decimals = l.leer<int8_t>();
            const uint8_t marcas = l.leer<uint8_t>();
            f.required = marcas & 1;
            f.readOnly = marcas & 2;
        }
        p.fields.push_back(f);
    }
    while (l.n > 0 && p.rows.size() < 64) {
        data::Row r;
        for (const data::PacketField& f : p.fields)
            r.push_back(l.leer<uint8_t>() % 8 == 0 ? QVariant() : valor(f.type, l));
        p.rows.push_back(std::move(r));
    }
    std::vector<const data::Row*> filas;
    for (const data::Row& r : p.rows)
        filas.push_back(&r);
    QByteArray bytes;
    try {
        bytes = data::writePacket(p.fields, filas, QStringLiteral("FUZZ"));
    } catch (const data::DataError&) {
        return 0; // refused at export, with its place named
    }
    // The form; the piece size in memory (0: whole, 7: the program's) and from the file (7: the
    // program's), and the bytes at each end of the file where its rows are looked for. A file
    // smaller than four pieces or two ends is read whole, so both follow its size.
    const uint8_t u1 = n > 0 ? d[n - 1] : 0, u2 = n > 1 ? d[n - 2] : 0;
    const auto forma = Forma(u1 % uint8_t(Forma::Cuantas));
    QByteArray fichero;
    const bool comparable = enForma(bytes, forma, fichero);
    const size_t largo = size_t(fichero.size());
    const unsigned k = (u1 / 8) % 8, j = u2 % 8;
    const size_t trozo = k == 0 ? 0 : size_t(16) << k;
    const size_t trozoFichero = std::min(size_t(16) << j, std::max<size_t>(largo / 4, 1));
    const size_t extremos = std::min(size_t(16) << ((u2 / 8) % 7), largo / 2);
    const auto comprobar = [&](const data::Packet& q) {
        if (!comparable)
            return;
        if (q.rows.size() != p.rows.size() || q.fields.size() != p.fields.size())
            std::abort();
        for (size_t i = 0; i < p.fields.size(); ++i)
            if (q.fields[i].name != p.fields[i].name || q.fields[i].type != p.fields[i].type ||
                q.fields[i].required != p.fields[i].required || q.fields[i].readOnly != p.fields[i].readOnly)
                std::abort();
        // Sizes of texts and fixed numbers, decimals of fixed numbers, as written.
        for (size_t i = 0; i < p.fields.size(); ++i) {
            const data::PacketField& f = p.fields[i];
            const bool texto = f.type == data::FieldType::String, fijo = f.type == data::FieldType::Bcd;
            const int tamano = texto ? (f.size > 0 ? f.size : 1) : fijo ? (f.size > 0 ? f.size : 18) : 0;
            if (q.fields[i].size != tamano || q.fields[i].decimals != (fijo ? f.decimals : 0))
                std::abort();
        }
        for (size_t r = 0; r < p.rows.size(); ++r)
            for (size_t i = 0; i < p.fields.size(); ++i)
                if (!iguales(p.fields[i].type, p.rows[r][i], q.rows[r][i]))
                    std::abort();
    };
    const char* paso = "memoria";
    try {
        QByteArray copia = fichero;
        comprobar(k == 7 ? data::parsePacket(copia.data(), largo, QStringLiteral("FUZZ.QV"))
                         : data::parsePacket(copia.data(), largo, QStringLiteral("FUZZ.QV"), trozo));
        // The reader the program uses on a table file of a package.
        paso = "fichero";
        const QString ruta = semillas::carpetaDeTrabajo("fuzz_tabla_ida_vuelta") + QStringLiteral("/FUZZ.QV");
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fichero) != fichero.size())
            std::abort();
        f.close();
        comprobar(j == 7 ? data::readPacketFile(ruta) : data::readPacketFile(ruta, trozoFichero, extremos));
    } catch (const data::DataError& e) {
        if (!comparable)
            return 0; // a form that may read otherwise may also be refused
        // Written but refused by our own reader.
        fprintf(stderr, "%s (%s, forma %d, trozos %zu/%zu/%zu)\n", qPrintable(e.message()), paso, int(forma),
                trozo, trozoFichero, extremos);
        fwrite(fichero.constData(), 1, size_t(std::min<qsizetype>(fichero.size(), 4096)), stderr);
        fputc('\n', stderr);
        std::abort();
    }
    return 0;
}
