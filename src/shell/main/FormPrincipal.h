#pragma once
// The main window: head office ("Central") or store ("Delegación") by the command line, the
// menu, the command labels of both pages, the FTP poll timer with its countdown, and the
// status bar, form container and skin it lends the library.
#include "services/progress/HostPrincipal.h"
#include "shell/trabajos/ArgumentosInicio.h"
#include "shell/trabajos/InicioSitio.h"
#include <QHash>
#include <QString>
#include <exception>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QColor;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class TSkinQV;
class TDatosInformes;

class TFormPrincipal : public QMainWindow, public HostPrincipal {
    Q_OBJECT
public:
    // Builds the window and runs the start-up: settings (the configuration window first when
    // "Envio_TPV.ini" is missing), the history-database upgrade, the poll timer.
    // The main window of the site.
    explicit TFormPrincipal(TContextoSitio& sitio, const TArgumentosInicio& argumentos = {},
                            QWidget* parent = nullptr);
    ~TFormPrincipal() override;

    // The command-line job, once the window shows; whether it succeeded.
    bool EjecutarTrabajo();
    // An error of the start-up was reported (the poll then stays off).
    bool ErrorInicio() const { return inicio_.Error; }

    // HostPrincipal
    QStatusBar* StatusBarPrincipal() override;
    QLabel* PanelEstado(int panel) override;
    TqvFormContainer* FormContainer() override { return FormContainer_; }
    QObject* SkinDataQV() override;

    // ---- poll timer and countdown (also for the poll itself) ---------------------------
    QTimer* tmrComprobarFTP = nullptr;
    QTimer* TimerCuentaAtras = nullptr;
    // Shows or hides the countdown labels and starts or stops the countdown.
    void MostrarCuentaAtras(bool visible);
    // Poll timer on exactly when Enviar_FTP is set in head-office mode (a full interval from
    // now), countdown with it. Returns whether it is on.
    bool RestaurarComprobacionFTP();
    // TiempoRestante := the poll interval in whole minutes, shown at once.
    void ReiniciarCuentaAtras();
    // Seconds to the next poll as the countdown shows them (may go below zero while a
    // command delays the poll).
    qint64 TiempoRestante() const { return tiempoRestante_; }
    // One tick of the countdown.
    void TimerCuentaAtrasTimer();
    // One poll, from the timer or the button: timer and countdown off while it runs.
    // aPeticion: the button was pressed, so someone is there to read how the poll ended.
    void ComprobarFTP(bool aPeticion = false);

    // Runs a command the way every command of the menu and the pages runs: poll timer off
    // while it runs and restored afterwards, also when it fails; the error is reported.
    void EjecutarComando(const std::function<void()>& comando);

    // ---- commands ------------------------------------------------------------------------
    void Envios1Click(); // settings reload
    void Historico1Click();
    void ExportarArticulosyPreciosClick();
    void ExportarClientesClick();
    void ImportarCierresDeTiendasClick();
    void GenerarAlbaranes1Click();
    void ActualizarArticulosyPreciosClick();
    void LabelImportarClientesClick();
    void ExportarCierredeTienda1Click();
    void RepeticiondeenviosClick();
    void EMail1Click();
    void Crditos1Click();
    void SalirClick();
    // A stop signal: the poll and its countdown stop, the windows close and the main window
    // closes as through "Salir"; work under way ends at its next row or step.
    void Detener();
    void CerrarVentanas();

    // ---- windows menu and help -----------------------------------------------------------
    void VentanasClick();
    void RxVentanasPopup();
    void VentanaMenuClick(QAction* item);
    void AyudaClick();
    QMenu* RxVentanas = nullptr;

    // The label's font colour.
    static void ColorEtiqueta(QLabel* etiqueta, const QColor& color);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void crearMenu();
    void crearPaneles();
    QWidget* crearPaginaTienda();
    QWidget* crearPaginaCentral();
    QLabel* etiqueta(QWidget* padre, const QString& nombre, const QString& texto, bool encabezado,
                     bool subrayada, const QString& pista, std::function<void()> accion);
    QAction* accion(QMenu* menu, const QString& nombre, const QString& texto, std::function<void()> hacer);
    void FormCreate();
    void aplicarIntervalo(int minutos);
    void mostrarCuentaAtrasTexto();
    void maximizar();

    TContextoSitio& sitio_;
    // The reports data module, made at the first note generation and kept for the run: its
    // results table keeps the notes of the last run.
    std::unique_ptr<TDatosInformes> informes_;
    TArgumentosInicio argumentos_;
    bool ExportacionAutomatica = false;
    bool ImportacionArticulosAutomatica = false;
    bool ImportacionClientesAutomatica = false;
    qint64 tiempoRestante_ = 0; // seconds
    TInicioSitio inicio_;
    QHash<QObject*, std::function<void()>> accionesEtiqueta_;

    TqvFormContainer* FormContainer_ = nullptr;
    QStatusBar* StatusBarPrincipal_ = nullptr;
    QLabel* panelEstado_[2] = {nullptr, nullptr};
    TSkinQV* SkinDataQV_ = nullptr;
    QTabWidget* PageControlBotones = nullptr;
    QWidget* TabSheetTIENDA = nullptr;
    QWidget* TabSheetCENTRAL = nullptr;
    QLabel* fcLabelModo = nullptr;
    QLabel* fcLabelTramexa = nullptr;
    QLabel* LabelInfoCuentaAtras = nullptr;
    QLabel* LabelCuentaAtras = nullptr;
};

// The main window of the run, once created.
extern TFormPrincipal* FormPrincipal;
