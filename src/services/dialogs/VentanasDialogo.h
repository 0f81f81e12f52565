#pragma once
// Who builds the dialog windows. The dialog routines of VariosDialogos.h route every dialog
// themselves (a test script, an unattended run) and only then hand it to the installed windows;
// the program's start and the widget test main install VentanasDialogoPantalla. With none
// installed, or no widget application, a dialog is written to the warning log and takes the
// answer of a run without a user, so a core application never aborts on one.
#include "services/dialogs/DialogosPrueba.h"

class QAbstractItemModel;

class TVentanasDialogo {
public:
    virtual ~TVentanasDialogo();
    // Builds the window `dialogo.ventana` names (see DialogosPrueba.h), fills it from the
    // dialogo (and `filas` for "TFormSQL"), then shows it modally or hands it to the active
    // test script.
    virtual TModalResult Mostrar(const dialogos_prueba::DialogoMostrado& dialogo,
                                 QAbstractItemModel* filas) = 0;
    virtual void Pitido() = 0; // the system sound before MostrarMensajeDlg

    static void Instalar(TVentanasDialogo* ventanas); // null: none
    static TVentanasDialogo* Instaladas();
};
