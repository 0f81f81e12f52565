#pragma once
// Per-user settings, help pages, leaving a working window, day-boundary date texts, rounding,
// "all" check boxes, the printer of the program's print jobs and small system routines.
#include "services/system/VariosSistemaFechas.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// --- user and folders -------------------------------------------------------------------

// The login name of the current user (at most 256 characters, trimmed), or "".
QString NombreUsuarioWindows();
// The user's documents folder without trailing separator, or "" when it does not exist.
QString CarpetaMisDocumentos();

// --- per-user settings ------------------------------------------------------------------

// "CONFIG_V7SQL_" + user + ".INI" in the documents folder, or in the program folder when
// there is none.
QString FicheroConfiguracionUsuario();
// The machine-wide settings that stand in for the registry of the product family: read-only,
// optional; $TRAMEXA_MACHINE_CONFIG when set, else /etc/tramexa/CONFIG_V7SQL.INI. Its sections
// are registry key paths without the leading "\" ([Software\Quivra Informática\Vorlan7 SQL]),
// its keys the value names; "dword:" + 8 hex digits is a number, anything else text.
QString FicheroConfiguracionMaquina();
inline const QString ClaveRegistroV7 = QStringLiteral("\\Software\\Quivra Informática\\Vorlan7 SQL");

// Text of the per-user file (after DecodificarClave when protegido); when that is missing or
// empty, the machine-wide value; null when neither has one. Never throws.
QVariant LeerConfiguracion(const QString& seccion, const QString& clave, bool protegido);
// Writes the value (protected with CodificarClave when protegido) and saves the file at once.
// Throws ini::IniError (or secure::SecureError) when it cannot.
void GrabarConfiguracion(const QString& seccion, const QString& clave, const QString& valor, bool protegido);
// A machine-wide value: text, integer, or null when the file, key path or value is missing.
QVariant LeerRegistro(const QString& rutaClave, const QString& nombreValor);

// --- help and windows -------------------------------------------------------------------

// The help page: program folder + "Ayuda/" + pagina, else the shipped page of the folder where
// the program is installed (beside the executable, or its "../share/tramexa"); when none has it,
// the program folder's path.
QString PaginaAyuda(const QString& pagina);

// Opens PaginaAyuda(pagina): in the program's help window, or with the program
// the setting [ConfiguracionTPV] "Navegador" names (page as its only argument, no shell). A
// page that is not there, or a browser that does not start, is told in a notice.
void MostrarAyuda(const QString& pagina);

// Leaves a working window: closes it when the main window's form container (HostPrincipal)
// does not hold it in its history, else takes it out and shows the previous one again (show
// mode from its "ModoMostrar" property, else 2). Errors are shown with
// ConfirmarProceso("Error en Ir atrás", ...) and swallowed.
void IrAtras(QWidget* ventana);

// --- dates and numbers ------------------------------------------------------------------

// FechaInicioDia, FechaFinDia: VariosSistemaFechas.h.

// The value rounded to that many decimals, half away from zero on its shortest decimal form,
// as text with "," as decimal separator and at most 15 significant digits.
QString Redondear(double valor, int decimales);

// --- controls ---------------------------------------------------------------------------

// Enables (info-background colour) or disables (button-face colour, text emptied) a lookup
// edit: any widget with a text (QLineEdit, or a "text" property).
void HabilitarEditLookup(QWidget* edit, bool deshabilitar);
// For an "all" check box: caption red when ticked, black otherwise; the edits given are
// disabled and emptied when ticked. Does nothing when checkBox is no QCheckBox.
void MarcarCheckTodos(QWidget* checkBox, QWidget* edit1 = nullptr, QWidget* edit2 = nullptr);

// --- printers ---------------------------------------------------------------------------

// The printers of the machine, in the order the indexes refer to.
QStringList ListaImpresoras();
// The printer of the program's own print jobs: the one chosen with the routines below, else
// the machine's default ("" when there is none). The machine's default is never changed.
QString ImpresoraSeleccionada();
int IndiceImpresoraSeleccionada(); // its index in ListaImpresoras, or -1
// Chooses the printer of that index (a "name en port" entry counts by its name).
void FijarImpresoraPorDefecto(int indice);
// Chooses the printer of that index; false when there is none at that index.
bool FijarImpresoraPorDefectoWinIni(int indice);

// --- system -----------------------------------------------------------------------------

// One text of a file's version information. Only the program's own executable has one
// ("FileVersion", "ProductVersion", "ProductName", "FileDescription", "Comments", ...; the file
// version is database major.minor then program major.minor, "1.0.0.1" for program 0.1); for
// other files, or a key it lacks, the message is shown and "" returned.
QString ObtenerInfoVersion(const QString& fichero, const QString& clave);
bool EsWindowsNT();    // false: this is no Windows system
void LiberarMemoria(); // gives freed heap memory back to the system
void EscribirLog(const QString& texto1, const QString& texto2, bool marca); // does nothing
