// main: core
// links: tramexa_services_dialogs tramexa_services_progress
// The dialog routines under a core application (the jobs, the FTP poll): building a window
// there aborts the process, so every routine must answer before it builds one.
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

namespace {

struct Caso {
    const char* nombre;
    std::function<int()> llamar; // the routine's answer as a number
    int respuesta;               // what a run without a user must get
    const char* linea;           // the one line written
};

const Caso casos[] = {
    {"MostrarAviso", [] { return int(MostrarAviso("Corto", "Largo\r\nsegunda")); }, 1,
     "Aviso: Corto: Largo / segunda"},
    {"MostrarError",
     [] {
         MostrarError(std::runtime_error("fallo"));
         return 0;
     },
     0, "Aviso: Excepción: fallo"},
    {"ConfirmarProceso", [] { return int(ConfirmarProceso("Borrar", "¿Seguro?")); }, 0, "Borrar: ¿Seguro?"},
    {"MostrarMensajeAviso", [] { return int(MostrarMensajeAviso("Título", "Texto", 2, 1)); }, 1,
     "Título: Texto"},
    {"MensajeDlg", [] { return int(MensajeDlg("¿Sigo?", mtConfirmation, mbYes | mbNo)); }, int(mrNo),
     "Confirmación: ¿Sigo?"},
    {"MostrarMensajeDlg",
     [] {
         MostrarMensajeDlg("Hecho", mtInformation, mbOK);
         return 0;
     },
     0, "Información: Hecho"},
    {"MostrarSQL",
     [] {
         MostrarSQL(static_cast<QAbstractItemModel*>(nullptr), "SELECT 1");
         return 0;
     },
     0, "Vista Previa: SELECT 1"},
};

} // namespace

TEST(DialogosSinVentanas, DesatendidoEscribeUnaLineaYTomaLaRespuestaSinUsuario)
{
    ASSERT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    for (const Caso& c : casos) {
        QStringList lineas;
        TDialogosDesatendidos desatendido([&](const QString& l) { lineas << l; });
        EXPECT_EQ(c.llamar(), c.respuesta) << c.nombre;
        EXPECT_EQ(lineas, QStringList{QString::fromUtf8(c.linea)}) << c.nombre;
    }
}

TEST(DialogosSinVentanas, SinDesatendidoTampocoAbortaNiDiceQueSi)
{
    for (const Caso& c : casos)
        EXPECT_EQ(c.llamar(), c.respuesta) << c.nombre;
}

TEST(DialogosSinVentanas, EsperaYProgresoNoAbrenVentana)
{
    MostrarEspera();
    MostrarProgresoTraspaso(0, 10, "Artículos", false);
    OcultarEspera();
}
