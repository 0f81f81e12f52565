/*
 * Builds SQL text for the lookup edit and its search window from the edit's statement lines;
 * nothing here runs a query. qvAnalizarScan reads the code column, name column, FROM table and
 * alias, and sets aside the ORDER and GROUP lines. qvConstruirSQLScan uses that analysis to build
 * the window's result and count statements. It adds the typed-text filter and the company, group
 * and discontinued filters, and qvParametrosBuscar gives the three patterns for the text filter.
 * qvConstruirSQLSinVentana builds the single statement for a lookup without a window directly from
 * the raw lines.
 */
#include "components/lookup/qvSentenciasBusqueda.h"
#include <QRegularExpression>

// Keeps the text before the first " AS " in any case, so "NOMBRE AS N" gives "NOMBRE"; text
// without " AS " comes back whole.
QString qvCortarAntesDeAs(const QString& s)
{
    const int as = int(s.indexOf(QLatin1String(" AS "), 0, Qt::CaseInsensitive));
    return as >= 0 ? s.left(as) : s;
}

// Keeps what precedes the first comma, so "CODIGO, NOMBRE" gives "CODIGO".
QString qvCortarEnComa(const QString& s)
{
    const int coma = int(s.indexOf(QLatin1Char(',')));
    return coma >= 0 ? s.left(coma) : s;
}

// A MIN( or MAX( column, in any case, gets no text filter in the statements built below.
bool qvEsMinMax(const QString& columna)
{
    const QString u = columna.toUpper();
    return u.contains(QLatin1String("MIN(")) || u.contains(QLatin1String("MAX("));
}

// Searches from the last line upward, so the lowest matching line is taken. The line is copied out
// and blanked in place, so the list keeps its size and later joins leave an empty line there.
void qvApartarOrdenYGrupo(QStringList& lineas, QString* order, QString* group)
{
    auto apartar = [&lineas](QLatin1String clave, QString* destino) {
        for (int i = int(lineas.size()) - 1; i >= 0; --i)
            if (lineas[i].contains(clave, Qt::CaseInsensitive)) {
                *destino = lineas[i];
                lineas[i].clear();
                return;
            }
    };
    apartar(QLatin1String("ORDER "), order);
    apartar(QLatin1String("GROUP "), group);
}

// A parameter X becomes CAST(:X AS VARCHAR(1000)), so the LIKE compares text with text.
QString qvPatron(const QString& parametro)
{
    return QLatin1String("CAST(:") + parametro + QLatin1String(" AS VARCHAR(1000))");
}

namespace {

// Purchase statements that mention a supplier reference column also accept rows whose filtered
// column is NULL.
bool compraSinCodigo(bool esCompras, const QString& texto)
{
    return esCompras &&
        (texto.contains(QLatin1String("REFERENCIA_PROVEEDOR")) ||
         texto.contains(QLatin1String("REFERENCIAPROVEEDOR")));
}

// The three comparisons of the code filter, and the one for purchase rows without a code.
QString comparaciones(const QString& c, bool sinCodigo)
{
    // Three LIKE tests: the column as written, UPPER of the upper-cased column name against the
    // upper-case pattern, and the lower-cased name against the lower-case pattern. The opening
    // parentheses come from the callers.
    QString s = c + QLatin1String(" LIKE ") + qvPatron(kParBuscar) + QLatin1String(") OR (UPPER(") +
        c.toUpper() + QLatin1String(") LIKE ") + qvPatron(kParBuscarMay) + QLatin1String(") OR (") +
        c.toLower() + QLatin1String(" LIKE ") + qvPatron(kParBuscarMin) + QLatin1Char(')');
    if (sinCodigo)
        s += QLatin1String(" OR (") + c + QLatin1String(" IS NULL)");
    return s;
}

// "SELECT ... ;\r\n" ends at "SELECT ...", so the body can sit inside the count's derived table.
QString quitarFinal(QString s)
{
    // A trailing ";" closes the caller's statement; nothing may follow it.
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QLatin1Char(';')))
        s.chop(1);
    return s;
}

} // namespace

// "ab" gives "ab%", "AB%" and "ab%"; with contiene each also starts with "%" and matches anywhere.
// Empty text gives "%", which matches any non-null value.
TqvParametrosBuscar qvParametrosBuscar(const QString& texto, bool contiene)
{
    const QString delante = contiene ? QStringLiteral("%") : QString();
    return {delante + texto + QLatin1Char('%'), delante + texto.toUpper() + QLatin1Char('%'),
            delante + texto.toLower() + QLatin1Char('%')};
}

// Takes the first line whose upper case holds "FROM " and drops its first five characters, which
// assumes the line begins with FROM. "FROM ARTICULOS A" gives table ARTICULOS and alias " A", with
// a leading blank. With no alias, the alias is the table name, and with no FROM line both come
// back empty.
void qvTablaYAlias(const QStringList& sql, QString* tabla, QString* alias)
{
    QString t, a;
    for (const QString& linea : sql) {
        if (!linea.toUpper().contains(QLatin1String("FROM ")))
            continue;
        const QString resto = linea.mid(5).trimmed();
        const int blanco = resto.indexOf(QLatin1Char(' '));
        t = blanco >= 0 ? resto.left(blanco) : resto;
        a = blanco >= 0 ? QLatin1Char(' ') + resto.mid(blanco).trimmed() : t;
        break;
    }
    if (tabla)
        *tabla = t;
    if (alias)
        *alias = a;
}

// "SELECT FIRST 10 A.CODIGO AS C, ..." gives "A.CODIGO": the FIRST clause is removed, then the
// text is cut at the comma and before " AS ". A line without SELECT gives an empty name.
QString qvCampoCodigoScan(const QString& linea0)
{
    if (!linea0.contains(QLatin1String("SELECT "), Qt::CaseInsensitive))
        return {};
    QString s = linea0.mid(linea0.indexOf(QLatin1String("SELECT "), 0, Qt::CaseInsensitive) + 7);
    static const QRegularExpression first(QStringLiteral("^\\s*FIRST\\s+\\S+\\s+"),
                                          QRegularExpression::CaseInsensitiveOption);
    s.remove(first);
    return qvCortarAntesDeAs(qvCortarEnComa(s)).trimmed();
}

// Blanks are skipped and reading stops at the first other character, so "A.NOMBRE, A.PRECIO" gives
// "A.NOMBRE", and a line starting with a comma gives "".
QString qvCampoNombreScan(const QString& linea1)
{
    QString r;
    for (QChar ch : qvCortarAntesDeAs(linea1)) {
        if (ch == QLatin1Char(' '))
            continue;
        // An unquoted column name is ASCII; digits belong to it too (NOMBRE2, DIRECCION1).
        if (!((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
              (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || ch.isDigit() || ch == QLatin1Char('_') ||
              ch == QLatin1Char('.')))
            break;
        r += ch;
    }
    return r;
}

// Only the copy loses its ORDER and GROUP lines; the other fields are read from the untouched
// lines. An empty sql leaves every field empty.
TqvAnalisisScan qvAnalizarScan(const QStringList& sql)
{
    TqvAnalisisScan a;
    a.LineasSQL = sql;
    qvApartarOrdenYGrupo(a.LineasSQL, &a.LineaOrder, &a.LineaGroup);
    qvTablaYAlias(sql, &a.TablaFrom, &a.AliasFrom);
    if (!sql.isEmpty())
        a.CampoCodigo = qvCampoCodigoScan(sql[0]);
    if (sql.size() > 1)
        a.CampoNombre = qvCampoNombreScan(sql[1]);
    return a;
}

// With columnas 2 the result ends in ") QVCONTAR (C1, C2)", which names every column of the
// derived table. Zero columns omits the list.
QString qvSentenciaContar(const QString& cuerpo, int columnas)
{
    QStringList nombres;
    for (int i = 1; i <= columnas; ++i)
        nombres << QStringLiteral("C%1").arg(i);
    QString s = QLatin1String("SELECT COUNT(*) AS CONTADOR FROM (\r\n") + quitarFinal(cuerpo) +
        QLatin1String("\r\n) QVCONTAR");
    if (!nombres.isEmpty())
        s += QLatin1String(" (") + nombres.join(QLatin1String(", ")) + QLatin1Char(')');
    return s;
}

TqvSentenciaScan qvConstruirSQLScan(const TqvAnalisisScan& a, const TqvOpcionesScan& o, int columnas)
{
    TqvSentenciaScan r;
    QStringList lineas = a.LineasSQL;
    if (!o.Incluir_Valores_Repetidos && !lineas.isEmpty() &&
        !lineas[0].contains(QLatin1String("DISTINCT"), Qt::CaseInsensitive)) {
        const int pos = o.CampoCodigo.isEmpty()
            ? -1
            : int(lineas[0].indexOf(o.CampoCodigo, 0, Qt::CaseInsensitive));
        if (pos >= 0)
            lineas[0].insert(pos, QLatin1String(" DISTINCT "));
    }
    QString cabeza = lineas.join(QLatin1String("\r\n"));
    QStringList extra;
    bool hayWhere = false;
    // Text from the first "WHERE " onward becomes the first entry of extra. The caller's
    // conditions therefore come first and every new filter joins with AND.
    const int where = int(cabeza.indexOf(QLatin1String("WHERE "), 0, Qt::CaseInsensitive));
    if (where >= 0) {
        extra << cabeza.mid(where);
        cabeza = cabeza.left(where);
        hayWhere = true;
    }
    const QString conector = hayWhere ? QStringLiteral("AND") : QStringLiteral("WHERE ");
    // The later filters join with AND once something has opened the WHERE.
    auto y = [&hayWhere]() { return hayWhere ? QStringLiteral(" AND (") : QStringLiteral(" WHERE ("); };

    const QString todo = a.LineasSQL.join(QLatin1String("\r\n"));
    // Mode 0 filters the code column and any other mode the name column; mode 2 adds a leading "%"
    // for a match anywhere.
    if (!qvEsMinMax(o.CampoCodigo)) {
        if (o.ModoBusqueda == 0) {
            extra << conector + QLatin1String(" ( ( (") +
                    comparaciones(o.CampoCodigo, compraSinCodigo(o.Es_Compras, todo)) + QLatin1String(") ) ");
        } else {
            extra << conector + QLatin1String(" ( (") + comparaciones(o.CampoNombre, false) +
                    QLatin1String(" )");
        }
        r.conFiltro = true;
        r.parametros = qvParametrosBuscar(o.TextoBuscar, o.ModoBusqueda == 2);
        hayWhere = true;
    }
    if (o.Filtrar_por_Empresa) {
        extra << y() + a.AliasFrom + QLatin1String(".Empresa = ") + QString::number(o.ValorGrupoEmpresas) +
                QLatin1Char(')');
        hayWhere = true;
    }
    if (o.Filtrar_por_Grupo_de_Empresas) {
        extra << y() + a.AliasFrom + QLatin1String(".GrupoEmpresas = ") +
                QString::number(o.ValorGrupoEmpresas) + QLatin1Char(')');
        hayWhere = true;
    }
    // The discontinued filter always names alias A, whatever AliasFrom holds.
    if (o.Es_Tabla_Articulos && !o.VerDescatalogados) {
        extra << (hayWhere ? QStringLiteral("AND (A.DESCATALOGADO = 0)")
                           : QStringLiteral("WHERE (A.DESCATALOGADO = 0)"));
        hayWhere = true;
    }

    QString cuerpo = cabeza;
    for (const QString& e : extra)
        cuerpo += QLatin1String("\r\n") + e;
    // GROUP follows all filters. The count statement is built without ORDER, and the result adds
    // ORDER last.
    if (!a.LineaGroup.isEmpty())
        cuerpo += QLatin1String("\r\n") + a.LineaGroup;
    r.Contar = qvSentenciaContar(cuerpo, columnas);

    // The caller's ORDER line wins; otherwise mode 0 sorts by code and other modes by name.
    QString orden = a.LineaOrder;
    if (orden.isEmpty())
        orden = QLatin1String("ORDER BY ") + (o.ModoBusqueda == 0 ? o.CampoCodigo : o.CampoNombre);
    r.Resultado = cuerpo + QLatin1String("\r\n") + orden;
    return r;
}

bool qvOrdenarLineas(QStringList& lineas, const QString& campos, bool descendente)
{
    for (int i = int(lineas.size()) - 1; i >= 1; --i) {
        if (!lineas[i].contains(QLatin1String("ORDER"), Qt::CaseInsensitive))
            continue;
        QStringList items = campos.split(QLatin1Char(','));
        for (QString& it : items)
            it = it.trimmed() + (descendente ? QLatin1String(" DESC") : QLatin1String(" ASC"));
        lineas[i] = QLatin1String("ORDER BY ") + items.join(QLatin1String(", ")) + QLatin1Char(';');
        return true;
    }
    return false;
}

// Assumes the line starts with "SELECT " and skips those seven characters; a FIRST clause is not
// removed here.
QString qvObtenerColumnaClave(const QString& linea0)
{
    if (!linea0.toUpper().contains(QLatin1String("SELECT ")))
        return {};
    return qvCortarAntesDeAs(qvCortarEnComa(linea0.mid(7))).trimmed();
}

QString qvObtenerCalificador(const QStringList& sql)
{
    QString tabla, alias;
    qvTablaYAlias(sql, &tabla, &alias);
    return alias;
}

TqvSentenciaSinVentana qvConstruirSQLSinVentana(const QStringList& sql, const TqvOpcionesSinVentana& o)
{
    TqvSentenciaSinVentana r;
    QStringList lineas = sql;
    const QString clave = lineas.isEmpty() ? QString() : qvObtenerColumnaClave(lineas[0]);
    const QString calificador = qvObtenerCalificador(lineas);
    const QString todo = lineas.join(QLatin1String("\r\n"));
    const QString mayus = todo.toUpper();

    // Unlike qvApartarOrdenYGrupo, the first matching line from the top is taken.
    auto apartar = [&lineas, &mayus](const QLatin1String& palabra) {
        if (!mayus.contains(palabra))
            return QString();
        for (QString& l : lineas)
            if (l.toUpper().contains(palabra)) {
                QString guardada = l;
                l.clear();
                return guardada;
            }
        return QString();
    };
    const QString group = apartar(QLatin1String("GROUP "));
    QString order = apartar(QLatin1String("ORDER "));
    if (order.isEmpty())
        order = QLatin1String("ORDER BY ") + clave;

    // AND is chosen whenever WHERE appears anywhere in the text. The company and group filters are
    // only added together with the key filter.
    if (!qvEsMinMax(clave)) {
        QString f = mayus.contains(QLatin1String("WHERE")) ? QStringLiteral("AND ( ( (")
                                                           : QStringLiteral("WHERE ( ( (");
        f += comparaciones(clave, compraSinCodigo(o.Es_Compras, todo)) + QLatin1String(") ) ");
        if (o.Filtrar_por_Empresa)
            f += QLatin1String("AND (") + calificador + QLatin1String(".Empresa = ") +
                QString::number(o.ValorGrupoEmpresas) + QLatin1Char(')');
        if (o.Filtrar_por_Grupo_de_Empresas)
            f += QLatin1String("AND (") + calificador + QLatin1String(".GrupoEmpresas = ") +
                QString::number(o.ValorGrupoEmpresas) + QLatin1Char(')');
        lineas << f;
        r.conFiltro = true;
    }
    // GROUP and ORDER go last; when there is no GROUP, an empty line is joined in its place.
    lineas << group << order;
    r.texto = lineas.join(QLatin1String("\r\n"));
    return r;
}
