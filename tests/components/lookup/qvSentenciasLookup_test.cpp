/*
 * Tests the helpers that read and extend a lookup's SELECT given as lines. One takes the key
 * column from the first line, one takes the qualifier from the FROM line, and one builds the
 * search statement. That statement adds a LIKE filter on the key, plus optional company or
 * company-group conditions, and an ORDER BY on the key unless one is already there. Lines are
 * joined with CR LF, and blank lines appear where sections were inserted.
 */
#include "components/lookup/qvSentenciasBusqueda.h"
#include <gtest/gtest.h>

TEST(LookupSentencia, ClaveYCalificador)
{
    EXPECT_EQ(qvObtenerColumnaClave("SELECT CODIGO,"), "CODIGO");
    // The alias after AS is dropped and the table prefix kept; with no SELECT at the start the
    // result is empty.
    EXPECT_EQ(qvObtenerColumnaClave("SELECT C.CODIGOPOSTAL as CP, X"), "C.CODIGOPOSTAL");
    EXPECT_EQ(qvObtenerColumnaClave("CODIGO,"), "");
    EXPECT_EQ(qvObtenerCalificador({"SELECT CODIGO,", "FROM TARIFAS"}), "TARIFAS");
    // With an alias, the qualifier is the alias with its leading space, not the table name.
    EXPECT_EQ(qvObtenerCalificador({"SELECT CODIGO,", "FROM CLIENTES C"}), " C");
}

TEST(LookupSentencia, TablaDeCasos)
{
    // The key is compared three ways: as typed, upper-cased against an upper-case value, and
    // against a lower-case value. Firebird treats unquoted codigo as the same column as CODIGO.
    const QString filtro = QStringLiteral("( ( (CODIGO LIKE CAST(:ParBuscar AS VARCHAR(1000))) OR "
                                          "(UPPER(CODIGO) LIKE CAST(:ParBuscarMay AS VARCHAR(1000))) OR "
                                          "(codigo LIKE CAST(:ParBuscarMin AS VARCHAR(1000)))) ) ");
    struct Caso {
        const char* nombre;
        QStringList sql;
        TqvOpcionesSinVentana o;
        QString esperado;
    };
    TqvOpcionesSinVentana nada;
    TqvOpcionesSinVentana empresa;
    empresa.Filtrar_por_Empresa = true;
    // The company condition is qualified with the alias C, giving C.Empresa = 12.
    empresa.ValorGrupoEmpresas = 12;
    TqvOpcionesSinVentana compras;
    compras.Es_Compras = true;
    compras.Filtrar_por_Grupo_de_Empresas = true;
    // The purchase option adds CODIGO IS NULL inside the filter, and the group option compares
    // R.GrupoEmpresas with -4.
    compras.ValorGrupoEmpresas = -4;
    // An existing WHERE gets the filter after AND, and an existing ORDER BY is kept with its
    // trailing "; ". With GROUP BY the filter goes before it. A MIN key gets neither filter nor
    // company condition, only ORDER BY MIN(CODIGO).
    const Caso casos[] = {
        {"sin where ni order",
         {"SELECT CODIGO,", "NOMBRE", "FROM TARIFAS"},
         nada,
         "SELECT CODIGO,\r\nNOMBRE\r\nFROM TARIFAS\r\nWHERE " + filtro + "\r\n\r\nORDER BY CODIGO"},
        {"where y order",
         {"SELECT CODIGO,", "FROM Cajas", "WHERE (TIENDA = :ParTienda)", "ORDER BY Tienda, CODIGO; "},
         nada,
         "SELECT CODIGO,\r\nFROM Cajas\r\nWHERE (TIENDA = :ParTienda)\r\n\r\nAND " + filtro +
             "\r\n\r\nORDER BY Tienda, CODIGO; "},
        {"group y empresa con alias",
         {"SELECT CODIGO,", "FROM CLIENTES C", "GROUP BY CODIGO"},
         empresa,
         "SELECT CODIGO,\r\nFROM CLIENTES C\r\n\r\nWHERE " + filtro +
             "AND ( C.Empresa = 12)\r\nGROUP BY CODIGO\r\nORDER BY CODIGO"},
        {"compras con referencia",
         {"SELECT CODIGO,", "REFERENCIAPROVEEDOR", "FROM R"},
         compras,
         "SELECT CODIGO,\r\nREFERENCIAPROVEEDOR\r\nFROM R\r\nWHERE ( ( (CODIGO LIKE CAST(:ParBuscar AS "
         "VARCHAR(1000))) OR "
         "(UPPER(CODIGO) LIKE "
         "CAST(:ParBuscarMay AS VARCHAR(1000))) OR (codigo LIKE CAST(:ParBuscarMin AS VARCHAR(1000))) OR "
         "(CODIGO IS NULL)) ) AND (R.GrupoEmpresas = "
         "-4)\r\n\r\nORDER BY CODIGO"},
        {"min sin filtro",
         {"SELECT MIN(CODIGO)", "FROM T"},
         empresa,
         "SELECT MIN(CODIGO)\r\nFROM T\r\n\r\nORDER BY MIN(CODIGO)"},
    };
    for (const Caso& c : casos) {
        const TqvSentenciaSinVentana s = qvConstruirSQLSinVentana(c.sql, c.o);
        EXPECT_EQ(s.texto, c.esperado) << c.nombre;
    }
}
