/*
 * Checks the helpers that take a lookup SELECT apart and build the search statement from it. They
 * cover the column scanners, the analysis that lifts the FROM table, alias, GROUP BY and ORDER BY
 * out of the lines, the builder that adds DISTINCT, the search filter, company conditions and LIKE
 * parameters, the count wrapper and the rewriting of the ORDER BY line. Analysis comes first in
 * every build, and its result goes to the builder together with the options. Most cases compare
 * whole strings, so blanks and CRLF joins are part of what is checked. The last test runs the
 * built statements on a temporary database and checks that the count agrees with the rows fetched.
 */
#include "FbTestDb.h"
#include "components/lookup/qvSentenciasBusqueda.h"
#include <gtest/gtest.h>

namespace {

// Search condition the builder writes for a code column: the column is matched against the typed
// text, its upper-case form over UPPER(column) and its lower-case form over the column written in
// lower case, inside an inner group that the purchases option extends; the trailing blank is part
// of the expected text.
const QString kFiltroCodigo = QStringLiteral("( ( (CODIGO LIKE CAST(:ParBuscar AS VARCHAR(1000))) OR "
                                             "(UPPER(CODIGO) LIKE CAST(:ParBuscarMay AS VARCHAR(1000))) OR "
                                             "(codigo LIKE CAST(:ParBuscarMin AS VARCHAR(1000)))) ) ");

// One scanner case: the input line and the column expected from it, empty when the scanner finds
// none.
struct CasoColumnas {
    const char* linea;
    const char* esperado;
};

} // namespace

TEST(ScanColumnas, CodigoYNombre)
{
    // The code scanner reads the first column after SELECT in any case: it skips FIRST n, stops at
    // a comma or at AS, keeps a table qualifier and a whole call such as MAX(CODIGO), and a line
    // without SELECT gives an empty result.
    const CasoColumnas codigos[] = {
        {"SELECT CODIGO,", "CODIGO"},
        {"SELECT CodigoCaja, ", "CodigoCaja"},
        {"SELECT C.CODIGOPOSTAL,", "C.CODIGOPOSTAL"},
        {"SELECT FIRST 50 CODIGO, NOMBRE", "CODIGO"},
        {"SELECT CODIGO AS COD, NOMBRE", "CODIGO"},
        {"SELECT MAX(CODIGO) as M,", "MAX(CODIGO)"},
        {"  select CODIGO, NOMBRE", "CODIGO"}, // found where it stands, in any case
        {"CODIGO, NOMBRE", ""},
    };
    for (const auto& c : codigos)
        EXPECT_EQ(qvCampoCodigoScan(QString::fromUtf8(c.linea)), QString::fromUtf8(c.esperado)) << c.linea;

    // The name scanner reads from the start of the line, skips leading blanks, stops at a comma,
    // at a blank before AS, at an opening parenthesis or at a non-ASCII letter, and joins a
    // qualifier to its column across a blank, so "C. CODIGOPOSTAL" gives "C.CODIGOPOSTAL".
    const CasoColumnas nombres[] = {
        {"NOMBRE", "NOMBRE"},
        {"NombreCaja,", "NombreCaja"},
        {"  A.NOMBRE AS N,", "A.NOMBRE"},
        {"C. CODIGOPOSTAL", "C.CODIGOPOSTAL"},
        {"DIRECCION2, X", "DIRECCION2"}, // digits are part of the name
        {"UPPER(NOMBRE)", "UPPER"},
        {"A.AÑO", "A.A"}, // an unquoted column name is ASCII
    };
    for (const auto& c : nombres)
        EXPECT_EQ(qvCampoNombreScan(QString::fromUtf8(c.linea)), QString::fromUtf8(c.esperado)) << c.linea;
}

TEST(ScanColumnas, TablaAliasYLineasApartadas)
{
    // The ORDER BY line carries a semicolon and a trailing blank, and GROUP BY sits between FROM
    // and ORDER BY, so both lines are found whatever follows them.
    const TqvAnalisisScan a = qvAnalizarScan({"SELECT CodigoCaja, ", "NombreCaja,", "FROM Cajas C",
                                              "GROUP BY CodigoCaja, NombreCaja",
                                              "ORDER BY Tienda, CodigoCaja; "});
    EXPECT_EQ(a.TablaFrom, "Cajas");
    // The alias keeps the blank that separates it from the table name.
    EXPECT_EQ(a.AliasFrom, " C");
    EXPECT_EQ(a.LineaGroup, "GROUP BY CodigoCaja, NombreCaja");
    EXPECT_EQ(a.LineaOrder, "ORDER BY Tienda, CodigoCaja; ");
    // Lifted GROUP BY and ORDER BY lines stay behind as empty strings, so LineasSQL keeps one
    // entry per input line, five here.
    EXPECT_EQ(a.LineasSQL, (QStringList{"SELECT CodigoCaja, ", "NombreCaja,", "FROM Cajas C", "", ""}));

    const TqvAnalisisScan b = qvAnalizarScan({"SELECT CODIGO,", "NOMBRE", "FROM TARIFAS "});
    EXPECT_EQ(b.TablaFrom, "TARIFAS");
    // The trailing blank after TARIFAS is dropped from both the table and the alias.
    EXPECT_EQ(b.AliasFrom, "TARIFAS"); // no alias: the table name
}

TEST(ScanSentencia, TablaDeCasos)
{
    const QStringList tarifas{"SELECT CODIGO,", "NOMBRE", "FROM TARIFAS"};
    struct Caso {
        const char* nombre;
        QStringList sql;
        TqvOpcionesScan o;
        QString resultado;
    };
    // Builds options for mode 0, search by code, or mode 1, search by name, as the case names
    // show, with repeated values left out unless asked and the searched fields fixed to CODIGO and
    // NOMBRE.
    auto op = [](int modo, bool repetidos = false) {
        TqvOpcionesScan o;
        o.ModoBusqueda = modo;
        o.Incluir_Valores_Repetidos = repetidos;
        o.CampoCodigo = QStringLiteral("CODIGO");
        o.CampoNombre = QStringLiteral("NOMBRE");
        return o;
    };
    std::vector<Caso> casos;
    // With repeated values left out, DISTINCT goes in after SELECT with two blanks, lines are
    // joined by CRLF, WHERE is followed by two blanks, and a statement with no ORDER BY of its own
    // is ordered by the searched column.
    casos.push_back({"codigo, distinct", tarifas, op(0),
                     "SELECT  DISTINCT CODIGO,\r\nNOMBRE\r\nFROM TARIFAS\r\nWHERE  " + kFiltroCodigo +
                         "\r\nORDER BY CODIGO"});
    // With repeats kept there is no DISTINCT; mode 1 filters and orders by NOMBRE, and the name
    // condition has one group fewer than the code one and no trailing blank.
    casos.push_back({"nombre, repetidos", tarifas, op(1, true),
                     "SELECT CODIGO,\r\nNOMBRE\r\nFROM TARIFAS\r\nWHERE  ( (NOMBRE LIKE CAST(:ParBuscar AS "
                     "VARCHAR(1000))) OR "
                     "(UPPER(NOMBRE) LIKE CAST(:ParBuscarMay AS VARCHAR(1000))) OR (nombre LIKE "
                     "CAST(:ParBuscarMin AS VARCHAR(1000))) )\r\nORDER BY NOMBRE"});
    {
        // An existing WHERE is extended with AND rather than opened again; the company filter
        // takes the alias A and the value 7, the article option adds the discontinued condition,
        // and the statement's own ORDER BY line closes the text in place of a generated one.
        TqvOpcionesScan o = op(0, true);
        o.Filtrar_por_Empresa = true;
        o.ValorGrupoEmpresas = 7;
        o.Es_Tabla_Articulos = true;
        casos.push_back(
            {"where, empresa, descatalogados, order propio",
             {"SELECT CODIGO,", "NOMBRE", "FROM ARTICULOS A", "WHERE (USOVENTA = 1) ", "ORDER BY NOMBRE;"},
             o,
             "SELECT CODIGO,\r\nNOMBRE\r\nFROM ARTICULOS A\r\n\r\nWHERE (USOVENTA = 1) \r\n\r\nAND " +
                 kFiltroCodigo +
                 "\r\n AND ( A.Empresa = 7)\r\nAND (A.DESCATALOGADO = 0)\r\nORDER BY NOMBRE;"});
    }
    {
        TqvOpcionesScan o = op(0, true);
        // An aggregate as the code column gets no LIKE condition, and with no alias the group
        // filter is qualified by the table name T; the GROUP BY line comes back after WHERE and
        // before the generated ORDER BY.
        o.CampoCodigo = QStringLiteral("MAX(CODIGO)");
        o.Filtrar_por_Grupo_de_Empresas = true;
        o.ValorGrupoEmpresas = 3;
        // Without the search filter the company filter opens the WHERE itself.
        casos.push_back({"max sin filtro",
                         {"SELECT MAX(CODIGO),", "NOMBRE", "FROM T", "GROUP BY NOMBRE"},
                         o,
                         "SELECT MAX(CODIGO),\r\nNOMBRE\r\nFROM T\r\n\r\n WHERE (T.GrupoEmpresas = 3)\r\n"
                         "GROUP BY NOMBRE\r\nORDER BY MAX(CODIGO)"});
    }
    {
        TqvOpcionesScan o = op(0, true);
        // Purchases add (CODIGO IS NULL) inside the code condition, so rows without a code match
        // whatever is typed.
        o.Es_Compras = true;
        casos.push_back({"compras sin codigo",
                         {"SELECT CODIGO,", "REFERENCIA_PROVEEDOR", "FROM R"},
                         o,
                         "SELECT CODIGO,\r\nREFERENCIA_PROVEEDOR\r\nFROM R\r\nWHERE  ( ( (CODIGO LIKE "
                         "CAST(:ParBuscar AS VARCHAR(1000))) OR "
                         "(UPPER(CODIGO) LIKE CAST(:ParBuscarMay AS VARCHAR(1000))) OR (codigo LIKE "
                         "CAST(:ParBuscarMin AS VARCHAR(1000))) OR (CODIGO IS NULL)) ) "
                         "\r\nORDER BY CODIGO"});
    }
    // A DISTINCT already written, even in lower case, is recognised and not added a second time.
    casos.push_back(
        {"distinct ya puesto",
         {"select distinct CODIGO,", "NOMBRE", "FROM T"},
         op(0),
         "select distinct CODIGO,\r\nNOMBRE\r\nFROM T\r\nWHERE  " + kFiltroCodigo + "\r\nORDER BY CODIGO"});

    // Every case is analysed and then built, and the whole statement is compared.
    for (const Caso& c : casos) {
        const TqvAnalisisScan a = qvAnalizarScan(c.sql);
        const TqvSentenciaScan s = qvConstruirSQLScan(a, c.o, 2);
        EXPECT_EQ(s.Resultado, c.resultado) << c.nombre;
    }
}

TEST(ScanSentencia, ParametrosPorModo)
{
    const TqvAnalisisScan a = qvAnalizarScan({"SELECT CODIGO,", "NOMBRE", "FROM T"});
    TqvOpcionesScan o;
    o.CampoCodigo = a.CampoCodigo;
    o.CampoNombre = a.CampoNombre;
    o.TextoBuscar = QStringLiteral("Cañón");
    o.ModoBusqueda = 0;
    // Mode 0 appends % to each form of the text, a prefix search; the upper- and lower-case forms
    // convert the accented letters too, and conFiltro reports that a condition was added.
    TqvSentenciaScan s = qvConstruirSQLScan(a, o, 2);
    EXPECT_TRUE(s.conFiltro);
    EXPECT_EQ(s.parametros.ParBuscar, QStringLiteral("Cañón%"));
    EXPECT_EQ(s.parametros.ParBuscarMay, QStringLiteral("CAÑÓN%"));
    EXPECT_EQ(s.parametros.ParBuscarMin, QStringLiteral("cañón%"));
    // Mode 2 wraps each form in %, a contains search.
    o.ModoBusqueda = 2;
    s = qvConstruirSQLScan(a, o, 2);
    EXPECT_EQ(s.parametros.ParBuscar, QStringLiteral("%Cañón%"));
    EXPECT_EQ(s.parametros.ParBuscarMin, QStringLiteral("%cañón%"));
}

TEST(ScanSentencia, ContarSobreLaSentenciaComoTablaDerivada)
{
    // The trailing "; " is dropped and the statement becomes derived table QVCONTAR with its two
    // output columns named C1 and C2, so COUNT(*) counts the rows the grouped statement lists, not
    // the rows behind the groups.
    EXPECT_EQ(
        qvSentenciaContar("SELECT A, B FROM T\r\nGROUP BY A, B; ", 2),
        "SELECT COUNT(*) AS CONTADOR FROM (\r\nSELECT A, B FROM T\r\nGROUP BY A, B\r\n) QVCONTAR (C1, C2)");
}

TEST(ScanSentencia, OrdenarSustituyeLaUltimaLineaOrderMenosLaPrimera)
{
    QStringList l{"SELECT ORDERS,", "NOMBRE", "FROM T", "ORDER BY NOMBRE", ""};
    // The ORDER BY line is replaced, with each listed field marked DESC and a semicolon added; the
    // first line, whose ORDERS column contains the word, stays as it is.
    EXPECT_TRUE(qvOrdenarLineas(l, QStringLiteral("CODIGO, NOMBRE"), true));
    EXPECT_EQ(l[3], "ORDER BY CODIGO DESC, NOMBRE DESC;");
    QStringList sinOrder{"SELECT ORDERS,", "NOMBRE"};
    // With no ORDER BY line the call returns false and leaves the list unchanged.
    EXPECT_FALSE(qvOrdenarLineas(sinOrder, QStringLiteral("X"), false));
    EXPECT_EQ(sinOrder[0], "SELECT ORDERS,");
}

// The built statements run on the engine: the count matches the rows listed, DISTINCT and
// GROUP BY included, and the typed text goes in as a parameter.
TEST(ScanSentencia, ElMotorLasEjecutaYElRecuentoCoincide)
{
    testsupport::TempDatabase t;
    t.exec("CREATE TABLE ART (CODIGO VARCHAR(10), NOMBRE VARCHAR(30), EMPRESA INTEGER, "
           "DESCATALOGADO INTEGER)");
    // Six rows: A1 twice to exercise DISTINCT, B1 discontinued, B2 with both kinds of quote,
    // companies split between 1 and 2.
    fb::Statement ins(t.tr());
    ins.prepare("INSERT INTO ART VALUES (:C, :N, :E, :D)");
    const struct {
        const char* c;
        const char* n;
        int e;
        int d;
    } filas[] = {{"A1", "Castellana", 1, 0}, {"A1", "Castellana", 1, 0},   {"A2", "castillo", 1, 0},
                 {"B1", "Bravo", 1, 1},      {"B2", "O'Hara \"x\"", 2, 0}, {"A3", "Casa", 2, 0}};
    for (const auto& f : filas) {
        ins.setString("C", f.c);
        ins.setString("N", QString::fromUtf8(f.n));
        ins.setInt("E", f.e);
        ins.setInt("D", f.d);
        ins.execute();
    }
    // Commits while keeping open the transaction every statement below runs on.
    t.tr().commitRetaining();

    // Runs the listing statement, binding only the search parameters it declares, and collects the
    // first column; then runs the count statement, binding each of its parameters by name without
    // regard to case, with any other name taking ParBuscar, and stores CONTADOR in *contados.
    auto correr = [&t](const TqvSentenciaScan& s, int* contados) {
        fb::Statement r(t.tr());
        r.prepare(s.Resultado);
        for (const QString& p : {kParBuscar, kParBuscarMay, kParBuscarMin})
            if (r.hasParam(p))
                r.setString(p,
                            p == kParBuscar          ? s.parametros.ParBuscar
                                : p == kParBuscarMay ? s.parametros.ParBuscarMay
                                                     : s.parametros.ParBuscarMin);
        r.execute();
        QStringList filasLeidas;
        while (r.fetch())
            filasLeidas << r.value(0).toString();
        fb::Statement c(t.tr());
        c.prepare(s.Contar);
        for (const QString& p : c.paramNames())
            c.setString(p,
                        p.compare(kParBuscarMay, Qt::CaseInsensitive) == 0       ? s.parametros.ParBuscarMay
                            : p.compare(kParBuscarMin, Qt::CaseInsensitive) == 0 ? s.parametros.ParBuscarMin
                                                                                 : s.parametros.ParBuscar);
        c.execute();
        EXPECT_TRUE(c.fetch());
        *contados = int(c.value(QStringLiteral("CONTADOR")).toLongLong());
        return filasLeidas;
    };

    // The statement's own ORDER BY CODIGO keeps the expected lists in code order.
    const TqvAnalisisScan a = qvAnalizarScan({"SELECT CODIGO,", "NOMBRE", "FROM ART A", "ORDER BY CODIGO; "});
    TqvOpcionesScan o;
    o.CampoCodigo = a.CampoCodigo;
    o.CampoNombre = a.CampoNombre;
    int n = 0;

    // Repeats are left out by default, so A1 is listed once and the count over the derived table
    // also gives 5; B1 stays because the article option is off.
    o.ModoBusqueda = 0; // every row, repeated ones once
    QStringList r = correr(qvConstruirSQLScan(a, o, 2), &n);
    EXPECT_EQ(r, (QStringList{"A1", "A2", "A3", "B1", "B2"}));
    EXPECT_EQ(n, 5);

    // Castellana and castillo match through the upper-case term, Casa does not, and the duplicate
    // A1 still counts once.
    o.ModoBusqueda = 2; // contains "cast", any case
    o.TextoBuscar = QStringLiteral("cast");
    r = correr(qvConstruirSQLScan(a, o, 2), &n);
    EXPECT_EQ(r, (QStringList{"A1", "A2"}));
    EXPECT_EQ(n, 2);

    o.TextoBuscar = QStringLiteral("'Hara \""); // quotes are searched literally
    r = correr(qvConstruirSQLScan(a, o, 2), &n);
    EXPECT_EQ(r, (QStringList{"B2"}));

    // Company 1 with the article option leaves A1 and A2: B1 is discontinued, A3 and B2 belong to
    // company 2.
    o.ModoBusqueda = 0;
    o.TextoBuscar.clear();
    o.Filtrar_por_Empresa = true;
    o.ValorGrupoEmpresas = 1;
    o.Es_Tabla_Articulos = true;
    r = correr(qvConstruirSQLScan(a, o, 2), &n);
    EXPECT_EQ(r, (QStringList{"A1", "A2"}));
    EXPECT_EQ(n, 2);

    // Two groups, companies 1 and 2, come from the six rows.
    const TqvAnalisisScan g = qvAnalizarScan(
        {"SELECT EMPRESA,", "COUNT(*) AS N", "FROM ART", "GROUP BY EMPRESA"});
    TqvOpcionesScan og;
    og.Incluir_Valores_Repetidos = true;
    og.CampoCodigo = QStringLiteral("MIN(EMPRESA)"); // no filter on an aggregate
    r = correr(qvConstruirSQLScan(g, og, 2), &n);
    EXPECT_EQ(r.size(), 2);
    EXPECT_EQ(n, 2); // the groups listed, not the rows behind them
}
