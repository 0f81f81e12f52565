// main: core
// links: tramexa_transfer_engine
// The column lists read from the catalogue: every package table's id column first, and
// blobs, memos, remarks, audit columns and (unless asked for) offer columns left out.
#include "FbTestDb.h"
#include "transfer/engine/ScriptBD.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The catalogue query of the table files, word for word (dialect 1 literals).
QStringList columnasPaquete(fb::Transaction& tr, const QString& tabla, bool ofertas)
{
    // The query is kept as separate clauses joined with CRLF, and its double-quoted values are
    // string literals, not identifiers, because the database uses dialect 1. Columns of any
    // TQVBLOB domain are left out for every table.
    QStringList sql{"SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS",
                    "WHERE (RDB$RELATION_NAME = \"" + tabla + "\")",
                    "AND (RDB$FIELD_SOURCE NOT LIKE \"TQVBLOB%\")"};
    // HISTORICOMOVIMIENTOSCAJA is the one table whose remarks domain is not filtered, so its
    // OBSERVACIONES column stays in the list; the history test checks this.
    if (tabla != "HISTORICOMOVIMIENTOSCAJA")
        sql << "AND (RDB$FIELD_SOURCE NOT LIKE \"TQVOBSERVACIONES%\")";
    // Memo domains and the audit names are dropped for every table. LIKE with a trailing % matches
    // prefixes, so USUARIO% removes both USUARIOALTA and USUARIOMODIFICACION.
    sql << "AND (RDB$FIELD_SOURCE NOT LIKE \"TQVMEMO%\")"
        << "AND (RDB$FIELD_NAME NOT LIKE \"USUARIO%\")"
        << "AND (RDB$FIELD_NAME NOT LIKE \"FECHAMODIFICACION%\")";
    // With ofertas false, any column whose name contains OFERTA anywhere is dropped, for example
    // ARTICULOENOFERTA or IMPORTEOFERTA. With true, offer columns pass like any other column.
    if (!ofertas)
        sql << "AND (RDB$FIELD_NAME NOT LIKE \"%OFERTA%\")";
    // Ordering by field position makes the first entry the table's first column. The tests rely on
    // this when they expect that entry to be the id.
    sql << "ORDER BY RDB$FIELD_POSITION;";
    fb::Statement st(tr);
    st.prepare(sql.join("\r\n"));
    st.execute();
    QStringList out;
    while (st.fetch())
        out << st.value(0).toString().remove(' ');
    return out;
}

// Returns true only when exactly one generator row has this name. The name is bound as a
// parameter, not spliced into the text, and a single fetch is enough because COUNT(*) always
// yields one row.
bool existeGenerador(fb::Transaction& tr, const QString& nombre)
{
    fb::Statement st(tr);
    st.prepare("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :N");
    st.setString("N", nombre);
    st.execute();
    st.fetch();
    return st.value(0).toInt() == 1;
}

class Catalogo : public ::testing::Test {
protected:
    // Both databases are built once for the whole suite inside one temporary directory: g.fdb from
    // the management script and h.fdb from the history script. Each test then attaches to these
    // same files and only reads them.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        scriptbd::crearBaseDatos(dir_->filePath("g.fdb"), scriptbd::leerScript(scriptbd::kScriptGestion),
                                 false);
        scriptbd::crearBaseDatos(dir_->filePath("h.fdb"), scriptbd::leerScript(scriptbd::kScriptHistorico),
                                 false);
    }
    // Deleting the QTemporaryDir also removes the directory and both database files in it.
    static void TearDownTestSuite() { delete dir_; }
    static QTemporaryDir* dir_;
};
QTemporaryDir* Catalogo::dir_ = nullptr;

} // namespace

TEST_F(Catalogo, PackageTablesStartWithTheirIdAndLeaveOutBlobsMemosRemarksAndAudit)
{
    fb::Database db;
    db.attach(dir_->filePath("g.fdb"));
    fb::Transaction tr(db);
    const QStringList tablas = {"ACTIVIDADESARTICULOS",
                                "GRUPOSFAMILIAS",
                                "FAMILIASARTICULOS",
                                "GAMAS",
                                "MARCAS",
                                "FABRICANTES",
                                "TABLAIVA",
                                "ARTICULOS",
                                "TARIFAS",
                                "TARIFASARTICULOS",
                                "INTERVALOSTARIFASARTICULOS",
                                "FORMATOS",
                                "REGIMENESIVA",
                                "BANCOS",
                                "CARTERAS",
                                "FORMASPAGO",
                                "CLIENTES"};
    for (const QString& tabla : tablas) {
        SCOPED_TRACE(tabla.toStdString());
        const QStringList cols = columnasPaquete(tr, tabla, true);
        ASSERT_GE(cols.size(), 2);
        // INTERVALOSTARIFASARTICULOS is the exception: its first column is TARIFAARTICULO, and no
        // generator is checked for it.
        if (tabla == "INTERVALOSTARIFASARTICULOS") {
            EXPECT_EQ(cols.first(), "TARIFAARTICULO");
        } else {
            // Every other table must start with "ID" plus its own name and have a generator
            // "GENID" plus its name, for example IDARTICULOS and GENIDARTICULOS for ARTICULOS.
            EXPECT_EQ(cols.first(), "ID" + tabla);
            EXPECT_TRUE(existeGenerador(tr, "GENID" + tabla));
        }
        // The audit columns exist but never travel; the date of creation does.
        const std::vector<fb::RelationField> todos = fb::relationFields(tr, tabla);
        // The unfiltered column list must start with the same column, so none of the filters may
        // drop a table's leading column.
        EXPECT_EQ(todos.front().name, cols.first());
        for (const QString& c : cols) {
            EXPECT_FALSE(c.startsWith("USUARIO")) << c.toStdString();
            EXPECT_FALSE(c.startsWith("FECHAMODIFICACION")) << c.toStdString();
        }
        // Only names beginning FECHAMODIFICACION are filtered, so FECHAALTA passes.
        EXPECT_TRUE(cols.contains("FECHAALTA"));
        // Every column left out of the list is blob, memo, remark, audit or offer: nothing else.
        for (const fb::RelationField& f : todos) {
            if (cols.contains(f.name))
                continue;
            // Offer columns are absent from this check because the list was read with ofertas
            // true, so they must already be in it. A column dropped for any other reason fails
            // here with its name.
            const bool porDominio = f.domain.startsWith("TQVBLOB") || f.domain.startsWith("TQVMEMO") ||
                f.domain.startsWith("TQVOBSERVACIONES");
            EXPECT_TRUE(porDominio || f.name.startsWith("USUARIO") || f.name.startsWith("FECHAMODIFICACION"))
                << f.name.toStdString();
        }
    }
    // The photo, the description memo and the remarks of an article stay home.
    const QStringList articulos = columnasPaquete(tr, "ARTICULOS", true);
    for (const char* c :
         {"FOTO", "DESCRIPCION", "OBSERVACIONES", "USUARIOALTA", "USUARIOMODIFICACION", "FECHAMODIFICACION"})
        EXPECT_FALSE(articulos.contains(c)) << c;
    for (const char* c : {"CODIGO", "NOMBRE", "FAMILIA", "IVA", "DOBLESTOCK", "TEXTOTICKET", "CODIGOEAN",
                          "CARACTERISTICAARTICULO10", "TIPODIMENSIONARTICULO"})
        EXPECT_TRUE(articulos.contains(c)) << c;
    // NOTAS and the family's OBSERVACIONES match no name filter. They can only have been dropped
    // through their domain.
    EXPECT_FALSE(columnasPaquete(tr, "CLIENTES", true).contains("NOTAS"));
    EXPECT_FALSE(columnasPaquete(tr, "FAMILIASARTICULOS", true).contains("OBSERVACIONES"));
}

// Both calls run the same query on the same table and differ only in the offer flag.
TEST_F(Catalogo, OfferColumnsTravelOnlyWhenAskedFor)
{
    fb::Database db;
    db.attach(dir_->filePath("g.fdb"));
    fb::Transaction tr(db);
    struct Caso {
        const char* tabla;
        const char* columna;
    };
    for (const Caso& c :
         {Caso{"ARTICULOS", "ARTICULOENOFERTA"}, Caso{"INTERVALOSTARIFASARTICULOS", "IMPORTEOFERTA"}}) {
        // Each case names one offer column that must appear with the flag set and vanish without
        // it.
        EXPECT_TRUE(columnasPaquete(tr, c.tabla, true).contains(c.columna)) << c.tabla;
        EXPECT_FALSE(columnasPaquete(tr, c.tabla, false).contains(c.columna)) << c.tabla;
    }
}

TEST_F(Catalogo, HistoryImportTablesStartWithTheirIdAndMovementsKeepRemarks)
{
    fb::Database db;
    db.attach(dir_->filePath("h.fdb"));
    fb::Transaction tr(db);
    struct Caso {
        const char* tabla;
        const char* id;
        const char* generador;
    };
    for (const Caso& c :
         {Caso{"HISTORICOCABECERASTICKET", "IDTICKET", "GENIDHISTORICOTICKET"},
          Caso{"HISTORICOLINEASTICKET", "IDLINEASTICKET", "GENIDHISTORICOLINEASTICKET"},
          Caso{"HISTORICOMOVIMIENTOSCAJA", "IDMOVIMIENTOSCAJA", "GENIDHISTORICOMOVIMIENTOSCAJA"},
          Caso{"TIENDAS", "IDTIENDAS", "GENIDTIENDAS"}, Caso{"CAJAS", "IDCAJAS", "GENIDCAJAS"},
          Caso{"SERIESTICKET", "IDSERIESTICKET", "GENIDSERIESTICKET"}}) {
        // value(0) gives an empty string on an empty list, so a table with no columns fails the
        // comparison instead of crashing.
        EXPECT_EQ(columnasPaquete(tr, c.tabla, true).value(0), c.id) << c.tabla;
        EXPECT_TRUE(existeGenerador(tr, c.generador)) << c.generador;
    }
    // Kept because of the remarks exception in columnasPaquete; TIENDAS still loses LOGOTIPO to
    // the filters.
    EXPECT_TRUE(columnasPaquete(tr, "HISTORICOMOVIMIENTOSCAJA", true).contains("OBSERVACIONES"));
    EXPECT_FALSE(columnasPaquete(tr, "TIENDAS", true).contains("LOGOTIPO"));
    // Names the package statements add by join must not be the tables' own.
    const QStringList cabecera = columnasPaquete(tr, "HISTORICOCABECERASTICKET", true);
    const QStringList lineas = columnasPaquete(tr, "HISTORICOLINEASTICKET", true);
    // None of these names may be a column of the headers, the cash movements or the vouchers,
    // because the package statements add them through joins.
    for (const char* c :
         {"CODIGOSERIE", "OFICIALSN", "CODIGOCAJA", "NOMBRECAJA", "CODIGOTIENDA", "NOMBRETIENDA"}) {
        EXPECT_FALSE(cabecera.contains(c)) << c;
        EXPECT_FALSE(columnasPaquete(tr, "HISTORICOMOVIMIENTOSCAJA", true).contains(c)) << c;
        EXPECT_FALSE(columnasPaquete(tr, "TPV_HISTORICOVALES", true).contains(c)) << c;
    }
    for (const char* c : {"IDCLIENTE", "CODIGOCLIENTE", "NOMBRECLIENTE", "IDAGENTE"})
        EXPECT_FALSE(lineas.contains(c)) << c;
    // Exact counts tie the lists to the schema. Any column added to either table that passes the
    // filters changes these numbers.
    EXPECT_EQ(cabecera.size(), 37);
    EXPECT_EQ(lineas.size(), 20);
}
