#pragma once
// Lines of an FTP folder listing (LIST) in the Unix form of most servers and the DOS form of
// some Windows servers, and the check of a name a server hands out before it becomes part of
// a local path.
#include <QHash>
#include <QString>
#include <QStringList>

namespace net {

struct EntradaListado {
    bool valida = false; // false for summary lines ("total 12") and lines of no known form
    bool carpeta = false;
    QString nombre; // as listed, inner and leading blanks kept; a link without its " -> target"
};

// The lines of a listing reply as text: "\r\n" or "\n" ends a line, empty lines are dropped.
// Lines not valid as UTF-8 read as Latin-1; with `crudos`, each such line (and the name in it)
// keeps the server's own bytes, to be sent back as they came.
QStringList LineasListado(const QByteArray& datos, QHash<QString, QByteArray>* crudos = nullptr);

// One listing line. Unix: type and permissions, links, owner, group, size, month, day, time
// or year, then the name after one blank. DOS: date, time, "<DIR>" or size, then the name.
EntradaListado AnalizarLineaListado(const QString& linea);

// Whether each name of a name listing (NLST) is a folder, taken from the detailed lines of
// the same folder; a name no line speaks for counts as a file.
QList<EntradaListado> CombinarListados(const QStringList& nombres, const QStringList& detalle);

// A name that may be used as a plain local file name: not empty, no "/", "\", "..", drive
// letter ("C:"), ":" or control character. Empty text when valid, else why not.
QString MotivoNombreRemotoNoValido(const QString& nombre);

} // namespace net
