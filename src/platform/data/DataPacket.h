#pragma once
// Table files: the client-dataset XML data packet, version 2.0.
//
// Written as ISO-8859-1 on one line after the prologue:
//   <?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?><DATAPACKET Version="2.0">
//   <METADATA><FIELDS><FIELD attrname="ID" fieldtype="i4"/>...</FIELDS><PARAMS/></METADATA>
//   <ROWDATA><ROW ID="1" NOMBRE="x"/>...</ROWDATA></DATAPACKET>
// One attribute per non-null value, in field order; a null is an absent attribute, an empty
// string is ="". Field types: string (WIDTH), i2, i4, i8, r8, r8 SUBTYPE="Money", fixed
// (WIDTH, DECIMALS), date (yyyymmdd), time (hh:nn:sszzz), dateTime (yyyymmddThh:nn:sszzz),
// boolean (TRUE/FALSE), bin.hex SUBTYPE="Text" (plain text) or "Binary" (Base64). Doubles
// are written in their shortest exact decimal form without exponent. A column name that is
// not an XML name gets an attrname with '_' for each bad character and a fieldname attribute
// with the real name. Characters outside Latin-1 travel as character references.
//
// Read: the same, with or without the encoding declaration (UTF-8, ISO-8859-1, windows-1252,
// UTF-16 with its mark; a UTF-8 mark or declaration must be borne out by every byte; an
// undeclared file that is not UTF-8 is read as Latin-1 only when it plainly is), and the forms
// other writers of such packets use (ui1..ui8, r4, string.uni, fixedFMT, SQLdateTime, bin.hex
// Graphics, TypedBinary, a midnight dateTime written as the date alone). A packet that is
// damaged, foreign, holds rows outside its one ROWDATA (a second list, rows after it, a second
// packet), or holds changes not merged into its rows (RowState) is refused as a whole with a
// DataError naming the file and what is wrong.
#include "platform/data/DataSet.h"
#include <QByteArray>
#include <QString>
#include <vector>

namespace data {

struct PacketField {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;     // WIDTH of strings and fixed numbers
    int decimals = 0; // DECIMALS of fixed numbers
    bool required = false;
    bool readOnly = false;
};

struct Packet {
    std::vector<PacketField> fields;
    std::vector<Row> rows; // one value per field, stored as Field.h says
};

// Parses a packet held in memory (the buffer may be changed). source names it in errors.
Packet parsePacket(char* data, size_t size, const QString& source);
// The same, with the rows parsed this many bytes at a time (0: the whole document at once);
// every size gives the same packet or the same error.
Packet parsePacket(char* data, size_t size, const QString& source, size_t pieceBytes);
// A large file is read a piece at a time, never whole in memory beside its rows.
Packet readPacketFile(const QString& path);

// Takes the rows of a packet one at a time as they are read, for a reader that keeps them in
// a form of its own. begin comes before the first row, and again when the reading starts over
// from the beginning (a file read whole after its pieces gave a doubt): the rows handed before
// it are then no longer the packet's.
class PacketSink {
public:
    virtual ~PacketSink() = default;
    virtual void begin(const std::vector<PacketField>& fields, size_t expectedRows) = 0;
    virtual void row(Row&& row) = 0;
};
// readPacketFile with the rows handed to `sink`: the same rows, or the same error.
void readPacketFile(const QString& path, PacketSink& sink);
// The same, a file of four pieces or more read this many bytes at a time (0: whole), the start
// and end of its rows looked for in its first and last `endBytes`; every size gives the same
// packet or the same error.
Packet readPacketFile(const QString& path, size_t pieceBytes, size_t endBytes);

// A value no table file can carry (U+0000, a lone surrogate, a year outside 1-9999, a number
// outside its type) throws a DataError naming the table, the row and the column.
QByteArray writePacket(const std::vector<PacketField>& fields, const std::vector<const Row*>& rows,
                       const QString& table = {});
// Replaces the file atomically: an older file stays whole when the write fails.
void writePacketFile(const QString& path, const std::vector<PacketField>& fields,
                     const std::vector<const Row*>& rows);

// Field descriptions of a dataset's data fields (lookup fields are not stored).
std::vector<PacketField> packetFieldsOf(const DataSet& ds);
// Saves every row of an open dataset in its natural order, filter and index aside.
void saveDataSetToFile(const DataSet& ds, const QString& path);

// The attribute name a column name gets ('_' for each character not allowed in XML names).
QString xmlAttributeName(const QString& name);

} // namespace data
