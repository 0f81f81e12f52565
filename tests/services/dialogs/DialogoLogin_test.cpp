// The database login window: never shown without someone at the screen.
#include "services/dialogs/DialogoLogin.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

// PedirLoginBD answers false both in an unattended run and under a test script, and leaves user
// and password unchanged.
TEST(DialogoLogin, NotAskedInUnattendedRunsOrUnderATestScript)
{
    QString usuario = "SYSDBA", clave = "antes";
    {
        TDialogosDesatendidos desatendido(nullptr);
        EXPECT_FALSE(PedirLoginBD("/datos/V7.fdb", usuario, clave));
    }
    {
        dialogos_prueba::GuionDialogos guion;
        EXPECT_FALSE(PedirLoginBD("/datos/V7.fdb", usuario, clave));
    }
    EXPECT_EQ(usuario, "SYSDBA");
    EXPECT_EQ(clave, "antes");

    // Built directly, the window fills in the given user and starts with an empty, masked
    // password.
    TDialogoLogin d("/datos/V7.fdb", "SYSDBA");
    EXPECT_EQ(d.EditUsuario->text(), "SYSDBA");
    EXPECT_EQ(d.EditClave->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.EditClave->text().isEmpty());
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    d.show();
    EXPECT_TRUE(d.grab().save(carpeta + "/DialogoLogin.png"));
}
