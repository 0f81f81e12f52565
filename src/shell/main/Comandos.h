#pragma once
#include <QStringList>
// The working windows the main window opens on its site, one function each. Each creates its window,
// shows it modally (or runs it unattended), and frees it, also when it fails. The main window
// keeps the rules around them (poll timer, closing the form container, cursor).
//
// Functions returning bool say whether the window's work succeeded: the command-line jobs
// turn that into the program's exit code.
#include <QDate>

class QWidget;
class TContextoSitio;
class TDatosInformes;

namespace comandos {

// Whether the databases a window works on can be opened (historico: the history database,
// v7: the management one). When one cannot, a single box says why the window does not open
// and offers the configuration of the sends, which opens on "Aceptar" (through the main
// window, which then reloads the settings). The connections are left as they were.
bool BasesDisponibles(TContextoSitio& sitio, QWidget* principal, const QString& ventana, bool historico,
                      bool v7);

// TFormConfiguracionEnvios; motivo: why it opens on its own (a first start).
void ConfigurarEnvios(TContextoSitio& sitio, QWidget* principal, const QString& motivo = {});
void MantenimientoHistorico(TContextoSitio& sitio, QWidget* principal);   // TFormMantenimientoHistorico
void ExportarArticulosPrecios(TContextoSitio& sitio, QWidget* principal); // TFormExportacionArticulosV7SQL
void ExportarClientes(TContextoSitio& sitio, QWidget* principal);         // TFormExportacionClientesV7SQL
void ImportarTickets(TContextoSitio& sitio, QWidget* principal);          // TFormImportacionTickets
void GenerarAlbaranes(TContextoSitio& sitio, TDatosInformes& informes,
                      QWidget* principal);                        // TFormGeneracionAlbaranTickets
void RepeticionEnvios(TContextoSitio& sitio, QWidget* principal); // TFormRepeticionEnvios
void Creditos(QWidget* principal);                                // TFormCreditos

// TFormImportacionDatosV7SQL: tipo 1 articles and prices, 2 customers. The jobs "3" and "4" run
// the same road with no window (shell/trabajos).
bool ImportarDatos(TContextoSitio& sitio, QWidget* principal, int tipoImportacion);

// TFormExportacionTickets: interactive, or the job "2" for the dates of the command line, which
// sends nothing when the range holds no unsent ticket and ends with a notice of what went.
bool ExportarVentas(TContextoSitio& sitio, QWidget* principal, bool automatico, const QDate& desde,
                    const QDate& hasta);

// One FTP poll of the store folders (the main window's timer and its button). Never opens a
// box: notices go to the log and the status bar. Returns the poll's closing line and its
// failures, for the button's notice.
struct TFinComprobacionFTP {
    QString Cierre;
    QStringList Fallos;
};
TFinComprobacionFTP ComprobarFTP(TContextoSitio& sitio, QWidget* principal);

} // namespace comandos
