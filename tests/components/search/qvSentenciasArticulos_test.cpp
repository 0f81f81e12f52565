/*
 * Tests the pure functions that build article searches. qvAnalizarArticulos reads a SELECT given
 * as lines and derives the code and name columns, the aliases and the ORDER/GROUP lines. That
 * result, together with TqvOpcionesArticulos, goes to qvConstruirSQLArticulos, which returns the
 * final statement, a COUNT wrapper and the parameters to bind. The other tests check order
 * expressions against the columns that can be sorted, and the tree nodes built from rows of parent
 * code, parent name, family code and family name.
 */
#include "components/search/qvSentenciasArticulos.h"
#include <gtest/gtest.h>

namespace {

// The statement aliases its columns, joins a table whose name contains ARTICULOS, and ends with
// its own ORDER BY line.
const QStringList kSql = {"SELECT A.CODIGO AS CODIGOARTICULO,",
                          "  A.NOMBRE AS NOMBREARTICULO,",
                          "  FA.NOMBRE AS FAMILIA_NOMBRE",
                          "FROM ARTICULOS A",
                          "LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = A.FAMILIA)",
                          "ORDER BY A.NOMBRE"};

QString par(const TqvSentenciaArticulos& s, const QString& nombre)
{
    for (const auto& p : s.parametros)
        if (p.first == nombre)
            return p.second.toString();
    return QStringLiteral("<none>");
}

} // namespace

TEST(AnalisisArticulos, NombresDerivadosDeLaSentencia)
{
    const TqvAnalisisArticulos a = qvAnalizarArticulos(kSql);
    // The code and name come from the first two select lines, with the "AS" alias dropped.
    EXPECT_EQ(a.CampoCodigo, "A.CODIGO");
    EXPECT_EQ(a.CampoNombre, "A.NOMBRE");
    EXPECT_EQ(a.AliasFrom, "A");
    EXPECT_EQ(a.AliasArticulos, "A"); // FAMILIASARTICULOS is not the ARTICULOS line
    EXPECT_EQ(a.LineaOrder, "ORDER BY A.NOMBRE");
    EXPECT_TRUE(a.LineasSQL.last().isEmpty());

    // FIRST 50, the trailing comma and space, and the "AS N" alias are all stripped. The articles
    // alias comes from an INNER JOIN whose ON clause is on the next line.
    const TqvAnalisisArticulos b = qvAnalizarArticulos(
        {"SELECT FIRST 50 CA.CODIGOARTICULO, ", "CA.NOMBRE2 AS N,", "FROM CONSULTAS CA",
         "INNER JOIN ARTICULOS AR", "ON (AR.IDARTICULOS = CA.ARTICULO)", "GROUP BY 1, 2"});
    EXPECT_EQ(b.CampoCodigo, "CA.CODIGOARTICULO");
    EXPECT_EQ(b.CampoNombre, "CA.NOMBRE2"); // a digit belongs to the column name
    EXPECT_EQ(b.AliasFrom, "CA");
    EXPECT_EQ(b.AliasArticulos, "AR");
    EXPECT_EQ(b.LineaGroup, "GROUP BY 1, 2");
    // With no alias, the table name itself serves as the articles alias.
    EXPECT_EQ(qvAnalizarArticulos({"SELECT CODIGO,", "NOMBRE", "FROM ARTICULOS"}).AliasArticulos,
              "ARTICULOS");
}

TEST(ConstruirSQLArticulos, TablaDeCasos)
{
    struct Caso {
        const char* nombre;
        QStringList sql;
        TqvOpcionesArticulos o;
        QStringList contiene;   // pieces of the result statement
        QStringList noContiene; // pieces it must not hold
        QString ParBuscar;
    };
    // Repeated values are allowed by default, so DISTINCT is added only in the cases that clear
    // this flag.
    auto op = [](int modo, const char* texto) {
        TqvOpcionesArticulos o;
        o.ModoBusqueda = modo;
        o.TextoBuscar = QString::fromUtf8(texto);
        o.CampoCodigo = "A.CODIGO";
        o.CampoNombre = "A.NOMBRE";
        o.Incluir_Valores_Repetidos = true;
        return o;
    };
    const QStringList conWhere = {"SELECT A.CODIGO,", "A.NOMBRE", "FROM ARTICULOS A",
                                  "WHERE (A.USOVENTA = 1)"};
    std::vector<Caso> casos;
    // kSql has no WHERE, so the condition opens one. Mode 0 tries the raw, uppercase and lowercase
    // patterns, replaces the statement's order with code ascending, and "ab" becomes "%ab%".
    casos.push_back({"sin WHERE: la condición abre el WHERE",
                     kSql,
                     op(0, "ab"),
                     {"\r\nWHERE ((A.CODIGO LIKE CAST(:ParBuscar AS VARCHAR(1000))) OR (UPPER(A.CODIGO) LIKE "
                      "CAST(:ParBuscarMay AS VARCHAR(1000))) OR "
                      "(A.CODIGO LIKE CAST(:ParBuscarMin AS VARCHAR(1000))))",
                      "\r\nORDER BY A.CODIGO ASC"},
                     {"AND ((", ";"},
                     "%ab%"});
    // An existing WHERE is continued with AND on a new line, never a second WHERE. Empty text
    // still binds "%%".
    casos.push_back({"con WHERE: la condición sigue con AND",
                     conWhere,
                     op(1, ""),
                     {"WHERE (A.USOVENTA = 1)\r\nAND ((A.NOMBRE LIKE CAST(:ParBuscar AS VARCHAR(1000)))"},
                     {"WHERE (A.USOVENTA = 1)\r\nWHERE"},
                     "%%"});
    // Mode 2 applies UPPER to both the column and the parameter in each of the seven columns, so
    // no separate uppercase parameter is bound.
    casos.push_back(
        {"tipo 2: las siete columnas",
         kSql,
         op(2, "x"),
         {"((UPPER(A.CODIGO) LIKE UPPER(CAST(:ParBuscar AS VARCHAR(1000)))) OR (UPPER(A.NOMBRE) LIKE "
          "UPPER(CAST(:ParBuscar AS VARCHAR(1000)))) OR "
          "(UPPER(A.NOMBRELARGO) LIKE UPPER(CAST(:ParBuscar AS VARCHAR(1000)))) OR (UPPER(A.OBSERVACIONES) "
          "LIKE "
          "UPPER(CAST(:ParBuscar AS VARCHAR(1000)))) OR (UPPER(A.REFERENCIAPROVEEDOR) LIKE "
          "UPPER(CAST(:ParBuscar AS VARCHAR(1000)))) OR "
          "(UPPER(A.PARTNUMBER) LIKE UPPER(CAST(:ParBuscar AS VARCHAR(1000)))) OR (UPPER(A.CODIGOEAN) LIKE "
          "UPPER(CAST(:ParBuscar AS VARCHAR(1000)))))"},
         {":ParBuscarMay"},
         "%x%"});
    {
        // The saved order is used without its semicolon and replaces the default code order.
        TqvOpcionesArticulos o = op(1, "n");
        o.OrdenActual = "NOMBREARTICULO DESC;";
        casos.push_back({"orden descendente guardado",
                         kSql,
                         o,
                         {"\r\nORDER BY NOMBREARTICULO DESC"},
                         {"A.CODIGO ASC"},
                         "%n%"});
    }
    {
        // Mode 3 filters by the tree node's name, ignores the text and binds no ParBuscar. The
        // alias is AC for an activity node and GRF when ArbolGrupo is set.
        TqvOpcionesArticulos o = op(3, "ignorado");
        o.NombreFiltro = "ALIMENTACION";
        casos.push_back({"nodo de actividad",
                         kSql,
                         o,
                         {"WHERE (UPPER(AC.NOMBRE) = UPPER(:ParNombreFiltro))"},
                         {":ParBuscar"},
                         "<none>"});
        o.ArbolGrupo = true;
        casos.push_back({"nodo de grupo",
                         kSql,
                         o,
                         {"WHERE (UPPER(GRF.NOMBRE) = UPPER(:ParNombreFiltro))"},
                         {},
                         "<none>"});
        // Mode 4 filters by family. "Todas" leaves a placeholder WHERE (1=1) and binds no
        // parameter.
        o.ModoBusqueda = 4;
        o.NombreFiltro = "LACTEOS";
        casos.push_back(
            {"familia", kSql, o, {"WHERE (UPPER(FA.NOMBRE) = UPPER(:ParNombreFiltro))"}, {}, "<none>"});
        o.NombreFiltro = "Todas";
        casos.push_back(
            {"Todas: sin condición de familia", kSql, o, {"WHERE (1=1)"}, {"FA.NOMBRE)", ":Par"}, "<none>"});
    }
    {
        // DISTINCT is inserted right after "SELECT ", which gives two spaces. The code column is
        // found whatever its case, and an existing DISTINCT is not written twice.
        TqvOpcionesArticulos o = op(0, "");
        o.Incluir_Valores_Repetidos = false;
        casos.push_back({"DISTINCT delante del código",
                         kSql,
                         o,
                         {"SELECT  DISTINCT A.CODIGO AS CODIGOARTICULO,"},
                         {},
                         "%%"});
        o.CampoCodigo = "a.codigo";
        casos.push_back({"DISTINCT con el código en minúsculas",
                         {"SELECT a.codigo,", "a.nombre", "FROM ARTICULOS a"},
                         o,
                         {"SELECT  DISTINCT a.codigo,"},
                         {},
                         "%%"});
        casos.push_back({"DISTINCT ya escrito",
                         {"SELECT DISTINCT A.CODIGO,", "A.NOMBRE", "FROM ARTICULOS A"},
                         o,
                         {"SELECT DISTINCT A.CODIGO,"},
                         {"DISTINCT  DISTINCT", " DISTINCT  "},
                         "%%"});
    }
    {
        // An aggregate code column gets no LIKE search. The company filter and the discontinued
        // filter are joined as WHERE and then AND, and both come before GROUP BY and ORDER BY.
        TqvOpcionesArticulos o = op(0, "");
        o.CampoCodigo = "MAX(A.FECHAALTA)";
        o.Filtrar_por_Empresa = true;
        o.ValorGrupoEmpresas = 3;
        o.Es_Tabla_Articulos = true;
        casos.push_back(
            {"agregado: sin búsqueda, los filtros se unen bien",
             {"SELECT MAX(A.FECHAALTA),", "A.NOMBRE", "FROM ARTICULOS A", "GROUP BY A.NOMBRE"},
             o,
             {"\r\nWHERE (A.Empresa = 3)\r\nAND (A.DESCATALOGADO = 0)\r\nGROUP BY A.NOMBRE\r\nORDER BY"},
             {"LIKE"},
             "<none>"});
        // When the name line is the supplier reference, rows with a null code also match. Showing
        // discontinued articles drops the DESCATALOGADO condition.
        o.CampoCodigo = "A.CODIGO";
        o.Filtrar_por_Empresa = false;
        o.Filtrar_por_Grupo_de_Empresas = true;
        o.VerDescatalogados = true;
        o.Es_Compras = true;
        casos.push_back({"compras con referencia de proveedor: también sin código",
                         {"SELECT A.CODIGO,", "A.REFERENCIAPROVEEDOR", "FROM ARTICULOS A"},
                         o,
                         {"OR (A.CODIGO IS NULL))", "AND (A.GrupoEmpresas = 3)"},
                         {"DESCATALOGADO"},
                         "%%"});
    }
    // Wildcards and quotes are never written into the statement. The whole text goes into the
    // parameter, wrapped in %.
    casos.push_back(
        {"comodines y comillas viajan como parámetro", kSql, op(1, "50%_d'e\""), {}, {"50%"}, "%50%_d'e\"%"});

    // Each case is checked for its wanted and unwanted pieces, its ParBuscar value, and a count
    // wrapped as a COUNT(*) subselect with no ORDER BY.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TqvSentenciaArticulos s = qvConstruirSQLArticulos(qvAnalizarArticulos(c.sql), c.o, 3);
        for (const QString& p : c.contiene)
            EXPECT_TRUE(s.Resultado.contains(p))
                << s.Resultado.toStdString() << "\n-- missing: " << p.toStdString();
        for (const QString& p : c.noContiene)
            EXPECT_FALSE(s.Resultado.contains(p))
                << s.Resultado.toStdString() << "\n-- unwanted: " << p.toStdString();
        EXPECT_EQ(par(s, "ParBuscar"), c.ParBuscar);
        EXPECT_TRUE(s.Contar.startsWith("SELECT COUNT(*) AS CONTADOR FROM (")) << s.Contar.toStdString();
        EXPECT_FALSE(s.Contar.contains("ORDER BY"));
    }
    // The upper and lower patterns of a one-column search.
    const TqvSentenciaArticulos s = qvConstruirSQLArticulos(qvAnalizarArticulos(kSql), op(1, "Ñu"), 3);
    // Case mapping here covers non-ASCII letters, so "Ñu" gives "%ÑU%" and "%ñu%".
    EXPECT_EQ(par(s, "ParBuscarMay"), "%ÑU%");
    EXPECT_EQ(par(s, "ParBuscarMin"), "%ñu%");
}

TEST(OrdenArticulos, ExpresionYTextoGuardado)
{
    // Adds the direction to each comma-separated column and ends the result with ";".
    EXPECT_EQ(qvExpresionOrden("NOMBRE", false), "NOMBRE ASC;");
    EXPECT_EQ(qvExpresionOrden("A,B", true), "A DESC,B DESC;");

    // Both the raw column expressions and their aliases can be sorted on.
    const QStringList columnas = qvColumnasOrdenables(kSql);
    EXPECT_TRUE(columnas.contains("A.CODIGO"));
    EXPECT_TRUE(columnas.contains("NOMBREARTICULO"));
    EXPECT_TRUE(columnas.contains("FAMILIA_NOMBRE"));
    // Valid orders may use any case, an optional direction, one trailing semicolon and several
    // columns. Empty text, unknown columns, a second statement, ";;", a subquery and an unknown
    // direction word are all rejected.
    const struct {
        const char* orden;
        bool valido;
    } casos[] = {{"A.CODIGO ASC;", true},
                 {"nombrearticulo desc;", true},
                 {"A.CODIGO, NOMBREARTICULO DESC", true},
                 {"", false},
                 {"OTRA ASC;", false},
                 {"A.CODIGO; DELETE FROM ARTICULOS", false},
                 {"A.CODIGO ASC;;", false},
                 {"(SELECT 1 FROM RDB$DATABASE)", false},
                 {"A.CODIGO SIDEWAYS", false}};
    for (const auto& c : casos)
        EXPECT_EQ(qvOrdenValido(c.orden, columnas), c.valido) << c.orden;
}

TEST(ArbolArticulos, NodosDesdeLasFilasYNombres)
{
    // Rows are grouped only while the parent stays the same, and each family name keeps a leading
    // space.
    const QList<TqvNodoArbol> n = qvConstruirArbol({{"01", "ALIMENTACION", "ACE", "Aceites"},
                                                    {"01", "ALIMENTACION", "LAC", "Lácteos"},
                                                    {"02", "ALTA-GAMA", "ELE", "Electro"},
                                                    {"01", "ALIMENTACION", "PAN", "Pan"}});
    ASSERT_EQ(n.size(), 3); // a parent coming back after another starts a node of its own
    EXPECT_EQ(n[0].texto, "01 - ALIMENTACION");
    EXPECT_EQ(n[0].familias, (QStringList{" Aceites", " Lácteos"}));
    EXPECT_EQ(n[1].familias, (QStringList{" Electro"}));
    EXPECT_EQ(n[2].familias, (QStringList{" Pan"}));
    EXPECT_TRUE(qvConstruirArbol({}).isEmpty());

    // Takes the text after the first " - " with spaces around it. A bare hyphen, as in "ALTA-GAMA"
    // or "A-1", does not split.
    EXPECT_EQ(qvNombreTrasGuion("01 - ALIMENTACION"), "ALIMENTACION");
    EXPECT_EQ(qvNombreTrasGuion("02 - ALTA-GAMA"), "ALTA-GAMA"); // the whole name
    EXPECT_EQ(qvNombreTrasGuion("A-1 - HOGAR - JARDIN"), "HOGAR - JARDIN");
    // Only ASCII letters are raised to uppercase, so "á" and "ñ" stay unchanged.
    EXPECT_EQ(qvMayusculasAscii("ace - Lácteos ñ"), "ACE - LáCTEOS ñ");
}
