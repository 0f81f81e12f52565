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
                                    "(código 335544336):\n" + real.message(),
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
        {"table and code given", conFila, "Otro programa tiene en uso el registro de código A-17 de la tabla ARTICULOS"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TextosAviso textos = TextosErrorBD(c.error);
        EXPECT_EQ(textos.corto, c.corto);
        EXPECT_TRUE(textos.largo.contains("se volverá a intentar en la próxima ejecución")) << textos.largo.toStdString();
        for (const QString& texto : {textos.corto, textos.largo}) {
            EXPECT_FALSE(texto.contains("deadlock")) << texto.toStdString();
            EXPECT_FALSE(texto.contains("contacte")) << texto.toStdString();
        }
    }
    otra.detach();
}
