#pragma once
// Statement texts of the search window and of the lookup edit, built from the caller's search
// statement (one clause per line: "SELECT key,", further columns, "FROM table [alias]",
// optional WHERE, GROUP BY and ORDER BY lines). The typed text always travels as the three
// parameters below, never inside the text.
#include <QString>
#include <QStringList>

// Settings file of the article search window's size (and of the ids its preferences use).
inline const QString kFicheroBusquedasScan = QStringLiteral("V7_BUSQUEDAS_SCAN.ini");

// Parameter names of the search filter.
inline const QString kParBuscar = QStringLiteral("ParBuscar");
inline const QString kParBuscarMay = QStringLiteral("ParBuscarMay");
inline const QString kParBuscarMin = QStringLiteral("ParBuscarMin");

// A search pattern parameter in a statement. The engine types a bare parameter after the column
// it is compared with, so a code that fills its column plus the wildcards would not fit; the
// cast gives the pattern room of its own.
QString qvPatron(const QString& parametro);

// Values of the three filter parameters for a text (`contiene`: also "%" in front).
struct TqvParametrosBuscar {
    QString ParBuscar, ParBuscarMay, ParBuscarMin;
};
TqvParametrosBuscar qvParametrosBuscar(const QString& texto, bool contiene = false);

// Column text before " AS " (any case); the whole text when it has none.
QString qvCortarAntesDeAs(const QString& s);
// Text before the first comma; the whole text when it has none.
QString qvCortarEnComa(const QString& s);
// The column is an aggregate MIN( or MAX( (any case).
bool qvEsMinMax(const QString& columna);
// Moves the last line containing "ORDER " and the last containing "GROUP " (any case) out of
// the statement into `order` and `group`, leaving those lines empty.
void qvApartarOrdenYGrupo(QStringList& lineas, QString* order, QString* group);

// Table name and alias of the first line containing "FROM ". The alias comes with a blank
// in front; it is the table name when the line names no alias.
void qvTablaYAlias(const QStringList& sql, QString* tabla, QString* alias);

// --- search window ------------------------------------------------------------------------

// Code column: line 0 after "SELECT " (and after "FIRST n "), cut at the first comma and
// before " AS "; empty without "SELECT ". The article search reads its columns with these too.
QString qvCampoCodigoScan(const QString& linea0);
// Name column: line 1 cut before " AS ", then its leading run of ASCII letters, digits,
// underscores, dots and blanks, without the blanks.
QString qvCampoNombreScan(const QString& linea1);

struct TqvAnalisisScan {
    QString CampoCodigo, CampoNombre, TablaFrom, AliasFrom;
    QStringList LineasSQL;          // the statement with its ORDER and GROUP lines left empty
    QString LineaOrder, LineaGroup; // the last line containing "ORDER " / "GROUP "
};
TqvAnalisisScan qvAnalizarScan(const QStringList& sql);

struct TqvOpcionesScan {
    int ModoBusqueda = 0; // 0 code, 1 name, 2 contains
    QString TextoBuscar;
    QString CampoCodigo, CampoNombre; // columns searched (the name one may be an other search's)
    bool Incluir_Valores_Repetidos = false;
    bool Es_Compras = false;
    bool Es_Tabla_Articulos = false;
    bool VerDescatalogados = false;
    bool Filtrar_por_Empresa = false;
    bool Filtrar_por_Grupo_de_Empresas = false;
    int ValorGrupoEmpresas = 0;
};

struct TqvSentenciaScan {
    QString Resultado; // the rows listed, in their order
    QString Contar;    // one row, column CONTADOR: how many rows Resultado lists
    TqvParametrosBuscar parametros;
    bool conFiltro = false; // the three parameters are used
};
// `columnas`: number of columns the result lists, for the count over it as a derived table
// (the engine wants every column of a derived table named once).
TqvSentenciaScan qvConstruirSQLScan(const TqvAnalisisScan& a, const TqvOpcionesScan& o, int columnas);
// The result statement without its ORDER BY and trailing ";", for counting its rows.
QString qvSentenciaContar(const QString& cuerpo, int columnas);

// Sorting: from the last line up to line 1, the first containing "ORDER" becomes
// "ORDER BY " + each comma-separated item of `campos` followed by " ASC"/" DESC", then ";".
// False when no such line exists (nothing changes).
bool qvOrdenarLineas(QStringList& lineas, const QString& campos, bool descendente);

// --- lookup edit --------------------------------------------------------------------------

// Key column: line 0 after its first seven characters, cut at the first comma and before
// " AS "; empty when line 0 holds no "SELECT ".
QString qvObtenerColumnaClave(const QString& linea0);
// Qualifier of the company filters: the table name, or the alias with a blank in front.
QString qvObtenerCalificador(const QStringList& sql);

struct TqvOpcionesSinVentana {
    bool Es_Compras = false;
    bool Filtrar_por_Empresa = false;
    bool Filtrar_por_Grupo_de_Empresas = false;
    int ValorGrupoEmpresas = 0;
};
struct TqvSentenciaSinVentana {
    QString texto;
    bool conFiltro = false;
};
TqvSentenciaSinVentana qvConstruirSQLSinVentana(const QStringList& sql, const TqvOpcionesSinVentana& o);
