/*
 * Builds the article search window's SQL from the caller's statement lines. qvAnalizarArticulos
 * reads the table, the aliases and the key columns once. qvConstruirSQLArticulos then adds
 * DISTINCT, the chosen search condition and the company and catalogue filters to that statement,
 * and returns a listing text, a count text and the parameters both use. Sort texts come from
 * column clicks through qvExpresionOrden, and before one is reused it is checked against the names
 * qvColumnasOrdenables collects. The remaining functions group the tree selector's rows into
 * nodes, split and upper-case its entries, and return the selectors' fixed statements.
 */
#include "components/search/qvSentenciasArticulos.h"
#include "components/lookup/qvSentenciasBusqueda.h"
#include <QRegularExpression>

namespace {

// Position of ARTICULOS as a name of its own (not inside FAMILIASARTICULOS), or -1.
int posicionArticulos(const QString& linea)
{
    // The lookbehind and lookahead reject a letter, digit, '_' or '$' on either side, so
    // "FAMILIASARTICULOS" and "ARTICULOS_2" give no match while "JOIN articulos A" does; the
    // pattern is compiled once, on first use.
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_$])ARTICULOS(?![A-Za-z0-9_$])"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(linea);
    return m.hasMatch() ? int(m.capturedStart()) : -1;
}

// The three-term disjunction on one column.
QString tresComparaciones(const QString& c)
{
    // Gives "(c LIKE p1) OR (UPPER(c) LIKE p2) OR (c LIKE p3)", where p1, p2 and p3 are qvPatron's
    // texts for the plain, upper-case and lower-case search parameters; qvConstruirSQLArticulos
    // binds the typed words to them later, so the words never enter the text.
    return QLatin1String("(") + c + QLatin1String(" LIKE ") + qvPatron(kParBuscar) +
        QLatin1String(") OR (UPPER(") + c + QLatin1String(") LIKE ") + qvPatron(kParBuscarMay) +
        QLatin1String(") OR (") + c + QLatin1String(" LIKE ") + qvPatron(kParBuscarMin) + QLatin1Char(')');
}

QString sinPuntoYComaFinal(QString s)
{
    // Trims first so that a ';' followed by blanks is still removed, and loops so that "A.CODIGO
    // ASC;;" becomes "A.CODIGO ASC"; a blank or all-';' text gives an empty string.
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s.trimmed();
}

} // namespace

TqvAnalisisArticulos qvAnalizarArticulos(const QStringList& sql)
{
    TqvAnalisisArticulos a;
    a.LineasSQL = sql;
    // qvApartarOrdenYGrupo works on the copy in LineasSQL and fills LineaOrder and LineaGroup; the
    // two scans below still read the caller's lines in `sql`.
    qvApartarOrdenYGrupo(a.LineasSQL, &a.LineaOrder, &a.LineaGroup);
    for (const QString& l : sql) {
        // Only the first line holding "FROM " (any case) is used: "  FROM ARTICULOS A" gives
        // TablaFrom "ARTICULOS" and AliasFrom "A", and "FROM ARTICULOS" alone makes AliasFrom
        // repeat the table name.
        const int p = int(l.indexOf(QLatin1String("FROM "), 0, Qt::CaseInsensitive));
        if (p < 0)
            continue;
        const QStringList partes = l.mid(p + 5).simplified().split(QLatin1Char(' '));
        a.TablaFrom = partes.value(0);
        a.AliasFrom = partes.size() > 1 ? partes[1] : a.TablaFrom;
        break;
    }
    // Kept when no line names ARTICULOS as a word of its own, or when nothing follows the name on
    // its line.
    a.AliasArticulos = QStringLiteral("ARTICULOS");
    for (const QString& l : sql) {
        const int p = posicionArticulos(l);
        if (p < 0)
            continue;
        // p + 9 skips the nine letters of ARTICULOS, and the first word after them is the alias,
        // so "INNER JOIN ARTICULOS A ON ..." yields "A".
        const QString alias = l.mid(p + 9).simplified().section(QLatin1Char(' '), 0, 0);
        if (!alias.isEmpty())
            a.AliasArticulos = alias;
        break;
    }
    // The code column is read from the first line and the name column from the second; value()
    // gives an empty string when the statement is shorter.
    a.CampoCodigo = qvCampoCodigoScan(sql.value(0));
    a.CampoNombre = qvCampoNombreScan(sql.value(1));
    return a;
}

TqvSentenciaArticulos qvConstruirSQLArticulos(const TqvAnalisisArticulos& a, const TqvOpcionesArticulos& o,
                                              int columnas)
{
    TqvSentenciaArticulos r;
    QStringList lineas = a.LineasSQL;
    // DISTINCT is added only when repeated rows are unwanted, a code field is known and the first
    // line has none yet. It goes just before the first occurrence of the code field, so "SELECT
    // FIRST 50 A.CODIGO," becomes "SELECT FIRST 50  DISTINCT A.CODIGO," with FIRST kept ahead; a
    // line without the field is left unchanged.
    if (!o.Incluir_Valores_Repetidos && !lineas.isEmpty() && !o.CampoCodigo.isEmpty() &&
        !lineas[0].contains(QLatin1String("DISTINCT"), Qt::CaseInsensitive)) {
        const int pos = int(lineas[0].indexOf(o.CampoCodigo, 0, Qt::CaseInsensitive));
        if (pos >= 0)
            lineas[0].insert(pos, QLatin1String(" DISTINCT "));
    }
    QString cabeza = lineas.join(QLatin1String("\r\n"));
    QStringList clausulas;
    // Everything from the first "WHERE " of the joined text becomes the first clause and is cut
    // from the head, so the conditions below follow it with AND; with no WHERE, the first added
    // condition opens one.
    const int where = int(cabeza.indexOf(QLatin1String("WHERE "), 0, Qt::CaseInsensitive));
    if (where >= 0) {
        clausulas << cabeza.mid(where).trimmed();
        cabeza = cabeza.left(where);
    }
    // Each further clause joins with AND once a WHERE is open.
    auto unir = [&clausulas](const QString& condicion) {
        clausulas << (clausulas.isEmpty() ? QLatin1String("WHERE ") : QLatin1String("AND ")) + condicion;
    };

    const QString todo = a.LineasSQL.join(QLatin1String("\r\n"));
    QString condicion;
    bool buscar = false;
    switch (o.ModoBusqueda) {
    case 0: {
        condicion = tresComparaciones(o.CampoCodigo);
        // In a purchase search whose statement mentions a supplier reference column (matched
        // case-sensitively), rows with a null code are kept too, so the disjunction is wrapped
        // once more before it joins with AND.
        if (o.Es_Compras &&
            (todo.contains(QLatin1String("REFERENCIA_PROVEEDOR")) ||
             todo.contains(QLatin1String("REFERENCIAPROVEEDOR"))))
            condicion += QLatin1String(" OR (") + o.CampoCodigo + QLatin1String(" IS NULL)");
        condicion = QLatin1Char('(') + condicion + QLatin1Char(')');
        buscar = true;
        break;
    }
    case 1:
        condicion = QLatin1Char('(') + tresComparaciones(o.CampoNombre) + QLatin1Char(')');
        buscar = true;
        break;
    case 2: {
        // Each column is qualified with the ARTICULOS alias, and both sides are upper-cased in
        // SQL, so this kind binds only the plain pattern and not its upper and lower copies.
        static const char* const kColumnas[] = {
            "CODIGO",     "NOMBRE",   "NOMBRELARGO", "OBSERVACIONES", "REFERENCIAPROVEEDOR",
            "PARTNUMBER", "CODIGOEAN"};
        QStringList partes;
        for (const char* c : kColumnas)
            partes << QLatin1String("(UPPER(") + a.AliasArticulos + QLatin1Char('.') + QLatin1String(c) +
                    QLatin1String(") LIKE UPPER(") + qvPatron(kParBuscar) + QLatin1String("))");
        condicion = QLatin1Char('(') + partes.join(QLatin1String(" OR ")) + QLatin1Char(')');
        buscar = true;
        break;
    }
    case 3:
        // ArbolGrupo picks the family-group alias GRF over the activity alias AC; the node name
        // travels as :ParNombreFiltro and is compared ignoring case on both sides.
        condicion = (o.ArbolGrupo ? QLatin1String("(UPPER(GRF.NOMBRE)")
                                  : QLatin1String("(UPPER(AC.NOMBRE)")) +
            QLatin1String(" = UPPER(:ParNombreFiltro))");
        r.parametros << qMakePair(kParNombreFiltro, QVariant(o.NombreFiltro));
        break;
    default:
        // Kind 4 and any unknown kind filter on the family; the exact text "Todas" gives an
        // always-true (1=1) condition and binds no parameter.
        if (o.NombreFiltro == QLatin1String("Todas")) {
            condicion = QStringLiteral("(1=1)");
        } else {
            condicion = QStringLiteral("(UPPER(FA.NOMBRE) = UPPER(:ParNombreFiltro))");
            r.parametros << qMakePair(kParNombreFiltro, QVariant(o.NombreFiltro));
        }
        break;
    }
    // When qvEsMinMax accepts the code field, the search condition is left out and every parameter
    // gathered so far is dropped, so neither text refers to one; the company and catalogue filters
    // below still apply.
    if (qvEsMinMax(o.CampoCodigo)) {
        r.parametros.clear();
    } else {
        unir(condicion);
        if (buscar) {
            // The typed text is wrapped for LIKE: "tor" gives "%tor%" for the plain parameter and
            // "%TOR%" and "%tor%" for the upper and lower ones; kind 2 binds only the first.
            const QString patron = QLatin1Char('%') + o.TextoBuscar + QLatin1Char('%');
            r.parametros << qMakePair(kParBuscar, QVariant(patron));
            if (o.ModoBusqueda != 2) {
                r.parametros << qMakePair(kParBuscarMay, QVariant(patron.toUpper()));
                r.parametros << qMakePair(kParBuscarMin, QVariant(patron.toLower()));
            }
        }
    }
    // Only numbers enter the text here, qualified with the FROM alias; when both filters are on,
    // each joins with its own AND.
    if (o.Filtrar_por_Empresa)
        unir(QLatin1Char('(') + a.AliasFrom + QLatin1String(".Empresa = ") +
             QString::number(o.ValorGrupoEmpresas) + QLatin1Char(')'));
    if (o.Filtrar_por_Grupo_de_Empresas)
        unir(QLatin1Char('(') + a.AliasFrom + QLatin1String(".GrupoEmpresas = ") +
             QString::number(o.ValorGrupoEmpresas) + QLatin1Char(')'));
    if (o.Es_Tabla_Articulos && !o.VerDescatalogados)
        unir(QStringLiteral("(A.DESCATALOGADO = 0)"));

    // The head, each clause on its own line, then the GROUP BY line the analysis set apart. The
    // count text is built from this body before ORDER BY is added, since ordering does not change
    // how many rows there are.
    QString cuerpo = cabeza.trimmed();
    for (const QString& c : clausulas)
        cuerpo += QLatin1String("\r\n") + c;
    if (!a.LineaGroup.isEmpty())
        cuerpo += QLatin1String("\r\n") + a.LineaGroup;
    r.Contar = qvSentenciaContar(cuerpo, columnas);
    // The stored sort loses its trailing ';', so the default "A.CODIGO ASC;" ends the listing with
    // "ORDER BY A.CODIGO ASC".
    r.Resultado = cuerpo + QLatin1String("\r\nORDER BY ") + sinPuntoYComaFinal(o.OrdenActual);
    return r;
}

QString qvExpresionOrden(const QString& campos, bool descendente)
{
    const QString d = descendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // Each comma gains the direction before it, and the end gains the direction plus ';':
    // "A.CODIGO,A.NOMBRE" descending gives "A.CODIGO DESC,A.NOMBRE DESC;".
    return QString(campos).replace(QLatin1Char(','), d + QLatin1Char(',')) + d + QLatin1Char(';');
}

bool qvOrdenValido(const QString& orden, const QStringList& columnas)
{
    // Only one trailing ';' is removed, so a text ending in ";;" keeps one and fails the item
    // match; a blank text is refused.
    QString s = orden.trimmed();
    if (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    if (s.trimmed().isEmpty())
        return false;
    // An item is one name, optionally qualified once as "ALIAS.NAME", then an optional ASC or DESC
    // in any case; function calls or numbers do not match.
    static const QRegularExpression item(
        QStringLiteral(
            "^\\s*([A-Za-z_][A-Za-z0-9_$]*(?:\\.[A-Za-z_][A-Za-z0-9_$]*)?)(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& parte : s.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(parte);
        // The bare name, without its direction, must be in `columnas` ignoring case: "a.codigo
        // desc, NOMBRE" passes when the list holds "A.CODIGO" and "NOMBRE", while the empty item
        // of "A.CODIGO," fails.
        if (!m.hasMatch() || !columnas.contains(m.captured(1), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QStringList qvColumnasOrdenables(const QStringList& lineasSql)
{
    QStringList r;
    static const QRegularExpression nombre(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    // Each line is trimmed and loses a leading "SELECT "; the walk stops at the first line that
    // starts with "FROM ".
    for (QString l : lineasSql) {
        l = l.trimmed();
        if (l.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive))
            l = l.mid(7);
        if (l.startsWith(QLatin1String("FROM "), Qt::CaseInsensitive))
            break;
        // Strips a leading DISTINCT and FIRST n, so "SELECT FIRST 100 A.CODIGO," leaves
        // "A.CODIGO,", whose empty last item matches nothing.
        static const QRegularExpression first(QStringLiteral("^\\s*(DISTINCT\\s+)?(FIRST\\s+\\S+\\s+)?"),
                                              QRegularExpression::CaseInsensitiveOption);
        l.remove(first);
        for (QString item : l.split(QLatin1Char(','))) {
            item = item.trimmed();
            // "A.NOMBRE AS NOMBREART" splits into "A.NOMBRE" and "NOMBREART", and both are added;
            // a qualified expression without an alias also adds its bare column, so "A.CODIGO"
            // gives "A.CODIGO" and "CODIGO".
            const int as = int(item.indexOf(QLatin1String(" AS "), 0, Qt::CaseInsensitive));
            const QString expr = (as >= 0 ? item.left(as) : item).trimmed();
            const QString alias = as >= 0 ? item.mid(as + 4).trimmed() : QString();
            if (nombre.match(expr).hasMatch()) {
                r << expr;
                if (alias.isEmpty() && expr.contains(QLatin1Char('.')))
                    r << expr.section(QLatin1Char('.'), 1);
            }
            if (nombre.match(alias).hasMatch())
                r << alias;
        }
    }
    return r;
}

QList<TqvNodoArbol> qvConstruirArbol(const QList<TqvFilaArbol>& filas)
{
    QList<TqvNodoArbol> r;
    QString anterior;
    for (const TqvFilaArbol& f : filas) {
        const QString clave = f.codigoPadre + QLatin1String(" - ") + f.nombrePadre;
        // A node starts whenever the parent key differs from the previous row's, so rows must come
        // sorted by parent, as the tree statements' ORDER BY gives; a parent that reappears after
        // another parent becomes a second node.
        if (r.isEmpty() || clave != anterior)
            r.append({clave, {}});
        r.last().familias << QLatin1Char(' ') + f.nombreFamilia;
        anterior = clave;
    }
    return r;
}

QString qvNombreTrasGuion(const QString& texto)
{
    // " - " is tried first: "01 - Pinturas - Esmaltes" gives "Pinturas - Esmaltes". Without it,
    // the first bare '-' splits, so "01-Pinturas" gives "Pinturas"; a text with neither comes back
    // trimmed.
    const int p = int(texto.indexOf(QLatin1String(" - ")));
    if (p >= 0)
        return texto.mid(p + 3).trimmed();
    const int g = int(texto.indexOf(QLatin1Char('-')));
    return (g >= 0 ? texto.mid(g + 1) : texto).trimmed();
}

QString qvMayusculasAscii(const QString& texto)
{
    QString r = texto;
    // Only a to z move, 32 code points down to A to Z; every other character stays as it is, so
    // "pañuelo" gives "PAñUELO".
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString qvSentenciaArbolArticulos(bool grupos)
{
    // `grupos` picks the family-group tree, otherwise the activity tree. Both return parent code
    // and name, then family code and name, ordered by parent code and then family code, which
    // keeps each parent's families together for qvConstruirArbol.
    if (grupos)
        return QStringLiteral(
            "SELECT \n\r     GRUPOSFAMILIAS.CODIGO AS CODIGOGRUPO, \n\r     GRUPOSFAMILIAS.NOMBRE AS "
            "NOMBREGRUPO, \n\r"
            "     FAMILIASARTICULOS.CODIGO AS CODIGOFAMILIA, \n\r     FAMILIASARTICULOS.NOMBRE AS "
            "NOMBREFAMILIA "
            "\n\r"
            "  FROM GRUPOSFAMILIAS \n\r  INNER JOIN FAMILIASARTICULOS \n\r"
            "  ON (GRUPOSFAMILIAS.IDGRUPOSFAMILIAS = FAMILIASARTICULOS.GRUPOFAMILIA) \n\r"
            "  ORDER BY GRUPOSFAMILIAS.CODIGO, FAMILIASARTICULOS.CODIGO ASC");
    return QStringLiteral(
        "SELECT \n\r     ACTIVIDADESARTICULOS.CODIGO AS CODIGOACTIVIDAD, \n\r"
        "     ACTIVIDADESARTICULOS.NOMBRE AS NOMBREACTIVIDAD, \n\r     FAMILIASARTICULOS.CODIGO AS "
        "CODIGOFAMILIA, \n\r"
        "     FAMILIASARTICULOS.NOMBRE AS NOMBREFAMILIA \n\r  FROM ACTIVIDADESARTICULOS \n\r"
        "  INNER JOIN FAMILIASARTICULOS \n\r"
        "  ON (ACTIVIDADESARTICULOS.IDACTIVIDADESARTICULOS = FAMILIASARTICULOS.ACTIVIDAD) \n\r"
        "  ORDER BY ACTIVIDADESARTICULOS.CODIGO, FAMILIASARTICULOS.CODIGO ASC");
}

QString qvSentenciaFamiliasArticulos()
{
    return QStringLiteral("SELECT \n\r     FAMILIASARTICULOS.CODIGO AS CODIGOFAMILIA, \n\r"
                          "     FAMILIASARTICULOS.NOMBRE AS NOMBREFAMILIA \n\r"
                          "  FROM FAMILIASARTICULOS \n\r"
                          "  ORDER BY FAMILIASARTICULOS.CODIGO ASC");
}

QString qvSentenciaAlmacenesArticulos()
{
    return QStringLiteral("SELECT IDALMACENES, CODIGO, NOMBRE FROM ALMACENES ORDER BY NOMBRE ASC");
}

QString qvSentenciaTarifasArticulos()
{
    return QStringLiteral("SELECT CODIGO, NOMBRE FROM TARIFAS ORDER BY CODIGO ASC");
}
