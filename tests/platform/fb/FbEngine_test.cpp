// The embedded engine shares a database file between processes: another process reads and
// writes it while this one holds it open.
#include "FbServer.h"
#include "FbTestDb.h"
#include "platform/fb/FbEngine.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString isql(const QString& path, const QByteArray& script, int* code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("ISO8859_1"), path});
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    *code = p.exitCode();
    return QString::fromLatin1(p.readAll());
}

} // namespace

TEST(FbEngine, AnotherProcessWorksOnAFileThisOneHoldsOpen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    testsupport::TempDatabase t;
    t.exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    t.exec("INSERT INTO T VALUES (1, 'uno')");
    ASSERT_FALSE(fb::engineRoot().isEmpty());
    // The other process finds the same firebird.conf through FIREBIRD, set for this process.
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD"), fb::engineRoot());

    int code = -1;
    const QString out = isql(t.path(),
                             "INSERT INTO T VALUES (2, 'dos'); COMMIT;\n"
                             "SELECT COUNT(*) FROM T;\n",
                             &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("2"))) << out.toStdString();

    fb::Statement st(t.tr());
    st.prepare("SELECT NOMBRE FROM T WHERE ID = 2");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toString(), QStringLiteral("dos"));
}

// A server of the test's own: login checked; a server stopped under a connection is a lost
// connection, not a failure of the statement, and the connection comes back at its next use once
// the server answers.
TEST(FbEngine, ServerLoginAndAStoppedServerUnderAConnection)
{
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    QString ruta;
    {
        testsupport::TempDatabase t;
        t.exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
        ruta = t.path();
        t.db().detach();
        fb::Database db;
        try {
            db.attach(servidor.path(ruta), servidor.user(), QStringLiteral("mala"));
            ADD_FAILURE() << "a wrong password was let in";
        } catch (const fb::FbError& e) {
            EXPECT_TRUE(e.hasCode(fb::isc::login)) << e.message().toStdString();
            EXPECT_FALSE(fb::connectionLost(e));
        }
        db.attach(servidor.path(ruta), servidor.user(), servidor.password());
        fb::Transaction tr(db);
        db.executeImmediate(tr, "INSERT INTO T VALUES (1)");
        tr.commit();
        servidor.stop();
        try {
            db.executeImmediate("INSERT INTO T VALUES (2)");
            ADD_FAILURE() << "the statement ran without its server";
        } catch (const fb::FbError& e) {
            EXPECT_TRUE(fb::connectionLost(e)) << e.iscCode() << " " << e.message().toStdString();
        }
        // While the server is down every use says the connection to this database was lost.
        EXPECT_TRUE(db.lost());
        EXPECT_TRUE(db.connected()); // still the program's: the next use attaches again
        try {
            tr.start();
            ADD_FAILURE() << "a transaction started without its server";
        } catch (const fb::FbError& e) {
            EXPECT_TRUE(fb::connectionLost(e)) << e.message().toStdString();
            EXPECT_EQ(e.database(), servidor.path(ruta));
        }
        EXPECT_FALSE(tr.inTransaction());
        ASSERT_TRUE(servidor.restart());
        // The same process and objects, no attach by hand: a statement prepared before the loss
        // runs again with its parameters, in a transaction started anew.
        fb::Statement ins(tr);
        ins.prepare("INSERT INTO T VALUES (:Id)");
        ins.setInt("Id", 3);
        ins.execute();
        tr.commit();
        servidor.stop();
        ins.setInt("Id", 4);
        EXPECT_THROW(ins.execute(), fb::FbError);
        ASSERT_TRUE(servidor.restart());
        ins.setInt("Id", 5);
        ins.execute();
        EXPECT_FALSE(db.lost());
        // A server restarted while nobody used the connection: a new transaction still starts.
        tr.commit();
        servidor.stop();
        ASSERT_TRUE(servidor.restart());
        fb::Statement st(tr);
        st.prepare("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)");
        st.execute();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.value(0).toString(), QStringLiteral("1,3,5"));
        st.closeCursor();
        // Work written and not committed when the server went never passes for committed: after
        // another transaction attached again, its commit fails once and keeps none of the group.
        {
            fb::Transaction grupo(db);
            db.executeImmediate(grupo, "INSERT INTO T VALUES (7)");
            servidor.stop();
            ASSERT_TRUE(servidor.restart());
            fb::Transaction otra(db);
            otra.start();
            otra.commit();
            db.executeImmediate(grupo, "INSERT INTO T VALUES (8)");
            try {
                grupo.commit();
                ADD_FAILURE() << "half a group committed after the connection came back";
            } catch (const fb::FbError& e) {
                EXPECT_TRUE(fb::connectionLost(e)) << e.message().toStdString();
            }
            EXPECT_NO_THROW(grupo.commit()); // said once
            st.prepare("SELECT COUNT(*) FROM T WHERE ID IN (7, 8)");
            st.execute();
            ASSERT_TRUE(st.fetch());
            EXPECT_EQ(st.value(0).toInt(), 0);
            st.closeCursor();
        }
        // Work left uncommitted when the server went is gone, and the close says nothing.
        db.executeImmediate(tr, "INSERT INTO T VALUES (6)");
        servidor.stop();
        try {
            tr.commit();
            ADD_FAILURE() << "committed without its server";
        } catch (const fb::FbError& e) {
            EXPECT_TRUE(fb::connectionLost(e)) << e.message().toStdString();
        }
        EXPECT_FALSE(tr.inTransaction());
        EXPECT_NO_THROW(db.detach());
        ASSERT_TRUE(servidor.restart());
        db.attach(servidor.path(ruta), servidor.user(), servidor.password());
        st.prepare("SELECT COUNT(*) FROM T WHERE ID = 6");
        st.execute();
        ASSERT_TRUE(st.fetch());
        EXPECT_EQ(st.value(0).toInt(), 0);
        st.closeCursor();
        tr.commit();
        db.detach();
    }
}

// A root left by another version (another config) is made again, never used half-made.
TEST(FbEngine, ARootWithAnotherConfigIsMadeAgain)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    ASSERT_TRUE(fb::makeEngineRoot(root, "ServerMode = Classic\n"));
    ASSERT_TRUE(fb::makeEngineRoot(root, "ServerMode = SuperClassic\n"));
    QFile conf(root + QStringLiteral("/firebird.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_EQ(conf.readAll(), QByteArray("ServerMode = SuperClassic\n"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/plugins")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/intl/libfbintl.so")).isFile());
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/intl")).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"root"});
}
