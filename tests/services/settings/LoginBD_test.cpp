// The database login of "Envio_TPV.ini": user with its default, password stored protected.
#include "EntornoAjustes.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include <gtest/gtest.h>

TEST(LoginBD, UserDefaultsToSysdbaAndThePasswordIsStoredProtected)
{
    EntornoAjustes entorno;
    TParametrosEnvio parametros;
    const QString ruta = entorno.programa("Envio_TPV.ini");
    // Each case is the [Conexion] content and the UsuarioBD it must give. A missing or empty key
    // yields SYSDBA, and spaces around a name are trimmed.
    struct Caso {
        QByteArray conexion;
        QString usuario;
    } casos[] = {{"RutaBDV7=/x.fdb\r\n", "SYSDBA"},
                 {"UsuarioBD=\r\n", "SYSDBA"},
                 {"UsuarioBD= tienda \r\n", "tienda"}};
    for (const Caso& c : casos) {
        // Reset each round so a value from an earlier case cannot leak into the next check.
        parametros = TParametrosEnvio();
        EntornoAjustes::escribir(ruta, "[Conexion]\r\n" + c.conexion);
        LeerConfiguracionEnvios(parametros);
        EXPECT_EQ(parametros.UsuarioBD, c.usuario) << c.conexion.constData();
        EXPECT_EQ(parametros.ClaveBD, "");
        EXPECT_EQ(parametros.ErrorClaveBD, "");
    }

    const QString guardada = CodificarClave("s3creta");
    EXPECT_FALSE(guardada.contains("s3creta"));
    EntornoAjustes::escribir(ruta, "[Conexion]\r\nClaveBD=" + guardada.toLatin1() + "\r\n");
    // The reload reads ClaveBD as well and returns a value when the file exists. ASSERT stops here
    // if it returns none.
    ASSERT_TRUE(RecargarConfiguracionEnvios(parametros));
    EXPECT_EQ(parametros.ClaveBD, "s3creta");

    // A damaged value reads as no password and says why.
    EntornoAjustes::escribir(ruta, "[Conexion]\r\nClaveBD=@@no-es-una-clave@@\r\n");
    LeerConfiguracionEnvios(parametros);
    EXPECT_EQ(parametros.ClaveBD, "");
    EXPECT_FALSE(parametros.ErrorClaveBD.isEmpty());
}
