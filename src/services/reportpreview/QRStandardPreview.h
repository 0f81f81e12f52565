#pragma once
// The preview of every listing: its pages, zoom to fit, printer set-up, printing, saving in the
// export formats and sending by e-mail through the program's own mail manager.
//
// The hand-over file "ListaDireccionesEMail.ini" (section "Configuracion") of the delivery
// routines steers it: "PuedeImprimir" and "PuedeGuardar" (default 1) allow printing and
// saving/exporting/e-mailing; "NombreArchivo" is the export file; "GestionDocumental" 1 makes
// the preview export to that file once and close by itself; "AjustarPantalla" 1 zooms to fit
// on every activation; "IndiceFiltroQRDefecto" (default 1) is the format the save dialog
// offers first (1 HTML, 2 PDF, ...) after the program's own report file, which "Cargar"
// opens again; "MostrarImprimir" (default 1) 0 hides the progress of the page making.
// Printing goes to the program's own printer choice
// (ImpresoraSeleccionada); the machine's default printer is never changed.
#include "platform/report/ReportDocument.h"
#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QScrollArea;
class QTimer;
class QToolBar;
class QVBoxLayout;
struct TConfiguracionCorreo;

class TQRStandardPreview : public QDialog {
    Q_OBJECT
public:
    // "Enviar por e-mail" opens the mail manager on `correo`, the accounts of the site whose
    // listing this is.
    TQRStandardPreview(std::shared_ptr<const report::Document> documento, TConfiguracionCorreo& correo,
                       QWidget* parent = nullptr);
    ~TQRStandardPreview() override;

    QString NombreArchivo;
    bool PuedeImprimir = true;
    bool PuedeGuardar = true;
    int GestionDocumental = 0;
    int AjustarPantalla = 0;
    bool PrimeraActivacion = true;
    bool MostrarImprimir = true; // progress while the pages are made

    // The printer "Imprimir" uses; copies and printer set by the caller or the set-up dialog.
    QPrinter& Impresora() { return impresora_; }

    // Handlers of the tool bar (public for the tests and the callers).
    void FormActivate();
    void InformeCompleto(); // the pages are ready: print enabled, document-management export
    void ZoomFitClick();
    void PrintSetupClick();
    void PrintClick();
    void SaveClick();
    void LoadClick();
    void SendMailClick();
    // Exports to NombreArchivo by its extension (exact, as written); false when nothing was
    // written (no format of that extension, or the export failed and was reported).
    bool ExportarPorExtension();

    double Zoom() const { return zoom_; }
    QAction* Accion(const QString& nombre) const;

    // Replaceable dialogs (tests answer them): the save dialog gets the proposed name and the
    // format to preselect (0 the program's report file, 1.. the export formats) and returns
    // the chosen file ("" to cancel) and its format; the load dialog returns a report file;
    // the printer set-up returns false when cancelled; the mail manager gets the file to attach.
    std::function<QString(const QString& propuesto, int& indiceFormato)> DialogoGuardar;
    std::function<QString()> DialogoCargar;
    std::function<bool(QPrinter&)> DialogoImpresora;
    const report::Document& Documento() const { return *documento_; }
    std::function<void(const QString& adjunto)> AbrirGestorCorreo;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LeerPermisos();
    void MostrarPaginas();
    bool Exportar(const QString& fichero, report::ExportFormat formato);

    std::shared_ptr<const report::Document> documento_;
    QPrinter impresora_;
    double zoom_ = 1.0;
    bool completo_ = false;
    QToolBar* barra_;
    QScrollArea* area_;
    QWidget* paginas_;
    QVBoxLayout* listaPaginas_;
    QTimer* TimerShow_;
};

// The save dialog "Guardar Informe" over the export formats, indice (1-based) preselected;
// the chosen file ("" when cancelled) and in indice its format. With the program's report
// file it is listed first as format 0.
QString DialogoGuardarInforme(QWidget* padre, const QString& propuesto, int& indice, bool conInforme = false);

// Shows the document in a modal preview.
void PrevisualizarDocumento(std::shared_ptr<const report::Document> documento, TConfiguracionCorreo& correo,
                            QWidget* parent = nullptr);
