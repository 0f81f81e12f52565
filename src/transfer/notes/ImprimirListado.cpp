/*
 * Loads a listing template (a blob in the history database), fills it with the module's listing
 * data plus the fields of the current store and till, and sends the document to preview, printer
 * or PDF file, or an export file. The three free output functions share `cargar`, and each returns
 * whether the output went through. The dialog opens its listing query on its first show and keeps
 * the chosen printer, copies and PDF file. On Accept it copies the printer and copies into
 * `informes.Listados`, where `ImprimirListado` reads them, and calls one output function with the
 * chosen template. Hooks set in `TListadosInformes` take the place of the standard preview, export
 * dialog and pre-print step.
 */
#include "transfer/notes/ImprimirListado.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBLookupCombo.h"
#include "components/controls/qvRadioGroup.h"
#include "components/datasets/qvIBDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/fb/FbError.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportTemplate.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/reportpreview/QRStandardPreview.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/notes/SentenciasAlbaranes.h"
#include "transfer/engine/DatosInformes.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>

namespace {

const QString kAviso = QStringLiteral("Aviso");
// Appended to the print error when no usable printer is found, pointing the user to the export
// output instead.
const QString kSinImpresora = QStringLiteral("No hay ninguna impresora instalada en este equipo.\r\n"
                                             "Instale una impresora, o elija la salida \"Exportar\" para "
                                             "escribir el listado en un fichero.");

// The current rows of the history's store and till, reachable from templates as
// {{tTiendas.NOMBRETIENDA}} and {{tCajas.NOMBRECAJA}}.
QHash<QString, QString> valoresContexto(TDatosInformes& informes)
{
    QHash<QString, QString> v;
    TDatosHistorico& h = informes.Historico();
    // Each dataset is paired with the prefix its fields carry in the template's placeholders.
    const std::pair<const char*, data::DataSet*> fuentes[] = {{"tTiendas", &h.tTiendasHistorico},
                                                              {"tCajas", &h.tCajasHistorico}};
    for (const auto& [nombre, ds] : fuentes) {
        // A closed or empty dataset adds no keys at all, so none of its fields can be filled.
        if (!ds->active() || ds->isEmpty())
            continue;
        // Each field becomes "prefix.FIELDNAME" with its value formatted by the field's display
        // format, e.g. store field NOMBRETIENDA gives key "tTiendas.NOMBRETIENDA".
        for (int i = 0; i < ds->fieldCount(); ++i)
            v.insert(QLatin1String(nombre) + u'.' + ds->field(i)->name(),
                     report::formatValue(ds->field(i)->value(), ds->field(i)->displayFormat()));
    }
    return v;
}

// The filled document of a template, or null after its message. Empty blobs have no
// template (the column cannot hold a null).
std::unique_ptr<report::Document> cargar(TDatosInformes& informes, const QVariant& plantilla)
{
    const QByteArray bytes = plantilla.toByteArray();
    // A blob holding only whitespace counts as no template, the same as a null value.
    if (plantilla.isNull() || bytes.trimmed().isEmpty()) {
        MostrarAviso(kAviso, QStringLiteral("No existe plantilla asociada ..."));
        return nullptr;
    }
    // Template parse errors, database errors and any other exception each show their own message,
    // then fall through to the null return below.
    try {
        const report::Template t = report::Template::parse(bytes);
        // The template's orientation goes with the document, so every output uses it.
        return std::make_unique<report::Document>(
            t.fill(informes.Listados.DatosListado, valoresContexto(informes)), t.landscape());
    } catch (const report::TemplateError& e) {
        MostrarAviso(kAviso, QStringLiteral("Error en la carga del listado ...\r\n") + e.message());
    } catch (const fb::FbError& e) {
        MostrarErrorBD(e);
    } catch (const std::exception& e) {
        MostrarAviso(kAviso,
                     QStringLiteral("Error en la carga del listado ...\r\n") + QString::fromUtf8(e.what()));
    }
    return nullptr;
}

// The printer the program prints on: its own choice, else the system's default.
QString NombreImpresora()
{
    const QString impresora = ImpresoraSeleccionada();
    // The fallback text is only for display. An empty choice still reaches `ImprimirListado`,
    // which then leaves the printer at its default.
    return impresora.isEmpty() ? QStringLiteral("Sin impresora predeterminada") : impresora;
}

// Restores the default cursor on every way out of preview and print, including returns after an
// error message.
class CursorNormalAlFinal {
public:
    ~CursorNormalAlFinal() { AsignarCursorPantalla(crDefault); }
};

} // namespace

bool PrevisualizarListado(TDatosInformes& informes, const QVariant& plantilla)
{
    CursorNormalAlFinal cursor;
    auto doc = cargar(informes, plantilla);
    if (!doc)
        return false;
    try {
        TListadosInformes& l = informes.Listados;
        // A preview hook set in the module receives the document. Without one, the standard
        // preview takes ownership of it together with the site's mail parameters.
        if (l.MostrarVistaPrevia)
            l.MostrarVistaPrevia(*doc);
        else
            PrevisualizarDocumento(std::shared_ptr<const report::Document>(std::move(doc)),
                                   informes.Sitio().Parametros.Correo);
        return true;
    } catch (const std::exception&) {
        MostrarAviso(kAviso, QStringLiteral("Error en la previsualización del listado ..."));
        return false;
    }
}

bool ImprimirListado(TDatosInformes& informes, const QVariant& plantilla, const QString& archivoPdf)
{
    CursorNormalAlFinal cursor;
    auto doc = cargar(informes, plantilla);
    if (!doc)
        return false;
    TListadosInformes& l = informes.Listados;
    QPrinter impresora(QPrinter::HighResolution);
    // A PDF file name overrides any printer choice: the output goes straight to that file.
    if (!archivoPdf.isEmpty()) {
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(archivoPdf);
    } else {
        const QStringList impresoras = ListaImpresoras();
        // `ImpresoraListado` is an index into the system's printer list. For example, 2 with three
        // printers selects the third, while -1 or 3 falls back to the program's own choice.
        const QString nombre = l.ImpresoraListado >= 0 && l.ImpresoraListado < impresoras.size()
            ? impresoras.at(l.ImpresoraListado)
            : ImpresoraSeleccionada();
        if (!nombre.isEmpty())
            impresora.setPrinterName(nombre);
    }
    // A copy count of zero or less still prints once.
    impresora.setCopyCount(std::max(1, l.CopiasListado));
    // The hook runs before the validity check, so anything it changes on the printer is what gets
    // checked and used.
    if (l.AntesDeImprimir)
        l.AntesDeImprimir(impresora);
    if (!impresora.isValid() || report::noPrinter(impresora)) {
        MostrarAviso(kAviso, QStringLiteral("Error al imprimir el Listado ... \r\n") + kSinImpresora);
        return false;
    }
    // The print is taken as done only once its job began, ended and was accepted.
    report::PrintOutcome hecho;
    // Exceptions and a failed outcome are reported apart: the outcome carries its own text for the
    // message.
    try {
        hecho = report::printDocument(*doc, impresora);
    } catch (const std::exception&) {
        MostrarAviso(kAviso, QStringLiteral("Error en la impresión del listado ..."));
        return false;
    }
    if (!hecho.printed) {
        MostrarAviso(kAviso, QStringLiteral("Error al imprimir el Listado ... \r\n") + hecho.text());
        return false;
    }
    // A file leaves no paper behind: it is said where it went.
    if (hecho.toFile)
        MostrarMensajeAviso(QStringLiteral("Imprimir Listado"),
                            QStringLiteral("Listado impreso en el fichero %1.").arg(hecho.target), 0, 1);
    return true;
}

bool ExportarListado(TDatosInformes& informes, const QVariant& plantilla)
{
    auto doc = cargar(informes, plantilla);
    if (!doc)
        return false;
    TListadosInformes& l = informes.Listados;
    // Export formats are numbered from 1. The dialog starts on 2 (PDF) and returns the index it
    // ends on.
    int indice = 2; // PDF
    const QString fichero = l.DialogoExportar
        ? l.DialogoExportar(indice)
        : DialogoGuardarInforme(nullptr, QStringLiteral("Listado.pdf"), indice);
    const auto& formatos = report::exportFormats();
    // An empty file name (the dialog was cancelled) or an index outside the format list returns
    // false without a message.
    if (fichero.isEmpty() || indice < 1 || indice > int(formatos.size()))
        return false;
    try {
        const report::ExportFormat formato = formatos[size_t(indice - 1)].format;
        doc->exportTo(fichero, formato);
        // An export can write one file or several, and the message lists them all with native
        // separators.
        QStringList escritos = doc->exportedFiles(fichero, formato);
        for (QString& f : escritos)
            f = QDir::toNativeSeparators(f);
        MostrarMensajeAviso(QStringLiteral("Imprimir Listado"),
                            escritos.size() == 1
                                ? QStringLiteral("Listado exportado al fichero %1.").arg(escritos.front())
                                : QStringLiteral("Listado exportado a los ficheros %1.")
                                      .arg(escritos.join(QStringLiteral(", "))),
                            0, 1);
        return true;
    } catch (const report::ExportError& e) {
        MostrarAviso(kAviso, e.message());
        return false;
    }
}

TFormImprimirListado::TFormImprimirListado(TDatosInformes& informes, QWidget* owner)
    : QDialog(owner), informes_(informes), qListados_(std::make_unique<TqvIBQuery>()),
      dsListados_(std::make_unique<data::DataSource>(qListados_.get()))
{
    setObjectName(QStringLiteral("FormImprimirListado"));
    setWindowTitle(QStringLiteral("Imprimir Listado"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    qListados_->setObjectName(QStringLiteral("qListados"));
    // The listing query runs on the history connection's transaction.
    qListados_->setTransaction(&informes_.Sitio().Conexiones.IBTransactionHistorico);

    auto* LabelListado = new QLabel(QStringLiteral("Listado"), this);
    LabelListado->setObjectName(QStringLiteral("LabelListado"));
    qvDBLookupComboListado_ = new TqvDBLookupCombo(this);
    qvDBLookupComboListado_->setObjectName(QStringLiteral("qvDBLookupComboListado"));
    qvDBLookupComboListado_->setMinimumWidth(280);
    qvDBLookupComboListado_->setEtiqueta1(LabelListado);
    RadioGroupSalida_ = new TqvRadioGroup(this);
    RadioGroupSalida_->setObjectName(QStringLiteral("RadioGroupSalida"));
    RadioGroupSalida_->setTitle(QStringLiteral(" Tipo de Salida "));
    RadioGroupSalida_->setItems(
        {QStringLiteral("Pantalla"), QStringLiteral("Impresora"), QStringLiteral("Exportar")});
    // The output starts on the printer.
    RadioGroupSalida_->setItemIndex(1);
    qvBotonOpcionesImpresora_ = new TqvBoton(this);
    qvBotonOpcionesImpresora_->setObjectName(QStringLiteral("qvBotonOpcionesImpresora"));
    qvBotonOpcionesImpresora_->setCaption(QStringLiteral("Opciones"));
    qvBotonOpcionesImpresora_->setFixedSize(90, 26);
    auto* LabelImpresora = new QLabel(QStringLiteral("Impresora: "), this);
    LabelImpresora->setObjectName(QStringLiteral("LabelImpresora"));
    LabelImpresoraSeleccionada_ = new QLabel(NombreImpresora(), this);
    LabelImpresoraSeleccionada_->setObjectName(QStringLiteral("LabelImpresoraSeleccionada"));
    auto* LabelCopias = new QLabel(QStringLiteral("Nº Copias"), this);
    LabelCopias->setObjectName(QStringLiteral("LabelCopias"));
    RxSpinEditCopias_ = new QSpinBox(this);
    RxSpinEditCopias_->setObjectName(QStringLiteral("RxSpinEditCopias"));
    RxSpinEditCopias_->setRange(1, 999);
    RxSpinEditCopias_->setValue(1);
    BitBtnAceptar_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar_->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar_->setDefault(true);
    auto* BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));

    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(10);
    rejilla->addWidget(LabelListado, 0, 0);
    rejilla->addWidget(qvDBLookupComboListado_, 0, 1, 1, 3);
    rejilla->addWidget(RadioGroupSalida_, 1, 0, 3, 2);
    rejilla->addWidget(LabelImpresora, 1, 2);
    rejilla->addWidget(LabelImpresoraSeleccionada_, 1, 3);
    rejilla->addWidget(qvBotonOpcionesImpresora_, 2, 2);
    rejilla->addWidget(LabelCopias, 3, 2);
    rejilla->addWidget(RxSpinEditCopias_, 3, 3, Qt::AlignLeft);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(BitBtnAceptar_);
    botones->addWidget(BitBtnCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(rejilla);
    raiz->addLayout(botones);

    connect(BitBtnAceptar_, &QPushButton::clicked, this, [this] { BitBtnAceptarClick(); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(qvBotonOpcionesImpresora_, &TqvBoton::clicked, this, [this] { qvBotonOpcionesImpresoraClick(); });
    // A public hook that tests can replace. By default it is the system print dialog, and
    // returning false means the user cancelled.
    DialogoImpresora = [this](QPrinter& p) { return QPrintDialog(&p, this).exec() == QDialog::Accepted; };
}

TFormImprimirListado::~TFormImprimirListado()
{
    // Closes the listing query before the dataset and data source owned by the window are
    // destroyed.
    qListados_->close();
}

bool TFormImprimirListado::AbrirListados()
{
    try {
        qListados_->close();
        // Type 200 whatever TipoListado says: the only listings of this module.
        qListados_->setSelectSql(SentenciaListadosAlbaranes());
        qListados_->Preparar();
        qListados_->open();
        // The lookup is bound to the data source only after the query is open, and the list starts
        // on its first row.
        qListados_->first();
        qvDBLookupComboListado_->setLookupSource(dsListados_.get());
        qvDBLookupComboListado_->setLookupField(QStringLiteral("NOMBRELISTADO"));
        // No listings: the window rejects itself and returns false, so `showEvent` skips its
        // remaining setup.
        if (qListados_->isEmpty()) {
            CuadroMensaje(QApplication::applicationDisplayName(),
                          QStringLiteral("No existen listados definidos ..."), mtCustom, mbOK);
            reject();
            return false;
        }
        qvDBLookupComboListado_->setCurrentIndex(0);
        return true;
    } catch (const fb::FbError& e) {
        MostrarErrorBD(e);
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    reject();
    return false;
}

void TFormImprimirListado::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The setup runs on the first show only. Later shows keep the user's choices.
    if (mostrado_)
        return;
    mostrado_ = true;
    if (!AbrirListados())
        return;
    // A `CopiasIniciales` of 0 keeps the spin box at 1.
    if (CopiasIniciales != 0)
        RxSpinEditCopias_->setValue(CopiasIniciales);
    // The program's own printer choice; the machine's default stays as it is.
    IndiceImpresora = IndiceImpresoraSeleccionada();
    LabelImpresoraSeleccionada_->setText(NombreImpresora());
}

void TFormImprimirListado::qvBotonOpcionesImpresoraClick()
{
    // The dialog opens on the program's current printer with the copies from the window.
    QPrinter p(QPrinter::HighResolution);
    const QString actual = ImpresoraSeleccionada();
    if (!actual.isEmpty())
        p.setPrinterName(actual);
    p.setCopyCount(RxSpinEditCopias_->value());
    if (!DialogoImpresora(p))
        return;
    // "Print to file" is no printer of the system: the file is kept for this window's prints.
    if (p.outputFormat() == QPrinter::PdfFormat) {
        const QString archivo = p.outputFileName().trimmed();
        if (archivo.isEmpty()) {
            MostrarAviso(QStringLiteral("Aviso"),
                         QStringLiteral("No se ha indicado el fichero PDF donde imprimir el listado.\r\n"
                                        "Indíquelo en las opciones de la impresora."));
            return;
        }
        ArchivoPdf = archivo;
        // The file's name in the window, its whole path as the tooltip.
        LabelImpresoraSeleccionada_->setText(LabelImpresoraSeleccionada_->fontMetrics().elidedText(
            QStringLiteral("Archivo PDF %1").arg(QFileInfo(archivo).fileName()), Qt::ElideRight, 320));
        LabelImpresoraSeleccionada_->setToolTip(QDir::toNativeSeparators(archivo));
        adjustSize();
        // Copies chosen in the dialog come back to the window.
        RxSpinEditCopias_->setValue(p.copyCount());
        return;
    }
    // Choosing a system printer drops any kept PDF file, so later prints go to paper again.
    ArchivoPdf.clear();
    LabelImpresoraSeleccionada_->setToolTip(QString());
    // -1 when the chosen name is not in the system's printer list.
    const int indice = int(ListaImpresoras().indexOf(p.printerName()));
    // The window's index and label follow the choice only when it was set successfully.
    if (FijarImpresoraPorDefectoWinIni(indice)) {
        IndiceImpresora = indice;
        LabelImpresoraSeleccionada_->setText(p.printerName());
        RxSpinEditCopias_->setValue(p.copyCount());
    } else {
        MostrarAviso(QStringLiteral("Aviso"), QStringLiteral("Fallo al establecer la impresora"));
    }
    // The module's index takes the dialog's choice whether or not it was set, -1 included.
    informes_.Listados.ImpresoraListado = indice;
}

QVariant TFormImprimirListado::PlantillaActual() const
{
    const QVariant nombre = qvDBLookupComboListado_->valor();
    // Returns a null value when the query is closed, nothing is chosen or the name is not found,
    // and `cargar` answers that with its "no template" message.
    if (!qListados_->active() || nombre.isNull() ||
        !qListados_->locate(QStringLiteral("NOMBRELISTADO"), nombre))
        return {};
    return qListados_->fieldByName(QStringLiteral("LISTADO"))->value();
}

void TFormImprimirListado::BitBtnAceptarClick()
{
    const QVariant plantilla = PlantillaActual();
    bool hecho = false;
    // The radio's items in order: 0 is screen, 1 is printer, 2 is export. Any other index returns
    // without changing `SalidaFallida`.
    switch (RadioGroupSalida_->ItemIndex()) {
    case 0:
        hecho = PrevisualizarListado(informes_, plantilla);
        break;
    case 1: {
        TListadosInformes& l = informes_.Listados;
        // The window's printer and copies go to the module first because `ImprimirListado` reads
        // them from there.
        l.ImpresoraListado = IndiceImpresora;
        l.CopiasListado = RxSpinEditCopias_->value();
        hecho = ImprimirListado(informes_, plantilla, ArchivoPdf);
        break;
    }
    case 2:
        hecho = ExportarListado(informes_, plantilla);
        break;
    default:
        return;
    }
    // On failure the window stays open so the user can change the output and try again, and
    // `SalidaFallida` tells the caller the last attempt failed.
    SalidaFallida = !hecho;
    if (hecho)
        accept();
}
