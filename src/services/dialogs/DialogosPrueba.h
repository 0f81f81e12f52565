#pragma once
// Scripted answers for the dialog routines of VariosDialogos.h, for tests.
//
// While a GuionDialogos lives, no dialog window is shown modally: each dialog routine builds
// and fills its window as usual (none under a core application), records what it would show
// and takes the next queued answer.
// A dialog with no answer left is a test failure: it is recorded and, by default, thrown as
// DialogoInesperado. That type does not derive from std::exception, so the program's own
// `catch (const std::exception&)` handlers let it through and GoogleTest fails the test.
//
//   #include "services/dialogs/DialogosPrueba.h"
//   using namespace dialogos_prueba;
//
//   GuionDialogos guion;
//   guion.aceptar();                 // first dialog: Aceptar / OK
//   guion.responder(mrNo);           // second dialog: "No"
//   RunTheCodeUnderTest();
//   ASSERT_EQ(guion.mostrados().size(), 2u);
//   EXPECT_EQ(guion.mostrados()[0].titulo, "Clave duplicada");
//   EXPECT_EQ(guion.pendientes(), 0);
//
// Answers: mrOk (aceptar), mrCancel (cancelar, also stands for the close box and Esc), mrYes,
// mrNo, ... Routines returning bool take mrOk and mrYes as true. `siempre(r)` answers every
// dialog after the queue ran dry (for runs that may show many); `registrarSinLanzar()` makes an
// unexpected dialog only be recorded in fallos() and answered mrCancel.
//
// What is recorded per dialog (DialogoMostrado):
//   ventana  "TFormDialogoAvisoError" (MostrarAviso, MostrarError, MostrarErrorBD),
//            "TFormConfirmarProceso", "TFormDialogoAviso" (MostrarMensajeAviso),
//            "MensajeDlg" (MostrarMensajeDlg, MensajeDlg, CuadroMensaje), "TFormSQL"
//   caption  the window caption ("Aviso" for MostrarAviso and the error routines)
//   titulo   the short text of TFormDialogoAvisoError; empty for the others
//   texto    the details / message / statement text, exactly as passed (with its "\r\n")
//   tipo     Tipo of MostrarMensajeAviso, or the TMsgDlgType of a message dialog; else 0
//   botones  Botones of MostrarMensajeAviso, or the TMsgDlgButtons mask; else 0
//   respuesta the answer the routine got
//
// Only one script is active at a time; a newer one hides the older until it is destroyed.
// Dialogs are expected on the GUI thread only.
#include "services/dialogs/VariosDialogos.h"
#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace dialogos_prueba {

struct DialogoMostrado {
    QString ventana;
    QString caption;
    QString titulo;
    QString texto;
    int tipo = 0;
    unsigned botones = 0;
    TModalResult respuesta = mrNone;
};

// Thrown for a dialog the script did not expect.
struct DialogoInesperado {
    DialogoMostrado dialogo;
    QString descripcion() const;
};

class GuionDialogos {
public:
    GuionDialogos();
    ~GuionDialogos();
    GuionDialogos(const GuionDialogos&) = delete;
    GuionDialogos& operator=(const GuionDialogos&) = delete;

    GuionDialogos& responder(TModalResult respuesta, int veces = 1);
    GuionDialogos& aceptar(int veces = 1) { return responder(mrOk, veces); }
    GuionDialogos& cancelar(int veces = 1) { return responder(mrCancel, veces); }
    GuionDialogos& siempre(TModalResult respuesta);
    GuionDialogos& registrarSinLanzar();

    const std::vector<DialogoMostrado>& mostrados() const { return mostrados_; }
    const DialogoMostrado& ultimo() const;                         // the last one shown (throws when none)
    int pendientes() const { return int(respuestas_.size()); }     // answers not yet taken
    const std::vector<QString>& fallos() const { return fallos_; } // unexpected dialogs
    void limpiar();                                                // forgets what was shown and the failures

    // For the dialog routines: nullptr when no script is active.
    static GuionDialogos* activo();
    // Records the dialog and returns its answer; throws DialogoInesperado when none is left
    // (unless registrarSinLanzar).
    TModalResult mostrar(DialogoMostrado dialogo);

private:
    std::deque<TModalResult> respuestas_;
    std::optional<TModalResult> siempre_;
    bool lanzar_ = true;
    std::vector<DialogoMostrado> mostrados_;
    std::vector<QString> fallos_;
    GuionDialogos* anterior_ = nullptr;
};

} // namespace dialogos_prueba
