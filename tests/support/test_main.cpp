/*
 * Runs every GoogleTest test under one QApplication, after the four Instalar routines have run.
 */
#include "services/delivery/EnvioEMail.h"
#include "services/dialogs/VentanasDialogoPantalla.h"
#include "services/progress/PantallaProgresoVentanas.h"
#include "services/progresozip/VentanaProgresoZIP.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is built, so this must come first; a non-empty value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstalarVentanasDialogoPantalla();
    InstalarPantallaProgresoVentanas();
    InstalarVentanaProgresoZIP();
    InstalarEnvioEMailVentanas();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
