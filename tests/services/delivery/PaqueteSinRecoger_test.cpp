// main: core
// links: tramexa_services_delivery
// A store folder that still lists a package of the name being sent has not fetched it: the
// upload must leave that one in place.
#include "services/delivery/VariosEnvios.h"
#include <gtest/gtest.h>

TEST(PaqueteSinRecoger, OnlyAFileOfExactlyThatNameCountsWithOrWithoutItsFolder)
{
    struct Caso {
        QStringList nombres;
        bool sinRecoger;
    };
    const QString nombre = QStringLiteral("Articulos_y_Precios.zip");
    const Caso casos[] = {
        {{}, false},
        {{QStringLiteral("Clientes.zip"), QStringLiteral("PROCESADOS")}, false},
        {{QStringLiteral("Articulos_y_Precios.zip")}, true},
        {{QStringLiteral("T0/Articulos_y_Precios.zip")}, true}, // some servers name the folder
        {{QStringLiteral("/Tiendas/T2/Articulos_y_Precios.zip")}, true},
        {{QStringLiteral("articulos_y_precios.zip")}, false}, // another file to the server
        {{QStringLiteral("Articulos_y_Precios.zip.PROCESADO")}, false},
        {{QStringLiteral("Articulos_y_Precios.zip/otro")}, false},
        {{QStringLiteral(".Articulos_y_Precios.zip.part")}, false}, // an upload under way
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PaqueteSinRecoger(c.nombres, nombre), c.sinRecoger) << c.nombres.join(' ').toStdString();
}
