// Table files: the rows of one table as a client-dataset XML data packet, TABLA.QV, and the
// article photos beside them.
#include "transfer/engine/FicherosTabla.h"
#include "platform/error/Error.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSetModel.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

// A code names a photo file: it must stay a plain file name inside the photo folder.
bool codigoValidoParaFichero(const QString& codigo)
{
    // Rejects names that could leave the photo folder, control characters, and characters reserved
    // in Windows file names. For example, "A/1" and ".." are skipped while "A-1" passes.
    if (codigo.isEmpty() || codigo == QLatin1String(".") || codigo == QLatin1String(".."))
        return false;
    for (const QChar c : codigo)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

// Statement parameters from the caller's values, matched by name ignoring case.
template <typename Asignar>
void asignarValores(const QStringList& nombres, const QVariantMap& valores, Asignar asignar)
{
    // Each statement parameter takes the first value whose key matches it case-insensitively.
    // Parameters with no matching value are left as they are.
    for (const QString& n : nombres)
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            if (it.key().compare(n, Qt::CaseInsensitive) == 0) {
                asignar(n, it.value());
                break;
            }
}

QString unir(const QString& carpeta, const QString& nombre)
{
    return carpeta.endsWith(QLatin1Char('/')) ? carpeta + nombre : carpeta + QLatin1Char('/') + nombre;
}

// A table file that cannot be written is said before its rows are read and previewed; what a
// file already there holds is left as it was.
void comprobarEscritura(const QString& ruta)
{
    // Opening with Append creates a missing file without truncating an existing one, so the test
    // leaves its contents intact. A file the test itself created is removed again.
    const bool existia = QFileInfo::exists(ruta);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw data::DataError(QStringLiteral("No se puede escribir el fichero de tabla \"%1\".\r\n%2")
                                  .arg(QDir::toNativeSeparators(ruta), f.errorString()));
    f.close();
    if (!existia)
        f.remove();
}

} // namespace

bool TFicherosTabla::CodigoValidoParaFichero(const QString& codigo)
{
    return codigoValidoParaFichero(codigo);
}

QString TFicherosTabla::BuscarFicheroTabla(const QString& carpeta, const QString& tabla)
{
    // The exact name is tried first. Only when it is missing is the folder listed for a
    // case-insensitive match, such as articulos.qv for ARTICULOS. The first match in listing order
    // wins.
    const QString nombre = tabla + QStringLiteral(".QV");
    const QDir dir(carpeta);
    if (QFileInfo(dir.filePath(nombre)).isFile())
        return dir.filePath(nombre);
    const QStringList entradas = dir.entryList(QDir::Files);
    for (const QString& e : entradas)
        if (e.compare(nombre, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

std::optional<TTablaFichero> TFicherosTabla::LeerFicheroTabla(const QString& carpeta, const QString& tabla)
{
    const QString ruta = BuscarFicheroTabla(carpeta, tabla);
    if (ruta.isEmpty())
        return std::nullopt;
    // Reads the whole packet into memory. Every row then refers to the same column list,
    // t.columnas.
    data::Packet paquete = data::readPacketFile(ruta);
    if (paquete.fields.empty())
        throw data::DataError(QStringLiteral("El fichero %1 no tiene columnas.").arg(ruta));
    TTablaFichero t;
    for (const data::PacketField& f : paquete.fields) {
        t.columnas->nombres << f.name;
        // Float, currency and BCD columns are marked so that a null in them is bound as 0 when
        // parameters are assigned.
        t.columnas->flotante.push_back(f.type == data::FieldType::Float ||
                                       f.type == data::FieldType::Currency || f.type == data::FieldType::Bcd);
    }
    t.filas.reserve(paquete.rows.size());
    for (data::Row& r : paquete.rows)
        t.filas.push_back({t.columnas, std::move(r)});
    return t;
}

namespace {

// How a compact column keeps its values: a slot of 1, 4 or 8 bytes per row; texts and
// binaries as the offset of their bytes in the column's own store.
enum class Forma : unsigned char {
    Entero32,
    Entero64,
    Doble,
    Fecha,
    Hora,
    FechaHora,
    Logico,
    Texto,
    Binario
};

// String, Memo and any type not listed here are kept as text.
Forma formaDe(data::FieldType t)
{
    switch (t) {
    case data::FieldType::SmallInt:
    case data::FieldType::Integer:
        return Forma::Entero32;
    case data::FieldType::LargeInt:
        return Forma::Entero64;
    case data::FieldType::Float:
    case data::FieldType::Currency:
    case data::FieldType::Bcd:
        return Forma::Doble;
    case data::FieldType::Date:
        return Forma::Fecha;
    case data::FieldType::Time:
        return Forma::Hora;
    case data::FieldType::DateTime:
        return Forma::FechaHora;
    case data::FieldType::Boolean:
        return Forma::Logico;
    case data::FieldType::Blob:
        return Forma::Binario;
    case data::FieldType::String:
    case data::FieldType::Memo:
        break;
    }
    return Forma::Texto;
}

// Slot width per form: 8 bytes for 64-bit integers, doubles and date-times, 1 for booleans, and 4
// for 32-bit integers, dates, times and text or binary offsets.
size_t anchoDe(Forma f)
{
    switch (f) {
    case Forma::Entero64:
    case Forma::Doble:
    case Forma::FechaHora:
        return 8;
    case Forma::Logico:
        return 1;
    default:
        return 4;
    }
}

// Milliseconds in a day. A date-time is stored as its Julian day times this, plus its milliseconds
// since midnight.
constexpr qint64 kMsDia = 86400000;

// A stored text: its length (times 2, plus 1 when its characters are UTF-16 units) as a
// varint, then its bytes.
void anadirLongitud(std::string& out, quint64 v)
{
    // Seven bits per byte, low bits first, with the high bit set while more bytes follow. For
    // example, 300 becomes 0xAC 0x02.
    while (v >= 0x80) {
        out.push_back(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

const char* leerLongitud(const char* p, quint64& v)
{
    v = 0;
    // Undoes anadirLongitud and returns the pointer just past the length. The bytes must have been
    // written by anadirLongitud, so they end with a byte below 0x80.
    for (int desplazamiento = 0;; desplazamiento += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7F) << desplazamiento;
        if (b < 0x80)
            return p;
    }
}

void codificarTexto(const QString& s, std::string& out)
{
    out.clear();
    const ushort* u = s.utf16();
    const size_t n = size_t(s.size());
    bool latin1 = true;
    // A text is stored one byte per character only if every UTF-16 unit is below 256. For example,
    // "Año" takes header 6 plus 3 bytes. One unit above 255 stores all n units at 2 bytes each,
    // with header 2n+1.
    for (size_t i = 0; i < n && latin1; ++i)
        latin1 = u[i] < 256;
    anadirLongitud(out, quint64(n) << 1 | (latin1 ? 0 : 1));
    if (latin1)
        for (size_t i = 0; i < n; ++i)
            out.push_back(char(u[i]));
    else
        out.append(reinterpret_cast<const char*>(u), n * 2);
}

void codificarBinario(const QByteArray& b, std::string& out)
{
    out.clear();
    // Binaries use the same header with the low bit always clear, so entrada and valor read the
    // length as a byte count.
    anadirLongitud(out, quint64(b.size()) << 1);
    out.append(b.constData(), size_t(b.size()));
}

} // namespace

// One column of a TTablaCompacta: fixed-width slots in datos, a presence bitmap, and for texts and
// binaries a store that holds each distinct encoded value once. While rows are added, the
// open-addressing table huecos finds those values.
struct TTablaCompacta::Columna {
    Forma forma = Forma::Texto;
    size_t ancho = 4;
    std::vector<unsigned char> datos; // a slot per row, up to the last row with a value
    std::vector<quint64> presentes;   // a bit per row: not null
    std::string textos;               // the distinct texts or binaries
    std::vector<quint32> huecos;      // while reading: 1 + offset of each distinct text, by hash
    // Count of distinct entries in textos; guardar keeps huecos at most half full by it.
    size_t distintos = 0;

    bool presente(int fila) const
    {
        // Rows past the end of presentes were never set, so they read as null.
        const size_t w = size_t(fila) / 64;
        return w < presentes.size() && (presentes[w] >> (size_t(fila) % 64) & 1) != 0;
    }

    void poner(int fila, const void* valor)
    {
        // Rows arrive in increasing order, at most once per column, so datos is zero-padded up to
        // this row's slot and the value appended. For example, with width 4, row 3 after row 0
        // pads to 12 bytes and fills bytes 12 to 15.
        const size_t at = size_t(fila) * ancho;
        if (datos.size() < at)
            datos.resize(at);
        const auto* p = static_cast<const unsigned char*>(valor);
        datos.insert(datos.end(), p, p + ancho);
        const size_t w = size_t(fila) / 64;
        if (presentes.size() <= w)
            presentes.resize(w + 1);
        presentes[w] |= quint64(1) << (size_t(fila) % 64);
    }

    // The stored bytes of the text at `offset`, its length first.
    std::string_view entrada(quint32 offset) const
    {
        const char* inicio = textos.data() + offset;
        quint64 cabecera = 0;
        const char* p = leerLongitud(inicio, cabecera);
        // Byte length is the header's count, doubled for a UTF-16 text. The view spans header and
        // payload, so it equals the encoded form passed to guardar.
        const size_t n = size_t(cabecera >> 1) * ((forma == Forma::Texto && (cabecera & 1)) ? 2 : 1);
        return {inicio, size_t(p - inicio) + n};
    }

    static size_t hash(std::string_view v) { return std::hash<std::string_view>{}(v); }

    void insertarHueco(quint32 offset, size_t h)
    {
        // Linear probing over a power-of-two table. Offsets are kept plus 1 so that 0 marks a free
        // slot. A free slot always exists because guardar keeps the table at most half full.
        const size_t mascara = huecos.size() - 1;
        for (size_t i = h & mascara;; i = (i + 1) & mascara)
            if (huecos[i] == 0) {
                huecos[i] = offset + 1;
                return;
            }
    }

    // The offset of the text, stored once however many rows repeat it.
    quint32 guardar(std::string_view codificado)
    {
        if (huecos.empty())
            huecos.assign(256, 0);
        const size_t h = hash(codificado);
        const size_t mascara = huecos.size() - 1;
        // Probing stops at the first free slot. An equal encoding already stored returns its
        // offset, so any number of rows with the same text share one copy.
        for (size_t i = h & mascara; huecos[i] != 0; i = (i + 1) & mascara)
            if (entrada(huecos[i] - 1) == codificado)
                return huecos[i] - 1;
        // Offsets are 32-bit and kept plus 1, so the store must stay below 0xFFFFFFFF bytes.
        // LeerFicheroTablaCompacta turns this length_error into a DataError.
        if (textos.size() + codificado.size() >= 0xFFFFFFFFu)
            throw std::length_error("texts of one column above 4 GB");
        const auto offset = quint32(textos.size());
        textos.append(codificado);
        insertarHueco(offset, h);
        // Once more than half the slots are used, the table doubles and every entry is rehashed
        // from its stored bytes. For example, the 129th distinct text grows 256 slots to 512.
        if (++distintos * 2 > huecos.size()) {
            std::vector<quint32> viejos(huecos.size() * 2, 0);
            viejos.swap(huecos);
            for (quint32 e : viejos)
                if (e != 0)
                    insertarHueco(e - 1, hash(entrada(e - 1)));
        }
        return offset;
    }
};

TTablaCompacta::TTablaCompacta() = default;
TTablaCompacta::TTablaCompacta(TTablaCompacta&&) noexcept = default;
TTablaCompacta& TTablaCompacta::operator=(TTablaCompacta&&) noexcept = default;
TTablaCompacta::~TTablaCompacta() = default;

// One empty column per packet field, with its form and slot width. The names and float flags are
// built as LeerFicheroTabla builds them.
TTablaCompacta::TTablaCompacta(const std::vector<data::PacketField>& campos)
{
    for (const data::PacketField& f : campos) {
        columnas->nombres << f.name;
        columnas->flotante.push_back(f.type == data::FieldType::Float ||
                                     f.type == data::FieldType::Currency || f.type == data::FieldType::Bcd);
        Columna c;
        c.forma = formaDe(f.type);
        c.ancho = anchoDe(c.forma);
        columnas_.push_back(std::move(c));
    }
}

// An invalid value, or a column beyond the row or the fields, leaves the row's bit unset, so it
// reads as null. filas_ still advances, so the row exists.
void TTablaCompacta::anadir(const data::Row& fila)
{
    const int n = filas_;
    std::string codificado;
    for (size_t i = 0; i < columnas_.size() && i < fila.size(); ++i) {
        const QVariant& v = fila[i];
        if (!v.isValid())
            continue;
        Columna& c = columnas_[i];
        switch (c.forma) {
        case Forma::Entero32: {
            const qint32 x = v.toInt();
            c.poner(n, &x);
            break;
        }
        case Forma::Entero64: {
            const qint64 x = v.toLongLong();
            c.poner(n, &x);
            break;
        }
        case Forma::Doble: {
            const double x = v.toDouble();
            c.poner(n, &x);
            break;
        }
        case Forma::Fecha: {
            // Dates are kept as Julian day numbers narrowed to 32 bits.
            const auto x = qint32(v.toDate().toJulianDay());
            c.poner(n, &x);
            break;
        }
        case Forma::Hora: {
            const qint32 x = v.toTime().msecsSinceStartOfDay();
            c.poner(n, &x);
            break;
        }
        case Forma::FechaHora: {
            const QDateTime d = v.toDateTime();
            // Example: Julian day 10 at one second past midnight gives 10 × 86400000 + 1000 =
            // 864001000.
            const qint64 x = d.date().toJulianDay() * kMsDia + d.time().msecsSinceStartOfDay();
            c.poner(n, &x);
            break;
        }
        case Forma::Logico: {
            const unsigned char x = v.toBool() ? 1 : 0;
            c.poner(n, &x);
            break;
        }
        case Forma::Texto:
        case Forma::Binario: {
            if (c.forma == Forma::Texto)
                codificarTexto(v.toString(), codificado);
            else
                codificarBinario(v.toByteArray(), codificado);
            // The slot holds the text's offset in the column store, so equal texts in different
            // rows get the same slot value.
            const quint32 x = c.guardar(codificado);
            c.poner(n, &x);
            break;
        }
        }
    }
    ++filas_;
}

// Called once all rows are in. The lookup table only serves deduplication while rows are added,
// and the spare capacity of every store is released.
void TTablaCompacta::terminar()
{
    for (Columna& c : columnas_) {
        std::vector<quint32>().swap(c.huecos);
        c.datos.shrink_to_fit();
        c.presentes.shrink_to_fit();
        c.textos.shrink_to_fit();
    }
}

bool TTablaCompacta::esNulo(int fila, int columna) const
{
    // Rows or columns out of range read as null, so valor returns an invalid QVariant for them.
    return columna < 0 || size_t(columna) >= columnas_.size() || fila < 0 || fila >= filas_ ||
        !columnas_[size_t(columna)].presente(fila);
}

QVariant TTablaCompacta::valor(int fila, int columna) const
{
    if (esNulo(fila, columna))
        return {};
    const Columna& c = columnas_[size_t(columna)];
    const unsigned char* p = c.datos.data() + size_t(fila) * c.ancho;
    // memcpy reads the slot whatever its alignment, since slots lie packed in a byte vector.
    const auto leer = [p](auto x) {
        std::memcpy(&x, p, sizeof x);
        return x;
    };
    switch (c.forma) {
    case Forma::Entero32:
        return int(leer(qint32()));
    case Forma::Entero64:
        return qlonglong(leer(qint64()));
    case Forma::Doble:
        return leer(double());
    case Forma::Fecha:
        return QDate::fromJulianDay(leer(qint32()));
    case Forma::Hora:
        return QTime::fromMSecsSinceStartOfDay(leer(qint32()));
    case Forma::FechaHora: {
        const qint64 x = leer(qint64());
        // Division and remainder split the stored milliseconds back into Julian day and time of
        // day, which fb::wallClock joins.
        return fb::wallClock(QDate::fromJulianDay(x / kMsDia),
                             QTime::fromMSecsSinceStartOfDay(int(x % kMsDia)));
    }
    case Forma::Logico:
        return *p != 0;
    case Forma::Texto:
    case Forma::Binario: {
        quint64 cabecera = 0;
        // The slot holds the offset in textos. The header's low bit tells Latin-1 bytes from
        // UTF-16 units, and binaries always have it clear.
        const char* bytes = leerLongitud(c.textos.data() + leer(quint32()), cabecera);
        const auto n = qsizetype(cabecera >> 1);
        if (c.forma == Forma::Binario)
            return QByteArray(bytes, n);
        if ((cabecera & 1) == 0)
            return QString::fromLatin1(bytes, n);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), bytes, size_t(n) * 2);
        return s;
    }
    }
    return {};
}

namespace {

// One row of either form into the statement's parameters: a null floating-point column as 0.
template <typename Nulo, typename Valor>
void asignarParametros(fb::Statement& st, const TColumnasFila& columnas, int columnasFila, Nulo nulo,
                       Valor valor)
{
    // Parameters are cleared before each row. Only columns with a parameter of their name are
    // bound, in column order.
    st.clearParams();
    for (int i = 0; i < columnasFila; ++i) {
        const QString& campo = columnas.nombres.at(i);
        if (!st.hasParam(campo))
            continue;
        // A null float, currency or BCD column is bound as 0.0. Any other null is passed on
        // unchanged.
        if (nulo(i) && columnas.flotante.at(size_t(i)))
            st.setDouble(campo, 0.0);
        else
            st.setValue(campo, valor(i));
    }
}

} // namespace

void AsignarParametrosFila(fb::Statement& st, const TFilaTraspaso& fila)
{
    // Values are read by position in the row's own column list, up to the row's column count.
    const auto valor = [&fila](int i) -> const QVariant& { return fila.valores[size_t(i)]; };
    asignarParametros(
        st, *fila.columnas, fila.columnCount(),
        [&valor](int i) {
            const QVariant& v = valor(i);
            return !v.isValid() || v.isNull();
        },
        valor);
}

void AsignarParametrosFila(fb::Statement& st, const TFilaCompacta& fila)
{
    // A compact row has as many columns as its table.
    const TColumnasFila& columnas = *fila.tabla->columnas;
    asignarParametros(
        st, columnas, int(columnas.nombres.size()),
        [&fila](int i) { return fila.tabla->esNulo(fila.fila, i); },
        [&fila](int i) { return fila.valor(i); });
}

// Resolves once which columns have a parameter and what their slots are, so Asignar binds every
// row without looking names up again.
TParametrosFila::TParametrosFila(const fb::Statement& st, const TColumnasFila& columnas)
{
    // In file order, so a column named twice fills its parameter with the later value, as by name.
    for (int i = 0; i < int(columnas.nombres.size()); ++i)
        if (st.hasParam(columnas.nombres.at(i)))
            columnas_.push_back(
                {i, st.paramSlots(columnas.nombres.at(i)), bool(columnas.flotante.at(size_t(i)))});
}

// Binds a compact row as AsignarParametrosFila does, but through the slots resolved in the
// constructor. The statement must be the one they were resolved for.
void TParametrosFila::Asignar(fb::Statement& st, const TFilaCompacta& fila) const
{
    st.clearParams();
    for (const Columna& c : columnas_) {
        if (c.flotante && fila.tabla->esNulo(fila.fila, c.indice))
            st.setValue(c.huecos, 0.0);
        else
            st.setValue(c.huecos, fila.valor(c.indice));
    }
}

namespace {

// The rows of a table file into a compact table as they are read.
class LectorCompacto : public data::PacketSink {
public:
    // Built anew in begin, so row relies on begin having run first with the field list.
    std::optional<TTablaCompacta> tabla;
    void begin(const std::vector<data::PacketField>& campos, size_t) override
    {
        tabla.reset();
        tabla.emplace(campos);
    }
    void row(data::Row&& fila) override { tabla->anadir(fila); }
};

} // namespace

// Streams the rows into a compact table instead of holding the whole packet. A missing file gives
// no value. A packet without fields, or too large for a column's text store, throws DataError.
std::optional<TTablaCompacta> TFicherosTabla::LeerFicheroTablaCompacta(const QString& carpeta,
                                                                       const QString& tabla)
{
    const QString ruta = BuscarFicheroTabla(carpeta, tabla);
    if (ruta.isEmpty())
        return std::nullopt;
    LectorCompacto lector;
    try {
        data::readPacketFile(ruta, lector);
    } catch (const std::length_error&) {
        throw data::DataError(QStringLiteral("El fichero %1 es demasiado grande.").arg(ruta));
    }
    if (!lector.tabla || lector.tabla->columnas->nombres.isEmpty())
        throw data::DataError(QStringLiteral("El fichero %1 no tiene columnas.").arg(ruta));
    lector.tabla->terminar();
    return std::move(lector.tabla);
}

// Writes the table's upper-cased .QV file. It counts the matching rows, reports progress, previews
// CLIENTES and ARTICULOS, saves the data set, and can write article photos. A std::exception is
// reported through avisos.Fallo and gives false, and the data set is closed either way.
bool TFicherosTabla::ExportarTabla(const QString& tabla, const QString& titulo, const QString& carpeta,
                                   const QString& where, const QString& orderBy,
                                   const QVariantMap& parametros, bool fotos,
                                   traspasos::TReceptorAvisos& avisos)
{
    if (!QFileInfo(carpeta).isDir() && !QDir().mkdir(carpeta))
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + carpeta);
    try {
        // Fails before any query runs if the table file cannot be written.
        comprobarEscritura(unir(carpeta, tabla.toUpper() + QStringLiteral(".QV")));
        {
            fb::Statement cuenta(sitio_.Conexiones.IBTransactionV7SQL);
            cuenta.prepare(SentenciaCuentaExportacion(tabla, where));
            asignarValores(cuenta.paramNames(), parametros,
                           [&](const QString& n, const QVariant& v) { cuenta.setValue(n, v); });
            cuenta.execute();
            // A count query that returns no row gives 0.
            RegistrosTabla = cuenta.fetch() ? cuenta.value(0).toInt() : 0;
        }
        // No rows still writes the table file: an older one left in the folder would be packed
        // and sent again.
        {
            IBCDSDatosExportacion.close();
            IBCDSDatosExportacion.setTransaction(&sitio_.Conexiones.IBTransactionV7SQL);
            IBCDSDatosExportacion.setCommandText(SentenciaExportacion(
                ListaCamposTabla(tabla, false, true, true, false), tabla, where, orderBy));
            IBCDSDatosExportacion.clearParams();
            QStringList nombres;
            // The parameter names come from the translated command text and are filled from
            // parametros case-insensitively, as for the count.
            fb::Statement::translate(IBCDSDatosExportacion.commandText(), &nombres);
            asignarValores(nombres, parametros, [&](const QString& n, const QVariant& v) {
                IBCDSDatosExportacion.setParam(n, v);
            });
            traspasos::ComprobarDetencion();
            // Progress starts at 0 of the counted rows before the data set opens.
            avisos.Progreso(0, RegistrosTabla, titulo, true);
            IBCDSDatosExportacion.open();
            const QString mayusculas = tabla.toUpper();
            // The preview only runs when rows were counted, and it wraps the open data set in a
            // model.
            if (RegistrosTabla > 0 &&
                (mayusculas == QLatin1String("CLIENTES") || mayusculas == QLatin1String("ARTICULOS"))) {
                data::DataSetModel filas(&IBCDSDatosExportacion);
                avisos.VistaPrevia(&filas, IBCDSDatosExportacion.commandText());
            }
            IBCDSDatosExportacion.saveToFile(unir(carpeta, mayusculas + QStringLiteral(".QV")));
            IBCDSDatosExportacion.emptyDataSet();
            IBCDSDatosExportacion.close();

            // Photos go to Fotos/CODE.bmp from column 1. Null photos and codes that cannot be file
            // names are skipped, as is a file that cannot be opened.
            if (RegistrosTabla > 0 && fotos && tabla == QLatin1String("ARTICULOS")) {
                const QString carpetaFotos = unir(carpeta, QStringLiteral("Fotos"));
                if (!QFileInfo(carpetaFotos).isDir() && !QDir().mkdir(carpetaFotos))
                    throw Error(QStringLiteral("No se pudo crear la carpeta ") + carpetaFotos);
                fb::Statement q(sitio_.Conexiones.IBTransactionV7SQL);
                q.prepare(SentenciaFotosArticulos());
                q.execute();
                while (q.fetch()) {
                    if (q.isNull(1))
                        continue;
                    const QString codigo = q.value(0).toString();
                    if (!codigoValidoParaFichero(codigo))
                        continue;
                    QFile f(unir(carpetaFotos, codigo + QStringLiteral(".bmp")));
                    if (f.open(QIODevice::WriteOnly))
                        f.write(q.value(1).toByteArray());
                }
            }
        }
    } catch (const std::exception& e) {
        avisos.Fallo(e);
        IBCDSDatosExportacion.close();
        return false;
    }
    IBCDSDatosExportacion.close();
    return true;
}

// Case-insensitive; the first matching column wins, and -1 means none.
int TColumnasFila::indice(const QString& nombre) const
{
    for (int i = 0; i < nombres.size(); ++i)
        if (nombres.at(i).compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TFilaTraspaso::valor(const QString& campo) const
{
    // An unknown field reads as an invalid QVariant, which esNulo counts as null.
    const int i = columnas->indice(campo);
    return i < 0 ? QVariant() : valores.at(size_t(i));
}

bool TFilaTraspaso::esNulo(const QString& campo) const
{
    const QVariant v = valor(campo);
    return !v.isValid() || v.isNull();
}

// Builds a comma-separated field list from the catalogue query in one of three forms: CAMPO=:CAMPO
// for assignment, :CAMPO values for an insert, or TABLA.CAMPO for a select.
QString TFicherosTabla::ListaCamposTabla(const QString& tabla, bool valores, bool ofertas, bool enBDV7,
                                         bool asignacion)
{
    // enBDV7 chooses which database's catalogue is read.
    fb::Transaction& tr = enBDV7 ? sitio_.Conexiones.IBTransactionV7SQL
                                 : sitio_.Conexiones.IBTransactionHistorico;
    // The catalogue keeps unquoted names in upper case.
    const QString nombre = tabla.toUpper();
    const QString sql = SentenciaCamposTabla(nombre == QLatin1String("HISTORICOMOVIMIENTOSCAJA"), ofertas);

    fb::Statement q(tr);
    q.prepare(sql);
    q.setString(QStringLiteral("Tabla"), nombre);
    q.execute();
    QStringList items;
    bool primero = true;
    while (q.fetch()) {
        // Blanks are removed from every field name the catalogue returns.
        const QString campo = q.value(0).toString().remove(QLatin1Char(' '));
        if (asignacion) {
            items << campo + QStringLiteral("=:") + campo;
        } else if (valores) {
            // In the values form the first field becomes a generator call built from the name as
            // passed. For example, ARTICULOS gives GEN_ID(GENIDARTICULOS, 1).
            // HISTORICOCABECERASTICKET uses GENIDHISTORICOTICKET, and INTERVALOSTARIFASARTICULOS
            // keeps :CAMPO.
            if (primero && nombre == QLatin1String("HISTORICOCABECERASTICKET"))
                items << QStringLiteral("GEN_ID(GENIDHISTORICOTICKET, 1)");
            else if (primero && nombre != QLatin1String("INTERVALOSTARIFASARTICULOS"))
                items << QStringLiteral("GEN_ID(GENID") + tabla + QStringLiteral(", 1)");
            else
                items << QLatin1Char(':') + campo;
        } else {
            items << tabla + QLatin1Char('.') + campo;
        }
        primero = false;
    }
    return items.join(QLatin1Char(','));
}
