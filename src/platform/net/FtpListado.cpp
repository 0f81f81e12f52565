/*
 * Turns the raw bytes of FTP listing replies into text lines and entries. LineasListado splits a
 * reply into lines and decodes each one; for lines that are not UTF-8 it can record the server's
 * original bytes, so those names can be sent back unchanged. AnalizarLineaListado tries the Unix
 * pattern first and the DOS pattern second. CombinarListados matches NLST names to parsed LIST
 * lines to learn which names are folders. MotivoNombreRemotoNoValido checks a name before it is
 * used locally. Each regular expression is built once, on first use, and then shared.
 */
#include "platform/net/FtpListado.h"
#include <QStringDecoder>
#include <QRegularExpression>

namespace net {

namespace {

// Type and permissions, links, owner, optional group, size, month, day, time or year; the name
// follows the time after one blank, so leading blanks of a name stay part of it.
const QRegularExpression& formaUnix()
{
    // Capture 1 is the type letter and capture 2 is the name. Exactly one literal space follows
    // the time or year, so "Jan 5 10:00  a" gives the name " a" with its leading blank. The
    // optional [+@.] accepts an ACL mark after the permissions, and the optional field takes a
    // group column that some servers omit.
    static const QRegularExpression re(QStringLiteral(
        "^([-dlcbpsD])[-rwxsStTlL]{9}[+@.]?\\s+\\d+\\s+\\S+\\s+(?:\\S+\\s+)?\\d+\\s+\\S+\\s+\\d{1,2}\\s+"
        "(?:\\d{1,2}:\\d{2}|\\d{4}) (.+)$"));
    return re;
}

const QRegularExpression& formaDos()
{
    // Date with dashes, time with an optional AM/PM, then "<DIR>" or a size as capture 1 and the
    // name as capture 2. The \s+ before the name swallows every blank, so "01-02-24  10:30AM
    // <DIR>   datos" gives "datos".
    static const QRegularExpression re(QStringLiteral(
        "^\\d{1,2}-\\d{1,2}-\\d{2,4}\\s+\\d{1,2}:\\d{2}\\s?(?:[AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.+)$"));
    return re;
}

} // namespace

namespace {
bool esUtf8(const QByteArray& b)
{
    // A stateless decoder flags an invalid or cut-off sequence inside this one line without
    // carrying state to the next. The decoded text is thrown away and only the error flag counts.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(d(b));
    return !d.hasError();
}
} // namespace

QStringList LineasListado(const QByteArray& datos, QHash<QString, QByteArray>* crudos)
{
    QStringList r;
    // Splitting on '\n' and dropping one trailing '\r' handles both line endings. A final '\n'
    // leaves an empty last piece, which the empty check skips.
    for (const QByteArray& l : datos.split('\n')) {
        const QByteArray t = l.endsWith('\r') ? l.left(l.size() - 1) : l;
        if (t.isEmpty())
            continue;
        if (esUtf8(t)) {
            r << QString::fromUtf8(t);
            continue;
        }
        // Latin-1 maps each byte to one character, so every byte sequence decodes, and toLatin1 of
        // the result gives back the same bytes.
        const QString texto = QString::fromLatin1(t);
        if (crudos) {
            crudos->insert(texto, t);
            // A LIST line: its name too, whose bytes Latin-1 gives back unchanged.
            const EntradaListado e = AnalizarLineaListado(texto);
            if (e.valida && !e.nombre.isEmpty())
                crudos->insert(e.nombre, e.nombre.toLatin1());
        }
        r << texto;
    }
    return r;
}

EntradaListado AnalizarLineaListado(const QString& linea)
{
    EntradaListado e;
    QString l = linea;
    if (l.endsWith(QLatin1Char('\r')))
        l.chop(1);
    // Unix is tried first, so a line that matches it is never read as DOS.
    const QRegularExpressionMatch u = formaUnix().match(l);
    if (u.hasMatch()) {
        e.valida = true;
        const QChar tipo = u.captured(1).at(0);
        e.carpeta = tipo == QLatin1Char('d') || tipo == QLatin1Char('D');
        e.nombre = u.captured(2);
        // Only links are cut, at the first " -> " past position 0: "enlace -> /tmp/x" becomes
        // "enlace". A name that starts with " -> " is kept whole.
        if (tipo == QLatin1Char('l')) {
            const qsizetype flecha = e.nombre.indexOf(QStringLiteral(" -> "));
            if (flecha > 0)
                e.nombre.truncate(flecha);
        }
        return e;
    }
    const QRegularExpressionMatch d = formaDos().match(l);
    if (d.hasMatch()) {
        e.valida = true;
        // Only "<DIR>" marks a folder; a size means a file.
        e.carpeta = d.captured(1) == QLatin1String("<DIR>");
        e.nombre = d.captured(2);
    }
    return e;
}

QList<EntradaListado> CombinarListados(const QStringList& nombres, const QStringList& detalle)
{
    QList<EntradaListado> analizadas;
    analizadas.reserve(detalle.size());
    for (const QString& l : detalle)
        analizadas << AnalizarLineaListado(l);
    QList<EntradaListado> r;
    // Every name becomes a valid entry. An exact name match is tried first, and each name scans
    // all parsed lines.
    for (const QString& n : nombres) {
        EntradaListado e;
        e.valida = true;
        e.nombre = n;
        bool hallada = false;
        for (const EntradaListado& a : analizadas)
            if (a.valida && a.nombre == n) {
                e.carpeta = a.carpeta;
                hallada = true;
                break;
            }
        // A DOS line loses the leading blanks of a name: the line that ends with it decides.
        for (qsizetype i = 0; !hallada && i < detalle.size(); ++i)
            if (analizadas[i].valida && detalle[i].endsWith(QLatin1Char(' ') + n)) {
                e.carpeta = analizadas[i].carpeta;
                hallada = true;
            }
        r << e;
    }
    return r;
}

QString MotivoNombreRemotoNoValido(const QString& nombre)
{
    if (nombre.isEmpty())
        return QStringLiteral("nombre vacío");
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')))
        return QStringLiteral("el nombre contiene una barra");
    // With no slash in it, only a whole "." or ".." could leave the folder.
    if (nombre == QLatin1String("..") || nombre == QLatin1String("."))
        return QStringLiteral("el nombre es \"..\" o \".\"");
    if (nombre.contains(QLatin1Char(':')))
        return QStringLiteral("el nombre contiene una unidad o \":\"");
    // Refuses bytes below 0x20, DEL and any other Unicode control character, after the slash, dot
    // and colon checks have passed.
    for (QChar c : nombre)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return QStringLiteral("el nombre contiene caracteres de control");
    return {};
}

} // namespace net
