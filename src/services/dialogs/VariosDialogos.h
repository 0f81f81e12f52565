#pragma once
// Notices, questions and error dialogs. Every call builds its window, shows it modally, frees it
// and returns what the user pressed. Tests answer them through DialogosPrueba.h; an unattended
// run (DialogosDesatendidos.h) answers before any window is built, and the windows themselves
// come from the installed TVentanasDialogo (VentanasDialogo.h).
#include <QString>
#include <exception>

class QAbstractItemModel;
namespace data {
class DataSet;
}

// Kinds of the standard message dialog.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of the standard message dialog, combined with |.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

// What closed a dialog.
enum TModalResult {
    mrNone,
    mrOk,
    mrCancel,
    mrAbort,
    mrRetry,
    mrIgnore,
    mrYes,
    mrNo,
    mrAll,
    mrNoToAll,
    mrYesToAll
};

// "Aviso" window with a short text and its details; true only when closed with Aceptar.
bool MostrarAviso(const QString& mensajeCorto, const QString& mensajeLargo);

// Database error: Spanish texts by the ISC code of a fb::FbError; anything else goes to
// MostrarError.
void MostrarErrorBD(const std::exception& error);

// Any other exception, texts by kind: std::bad_alloc -> "No hay memoria suficiente", the rest
// "Excepción" with the exception's message.
void MostrarError(const std::exception& error);

// Question with Aceptar/Cancelar; true on Aceptar only (false also when the window fails).
bool ConfirmarProceso(const QString& caption, const QString& texto);

// Message with an icon by Tipo (1 question, 2 and 4 warning, 3 error, else note) and Cancelar
// only when Botones is 2; true on Aceptar.
bool MostrarMensajeAviso(const QString& caption, const QString& texto, int tipo, int botones);

// Standard message dialog preceded by the system sound; the pressed button is not returned.
void MostrarMensajeDlg(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayudaContexto = 0);

// The standard message dialog itself (caption from the kind), returning the pressed button.
TModalResult MensajeDlg(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botones,
                        int ayudaContexto = 0);

// A message box with its own caption ("Error" boxes of the ZIP window and the like).
TModalResult CuadroMensaje(const QString& caption, const QString& texto, TMsgDlgType tipo,
                           TMsgDlgButtons botones = mbOK);

// Rows of a dataset in a grid ("Vista Previa"); the statement text goes to the hidden memo.
// The model may be null (a bare statement: nothing to show but the text).
void MostrarSQL(QAbstractItemModel* filas, const QString& sentencia = {});
// A dataset: its select statement (database datasets) or command text (client datasets) goes
// to the memo, and its rows to the grid.
void MostrarSQL(data::DataSet* dataset);
