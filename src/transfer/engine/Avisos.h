#pragma once
// The one way the engine reaches the user: a road's notices, warnings, failures, progress and
// wait window go to the receiver its caller hands it. The dialogs' receiver shows them with the
// dialog and progress routines; unattended runs use TAvisosDiario (log file and status bar) and
// tests TAvisosRegistrados. The engine itself never builds a window.
#include <QString>
#include <exception>
#include <vector>

class QAbstractItemModel;

namespace traspasos {

class TReceptorAvisos {
public:
    virtual ~TReceptorAvisos();
    enum Tipo { tAviso, tAdvertencia, tFallo };

    // The three kinds of notice.
    void Aviso(const QString& texto) { Anotar(tAviso, texto, {}); } // what was done: counts, steps
    void Advertencia(const QString& texto) { Anotar(tAdvertencia, texto, {}); } // something left out
    // A step that failed: what failed and, on a line of its own, its cause (the server's or the
    // database's own words). Without a cause the text stands alone (the "Error" box); with one
    // it is the "Aviso" window's short text and details.
    void Fallo(const QString& texto, const QString& causa = {}) { Anotar(tFallo, texto, causa); }
    // An error as a failure: a database error by its code, the rest by its kind.
    void Fallo(const std::exception& e);

    virtual void Progreso(int indice, int total, const QString& titulo, bool exportando) = 0;
    virtual void Espera(bool abierta) = 0; // the wait window around a long step
    // Rows about to be written, for a look before they go (only with someone at the screen).
    virtual void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) {}

protected:
    // The one door every receiver implements.
    virtual void Anotar(Tipo tipo, const QString& texto, const QString& causa) = 0;
};

// A road's receiver: the one its options name. None is a programming error: the program stops
// there and then, with the reason, rather than let a road talk to a screen nobody chose.
TReceptorAvisos& AvisosDe(TReceptorAvisos* receptor);

// A failure as one text: one whose text is only its kind ("Excepción") is its cause; else the
// text, then the cause on a line of its own.
QString TextoFallo(const QString& texto, const QString& causa);

// Passes every notice on to `Receptor` (never none); a receiver that handles some notices its own
// way derives from it and passes on the rest with Reenviar.
class TAvisosReenviados : public TReceptorAvisos {
public:
    explicit TAvisosReenviados(TReceptorAvisos& receptor) : Receptor(&receptor) {}
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override;
    void Espera(bool abierta) override;
    void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) override;

    TReceptorAvisos* Receptor;

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override
    {
        Reenviar(tipo, texto, causa);
    }
    void Reenviar(Tipo tipo, const QString& texto, const QString& causa);
};

// The wait window open for the lifetime of the guard, closed also when a step throws.
class TEspera {
public:
    explicit TEspera(TReceptorAvisos& avisos);
    ~TEspera();
    void Cerrar(); // before the guard ends (a notice after the long step)
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;

private:
    TReceptorAvisos& avisos_;
    bool abierta_ = true;
};

// Shows everything with the dialog and progress routines (interactive runs).
class TAvisosDialogos : public TReceptorAvisos {
public:
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override;
    void Espera(bool abierta) override;
    void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) override;

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override;
};

// Unattended runs: one line per notice in "Tramexa.log" and the status bar; progress in the
// status bar; no window ever. Counts the warnings and failures it wrote (the run's result, not
// these counts, says whether it failed).
class TAvisosDiario : public TReceptorAvisos {
public:
    explicit TAvisosDiario(QString prefijo = {}); // put before every line ("Tienda 0001: ")
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override;
    void Espera(bool abierta) override {}
    int Errores() const { return errores_; }
    int Advertencias() const { return advertencias_; }
    void CambiarPrefijo(const QString& prefijo) { prefijo_ = prefijo; }

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override;

private:
    // The lines both boxes are written as (without the prefix).
    static QString LineaAvisoError(const QString& corto, const QString& detalle);
    static QString LineaMensajeError(const QString& texto);

    QString prefijo_;
    int errores_ = 0;
    int advertencias_ = 0;
};

// Tests: keeps every notice in order.
class TAvisosRegistrados : public TReceptorAvisos {
public:
    struct Registro {
        Tipo tipo;
        QString texto; // for failures with a cause: the text, a line break, the cause
    };
    void Progreso(int, int, const QString&, bool) override {}
    void Espera(bool abierta) override { abierta ? ++esperas : --esperas; }
    int Cuantos(Tipo tipo) const;
    QString Todo() const; // every text, one per line, for failure messages

    std::vector<Registro> registros;
    int esperas = 0; // open wait windows: 0 once every guard has closed

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override;
};

} // namespace traspasos
