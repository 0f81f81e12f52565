#pragma once
// The one way the engine reaches the user: notices, warnings, errors, progress and the wait
// window go to the installed receiver. The default receiver shows them with the dialog and
// progress routines; unattended runs install TAvisosDiario (log file and status bar) and tests
// TAvisosRegistrados. The engine itself never builds a window.
#include <QString>
#include <exception>
#include <vector>

class QAbstractItemModel;

namespace traspasos {

class TReceptorAvisos {
public:
    virtual ~TReceptorAvisos();
    virtual void Aviso(const QString& texto) = 0;       // a notice: counts, completed steps
    virtual void Advertencia(const QString& texto) = 0; // something was left out
    virtual void Error(const std::exception& e) = 0;    // any failure but a database error
    virtual void ErrorBD(const std::exception& e) = 0;  // a database error (text by its ISC code)
    virtual void Progreso(int indice, int total, const QString& titulo, bool exportando) = 0;
    virtual void Espera(bool abierta) = 0; // the wait window around a long step
    // A step that failed, told as a box with a short text and its details (the dialogs'
    // "Aviso" window); unattended runs write it as the dialogs write that window in the log.
    virtual void AvisoError(const QString& corto, const QString& detalle) = 0;
    // A step that could not start, told as an error message ("Error" box, or its log line).
    virtual void MensajeError(const QString& texto) = 0;
    // Rows about to be written, for a look before they go (only with someone at the screen).
    virtual void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) {}

    // Database errors to ErrorBD, the rest to Error.
    void Fallo(const std::exception& e);
    // An error in the "Aviso" box: a database error by its code, the rest as "Excepción".
    void AvisoFallo(const std::exception& e);
    // An error in the "Aviso" box as "Excepción" with its text, whatever its kind.
    void AvisoExcepcion(const std::exception& e);
};

// The receiver in use: the last one installed, else the dialogs.
TReceptorAvisos& Avisos();

// Installs a receiver for its lifetime (the previous one comes back after).
class TAvisosInstalados {
public:
    explicit TAvisosInstalados(TReceptorAvisos& receptor);
    ~TAvisosInstalados();
    TAvisosInstalados(const TAvisosInstalados&) = delete;
    TAvisosInstalados& operator=(const TAvisosInstalados&) = delete;

private:
    TReceptorAvisos* anterior_;
};

// The wait window open for the lifetime of the guard, closed also when a step throws.
class TEspera {
public:
    TEspera();
    ~TEspera();
    void Cerrar(); // before the guard ends (a notice after the long step)
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;

private:
    bool abierta_ = true;
};

// Shows everything with the dialog and progress routines (interactive runs).
class TAvisosDialogos : public TReceptorAvisos {
public:
    void Aviso(const QString& texto) override;
    void Advertencia(const QString& texto) override;
    void Error(const std::exception& e) override;
    void ErrorBD(const std::exception& e) override;
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override;
    void Espera(bool abierta) override;
    void AvisoError(const QString& corto, const QString& detalle) override;
    void MensajeError(const QString& texto) override;
    void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) override;
};

// Unattended runs: one line per notice in "Tramexa.log" and the status bar; progress in the
// status bar; no window ever. Counts the warnings and errors for the run's exit code.
class TAvisosDiario : public TReceptorAvisos {
public:
    explicit TAvisosDiario(QString prefijo = {}); // put before every line ("Tienda 0001: ")
    void Aviso(const QString& texto) override;
    void Advertencia(const QString& texto) override;
    void Error(const std::exception& e) override;
    void ErrorBD(const std::exception& e) override;
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override;
    void Espera(bool abierta) override {}
    void AvisoError(const QString& corto, const QString& detalle) override;
    void MensajeError(const QString& texto) override;
    int Errores() const { return errores_; }
    int Advertencias() const { return advertencias_; }
    void CambiarPrefijo(const QString& prefijo) { prefijo_ = prefijo; }
    // The lines both boxes are written as (without the prefix).
    static QString LineaAvisoError(const QString& corto, const QString& detalle);
    static QString LineaMensajeError(const QString& texto);

private:
    QString prefijo_;
    int errores_ = 0;
    int advertencias_ = 0;
};

// Tests: keeps every notice in order.
class TAvisosRegistrados : public TReceptorAvisos {
public:
    enum Tipo { tAviso, tAdvertencia, tError, tErrorBD };
    struct Registro {
        Tipo tipo;
        QString texto; // for errors and boxes: short text, a line break, details
    };
    void Aviso(const QString& texto) override { registros.push_back({tAviso, texto}); }
    void Advertencia(const QString& texto) override { registros.push_back({tAdvertencia, texto}); }
    void Error(const std::exception& e) override;
    void ErrorBD(const std::exception& e) override;
    void Progreso(int, int, const QString&, bool) override {}
    void Espera(bool abierta) override { abierta ? ++esperas : --esperas; }
    void AvisoError(const QString& corto, const QString& detalle) override;
    void MensajeError(const QString& texto) override { registros.push_back({tError, texto}); }
    int Cuantos(Tipo tipo) const;
    QString Todo() const; // every text, one per line, for failure messages

    std::vector<Registro> registros;
    int esperas = 0; // open wait windows: 0 once every guard has closed
};

} // namespace traspasos
