// A row another program holds is said in Spanish, with its table and code when known, and that
// it is tried again at the next run; never the engine's "deadlock" under a support number.
#include "FbTestDb.h"
#include "platform/fb/FbStatement.h"
#include "platform/error/TextosError.h"
#include <gtest/gtest.h>

TEST(TextosErrorBD, AHeldRowNamesItsTableAndCodeAndTheNextRun)
{
    testsupport::TempDatabase t;
    t.exec("CREATE TABLE ARTICULOS (IDARTICULOS INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    t.exec("INSERT INTO ARTICULOS VALUES (1, 0)");
    fb::Database otra;
    otra.attach(t.path());
    fb::Transaction tiene(otra);
    fb::Statement st(tiene);
    st.prepare("UPDATE ARTICULOS SET N = 1 WHERE IDARTICULOS = 1");
    st.execute();
    fb::Statement up(t.tr());
    up.prepare("UPDATE ARTICULOS SET N = 2 WHERE IDARTICULOS = 1");
    fb::FbError real(0, 0, QString());
    try {
        up.execute();
        FAIL() << "no conflict";
    } catch (const fb::FbError& e) {
        real = e;
    }
    tiene.rollback();
    ASSERT_TRUE(real.rowHeld()) << real.message().toStdString();

    // As a rejected row of an import reaches the texts: the table in its message.
    const fb::FbError deImportacion(real.iscCode(), real.sqlCode(),
                                    "La base de datos rechazó una fila de la tabla HISTORICOCABECERASTICKET "
                                    "(código 335544336):\n" +
                                        real.message(),
                                    real.codes());
    fb::FbError conFila = real;
    conFila.setRow("ARTICULOS", "A-17");
    struct Caso {
        const char* nombre;
        const fb::FbError& error;
        QString corto;
    };
    const Caso casos[] = {
        {"nothing known", real, "Otro programa tiene en uso un registro"},
        {"an import's rejected row", deImportacion,
         "Otro programa tiene en uso un registro de la tabla HISTORICOCABECERASTICKET"},
        {"table and code given", conFila,
         "Otro programa tiene en uso el registro de código A-17 de la tabla ARTICULOS"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TextosAviso textos = TextosErrorBD(c.error);
        EXPECT_EQ(textos.corto, c.corto);
        EXPECT_TRUE(textos.largo.contains("se volverá a intentar en la próxima ejecución"))
            << textos.largo.toStdString();
        for (const QString& texto : {textos.corto, textos.largo}) {
            EXPECT_FALSE(texto.contains("deadlock")) << texto.toStdString();
            EXPECT_FALSE(texto.contains("contacte")) << texto.toStdString();
        }
    }
    otra.detach();
}

// A connection cut under the program reaches the user in Spanish whatever the engine called it;
// the engine's words stay as the last line only. The lost-connection code of the table keeps its own text.
TEST(TextosErrorBD, ALostConnectionIsSaidInSpanishWithTheEngineWordsLast)
{
    struct Caso {
        const char* nombre;
        fb::FbError error;
        QString ultimaLinea;
    };
    const Caso casos[] = {
        {"write error", fb::FbError(335544727, -902, "Error writing data to the connection."),
         "Error writing data to the connection."},
        {"attachment shut down", fb::FbError(335544856, -902, "connection shutdown"), "connection shutdown"},
        {"two lines, one cause",
         fb::FbError(335544528, -902, "database shutdown\nconnection shutdown", {335544528, 335544856}),
         "database shutdown - connection shutdown"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TextosAviso t = TextosErrorBD(c.error);
        EXPECT_EQ(t.corto, "Se ha perdido la conexión con la base de datos");
        const QStringList lineas = t.largo.split("\r\n");
        EXPECT_EQ(lineas.last(), c.ultimaLinea);
        EXPECT_FALSE(t.largo.contains("contacte")) << t.largo.toStdString();
        EXPECT_EQ(lineas.filter("connection").size(), 1) << t.largo.toStdString();
        EXPECT_TRUE(TextoError(c.error).startsWith(t.corto + "\r\n"));
    }
    EXPECT_EQ(TextosErrorBD(fb::FbError(335544741, -902, "connection lost to database")).corto,
              "Se ha perdido la conexión con el servidor de InterBase");
}

// A read-only database and a connection this program had and lost name the database in
// Spanish, the engine's words on a line of their own; a first connection the server refuses
// keeps its text by code.
TEST(TextosErrorBD, AReadOnlyDatabaseAndALostConnectionNameTheDatabase)
{
    testsupport::TempDatabase t;
    t.exec("CREATE TABLE T (A INTEGER)");
    const QString ruta = t.path();
    t.db().detach();
    testsupport::setReadOnly(ruta, true);
    fb::Database db;
    db.attach(ruta);
    try {
        fb::Transaction tr(db);
        fb::Statement st(tr);
        st.prepare("INSERT INTO T (A) VALUES (1)");
        st.execute();
        tr.commit();
        FAIL() << "wrote into a read-only database";
    } catch (const fb::FbError& e) {
        const QString texto = TextoError(e);
        const QStringList lineas = texto.split("\r\n");
        EXPECT_EQ(lineas.first(), "La base de datos " + ruta + " es de solo lectura") << texto.toStdString();
        EXPECT_TRUE(lineas.last().contains("read-only database")) << texto.toStdString();
        EXPECT_EQ(texto.count("read-only"), 1) << texto.toStdString();
        EXPECT_FALSE(texto.contains("contacte")) << texto.toStdString();
    }
    db.detach();

    const QString remota = "127.0.0.1/3050:/datos/HISTORICO.FDB";
    fb::FbError perdida(fb::isc::network_error, -902,
                        "Unable to complete network request to host \"127.0.0.1\".",
                        {fb::isc::network_error});
    perdida.setDatabase(remota);
    const TextosAviso a = TextosErrorBD(perdida);
    EXPECT_EQ(a.corto, "Se ha perdido la conexión con la base de datos " + remota);
    EXPECT_FALSE(a.largo.contains("denegado")) << a.largo.toStdString();
    EXPECT_EQ(a.largo.split("\r\n").last(), "Unable to complete network request to host \"127.0.0.1\".");
    EXPECT_EQ(TextosErrorBD(fb::FbError(fb::isc::network_error, -902, "refused")).corto,
              "No hay acceso al equipo servidor");
}
