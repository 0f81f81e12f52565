/*
 * Exercises the fb wrapper against a real temporary database: how named parameters become
 * positional ones, values written and read back, the engine's error codes and the wrapper's own
 * texts, what commit and rollback keep, reconnection, the statement cache and lock waiting. Each
 * TEST_F gets a fresh TempDatabase with table T from the FbTest fixture and works through its
 * transaction t.tr(). Tests that need a second holder of the file open another Database, or start
 * an isql-fb process, on the same path.
 */
#include "FbTestDb.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace fb;
using testsupport::TempDatabase;

namespace {

// Runs f and gives the isc code of the FbError it throws, or 0 when it throws nothing; any other
// exception goes on to the test.
long iscOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FbError& e) {
        return e.iscCode();
    }
    return 0;
}

// Every test starts from a new database whose table T has eight columns; CatalogueListsFields
// depends on that count and order, with NOTAS sixth (index 5).
class FbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
               "IMPORTE NUMERIC(15,2), PRECIO NUMERIC(9,3), FECHA DATE, NOTAS BLOB SUB_TYPE 1, "
               "FOTO BLOB SUB_TYPE 0, GRANDE NUMERIC(18,4))");
    }
    // Built with the fixture, before SetUp runs, so SetUp can already execute SQL on it.
    TempDatabase t;
};

} // namespace

TEST(FbTranslate, NamedParametersOutsideLiteralsAndComments)
{
    struct Case {
        const char* sql;
        const char* out;
        QStringList names;
    };
    // Each case gives the text with its named parameters turned into '?' and the names in order of
    // appearance, a repeated name once per use and in its own case; colons inside double-quoted
    // literals (with doubled quotes), single-quoted literals and block or line comments are left
    // as they are.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b OR C = :A",
         "SELECT * FROM T WHERE A = ? AND B = ? OR C = ?",
         {"A", "b", "A"}},
        {"SELECT \"12:30:00\" FROM T WHERE X = :X", "SELECT \"12:30:00\" FROM T WHERE X = ?", {"X"}},
        {"SELECT 'a:b''c:d' FROM T WHERE X=:Par_1", "SELECT 'a:b''c:d' FROM T WHERE X=?", {"Par_1"}},
        {"SELECT 1 /* :no */ FROM T -- :tampoco\nWHERE X=:Si",
         "SELECT 1 /* :no */ FROM T -- :tampoco\nWHERE X=?",
         {"Si"}},
        {"SELECT \"a\"\"b:c\" FROM T", "SELECT \"a\"\"b:c\" FROM T", {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(Statement::translate(QString::fromUtf8(c.sql), &names), QString::fromUtf8(c.out));
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST_F(FbTest, RepeatedParameterAndDialectOneLiterals)
{
    Statement ins(t.tr());
    ins.prepare("INSERT INTO T (ID, NOMBRE, FECHA) VALUES (:Id, :Nombre, \"12/16/2026 23:59:59\")");
    // The parameter is named :Id and set as "id": the row goes in with ID 1, so names match
    // whatever their case. The double-quoted date is a string literal in dialect 1.
    ins.setInt("id", 1);
    ins.setString("NOMBRE", "uno:dos");
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);
    Statement sel(t.tr());
    sel.prepare("SELECT ID, NOMBRE, FECHA FROM T WHERE ID = :X OR ID = :x + 100 AND NOMBRE <> \"a:b\"");
    sel.setInt("X", 1);
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value("nombre").toString(), "uno:dos");
    // A DATE read back is a wall-clock date-time tagged UTC.
    EXPECT_EQ(sel.value(2).toDateTime(), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(sel.column(0).relation, "T");
    EXPECT_EQ(sel.column(0).type, FieldType::Integer);
    // ID is declared NOT NULL, so its column is reported not nullable.
    EXPECT_FALSE(sel.column(0).nullable);
    EXPECT_FALSE(sel.fetch());
}

TEST_F(FbTest, ValuesRoundTrip)
{
    Statement ins(t.tr());
    ins.prepare("INSERT INTO T (ID, NOMBRE, IMPORTE, PRECIO, FECHA, NOTAS, FOTO, GRANDE) "
                "VALUES (:ID, :NOMBRE, :IMPORTE, :PRECIO, :FECHA, :NOTAS, :FOTO, :GRANDE)");
    // More than 65535 bytes, holding each byte value 0 to 255 many times over.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i % 256));
    // 15 characters repeated 3000 times gives 45000 characters, all in Latin-1 but outside ASCII.
    const QString notes = QString("Ñandú año café ").repeated(3000);
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 7, 0, 123), Qt::UTC);
    ins.setInt("ID", 7);
    ins.setString("NOMBRE", QString::fromUtf8("Ñandú año café"));
    ins.setDouble("IMPORTE", 1234.56);
    // Text with a decimal comma goes into NUMERIC(9,3) and comes back as 0.125 with scale -3.
    ins.setString("PRECIO", "0,125");
    ins.setDateTime("FECHA", when);
    ins.setString("NOTAS", notes);
    ins.setBlob("FOTO", binary);
    // Eighteen digits passed as text, so the value never goes through a double on the way in.
    ins.setString("GRANDE", "12345678901234.5678");
    ins.execute();
    // After clearParams only ID is set again, so the second row has all seven other columns null,
    // as the last loop checks.
    ins.clearParams();
    ins.setInt("ID", 8);
    ins.execute(); // every other column null
    t.tr().commitRetaining();

    Statement sel(t.tr());
    sel.prepare("SELECT NOMBRE, IMPORTE, PRECIO, FECHA, NOTAS, FOTO, GRANDE FROM T ORDER BY ID");
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value(0).toString(), QString::fromUtf8("Ñandú año café"));
    EXPECT_DOUBLE_EQ(sel.value(1).toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(sel.value(2).toDouble(), 0.125);
    EXPECT_EQ(sel.column(2).scale, -3);
    EXPECT_EQ(sel.value(3).toDateTime(), when);
    EXPECT_EQ(sel.value(4).toString(), notes);
    EXPECT_EQ(sel.column(4).type, FieldType::TextBlob);
    EXPECT_EQ(sel.value(5).toByteArray(), binary);
    EXPECT_EQ(sel.column(5).type, FieldType::Blob);
    EXPECT_DOUBLE_EQ(sel.value(6).toDouble(), 12345678901234.5678);
    ASSERT_TRUE(sel.fetch());
    for (int i = 0; i < sel.columnCount(); ++i)
        EXPECT_TRUE(sel.isNull(i) && sel.value(i).isNull()) << i;
}

TEST_F(FbTest, CharacterOutsideLatin1IsAnError)
{
    Statement ins(t.tr());
    ins.prepare("INSERT INTO T (ID, NOMBRE) VALUES (1, :N)");
    // The euro sign has no ISO8859_1 byte, so the wrapper fails with its own Spanish message
    // naming the character and its code point; the count afterwards shows nothing was inserted.
    ins.setString("N", QString::fromUtf8("precio 5 €"));
    try {
        ins.execute();
        FAIL() << "no error";
    } catch (const FbError& e) {
        EXPECT_EQ(e.message(),
                  QString::fromUtf8("El carácter \"€\" (U+20AC) no se puede guardar en la base de "
                                    "datos (ISO8859_1)."));
    }
    Statement count(t.tr());
    count.prepare("SELECT COUNT(*) FROM T");
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

TEST_F(FbTest, CommitRetainingKeepsCursorAndRollbackRetainingUndoes)
{
    Statement ins(t.tr());
    ins.prepare("INSERT INTO T (ID) VALUES (:ID)");
    for (int i = 1; i <= 5; ++i) {
        ins.setInt("ID", i);
        ins.execute();
    }
    // The five rows are committed and the transaction stays open for the cursor below.
    t.tr().commitRetaining();
    Statement sel(t.tr());
    sel.prepare("SELECT ID FROM T ORDER BY ID");
    sel.execute();
    Statement upd(t.tr());
    upd.prepare("UPDATE T SET NOMBRE = 'x' WHERE ID = :ID");
    int seen = 0;
    while (sel.fetch()) {
        upd.setInt("ID", sel.value(0).toInt());
        upd.execute();
        // Committing on each row while sel is still open must not end the fetch loop; all five
        // rows are seen.
        t.tr().commitRetaining(); // the open cursor survives
        ++seen;
    }
    EXPECT_EQ(seen, 5);

    ins.setInt("ID", 99);
    ins.execute();
    // Undoes row 99 and leaves the transaction open: five rows remain, and their IDs add up to
    // 1+2+3+4+5 = 15.
    t.tr().rollbackRetaining();
    EXPECT_TRUE(t.tr().inTransaction());
    Statement count(t.tr());
    count.prepare("SELECT COUNT(*), SUM(ID) FROM T");
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.value(0).toInt(), 5);
    EXPECT_EQ(count.value(1).toLongLong(), 15);
}

TEST_F(FbTest, ReturningGivesTheNewKey)
{
    // The generator starts at 0, so the first GEN_ID(GENIDT, 1) gives 1 and the second execute,
    // with the same parameters, gives 2.
    t.exec("CREATE GENERATOR GENIDT");
    t.exec("CREATE TABLE G (IDG INTEGER NOT NULL PRIMARY KEY, N VARCHAR(10))");
    Statement ins(t.tr());
    ins.prepare("INSERT INTO G (IDG, N) VALUES (GEN_ID(GENIDT, 1), :N) RETURNING IDG");
    ins.setString("N", "a");
    ins.execute();
    ASSERT_TRUE(ins.fetch());
    EXPECT_EQ(ins.value("IDG").toInt(), 1);
    ins.execute();
    ASSERT_TRUE(ins.fetch());
    EXPECT_EQ(ins.value(0).toInt(), 2);
}

TEST_F(FbTest, ErrorCodes)
{
    t.exec("CREATE TABLE M (IDM INTEGER NOT NULL PRIMARY KEY)");
    t.exec("CREATE TABLE D (IDD INTEGER NOT NULL PRIMARY KEY, IDM INTEGER REFERENCES M(IDM))");
    Statement ins(t.tr());
    ins.prepare("INSERT INTO M (IDM) VALUES (1)");
    ins.execute();
    // Running the same insert a second time repeats key 1.
    EXPECT_EQ(iscOf([&] { ins.execute(); }), isc::unique_key_violation);
    Statement fk(t.tr());
    fk.prepare("INSERT INTO D (IDD, IDM) VALUES (1, 42)");
    try {
        fk.execute();
        FAIL();
    } catch (const FbError& e) {
        EXPECT_EQ(e.iscCode(), isc::foreign_key);
        EXPECT_EQ(e.sqlCode(), -530);
    }
    Statement missing(t.tr());
    try {
        missing.prepare("SELECT * FROM NO_EXISTE");
        FAIL();
    } catch (const FbError& e) {
        // The relation code is looked for among all the codes of the error, not only the first.
        EXPECT_TRUE(e.hasCode(isc::dsql_relation_err)) << e.message().toStdString();
        EXPECT_EQ(e.sqlCode(), -204);
    }
    Database none;
    EXPECT_EQ(iscOf([&] { none.attach(QDir(t.folder()).filePath("no_existe.fdb")); }), isc::io_error_open);

    // Two transactions touching one row: the second gets an update conflict at once.
    t.tr().commit();
    Transaction a(t.db()), b(t.db());
    Statement ua(a), ub(b);
    ua.prepare("UPDATE M SET IDM = IDM WHERE IDM = 1");
    ub.prepare("UPDATE M SET IDM = IDM WHERE IDM = 1");
    ua.execute();
    try {
        ub.execute();
        FAIL() << "no conflict";
    } catch (const FbError& e) {
        // The first code is deadlock; update_conflict is only among the further codes.
        EXPECT_EQ(e.iscCode(), isc::deadlock);
        EXPECT_TRUE(e.hasCode(isc::update_conflict)) << e.message().toStdString();
    }
    a.rollback();
}

TEST_F(FbTest, FileErrorsSayWhichFileAndWhy)
{
    const QString falta = QDir(t.folder()).filePath("no_existe.fdb");
    try {
        Database none;
        none.attach(falta);
        FAIL();
    } catch (const FbError& e) {
        EXPECT_TRUE(e.fileMissing());
        EXPECT_FALSE(e.fileInUse());
        EXPECT_FALSE(e.loginRefused());
        // The error carries the path it was given.
        EXPECT_EQ(e.fileName(), falta);
    }

    // Held by another program: the engine of an isql session of its own, in the engine's
    // default (exclusive) mode, not the shared root this process made for its own engine.
    const QString isql = QStandardPaths::findExecutable("isql-fb");
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    const QString otra = QDir(t.folder()).filePath("otra.fdb");
    {
        Database db;
        db.create(otra);
    }
    QProcess sesion;
    sesion.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Without FIREBIRD the isql engine does not read this process's firebird.conf and opens the
    // file with the engine's defaults.
    entorno.remove(QStringLiteral("FIREBIRD"));
    sesion.setProcessEnvironment(entorno);
    sesion.start(isql, {"-q", otra});
    ASSERT_TRUE(sesion.waitForStarted());
    // It answers once it holds the file.
    sesion.write("SELECT 'ABIERTA' FROM RDB$DATABASE;\n");
    QByteArray salida;
    // Waits up to 30 s, one second at a time, until the session prints ABIERTA, which shows it
    // holds the file.
    for (QDeadlineTimer plazo(30000); !salida.contains("ABIERTA") && !plazo.hasExpired();)
        if (sesion.waitForReadyRead(1000))
            salida += sesion.readAll();
    ASSERT_TRUE(salida.contains("ABIERTA")) << salida.toStdString();
    bool ocupada = false;
    QString fichero;
    try {
        Database db;
        db.attach(otra);
        ADD_FAILURE() << "attached a file another engine holds";
    } catch (const FbError& e) {
        ocupada = e.fileInUse();
        fichero = e.fileName();
        EXPECT_FALSE(e.fileMissing());
        EXPECT_TRUE(ocupada) << e.message().toStdString();
    }
    // Ending isql's input ends the session; it is killed if it is still running after 10 s.
    sesion.closeWriteChannel();
    if (!sesion.waitForFinished(10000))
        sesion.kill();
    sesion.waitForFinished();
    // Checked again here because, if the attach succeeds, the catch never runs and ocupada stays
    // false.
    EXPECT_TRUE(ocupada);
    EXPECT_EQ(fichero, otra);
}

TEST_F(FbTest, CatalogueListsFields)
{
    // The table name is given in lower case and still finds T.
    const auto fields = relationFields(t.tr(), "t");
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0].name, "ID");
    EXPECT_EQ(fields[5].name, "NOTAS");
    // NOTAS is declared with a plain type, so its domain has a name made by the engine beginning
    // with RDB$.
    EXPECT_TRUE(fields[5].domain.startsWith("RDB$")) << fields[5].domain.toStdString();
}

// However a connection or its transaction ends without a commit, what was not committed is gone
// (whatever default action the transaction carries); what was committed-retaining stays.
TEST_F(FbTest, AConnectionClosedWithAnOpenTransactionLeavesNoneOfItsRows)
{
    // The fixture's own connection is closed first, so each case attaches on its own.
    t.db().detach();
    const struct {
        const char* how;
        std::function<void(std::unique_ptr<Database>&, std::unique_ptr<Transaction>&)> close;
    } cases[] = {
        {"detach", [](auto& db, auto&) { db->detach(); }},
        {"attach again", [this](auto& db, auto&) { db->attach(t.path()); }},
        {"transaction destroyed", [](auto&, auto& tr) { tr.reset(); }},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto db = std::make_unique<Database>();
        db->attach(t.path());
        auto tr = std::make_unique<Transaction>(*db);
        // Each round commits ID id and leaves ID 1000+id uncommitted before closing. After round
        // 2, for example, rows 1 and 2 remain: COUNT 2 and MAX 2, and no row of 1000 or more.
        db->executeImmediate(*tr, QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(++id));
        tr->commitRetaining();
        db->executeImmediate(*tr, QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(1000 + id));
        c.close(db, tr);
        // The transaction is released before its database; in the "transaction destroyed" case it
        // is already null.
        tr.reset();
        db.reset();

        Database otra;
        otra.attach(t.path());
        Transaction lee(otra);
        Statement sel(lee);
        sel.prepare("SELECT COUNT(*), MAX(ID) FROM T");
        sel.execute();
        ASSERT_TRUE(sel.fetch());
        EXPECT_EQ(sel.value(0).toInt(), id);
        EXPECT_EQ(sel.value(1).toInt(), id);
        sel.closeCursor();
        lee.commit();
    }
}

// One prepared statement per text and transaction, prepared again after a reconnection, its
// parameters null at each use.
TEST_F(FbTest, StatementCacheSurvivesAReconnection)
{
    StatementCache cache;
    const QString ins = QStringLiteral("INSERT INTO T (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    // Within one transaction, each text gets a single Statement that the cache keeps and hands
    // back by reference.
    Statement& a = cache.get(t.tr(), ins);
    a.setInt("ID", 1);
    a.setString("NOMBRE", "uno");
    a.execute();
    EXPECT_EQ(&cache.get(t.tr(), ins), &a);
    EXPECT_EQ(cache.size(), 1);
    t.db().detach();
    t.db().attach(t.path());
    Statement& b = cache.get(t.tr(), ins);
    // After the detach and attach the same object comes back prepared again.
    EXPECT_EQ(&b, &a);
    ASSERT_TRUE(b.prepared());
    b.setInt("ID", 2); // NOMBRE stays null
    b.execute();
    Statement& sel = cache.get(t.tr(), QStringLiteral("SELECT COUNT(*) FROM T WHERE NOMBRE IS NULL"));
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    // Row 1 has "uno" and row 2 was run with only ID set, so one row has a null NOMBRE.
    EXPECT_EQ(sel.value(0).toInt(), 1);
    EXPECT_EQ(cache.size(), 2);
}

TEST_F(FbTest, AValueTooLongNamesItsColumn)
{
    Statement st(t.tr());
    st.prepare("INSERT INTO T (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    st.setInt("ID", 1);
    // One character more than VARCHAR(40) allows.
    st.setString("NOMBRE", QString(41, QLatin1Char('x')));
    try {
        st.execute();
        ADD_FAILURE() << "a value longer than its column went in";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.hasCode(isc_string_truncation)) << e.message().toStdString();
        // Besides the engine's truncation code, the message gives the column, its limit and the
        // value's length in Spanish.
        EXPECT_TRUE(e.message().contains("Columna NOMBRE: admite 40 caracteres y el valor tiene 41"))
            << e.message().toStdString();
    }
    st.setString("NOMBRE", QString(40, QLatin1Char('x')));
    // The same statement, after the failure, takes a value of exactly 40 characters.
    EXPECT_NO_THROW(st.execute());
}

// A row another attachment holds: with a lock time-out the statement waits for it, goes through
// when the holder lets go in time, and fails as a held row when it does not.
TEST_F(FbTest, ALockTimeOutWaitsForAHeldRowThenGivesUp)
{
    t.exec("CREATE TABLE L (IDL INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    t.exec("INSERT INTO L (IDL, N) VALUES (1, 0)");
    struct Caso {
        const char* nombre;
        int esperaSegundos;
        int sueltaMs; // when the holder rolls back; -1: it never does in time
        bool pasa;
    };
    // With 0 seconds the statement does not wait, so it fails even though the holder lets go after
    // 300 ms.
    const Caso casos[] = {
        {"let go in time", 5, 300, true},
        {"held beyond the time-out", 2, -1, false},
        {"nowait, as before", 0, 300, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Database otra;
        otra.attach(t.path());
        Transaction tiene(otra);
        Statement st(tiene);
        st.prepare("UPDATE L SET N = N + 1 WHERE IDL = 1");
        // The other attachment now holds row 1 uncommitted.
        st.execute();
        std::thread suelta;
        if (c.sueltaMs >= 0)
            suelta = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.sueltaMs));
                tiene.rollback();
            });
        // The waiting transaction is created only after the holder's update, so its update meets
        // the held row.
        Transaction espera(t.db(), TransactionParams{}.waitingForLocks(c.esperaSegundos));
        Statement up(espera);
        up.prepare("UPDATE L SET N = N + 10 WHERE IDL = 1");
        QElapsedTimer reloj;
        reloj.start();
        bool paso = true;
        try {
            up.execute();
        } catch (const FbError& e) {
            paso = false;
            EXPECT_TRUE(e.rowHeld()) << e.message().toStdString();
        }
        const qint64 ms = reloj.elapsed();
        EXPECT_EQ(paso, c.pasa);
        if (c.esperaSegundos > 0 && !c.pasa) {
            // Checked only for a wait that times out; a nowait failure returns at once.
            EXPECT_GE(ms, 900); // it did wait (the engine counts whole seconds)
        }
        // Joined before the rollbacks below, so the thread's rollback has finished before tiene is
        // checked.
        if (suelta.joinable())
            suelta.join();
        // Undoes the +10 when it went through, so the next case starts with the row as before.
        espera.rollback();
        // Only the "held beyond the time-out" case still holds the row here, since it has no
        // thread to roll it back.
        if (tiene.inTransaction())
            tiene.rollback();
        otra.detach();
    }
}
