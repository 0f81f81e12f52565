#pragma once
// The application's default error handler: what no window caught reaches the user in the
// dialog layer's error box (database errors with their Spanish texts). In a command-line job
// the dialog layer writes the box as a line of "Tramexa.log" instead, and the error counts
// against the job's exit code.
#include <QApplication>
#include <exception>

// Shows the error and counts it.
void ManejarErrorAplicacion(const std::exception& error);
// Errors handled since the program started.
int ErroresAplicacion();

// Points the library's default sinks at the program's dialogs: ZIP components without their
// own error handler go to the warning box.
void InstalarAvisosAplicacion();

// The Qt application whose event delivery ends in the default error handler, so an exception
// out of a handler never ends the program.
class TAplicacionTramexa : public QApplication {
public:
    TAplicacionTramexa(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
};
