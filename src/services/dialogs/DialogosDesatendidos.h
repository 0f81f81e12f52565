#pragma once
// Unattended runs (the command-line jobs, the FTP poll): while a TDialogosDesatendidos lives,
// no dialog window opens. Each dialog routine hands what it would show to the writer as one
// line and takes the answer a run without a user must take: notices are acknowledged (mrOk),
// questions are declined (mrNo, or mrCancel where the dialog has no "No").
//
//   TDialogosDesatendidos desatendido(EscribirDiario);
//   RunTheJob();
//   return desatendido.errores() == 0 ? 0 : 1;
//
// A test script (DialogosPrueba.h) active at the same time still takes precedence.
#include "services/dialogs/DialogosPrueba.h"
#include <QString>
#include <functional>

class TDialogosDesatendidos {
public:
    using Escritor = std::function<void(const QString& linea)>;
    explicit TDialogosDesatendidos(Escritor escribir);
    ~TDialogosDesatendidos();
    TDialogosDesatendidos(const TDialogosDesatendidos&) = delete;
    TDialogosDesatendidos& operator=(const TDialogosDesatendidos&) = delete;

    // For the dialog routines: nullptr when no unattended run is active.
    static TDialogosDesatendidos* activo();
    // Writes the dialog and returns its answer.
    TModalResult mostrar(const dialogos_prueba::DialogoMostrado& dialogo);
    // A person answers this part of the run (the send window of the job "2"): each dialog is
    // still written and counted, and then shown as usual.
    bool conVentanas() const { return conVentanas_; }
    void setConVentanas(bool v) { conVentanas_ = v; }
    // Writes and counts a dialog that is then shown.
    void anotar(const dialogos_prueba::DialogoMostrado& dialogo);

    int mostrados() const { return mostrados_; }
    // Error boxes and warnings among them (what makes a job fail).
    int errores() const { return errores_; }

    // The one line a dialog is written as.
    static QString Linea(const dialogos_prueba::DialogoMostrado& dialogo);

private:
    Escritor escribir_;
    int mostrados_ = 0;
    int errores_ = 0;
    bool conVentanas_ = false;
    TDialogosDesatendidos* anterior_ = nullptr;
};

// For its lifetime the active unattended run, if any, shows its dialogs too.
class TVentanasConUsuario {
public:
    TVentanasConUsuario();
    ~TVentanasConUsuario();
    TVentanasConUsuario(const TVentanasConUsuario&) = delete;
    TVentanasConUsuario& operator=(const TVentanasConUsuario&) = delete;

private:
    TDialogosDesatendidos* desatendido_;
    bool anterior_ = false;
};
