#pragma once
// Seeds of the table-file targets, written by our own writer when the fuzzer starts, into the
// folder named by TRAMEXA_FUZZ_SEMILLAS (fuzz/run.sh passes that folder as a corpus).
#include "platform/data/DataPacket.h"
#include <QDate>
#include <QFile>
#include <cstdlib>

namespace semillas {

inline data::Packet todosLosTipos()
{
    using data::FieldType;
    data::Packet p;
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
        {"ALTA", FieldType::DateTime},
        {"ACTIVO", FieldType::Boolean},
        {"NOTAS", FieldType::Memo},
        {"FOTO", FieldType::Blob},
        {"IMPORTE$", FieldType::Float},
        {"1 CON ESPACIO", FieldType::String, 5},
    };
    p.rows.push_back({QString::fromUtf8("  Ñandú \"<&>' € \U0001F600 "), -32768, INT32_MIN,
                      qlonglong(-9007199254740993LL), 0.1, 8.5, 28.625, QDate(1995, 2, 2), QTime(10, 0, 0, 7),
                      QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999), Qt::UTC), true,
                      QStringLiteral("línea 1\r\nlínea 2\ttab\n\u0001"), QByteArray("\0\1\2\xff", 4), -16.0,
                      QString("")});
    p.rows.push_back(data::Row(p.fields.size()));
    p.rows.push_back({QString(""), 1, 2, qlonglong(3), 1e-300, -0.0, 1.0 / 3, QDate(9999, 12, 31),
                      QTime(0, 0), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), false, QString(""),
                      QByteArray(""), 1e300, QStringLiteral("&#0;")});
    return p;
}

inline void escribir(const char* nombre, const QByteArray& datos)
{
    const char* carpeta = std::getenv("TRAMEXA_FUZZ_SEMILLAS");
    if (!carpeta)
        return;
    QFile f(QString::fromLocal8Bit(carpeta) + QLatin1Char('/') + QLatin1String(nombre));
    if (f.open(QIODevice::WriteOnly))
        f.write(datos);
}

inline void escribirPaquetes()
{
    const data::Packet p = todosLosTipos();
    std::vector<const data::Row*> filas;
    for (const data::Row& r : p.rows)
        filas.push_back(&r);
    const QByteArray latin1 = data::writePacket(p.fields, filas, QStringLiteral("SEMILLA"));
    escribir("todos_latin1.QV", latin1);
    // The same as UTF-8, declared and undeclared, and with the entities left as they are.
    const QByteArray cuerpo = latin1.mid(latin1.indexOf("?>") + 2);
    const QByteArray utf8 = QString::fromLatin1(cuerpo).toUtf8();
    escribir("todos_utf8.QV", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8);
    escribir("todos_sin_prologo.QV", utf8);
    escribir("una_fila.QV",
             data::writePacket({p.fields.begin(), p.fields.begin() + 3}, {}, QStringLiteral("T")));
    // UTF-16 both ways round, with their mark.
    const QString texto = QString::fromUtf8(utf8);
    QByteArray le("\xff\xfe"), be("\xfe\xff");
    for (QChar c : texto) {
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    escribir("todos_utf16le.QV", le);
    escribir("todos_utf16be.QV", be);
    // What other writers send: wide strings (WIDTH in bytes), a nested table with rows of its own
    // (refused), and a width that once overflowed when halved.
    const QByteArray cabeza =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    escribir("ancho.QV",
             cabeza +
                 "<FIELD attrname=\"N\" fieldtype=\"string.uni\" WIDTH=\"40\"/></FIELDS>"
                 "<PARAMS/></METADATA><ROWDATA><ROW N=\"\xc3\x91"
                 "and\xc3\xba &#8364;\"/>"
                 "<ROW/></ROWDATA></DATAPACKET>");
    escribir("anidada.QV",
             cabeza +
                 "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"LINEAS\" "
                 "fieldtype=\"nested\"><FIELDS><FIELD attrname=\"L\" fieldtype=\"i4\"/>"
                 "</FIELDS><PARAMS/></FIELD></FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"1\">"
                 "<LINEAS><ROWLINEAS L=\"7\"/></LINEAS></ROW></ROWDATA></DATAPACKET>");
    // A NUL and a DOCTYPE among the rows: read whole or in pieces, the same refusal.
    const QByteArray filasDe = data::writePacket(p.fields, filas, QStringLiteral("SEMILLA"));
    const qsizetype entre = filasDe.indexOf("/><ROW") + 2;
    escribir("nul_entre_filas.QV", QByteArray(filasDe).insert(entre, QByteArray("\0", 1)));
    escribir("doctype_entre_filas.QV",
             QByteArray(filasDe).insert(entre, "<!DOCTYPE d [<!ENTITY e \"<ROW/>\">]>"));
    // Rows outside the one list of rows, and a mark between rows: refused in every reading.
    const QByteArray fin = "</ROWDATA></DATAPACKET>";
    const qsizetype cierre = filasDe.lastIndexOf(fin);
    const QByteArray fila = "<ROW ID=\"7\"/>";
    escribir("segunda_lista.QV", filasDe.left(cierre) + "</ROWDATA><ROWDATA>" + fila + fin);
    escribir("filas_tras_la_lista.QV", filasDe.left(cierre) + "</ROWDATA>" + fila + "</DATAPACKET>");
    escribir("segundo_paquete.QV", filasDe + filasDe.mid(filasDe.indexOf("<DATAPACKET")));
    escribir("marca_tras_rowdata.QV", QByteArray(filasDe).replace("<ROWDATA>", "<ROWDATA>\xEF\xBB\xBF"));
    // The one-byte encodings: windows-1252 declared, a UTF-8 mark before a Latin-1 declaration,
    // nothing declared and Latin-1 or not.
    escribir("windows1252.QV",
             QByteArray(latin1).replace("ISO-8859-1", "windows-1252").replace("\xD1", "\x80\x93\xD1\x94"));
    escribir("marca_y_latin1.QV", "\xEF\xBB\xBF" + latin1);
    escribir("latin1_sin_declarar.QV", cuerpo);
    escribir("utf8_con_un_byte_suelto.QV", QByteArray(utf8).replace("\xC3\x91", "\xD1"));
    escribir("ancho_maximo.QV",
             cabeza +
                 "<FIELD attrname=\"A\" fieldtype=\"string.uni\" WIDTH=\"2147483647\"/>"
                 "</FIELDS></METADATA><ROWDATA><ROW A=\"x\"/></ROWDATA></DATAPACKET>");
}

} // namespace semillas
