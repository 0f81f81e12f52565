/*
 * Shows a report::Document as a modal preview: each page is rendered at the current zoom into a
 * label inside a scroll area, and a toolbar offers fit-to-page, printer setup, printing, saving,
 * loading and sending by e-mail. Settings and rights come from the Configuracion section of the
 * e-mail address list file; they are read on the first activation and reread by save and send.
 * Printing stays disabled until InformeCompleto runs after the first show. With GestionDocumental
 * 1 and a file name, that step exports by extension and closes the dialog. The file, printer and
 * mail dialogs are replaceable function members set in the constructor.
 */
#include "services/reportpreview/QRStandardPreview.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportPrint.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/mail/GestorEMail.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/system/VariosSistema.h"
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// This section of the address list file holds every preview setting read or written here.
const QString kSeccion = QStringLiteral("Configuracion");
const QString kSinPermisoGuardar = QStringLiteral(
    "No tiene permisos para guardar/enviar el informe.\r\nConsulte con su Administrador de Vorlan7 SQL");
const QString kSinPermisoImprimir = QStringLiteral(
    "No tiene permisos para imprimir el informe.\r\nConsulte con su Administrador de Vorlan7 SQL");

const QString kSinImpresora = QStringLiteral("No hay ninguna impresora instalada ...\r\nElija \"Imprimir a "
                                             "archivo (PDF)\" en \"Opciones de impresión\" "
                                             "o instale una impresora.");

const QString kFiltroInforme = QStringLiteral("Informe de Tramexa (*.qrp)");

// Filter order matters: with conInforme the native report filter sits at position 0 and the export
// formats follow it, so each position equals the index DialogoGuardarInforme uses; without it,
// every position is one lower.
QStringList filtros(bool conInforme)
{
    QStringList l;
    if (conInforme)
        l << kFiltroInforme;
    for (const report::ExportFormatInfo& f : report::exportFormats())
        l << QStringLiteral("%1 (*.%2)").arg(f.name, f.extension);
    return l;
}

} // namespace

// indice counts the native report as 0 and export format k (0-based in exportFormats) as k + 1,
// whatever conInforme is. On accept it is overwritten with the chosen filter's index. On cancel or
// an empty selection it is left unchanged and an empty path is returned.
QString DialogoGuardarInforme(QWidget* padre, const QString& propuesto, int& indice, bool conInforme)
{
    const auto& formatos = report::exportFormats();
    QFileDialog d(padre, QStringLiteral("Guardar Informe"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilters(filtros(conInforme));
    const int primero = conInforme ? 0 : 1;
    // An out-of-range index falls back to 1, the first export format. Without the native filter, 0
    // is out of range too, because primero is 1.
    const int i = indice >= primero && indice <= int(formatos.size()) ? indice : 1;
    d.selectNameFilter(d.nameFilters().at(i - primero));
    // The suffix is added when the typed name has none: index 2 gives the second export format's
    // extension, and index 0 gives the native one.
    d.setDefaultSuffix(i == 0 ? report::Document::nativeExtension() : formatos[size_t(i - 1)].extension);
    d.selectFile(propuesto);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    // indexOf gives the 0-based filter position; adding primero turns it back into the shared
    // index scheme, so filter 0 without conInforme returns 1.
    indice = int(d.nameFilters().indexOf(d.selectedNameFilter())) + primero;
    return d.selectedFiles().first();
}

namespace {

// Errors thrown while building or running the e-mail dialog are shown here rather than propagated
// to the toolbar click.
void abrirGestorCorreo(TConfiguracionCorreo& correo, QWidget* padre, const QString& adjunto)
{
    try {
        TFormEmail email(correo, padre);
        email.FicheroAdjunto = adjunto;
        email.exec();
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

} // namespace

TQRStandardPreview::TQRStandardPreview(std::shared_ptr<const report::Document> documento,
                                       TConfiguracionCorreo& correo, QWidget* parent)
    : QDialog(parent), documento_(std::move(documento)), impresora_(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("QRStandardPreview"));
    setWindowTitle(QStringLiteral("Vista Previa"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);

    barra_ = new QToolBar(this);
    // Texts under the icons: the whole bar, "&Cerrar" too, fits a 1024-pixel screen.
    barra_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Makes a named toolbar action that calls a member function. The object name is what Accion
    // finds it by, so renaming one breaks those lookups.
    auto accion = [this](const char* nombre, const QString& texto, QStyle::StandardPixmap icono,
                         void (TQRStandardPreview::*m)()) {
        QAction* a = barra_->addAction(style()->standardIcon(icono), texto);
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, [this, m] { (this->*m)(); });
        return a;
    };
    // Checkable: its checked state decides whether ZoomFitClick fits the page or returns to zoom
    // 1.0, and whether resizes and loads refit the pages.
    accion("ZoomFit", QStringLiteral("Zoom para encuadre"), QStyle::SP_TitleBarMaxButton,
           &TQRStandardPreview::ZoomFitClick)
        ->setCheckable(true);
    barra_->addSeparator();
    // Both print actions stay disabled until InformeCompleto enables them.
    accion("PrintSetup", QStringLiteral("Opciones de impresión"), QStyle::SP_FileDialogDetailedView,
           &TQRStandardPreview::PrintSetupClick)
        ->setEnabled(false);
    accion("Print", QStringLiteral("Imprimir"), QStyle::SP_DialogApplyButton, &TQRStandardPreview::PrintClick)
        ->setEnabled(false);
    accion("SaveReport", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton,
           &TQRStandardPreview::SaveClick);
    accion("LoadReport", QStringLiteral("Cargar"), QStyle::SP_DialogOpenButton,
           &TQRStandardPreview::LoadClick);
    accion("SendMail", QStringLiteral("Enviar por e-mail"), QStyle::SP_ArrowForward,
           &TQRStandardPreview::SendMailClick);
    barra_->addSeparator();
    QAction* cerrar = barra_->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                        QStringLiteral("&Cerrar"));
    cerrar->setObjectName(QStringLiteral("ExitButton"));
    cerrar->setShortcut(QKeySequence(QStringLiteral("Alt+C"))); // tool buttons drop the "&" key
    connect(cerrar, &QAction::triggered, this, &QDialog::reject);

    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("QRPreview"));
    area_->setAlignment(Qt::AlignHCenter);
    area_->setBackgroundRole(QPalette::Dark);
    area_->verticalScrollBar()->setSingleStep(20);
    paginas_ = new QWidget;
    listaPaginas_ = new QVBoxLayout(paginas_);
    listaPaginas_->setSpacing(12);
    area_->setWidget(paginas_);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(barra_);
    raiz->addWidget(area_, 1);
    resize(900, 700);

    // Single-shot: FormActivate restarts it each time, so several activations within 150 ms lead
    // to a single fit.
    TimerShow_ = new QTimer(this);
    TimerShow_->setObjectName(QStringLiteral("TimerShow"));
    TimerShow_->setInterval(150);
    TimerShow_->setSingleShot(true);
    connect(TimerShow_, &QTimer::timeout, this, [this] {
        // Checks ZoomFit before the call so ZoomFitClick takes the fit branch.
        Accion(QStringLiteral("ZoomFit"))->setChecked(true);
        ZoomFitClick();
    });

    // The program's printer, never the machine's default changed behind the user's back.
    const QString impresora = ImpresoraSeleccionada();
    // An empty selection keeps the printer QPrinter chose at construction. impresora_ lives as
    // long as the dialog, so settings made in "Opciones de impresión" carry over to "Imprimir".
    if (!impresora.isEmpty())
        impresora_.setPrinterName(impresora);
    // The buttons call these members, so replacing one changes what a button opens without
    // touching the click handlers.
    DialogoGuardar = [this](const QString& propuesto, int& indice) {
        return DialogoGuardarInforme(this, propuesto, indice, true);
    };
    DialogoCargar = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Cargar Informe"), sys::programFolder(),
                                            kFiltroInforme);
    };
    // True only when the print dialog is accepted; PrintSetupClick ignores the result.
    DialogoImpresora = [this](QPrinter& p) { return QPrintDialog(&p, this).exec() == QDialog::Accepted; };
    // correo is captured by reference, so the configuration must outlive the dialog.
    AbrirGestorCorreo = [this, &correo](const QString& adjunto) { abrirGestorCorreo(correo, this, adjunto); };
    // Whether the page making shows its progress, read before the pages are made.
    const QString lista = FicheroListaDireccionesEMail();
    // Any value other than 1 turns off page-making progress; without the file, MostrarImprimir
    // keeps its initial value.
    if (QFileInfo::exists(lista))
        MostrarImprimir = ini::IniFile(lista).readInteger(kSeccion, QStringLiteral("MostrarImprimir"), 1) ==
            1;
    // Pages are made at zoom_ before the dialog is shown; with progress on, the status panels are
    // emptied afterwards.
    MostrarPaginas();
    if (MostrarImprimir)
        MostrarEstado(QString(), QString());
}

TQRStandardPreview::~TQRStandardPreview() = default;

QAction* TQRStandardPreview::Accion(const QString& nombre) const
{
    return findChild<QAction*>(nombre);
}

void TQRStandardPreview::MostrarPaginas()
{
    // Removes and deletes every page label before rebuilding, so each call starts from an empty
    // column.
    while (QLayoutItem* i = listaPaginas_->takeAt(0)) {
        delete i->widget();
        delete i;
    }
    const int total = documento_->pageCount();
    for (int p = 0; p < total; ++p) {
        // Progress shows only during renders before completo_ is set; rerenders after a zoom or a
        // load stay silent.
        if (MostrarImprimir && !completo_)
            MostrarEstado(QStringLiteral("Generando informe ..."),
                          QStringLiteral("Página %1 de %2").arg(p + 1).arg(total));
        auto* l = new QLabel(paginas_);
        l->setObjectName(QStringLiteral("Pagina%1").arg(p + 1));
        // Each page is rendered at the current zoom_ into a fixed pixmap, so any zoom change has
        // to rebuild the labels.
        l->setPixmap(QPixmap::fromImage(documento_->page(p, zoom_)));
        l->setFrameShape(QFrame::Box);
        listaPaginas_->addWidget(l, 0, Qt::AlignHCenter);
        // A page added to a shown window would only show later: sized now it would count as
        // 0 x 0 and leave the view blank.
        l->show();
    }
    // Sizes the container to its laid-out pages so the scroll range matches them.
    paginas_->adjustSize();
}

void TQRStandardPreview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only shows before completion run FormActivate here; later activations go through
    // changeEvent.
    if (!completo_) {
        FormActivate();
        // The pages are made before the window shows: "complete" once it is up.
        QTimer::singleShot(0, this, [this] {
            if (!completo_)
                InformeCompleto();
        });
    }
}

void TQRStandardPreview::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Before completion, activation is handled by the showEvent path; afterwards, each regained
    // activation may restart the fit timer.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && completo_)
        FormActivate();
}

void TQRStandardPreview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // While fit is on, every resize recomputes the zoom and rerenders all pages.
    if (Accion(QStringLiteral("ZoomFit"))->isChecked())
        ZoomFitClick();
}

void TQRStandardPreview::FormActivate()
{
    const QString lista = FicheroListaDireccionesEMail();
    // The options are read once, on the first activation while the list file exists; later
    // activations only reuse the stored AjustarPantalla.
    if (QFileInfo::exists(lista) && PrimeraActivacion) {
        PrimeraActivacion = false;
        const ini::IniFile f(lista);
        NombreArchivo = f.readString(kSeccion, QStringLiteral("NombreArchivo"));
        PuedeImprimir = f.readBool(kSeccion, QStringLiteral("PuedeImprimir"), true);
        PuedeGuardar = f.readBool(kSeccion, QStringLiteral("PuedeGuardar"), true);
        GestionDocumental = f.readInteger(kSeccion, QStringLiteral("GestionDocumental"), 0);
        AjustarPantalla = f.readInteger(kSeccion, QStringLiteral("AjustarPantalla"), 0);
    }
    // AjustarPantalla 1 fits the page 150 ms later through TimerShow_.
    if (AjustarPantalla == 1)
        TimerShow_->start();
}

void TQRStandardPreview::InformeCompleto()
{
    // Marks the first render as finished, which silences later progress and lets changeEvent call
    // FormActivate. ExportarPorExtension sets GestionDocumental to 0, so the automatic export runs
    // at most once.
    completo_ = true;
    Accion(QStringLiteral("PrintSetup"))->setEnabled(true);
    Accion(QStringLiteral("Print"))->setEnabled(true);
    // A failed export is shown and leaves the preview open, as does an unknown extension.
    if (GestionDocumental == 1 && !NombreArchivo.isEmpty() && ExportarPorExtension())
        reject();
}

void TQRStandardPreview::ZoomFitClick()
{
    if (Accion(QStringLiteral("ZoomFit"))->isChecked()) {
        const QSizeF pagina = documento_->pageSize();
        // 30 pixels are kept free in each direction. Example: a 830 x 630 viewport leaves 800 x
        // 600, so an 800 x 1130 page gives min(1.0, 0.53) = 0.53. The zoom never drops below 0.1.
        const QSize hueco = area_->viewport()->size() - QSize(30, 30);
        zoom_ = std::max(0.1, std::min(hueco.width() / pagina.width(), hueco.height() / pagina.height()));
    } else {
        // Unchecking returns the pages to zoom 1.0.
        zoom_ = 1.0;
    }
    MostrarPaginas();
}

void TQRStandardPreview::PrintSetupClick()
{
    DialogoImpresora(impresora_);
}

void TQRStandardPreview::PrintClick()
{
    if (!PuedeImprimir) {
        MostrarMensajeDlg(kSinPermisoImprimir, mtWarning, mbOK);
        return;
    }
    // A printer that cannot start its job prints nothing without a word: it is said instead.
    const bool aFichero = impresora_.outputFormat() == QPrinter::PdfFormat;
    const QString fichero = impresora_.outputFileName().trimmed();
    // Without printers the platform's printer is a PDF one with no file: nowhere to print.
    const bool sinImpresoras = ListaImpresoras().isEmpty();
    // Having no printers is reported when output goes to a printer, or to a PDF with no file
    // named; a PDF with a named file still prints without any printers.
    if ((aFichero && fichero.isEmpty() && sinImpresoras) || (!aFichero && sinImpresoras)) {
        MostrarMensajeDlg(kSinImpresora, mtWarning, mbOK);
        return;
    }
    // A PDF target with no file, but with printers installed, asks for the file instead.
    if (aFichero && fichero.isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("No se ha indicado el fichero PDF donde imprimir el informe.\r\n"
                                         "Indíquelo en \"Opciones de impresión\"."),
                          mtWarning, mbOK);
        return;
    }
    // Any failure reported by printDocument is shown with its text, and nothing else happens.
    const report::PrintOutcome hecho = report::printDocument(*documento_, impresora_);
    if (!hecho.printed) {
        MostrarMensajeDlg(hecho.text(), mtError, mbOK);
        return;
    }
    // A file leaves no paper behind: it is said where it went.
    if (aFichero)
        MostrarMensajeDlg(QStringLiteral("Informe impreso en el fichero %1.").arg(hecho.target),
                          mtInformation, mbOK);
}

void TQRStandardPreview::LeerPermisos()
{
    // Reread on every save and on sends while the file exists, so a changed file takes effect
    // without reopening the preview; missing keys default to allowed.
    const ini::IniFile f(FicheroListaDireccionesEMail());
    PuedeImprimir = f.readBool(kSeccion, QStringLiteral("PuedeImprimir"), true);
    PuedeGuardar = f.readBool(kSeccion, QStringLiteral("PuedeGuardar"), true);
}

bool TQRStandardPreview::Exportar(const QString& fichero, report::ExportFormat formato)
{
    // Only report::ExportError is caught; other exceptions reach the caller.
    try {
        documento_->exportTo(fichero, formato);
        return true;
    } catch (const report::ExportError& e) {
        MostrarMensajeDlg(QStringLiteral("Error en QRPrinter.ExportToFilter: \r\nFichero : ") + fichero +
                              QStringLiteral("\r\n") + QStringLiteral("Error: ") + e.message(),
                          mtError, mbOK);
        return false;
    }
}

bool TQRStandardPreview::ExportarPorExtension()
{
    // Cleared first, so even a failed export or an unknown format turns document management off
    // for this dialog.
    GestionDocumental = 0;
    const auto formato = report::formatForExtension(QFileInfo(NombreArchivo).suffix());
    // Returns false without a message when the extension has no known format; SendMailClick
    // reports that case itself.
    return formato && Exportar(NombreArchivo, *formato);
}

void TQRStandardPreview::SaveClick()
{
    LeerPermisos();
    if (!PuedeGuardar) {
        MostrarMensajeDlg(kSinPermisoGuardar, mtWarning, mbOK);
        return;
    }
    const ini::IniFile f(FicheroListaDireccionesEMail());
    // The default filter index comes from the file, or is 1 (the first export format) when the key
    // is absent.
    int indice = f.readInteger(kSeccion, QStringLiteral("IndiceFiltroQRDefecto"), 1);
    // Only the file name part of NombreArchivo is proposed, without its folder.
    const QString fichero = DialogoGuardar(QFileInfo(NombreArchivo).fileName(), indice);
    const auto& formatos = report::exportFormats();
    // A cancelled dialog, or an index outside 0 to the format count, ends the save with no
    // message.
    if (fichero.isEmpty() || indice < 0 || indice > int(formatos.size()))
        return;
    if (indice == 0) {
        // The program's own report file: no export file to hand over.
        try {
            documento_->save(fichero);
        } catch (const report::ExportError& e) {
            MostrarMensajeDlg(QStringLiteral("No se ha podido guardar el informe.\r\n") + e.message(),
                              mtError, mbOK);
        }
        return;
    }
    // NombreArchivo changes only after a successful export; a native save leaves it as it was.
    // SendMailClick compares it with its old value to know whether a file was written.
    if (Exportar(fichero, formatos[size_t(indice - 1)].format))
        NombreArchivo = fichero;
}

void TQRStandardPreview::LoadClick()
{
    const QString fichero = DialogoCargar();
    if (fichero.isEmpty())
        return;
    try {
        // When loading fails the old document stays. On success the pages are rebuilt, refitted
        // first if fit is on.
        documento_ = report::Document::load(fichero);
    } catch (const report::ExportError& e) {
        MostrarMensajeDlg(QStringLiteral("No se ha podido cargar el informe.\r\n") + e.message(), mtError,
                          mbOK);
        return;
    }
    if (Accion(QStringLiteral("ZoomFit"))->isChecked())
        ZoomFitClick();
    else
        MostrarPaginas();
}

void TQRStandardPreview::SendMailClick()
{
    const QString lista = FicheroListaDireccionesEMail();
    // Permissions are reread only when the list file exists; otherwise the values from the first
    // activation, or the initial ones, stand.
    if (QFileInfo::exists(lista))
        LeerPermisos();
    if (!PuedeGuardar) {
        MostrarMensajeDlg(kSinPermisoGuardar, mtWarning, mbOK);
        return;
    }
    bool exportado = false;
    // With a file name from the list, the report is exported straight to it without a dialog.
    // Otherwise the save dialog runs, and success is judged by whether NombreArchivo changed, so a
    // native .qrp save counts as nothing exported.
    if (!NombreArchivo.isEmpty()) {
        exportado = ExportarPorExtension();
        // A failed export with a known format has already shown its own error; only the
        // unknown-extension case is reported here.
        if (!exportado && !report::formatForExtension(QFileInfo(NombreArchivo).suffix()))
            MostrarAviso(QStringLiteral("No se ha podido exportar el informe"),
                         QStringLiteral("No hay formato de exportación para el fichero ") + NombreArchivo);
    } else {
        const QString antes = NombreArchivo;
        SaveClick();
        exportado = NombreArchivo != antes;
    }
    // Only a file actually written is handed over: never a stale or missing attachment.
    const QString adjunto = exportado ? NombreArchivo : QString();
    try {
        // The attachment path, empty when nothing was written, is saved under RutaAdjunto before
        // the mail window opens; if saving fails, the send stops.
        ini::IniFile f(lista);
        f.writeString(kSeccion, QStringLiteral("RutaAdjunto"), adjunto);
        f.save();
    } catch (const std::exception& e) {
        MostrarError(e);
        return;
    }
    AbrirGestorCorreo(adjunto);
}

// Modal: blocks until the preview closes; the document and correo must stay valid while it runs.
void PrevisualizarDocumento(std::shared_ptr<const report::Document> documento, TConfiguracionCorreo& correo,
                            QWidget* parent)
{
    TQRStandardPreview vista(std::move(documento), correo, parent);
    vista.exec();
}
