#pragma once
// Statement texts of the article search window, built from the caller's article statement
// (one clause per line: "SELECT [FIRST n] code,", the name column, further columns, a
// "FROM table [alias]" line, a line naming ARTICULOS with its alias, optional WHERE, GROUP
// BY and ORDER BY lines). Typed texts and chosen names travel as parameters; only column
// expressions of the caller's statement and of this window reach the text.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

inline const QString kParNombreFiltro = QStringLiteral("ParNombreFiltro");
inline const QString kOrdenInicialArticulos = QStringLiteral("A.CODIGO ASC;");

struct TqvAnalisisArticulos {
    QStringList LineasSQL; // the caller's lines, its ORDER and GROUP lines left empty
    QString LineaOrder, LineaGroup;
    QString TablaFrom, AliasFrom; // AliasFrom is the table name when the line has no alias
    QString AliasArticulos;       // "ARTICULOS" when the table has no alias
    QString CampoCodigo, CampoNombre;
};
TqvAnalisisArticulos qvAnalizarArticulos(const QStringList& sql);

// Search kinds: 0 code, 1 one column, 2 the seven main article columns, 3 tree node,
// 4 family.
struct TqvOpcionesArticulos {
    int ModoBusqueda = 0;
    QString TextoBuscar;
    QString CampoCodigo, CampoNombre;
    bool Incluir_Valores_Repetidos = false;
    bool Es_Compras = false;
    bool Es_Tabla_Articulos = false;
    bool VerDescatalogados = false;
    bool Filtrar_por_Empresa = false;
    bool Filtrar_por_Grupo_de_Empresas = false;
    int ValorGrupoEmpresas = 0;
    bool ArbolGrupo = false; // kind 3 on the family groups instead of the activities
    QString NombreFiltro;    // kinds 3 and 4; "Todas" drops the family condition
    QString OrdenActual = kOrdenInicialArticulos;
};

struct TqvSentenciaArticulos {
    QString Resultado;                          // the rows listed, in their order
    QString Contar;                             // one row, column CONTADOR: how many rows Resultado lists
    QList<QPair<QString, QVariant>> parametros; // the window's own parameters the texts use
};
// `columnas`: number of columns the result lists (the count runs over it as a derived table).
TqvSentenciaArticulos qvConstruirSQLArticulos(const TqvAnalisisArticulos& a, const TqvOpcionesArticulos& o,
                                              int columnas);

// Sort expression of a title click: "NOMBRE" ascending gives "NOMBRE ASC;".
QString qvExpresionOrden(const QString& campos, bool descendente);
// A stored sort text is used only when every item names one of `columnas` (ignoring case),
// with an optional ASC or DESC, and the text ends in at most one ";".
bool qvOrdenValido(const QString& orden, const QStringList& columnas);
// Column names a sort may use: every select expression and result name of the statement.
QStringList qvColumnasOrdenables(const QStringList& lineasSql);

// --- selectors ----------------------------------------------------------------------------

struct TqvFilaArbol {
    QString codigoPadre, nombrePadre, codigoFamilia, nombreFamilia;
};
struct TqvNodoArbol {
    QString texto;        // parent code, " - ", parent name
    QStringList familias; // one blank, then the family name
};
// Rows in the statement's order; a parent starts a new node when its key changes.
QList<TqvNodoArbol> qvConstruirArbol(const QList<TqvFilaArbol>& filas);
// The name of a parent node or family entry: what follows the first " - ", whole.
QString qvNombreTrasGuion(const QString& texto);
// Upper-cases the letters a to z only (the family list's entries).
QString qvMayusculasAscii(const QString& texto);
// The selectors' statements: the tree by activities or by family groups (code and name of the
// parent, then of the family), the family list, the warehouses and the rates.
QString qvSentenciaArbolArticulos(bool grupos);
QString qvSentenciaFamiliasArticulos();
QString qvSentenciaAlmacenesArticulos();
QString qvSentenciaTarifasArticulos();
