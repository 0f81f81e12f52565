// main: core
// links: tramexa_transfer_engine
#include "FbTestDb.h"
#include "transfer/engine/ScriptBD.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriptbd;

namespace {

// Runs a query that yields one integer.
qint64 entero(fb::Transaction& tr, const QString& sql)
{
    // Prepares and runs the query on the caller's transaction and reads column 0 of the first row
    // only, as a 64-bit integer. If no row comes back, the expectation fails and its message
    // carries the SQL text.
    fb::Statement st(tr);
    st.prepare(sql);
    st.execute();
    EXPECT_TRUE(st.fetch()) << sql.toStdString();
    const qint64 v = st.value(0).toLongLong();
    // The cursor is closed explicitly because only the first row is consumed and the caller goes
    // on using the same transaction.
    st.closeCursor();
    return v;
}

} // namespace

TEST(DividirScript, TerminatorsLiteralsCommentsAndClientCommands)
{
    const QString script = QStringLiteral(
        "/* cabecera; con punto y coma */\n"
        "SET SQL DIALECT 1;\n"
        "CREATE TABLE T (A VARCHAR(5) DEFAULT \"x;y\", B VARCHAR(3) DEFAULT 'a;''b'); -- fin; sí\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN\n  INSERT INTO T (A) VALUES (\"^\"); -- ^ no corta\nEND^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "\n  INSERT INTO T (A) VALUES (\"\"\"\");\n");
    const QList<Sentencia> l = dividirScript(script);
    ASSERT_EQ(l.size(), 3);
    // Semicolons inside the double-quoted and single-quoted defaults, including the doubled quote
    // in 'a;''b', do not split the statement. The terminator and the trailing line comment are not
    // part of the text.
    EXPECT_EQ(l[0].texto, "CREATE TABLE T (A VARCHAR(5) DEFAULT \"x;y\", B VARCHAR(3) DEFAULT 'a;''b')");
    EXPECT_EQ(l[0].linea, 3);
    // Under SET TERM ^ the body's own semicolon stays in the text. So do the ^ inside a literal
    // and the ^ inside a line comment. Only the ^ after END ends the statement, and it is
    // stripped.
    EXPECT_EQ(l[1].texto,
              "CREATE PROCEDURE P AS BEGIN\n  INSERT INTO T (A) VALUES (\"^\"); -- ^ no corta\nEND");
    EXPECT_EQ(l[1].linea, 5);
    // In SQL terms the value is a double-quoted literal holding one doubled quote.
    EXPECT_EQ(l[2].texto, "INSERT INTO T (A) VALUES (\"\"\"\")");
    EXPECT_EQ(l[2].linea, 11);
}

TEST(DividirScript, BrokenScriptsAreRefused)
{
    // There are four malformed inputs: no final terminator, an unclosed double-quoted literal, an
    // unclosed block comment, and a procedure ended by ; while the terminator is ^, so nothing
    // closes it. Each must throw ErrorScript.
    for (const char* s : {"CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (\"abc);",
                          "SELECT 1 FROM T /* sin cerrar;", "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END;"})
        EXPECT_THROW(dividirScript(QString::fromUtf8(s)), ErrorScript) << s;
}

TEST(EjecutarScript, FailingStatementNamesLineAndKeepsCode)
{
    testsupport::TempDatabase t;
    try {
        ejecutarScript(t.db(), QStringLiteral("CREATE TABLE T (A INTEGER);\n\nSELECT X FROM NOHAY;"),
                       QStringLiteral("prueba.sql"));
        FAIL() << "no error";
    } catch (const fb::FbError& e) {
        EXPECT_EQ(e.iscCode(), 335544569L); // dsql error, with the table-unknown code inside
        EXPECT_TRUE(e.hasCode(fb::isc::dsql_relation_err));
        EXPECT_TRUE(e.message().contains("prueba.sql, línea 3")) << e.message().toStdString();
    }
}

TEST(Layouts, BothCreateCleanlyWithTheirObjects)
{
    // Both layouts are built from their scripts as new files in a temporary directory that is
    // removed when the test ends.
    QTemporaryDir dir;
    const QString gestion = dir.filePath("gestion.fdb");
    const QString historico = dir.filePath("historico.fdb");
    crearBaseDatos(gestion, leerScript(kScriptGestion), false);
    crearBaseDatos(historico, leerScript(kScriptHistorico), false);
    // A second creation never touches an existing file.
    EXPECT_THROW(crearBaseDatos(gestion, leerScript(kScriptGestion), false), ErrorScript);

    fb::Database db;
    db.attach(gestion);
    {
        fb::Transaction tr(db);
        // Exactly one GRUPOSEMPRESAS row exists, so the creation script inserts data as well as
        // defining the schema.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM GRUPOSEMPRESAS"), 1);
        // All five procedures that the note tests call are counted by name; the expected total is
        // 5.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN "
                         "(\"PRINSERTARALBARANVENTA\", \"PRINSERTARLINEAALBARANVENTA\", "
                         "\"PRCALCULOALBARANLINEASVENTA\", \"PRINSERTARMOVIMIENTOSCOBRO\", "
                         "\"PR_INSERTAR_NUMEROSERIE_TPV\")"),
                  5);
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH "
                         "\"IDXCLIENTES\" AND RDB$RELATION_NAME = \"CLIENTES\""),
                  4);
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                         "RDB$CONSTRAINT_NAME = \"FKALBARANESVENTA7\""),
                  1);
        // RDB$SYSTEM_FLAG = 0 restricts the count to user fields, so exactly two user fields
        // contain OFERTA.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME LIKE "
                         "\"%OFERTA%\" AND RDB$SYSTEM_FLAG = 0"),
                  2);
        // EXPECT_GE is used because one prefix may match several triggers; each family needs at
        // least one.
        for (const char* prefijo : {"TRINTERVALOSTARIFASARTICULOS", "TRTARIFASARTICULOS2", "TRARTICULOS6"})
            EXPECT_GE(entero(tr,
                             QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE "
                                            "RDB$TRIGGER_NAME LIKE \"%1%\"")
                                 .arg(prefijo)),
                      1)
                << prefijo;
        // The function is cast to INTEGER and must return 999999999. The price-trigger test
        // compares HASTA against the same function.
        EXPECT_EQ(entero(tr, "SELECT CAST(F_TOPEINTERVALO() AS INTEGER) FROM RDB$DATABASE"), 999999999);
        // The comparison yields a boolean, which reads back as 1 when the database character set
        // is ISO8859_1.
        EXPECT_EQ(entero(tr, "SELECT RDB$CHARACTER_SET_NAME = \"ISO8859_1\" FROM RDB$DATABASE"), 1);
    }
    // The same Database object is detached before it attaches the second file.
    db.detach();
    db.attach(historico);
    {
        fb::Transaction tr(db);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM BDV7 WHERE NAME = \"Tramexa TPV 2013\""), 0);
        EXPECT_EQ(
            entero(tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = \"ENVIOS_CENTRAL\""), 0);
        fb::Statement st(tr);
        // F_STRIPTIME drops the time part: 23:59:59.999 on a given day comes back as midnight of
        // that day. Qt::UTC in the expectation compares the wall-clock value without a zone shift.
        st.prepare("SELECT F_STRIPTIME(:D), F_STRIPTIME(\"NOW\") FROM RDB$DATABASE");
        st.setDateTime("D", QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)));
        st.execute();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.value(0).toDateTime(), QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC));
        // "NOW" is the engine's local time, read back as a wall clock.
        EXPECT_EQ(st.value(1).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC));
    }
}

// The three price-trigger families do visible work, and switching them off by name prefix
// (ALTER TRIGGER, since the catalogue table itself cannot be updated) leaves others alone.
TEST(Layouts, PriceTriggersWorkAndSwitchOffByPrefix)
{
    // The management script runs into a fresh temporary database through ejecutarScript rather
    // than crearBaseDatos.
    testsupport::TempDatabase t;
    scriptbd::ejecutarScript(t.db(), leerScript(kScriptGestion));
    // These are minimal rows: a 21 % VAT rate, a sale tariff and an article using that VAT. The
    // TARIFASARTICULOS insert that follows is what fires the interval trigger.
    t.exec("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"G\", 21)");
    t.exec("INSERT INTO TARIFAS (IDTARIFAS, CODIGO, USOVENTA) VALUES (1, \"00\", 1)");
    t.exec("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (1, \"A1\", 1)");
    t.exec("INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (1, 1, 1)");
    // FECHAMODIFICACION is cleared first, so the later check proves that the price update set it,
    // not the insert.
    t.exec("UPDATE ARTICULOS SET FECHAMODIFICACION = NULL");
    // A price of 121 with 21 % VAT gives 121 / 1.21 = 100 without VAT, which a trigger must store
    // in IMPORTEVENTA.
    t.exec("UPDATE INTERVALOSTARIFASARTICULOS SET IMPORTEVENTACONIVA = 121 WHERE TARIFAARTICULO = 1");
    {
        fb::Transaction tr(t.db());
        // The new tariff-article got its top interval; its price without VAT follows.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE TARIFAARTICULO = 1 "
                         "AND DESDE = 1 AND HASTA = F_TOPEINTERVALO()"),
                  1);
        // The value is scaled by 1000 to compare as an integer: 100.000 becomes 100000.
        EXPECT_EQ(entero(tr, "SELECT CAST(IMPORTEVENTA * 1000 AS INTEGER) FROM INTERVALOSTARIFASARTICULOS"),
                  100000);
        // A price change marks its article as changed, for the next article send.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM ARTICULOS WHERE FECHAMODIFICACION IS NOT NULL"), 1);
    }
    // The block loops over every trigger whose name starts with one of the three prefixes and runs
    // ALTER TRIGGER on each. TRIM strips the CHAR(31) padding, and %1 is filled with ACTIVE or
    // INACTIVE by QString::arg.
    const QString interruptor = "EXECUTE BLOCK AS DECLARE VARIABLE N CHAR(31); BEGIN "
                                "FOR SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE (RDB$TRIGGER_NAME LIKE "
                                "\"TRINTERVALOSTARIFASARTICULOS%\") "
                                "OR (RDB$TRIGGER_NAME LIKE \"TRTARIFASARTICULOS2%\") OR (RDB$TRIGGER_NAME "
                                "LIKE \"TRARTICULOS6%\") INTO :N DO "
                                "EXECUTE STATEMENT 'ALTER TRIGGER ' || TRIM(N) || ' %1'; END";
    t.exec(interruptor.arg("INACTIVE"));
    // With the families switched off, a new article and its tariff link must get no interval and
    // no modification date.
    t.exec("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (2, \"A2\", 1)");
    t.exec("INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (2, 1, 2)");
    {
        fb::Transaction tr(t.db());
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE TARIFAARTICULO = 2"), 0);
        EXPECT_EQ(
            entero(tr, "SELECT COUNT(*) FROM ARTICULOS WHERE IDARTICULOS = 2 AND FECHAMODIFICACION IS NULL"),
            1);
        // TRARTICULOS5 is not one of the three families: it still dates the new article.
        EXPECT_EQ(
            entero(tr, "SELECT COUNT(*) FROM ARTICULOS WHERE IDARTICULOS = 2 AND FECHAALTA IS NOT NULL"), 1);
        // Four triggers are inactive: the three prefixes together match four, and no other trigger
        // was inactive.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1"), 4);
    }
    // Switching back on must leave no inactive trigger at all.
    t.exec(interruptor.arg("ACTIVE"));
    fb::Transaction tr(t.db());
    EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1"), 0);
}
