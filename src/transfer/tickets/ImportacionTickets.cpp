/*
 * Loads a ticket package (a zip file) for preview and import. The file name is picked with the
 * browse button or typed and loaded with F10. The TImportacionPaqueteTickets route, built and
 * opened in the constructor, does the loading, importing and closing. The window reads the
 * package's header and line tables from the route's folder into two read-only datasets. The header
 * grid shows the tickets with the route's totals in its footer, and expanding a ticket shows only
 * its lines through a filter on IDTICKET. Import runs the route with Previsualizar as its callback
 * and then gives one notice. FormClose ends the route once, however the window closes.
 */
#include "transfer/tickets/ImportacionTickets.h"
#include "transfer/tickets/DialogoPaquete.h"
#include "components/controls/GlifoAyuda.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBGrid.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "transfer/engine/Avisos.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "services/system/VariosSistema.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Table names looked up in the route's folder through TFicherosTabla::BuscarFicheroTabla when a
// package is loaded.
const char* const kCabeceras = "Cabeceras_Ticket";
const char* const kLineas = "Lineas_Ticket";

// Builds one grid column spec with tab-separated fields, e.g. columna("CODIGOSERIE", 6, "Serie")
// gives "CODIGOSERIE\t6\tSerie\tT". Titles are read as UTF-8, so their accents survive.
QString columna(const char* campo, int ancho, const char* titulo)
{
    return QStringLiteral("%1\t%2\t%3\tT")
        .arg(QLatin1String(campo))
        .arg(ancho)
        .arg(QString::fromUtf8(titulo));
}

// Header grid columns, in display order.
QStringList columnasCabeceras()
{
    return {columna("CODIGOSERIE", 6, "Serie"),
            columna("NUMEROTICKET", 10, "Nº Ticket"),
            columna("TOTALTICKET", 10, "Total Ticket"),
            columna("FECHAALTA", 18, "Fecha Alta"),
            columna("TOTALCOBRADO", 10, "Total Efectivo"),
            columna("TOTALCOBRADOTARJETA", 10, "Total Tarjeta"),
            columna("TOTALCOBRADOCREDITO", 10, "Total Crédito"),
            columna("SERIEFACTURADIRECTA", 4, "Serie Fra."),
            columna("NUMEROFACTURADIRECTA", 10, "Nº Fra."),
            columna("TOTALDESCUENTOS", 10, "Total Dtos."),
            columna("TOTALDESCUENTOSPIE", 10, "Total dto. "),
            columna("FECHACIERRE", 18, "Fecha Cierre"),
            columna("CODIGOCLIENTE", 7, "Cód. Cliente"),
            columna("NOMBRECLIENTE", 50, "Cliente"),
            columna("DIRECCIONCLIENTE", 50, "Dirección"),
            columna("RAZONSOCIALCLIENTE", 35, "Razón Social"),
            columna("CPCLIENTE", 10, "C.P."),
            columna("POBLACIONCLIENTE", 25, "Localidad"),
            columna("PROVINCIACLIENTE", 25, "Provincia"),
            columna("NIFCLIENTE", 12, "N.I.F."),
            columna("TELEFONOCLIENTE", 15, "Teléfono"),
            columna("NUMERO_ENVIO", 10, "Nº Envío"),
            columna("CODIGOCAJA", 4, "Cód. Caja"),
            columna("NOMBRECAJA", 35, "Caja"),
            columna("CODIGOTIENDA", 4, "Cód. Tienda"),
            columna("NOMBRETIENDA", 35, "Tienda")};
}

// Lines grid columns, in display order, shown under an expanded ticket.
QStringList columnasLineas()
{
    return {columna("NUMEROLINEA", 6, "Nº Línea"),
            columna("CODIGOARTICULO", 18, "Cód. Articulo"),
            columna("NOMBREARTICULO", 35, "Articulo"),
            columna("CANTIDAD1", 10, "Cantidad"),
            columna("PRECIOCONIVA", 10, "P.V.P. (+IVA)"),
            columna("DESCUENTO", 6, "Dto."),
            columna("TOTALLINEA", 10, "Total"),
            columna("PORCENTAJEIVA", 6, "% IVA"),
            columna("PRECIOMEDIOCOSTE", 10, "P.M.C."),
            columna("PRECIOTARIFACONIVA", 10, "Precio Tarifa (+IVA)"),
            columna("PRECIOTARIFASINIVA", 10, "Precio Tarifa"),
            columna("CODIGOEAN", 18, "EAN"),
            columna("PRECIO", 10, "P.V.P."),
            columna("CANTIDAD2", 10, "Cantidad2")};
}

// Worked case: 1234567.891 gives entero "1234567", which becomes "1.234.567"; the cents are
// llround(123456789.1) % 100 = 89, so the result is "1.234.567,89". For 0.996 both parts round up
// together, giving "1,00".
QString formato(double v)
{
    // "#,##0.00" with the Spanish separators, whatever the machine's locale.
    QString entero = QString::number(qint64(std::abs(v) + 0.005));
    // Dots are inserted from the right every three digits, and the loop stops before index 0 so
    // there is no leading dot: "123" is left as it is, and "1234" becomes "1.234".
    for (qsizetype i = entero.size() - 3; i > 0; i -= 3)
        entero.insert(i, QLatin1Char('.'));
    const int centimos = int(std::llround(std::abs(v) * 100) % 100);
    // The minus sign is added only below -0.005, so -0.004 prints as "0,00" rather than "-0,00".
    return (v < -0.005 ? QStringLiteral("-") : QString()) + entero + QLatin1Char(',') +
        QStringLiteral("%1").arg(centimos, 2, 10, QLatin1Char('0'));
}

// Only Float and Currency fields get the two-decimal display format.
bool esFlotante(data::FieldType t)
{
    return t == data::FieldType::Float || t == data::FieldType::Currency;
}

} // namespace

// notices go to the receiver passed in, or to the window's own dialogs when it is null. The
// previous package name from the site parameters seeds the browse folder while the field is empty.
TFormImportacionTickets::TFormImportacionTickets(TContextoSitio& sitio, QWidget* parent,
                                                 traspasos::TReceptorAvisos* avisos)
    : QDialog(parent), dsCabeceras(&IBCDSCabecerasVista), dsLineas(&IBCDSVisualizacionLineasTicket),
      sitio_(sitio), avisos_(avisos ? avisos : &dialogos_),
      nombreFicheroAnterior_(sitio.Parametros.NombreFicheroZIP)
{
    setObjectName(QStringLiteral("FormImportacionTickets"));
    setWindowTitle(QStringLiteral("Importación de Ventas"));
    auto* raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(15, 15, 15, 15);

    Imagen = new QLabel(this);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedWidth(8);
    Imagen->setStyleSheet(QStringLiteral("background-color: #2f5f8f;"));
    raiz->addWidget(Imagen);

    auto* derecha = new QVBoxLayout;
    raiz->addLayout(derecha, 1);

    auto* tienda = new QHBoxLayout;
    LabelTienda = new QLabel(QStringLiteral("  Tienda  "), this);
    LabelTienda->setObjectName(QStringLiteral("LabelTienda"));
    LabelTienda->setStyleSheet(QStringLiteral("background-color: #2f5f8f; color: white; font-weight: bold;"));
    LabelCodigoTienda = new QLabel(this);
    LabelCodigoTienda->setObjectName(QStringLiteral("LabelCodigoTienda"));
    LabelNombreTienda = new QLabel(this);
    LabelNombreTienda->setObjectName(QStringLiteral("LabelNombreTienda"));
    tienda->addWidget(LabelTienda);
    tienda->addWidget(LabelCodigoTienda);
    tienda->addWidget(LabelNombreTienda, 1);
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->setCaption(QStringLiteral("?"));
    qvBotonAyuda->setFixedSize(24, 24);
    tienda->addWidget(qvBotonAyuda);
    derecha->addLayout(tienda);

    auto* fichero = new QGridLayout;
    // LabelPasos, SBPrevisualizar and Label2 are created hidden and nothing in this file shows
    // them. Loading therefore starts from the browse button or F10.
    LabelPasos = new QLabel(QStringLiteral("Paso 1"), this);
    LabelPasos->setObjectName(QStringLiteral("LabelPasos"));
    LabelPasos->hide();
    Label1 = new QLabel(QStringLiteral("Fichero .zip de tickets"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FilenameEditFicheroZIP = new QLineEdit(this);
    FilenameEditFicheroZIP->setObjectName(QStringLiteral("FilenameEditFicheroZIP"));
    BotonBuscarFichero = new QToolButton(this);
    BotonBuscarFichero->setObjectName(QStringLiteral("BotonBuscarFichero"));
    BotonBuscarFichero->setText(QStringLiteral("..."));
    BotonBuscarFichero->setToolTip(QStringLiteral("Buscar fichero de traspaso"));
    SBPrevisualizar = new QPushButton(QStringLiteral("Previsualizar Tickets"), this);
    SBPrevisualizar->setObjectName(QStringLiteral("SBPrevisualizar"));
    SBPrevisualizar->hide();
    Label2 = new QLabel(QStringLiteral("Paso 2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    fichero->addWidget(LabelPasos, 0, 0);
    fichero->addWidget(Label1, 0, 1);
    fichero->addWidget(FilenameEditFicheroZIP, 0, 2);
    fichero->addWidget(BotonBuscarFichero, 0, 3);
    fichero->addWidget(SBPrevisualizar, 0, 4);
    fichero->addWidget(Label2, 0, 5);
    // F10 is the only way to load a package chosen by typing its name.
    LabelF10 = new QLabel(QStringLiteral("F10: cargar el paquete"), this);
    LabelF10->setObjectName(QStringLiteral("LabelF10"));
    fichero->addWidget(LabelF10, 0, 6);
    // The file name field takes the spare width of the row.
    fichero->setColumnStretch(2, 1);
    derecha->addLayout(fichero);

    LabelTotalTicketsImportacion = new QLabel(QStringLiteral("Nº Tickets: 0"), this);
    LabelTotalTicketsImportacion->setObjectName(QStringLiteral("LabelTotalTicketsImportacion"));
    LabelTiendaPaquete = new QLabel(this);
    LabelTiendaPaquete->setObjectName(QStringLiteral("LabelTiendaPaquete"));
    auto* cuenta = new QHBoxLayout;
    cuenta->addWidget(LabelTotalTicketsImportacion);
    cuenta->addSpacing(20);
    cuenta->addWidget(LabelTiendaPaquete, 1);
    derecha->addLayout(cuenta);

    // The header grid is the one that expands into lines. Its footer carries the four totals set
    // by qvDBGridUpdateFooter.
    qvDBGrid = new TqvDBGrid(this);
    qvDBGrid->setObjectName(QStringLiteral("qvDBGrid"));
    qvDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qvDBGrid->setDataSource(&dsCabeceras);
    qvDBGrid->setSelected(columnasCabeceras());
    qvDBGrid->setColumnaExpansion(QStringLiteral("NUMEROTICKET"));
    qvDBGrid->setPieVisible(true);
    derecha->addWidget(qvDBGrid, 3);

    // Stays hidden until a ticket is expanded.
    qvDBGridLineas = new TqvDBGrid(this);
    qvDBGridLineas->setObjectName(QStringLiteral("qvDBGridLineas"));
    qvDBGridLineas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qvDBGridLineas->setDataSource(&dsLineas);
    qvDBGridLineas->setSelected(columnasLineas());
    qvDBGridLineas->hide();
    derecha->addWidget(qvDBGridLineas, 2);

    auto* botones = new QHBoxLayout;
    BitBtnGenerarAlbaranes = new QPushButton(QStringLiteral("&Generar Albaranes"), this);
    BitBtnGenerarAlbaranes->setObjectName(QStringLiteral("BitBtnGenerarAlbaranes"));
    BitBtnGenerarAlbaranes->hide();
    BitBtnImportarTickets = new QPushButton(QStringLiteral("&Iniciar Importación"), this);
    BitBtnImportarTickets->setObjectName(QStringLiteral("BitBtnImportarTickets"));
    // Enter starts the import; Cerrar is kept from taking the default.
    BitBtnImportarTickets->setDefault(true);
    BitBtnSalir = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnSalir->setObjectName(QStringLiteral("BitBtnSalir"));
    BitBtnSalir->setAutoDefault(false);
    botones->addStretch(1);
    botones->addWidget(BitBtnGenerarAlbaranes);
    botones->addWidget(BitBtnImportarTickets);
    botones->addWidget(BitBtnSalir);
    derecha->addLayout(botones);
    resize(900, 560);

    IBCDSVisualizacionLineasTicket.setReadOnly(true);
    IBCDSCabecerasVista.setReadOnly(true);
    // A line passes only when its TICKET equals the current header's IDTICKET, e.g. IDTICKET 57
    // shows only lines with TICKET 57. If the headers are closed or empty, or either field is
    // missing, no line passes.
    IBCDSVisualizacionLineasTicket.onFilterRecord = [this](data::DataSet& ds) {
        data::Field* ticket = ds.findField(QStringLiteral("TICKET"));
        data::Field* id = IBCDSCabecerasVista.active()
            ? IBCDSCabecerasVista.findField(QStringLiteral("IDTICKET"))
            : nullptr;
        return ticket && id && !IBCDSCabecerasVista.isEmpty() && ticket->value() == id->value();
    };
    // Re-filters on every move in the header grid so the lines follow the current ticket. This
    // only happens while the lines are open, which is while a ticket is expanded.
    connect(&dsCabeceras, &data::DataSource::recordChanged, this, [this] {
        if (IBCDSVisualizacionLineasTicket.active())
            IBCDSVisualizacionLineasTicket.refilter();
    });

    connect(FilenameEditFicheroZIP, &QLineEdit::textChanged, this,
            &TFormImportacionTickets::FilenameEditFicheroZIPChange);
    // A package chosen with the button is loaded at once; one typed waits for F10.
    connect(BotonBuscarFichero, &QToolButton::clicked, this, [this] {
        if (buscarFichero())
            Previsualizar();
    });
    connect(SBPrevisualizar, &QPushButton::clicked, this, [this] { Previsualizar(); });
    connect(BitBtnImportarTickets, &QPushButton::clicked, this,
            &TFormImportacionTickets::BitBtnImportarTicketsClick);
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFormImportacionTickets::BitBtnSalirClick);
    connect(BitBtnGenerarAlbaranes, &QPushButton::clicked, this,
            &TFormImportacionTickets::BitBtnGenerarAlbaranesClick);
    connect(qvDBGrid, &TqvDBGrid::OnExpand, this, &TFormImportacionTickets::wwEBLineasBeforeExpand);
    connect(qvDBGrid, &TqvDBGrid::OnCollapse, this, &TFormImportacionTickets::wwEBLineasAfterCollapse);
    connect(qvDBGrid, &TqvDBGrid::OnUpdateFooter, this, &TFormImportacionTickets::qvDBGridUpdateFooter);
    connect(qvBotonAyuda, &TqvBoton::clicked, this, &TFormImportacionTickets::qvBotonAyudaClick);
    // The clicked section is turned into its field name for sorting.
    connect(qvDBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int seccion) {
        qvDBGridTitleButtonClick(qvDBGrid->modeloColumnas()->nombreCampo(seccion));
    });
    // The footer shows the stored totals even before any package is loaded.
    qvDBGridUpdateFooter();

    // FormCreate: the history database, whether or not the window is ever shown.
    TOpcionesImportacionTickets opciones;
    // The route reports through the same receiver as the window. It is opened here and closed only
    // by FormClose.
    opciones.Avisos = avisos_;
    ruta_ = std::make_unique<TImportacionPaqueteTickets>(sitio_, opciones);
    ruta_->Abrir();
}

TFormImportacionTickets::~TFormImportacionTickets()
{
    // Does nothing more if closeEvent or done already ran FormClose.
    FormClose();
}

void TFormImportacionTickets::FilenameEditFicheroZIPChange(const QString& texto)
{
    // Strips one leading and one trailing double quote, e.g. a pasted "C:\p\v.zip" with its quotes
    // becomes C:\p\v.zip. setText raises this change again, and the second pass finds nothing to
    // strip and reaches CambiarPaquete. Returning here keeps the quoted name from reaching the
    // route.
    QString t = texto;
    if (t.startsWith(QLatin1Char('"')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char('"')))
        t.chop(1);
    if (t != texto) {
        FilenameEditFicheroZIP->setText(t); // raises the change again with the clean text
        return;
    }
    // Another package named after F10: the one loaded is not the one the window names. The
    // run's own package setting is left as it is.
    if (ruta_)
        ruta_->CambiarPaquete(t);
}

bool TFormImportacionTickets::buscarFichero()
{
    // The dialog opens in the folder of the typed name, or of the previous package while the field
    // is empty.
    const QString carpeta = QFileInfo(FilenameEditFicheroZIP->text().isEmpty()
                                          ? nombreFicheroAnterior_
                                          : FilenameEditFicheroZIP->text())
                                .absolutePath();
    QString elegido;
    // The BuscarFichero hook replaces the standard package chooser when it is set.
    if (BuscarFichero)
        elegido = BuscarFichero(this, carpeta);
    else
        elegido = ElegirPaquete(this, carpeta);
    // An empty choice is a cancel, and the field is left unchanged.
    if (elegido.isEmpty())
        return false;
    // Setting the text passes through FilenameEditFicheroZIPChange, so the route learns of the new
    // package.
    FilenameEditFicheroZIP->setText(QDir::toNativeSeparators(elegido));
    return true;
}

// Gives every Float or Currency field of the dataset the "#,##0.00" display.
void TFormImportacionTickets::formatoDecimal(data::DataSet& ds)
{
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (esFlotante(ds.field(i)->type()))
            ds.field(i)->setDisplayFormat(QStringLiteral("#,##0.00"));
}

bool TFormImportacionTickets::CargarFicheros()
{
    // With no name typed, the chooser is offered once; a second empty result ends with a message.
    if (FilenameEditFicheroZIP->text().isEmpty())
        buscarFichero();
    if (FilenameEditFicheroZIP->text().isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Debe seleccionar el fichero zip de traspaso."), mtInformation,
                          mbOK);
        return false;
    }
    // The route shows progress only when the window is visible.
    ruta_->Opciones().MostrarProgreso = isVisible(); // a hidden window shows no progress either
    // When the route fails to load, the datasets and totals keep their previous state.
    if (!ruta_->Cargar())
        return false;
    repaint();
    // A window that is not shown is neither raised, restored nor focused.
    if (isVisible()) {
        // Walks from this top-level window through each parent's top-level window and restores any
        // that is minimized, so the result is visible.
        for (QWidget* w = window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w->isMinimized())
                w->showNormal();
        raise();
        activateWindow();
        if (BitBtnImportarTickets->isEnabled())
            BitBtnImportarTickets->setFocus();
    }

    // The footer totals are copied before the tables load, so they describe the package even if
    // its tables then fail.
    const TTotalesPaqueteTickets& t = ruta_->Totales();
    TotalCobrado = t.TotalCobrado;
    TotalTicket = t.TotalTicket;
    TotalCobradoTarjeta = t.TotalCobradoTarjeta;
    TotalCobradoCredito = t.TotalCobradoCredito;
    LabelTotalTicketsImportacion->setText(QStringLiteral("Nº Tickets: ") + t.NumeroTickets);
    const QString carpeta = ruta_->Carpeta();
    try {
        IBCDSCabecerasVista.close();
        // Clears any sort index chosen on a previous package.
        IBCDSCabecerasVista.setIndexName(QString());
        IBCDSCabecerasVista.loadFromFile(
            TFicherosTabla::BuscarFicheroTabla(carpeta, QLatin1String(kCabeceras)));
        IBCDSVisualizacionLineasTicket.close();
        IBCDSVisualizacionLineasTicket.loadFromFile(
            TFicherosTabla::BuscarFicheroTabla(carpeta, QLatin1String(kLineas)));
        IBCDSVisualizacionLineasTicket.close(); // opened when a ticket's lines are shown
    } catch (const std::exception& e) {
        IBCDSCabecerasVista.close();
        IBCDSVisualizacionLineasTicket.close();
        ruta_->Descartar();
        MostrarError(e);
        return false;
    }
    formatoDecimal(IBCDSCabecerasVista);
    qvDBGridUpdateFooter();
    return true;
}

// Resets the buttons, then loads. The store code and the first and last FECHAALTA are read only
// from a loaded package that has headers. They follow the file's order, since CargarFicheros
// cleared any index.
bool TFormImportacionTickets::Previsualizar()
{
    BitBtnGenerarAlbaranes->hide();
    BitBtnImportarTickets->show();
    const bool r = CargarFicheros();
    if (r && IBCDSCabecerasVista.active() && !IBCDSCabecerasVista.isEmpty()) {
        // Controls are disabled so the grid does not follow the moves to the last record and back.
        IBCDSCabecerasVista.disableControls();
        IBCDSCabecerasVista.first();
        CodigoTiendaCabecera =
            IBCDSCabecerasVista.fieldByName(QStringLiteral("CODIGOTIENDA"))->value().toString();
        FechaPrimeraCabecera =
            IBCDSCabecerasVista.fieldByName(QStringLiteral("FECHAALTA"))->value().toDateTime();
        IBCDSCabecerasVista.last();
        FechaUltimaCabecera =
            IBCDSCabecerasVista.fieldByName(QStringLiteral("FECHAALTA"))->value().toDateTime();
        IBCDSCabecerasVista.first();
        IBCDSCabecerasVista.enableControls();
    }
    // The header names this site; the package's own store is said beside its count.
    QString tienda;
    // E.g. store 12 with NOMBRETIENDA " Centro " gives "Paquete de la tienda 12 Centro". The name
    // is taken from the first header and added only when it is not blank.
    if (r && !CodigoTiendaCabecera.isEmpty()) {
        tienda = QStringLiteral("Paquete de la tienda ") + CodigoTiendaCabecera;
        if (const data::Field* f = IBCDSCabecerasVista.findField(QStringLiteral("NOMBRETIENDA")))
            if (!f->value().toString().trimmed().isEmpty())
                tienda += QLatin1Char(' ') + f->value().toString().trimmed();
    }
    LabelTiendaPaquete->setText(tienda);
    return r;
}

void TFormImportacionTickets::BitBtnImportarTicketsClick()
{
    // The button is disabled during the run. AlTerminar's destructor shows and re-enables it on
    // every way out, including the early return and an exception.
    BitBtnImportarTickets->setEnabled(false);
    struct AlTerminar {
        TFormImportacionTickets* v;
        ~AlTerminar()
        {
            v->BitBtnImportarTickets->show();
            v->BitBtnImportarTickets->setEnabled(true);
        }
    } alTerminar{this};
    // Previsualizar is handed to the route as its callback. A false result ends here with no
    // notice.
    if (!ruta_->Importar([this] { return Previsualizar(); }))
        return;
    // One notice with the counts, not a box per part; none once the database is gone (said).
    if (!sitio_.Conexiones.ConexionPerdida) {
        const TResultadoImportacionTickets& r = ruta_->Resultado();
        const QString texto =
            QStringLiteral("Paquete %1 %2").arg(QFileInfo(ruta_->Opciones().Paquete).fileName(), r.Aviso());
        traspasos::TReceptorAvisos& avisos = *avisos_;
        if (r.Perdidas())
            avisos.Advertencia(texto);
        else
            avisos.Aviso(texto);
    }
    // The window stays on its result: the package's files are gone, so is its preview.
    IBCDSCabecerasVista.close();
    // The lines grid is hidden as well, since its dataset is closed.
    IBCDSVisualizacionLineasTicket.close();
    qvDBGridLineas->hide();
}

void TFormImportacionTickets::BitBtnSalirClick()
{
    // reject goes through done, which runs FormClose.
    IBCDSCabecerasVista.close();
    reject();
}

void TFormImportacionTickets::BitBtnGenerarAlbaranesClick()
{
    // The button is never shown: delivery notes are built from their own window.
    BitBtnSalirClick();
}

// The lines open, then the filter is turned on and re-run so only the current header's lines
// appear.
void TFormImportacionTickets::wwEBLineasBeforeExpand()
{
    // The grid expands only a loaded package's current ticket.
    IBCDSVisualizacionLineasTicket.open();
    formatoDecimal(IBCDSVisualizacionLineasTicket);
    IBCDSVisualizacionLineasTicket.setFiltered(true);
    IBCDSVisualizacionLineasTicket.refilter();
    qvDBGridLineas->show();
}

void TFormImportacionTickets::wwEBLineasAfterCollapse()
{
    // Closing the lines also makes the header record-change handler skip its refilter.
    IBCDSVisualizacionLineasTicket.close();
    qvDBGridLineas->hide();
}

void TFormImportacionTickets::qvDBGridUpdateFooter()
{
    // Each footer cell is formatted with formato, so the separators do not depend on the machine's
    // locale.
    qvDBGrid->setTextoPie(QStringLiteral("TOTALCOBRADO"), formato(TotalCobrado));
    qvDBGrid->setTextoPie(QStringLiteral("TOTALTICKET"), formato(TotalTicket));
    qvDBGrid->setTextoPie(QStringLiteral("TOTALCOBRADOTARJETA"), formato(TotalCobradoTarjeta));
    qvDBGrid->setTextoPie(QStringLiteral("TOTALCOBRADOCREDITO"), formato(TotalCobradoCredito));
}

void TFormImportacionTickets::qvDBGridTitleButtonClick(const QString& campo)
{
    // Clicks on an unnamed column, on a closed dataset or on a field that the headers lack are
    // ignored.
    if (campo.isEmpty() || !IBCDSCabecerasVista.active() || !IBCDSCabecerasVista.findField(campo))
        return;
    const QString indice = QStringLiteral("Indice_") + campo;
    // The "Indice_" plus field name index is created on the first click on that column and reused
    // on later clicks.
    if (!IBCDSCabecerasVista.indexNames().contains(indice))
        IBCDSCabecerasVista.addIndex(indice, campo, data::IndexOptions{true, false});
    IBCDSCabecerasVista.setIndexName(indice);
}

void TFormImportacionTickets::qvBotonAyudaClick()
{
    MostrarAyuda(QStringLiteral("importaci.ndetickets.htm"));
}

void TFormImportacionTickets::FormShow()
{
    // Store code and name come from the site parameters, not from the package.
    PonerGlifoAyuda(qvBotonAyuda);
    LabelCodigoTienda->setText(sitio_.Parametros.CodigoTienda);
    LabelNombreTienda->setText(sitio_.Parametros.NombreTienda);
    BitBtnGenerarAlbaranes->hide();
    BitBtnImportarTickets->show();
    BitBtnImportarTickets->setEnabled(true);
}

void TFormImportacionTickets::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show made by the application runs FormShow; a spontaneous one, such as the window
    // system restoring the window, does not.
    if (!e->spontaneous())
        FormShow();
}

void TFormImportacionTickets::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        qvBotonAyudaClick();
        return;
    }
    if (e->key() == Qt::Key_F10) {
        // F10 loads the typed package through CargarFicheros alone. Unlike Previsualizar, it does
        // not refresh the package's store label or its first and last dates.
        CargarFicheros();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Escape goes through IrAtras instead of the dialog's default reject.
        IrAtras(this);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormImportacionTickets::closeEvent(QCloseEvent* e)
{
    // FormClose runs before the base close, and its guard keeps the later destructor call from
    // repeating it.
    FormClose();
    QDialog::closeEvent(e);
}

void TFormImportacionTickets::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void TFormImportacionTickets::FormClose()
{
    // cerrado_ is set before the work, so a second call from the destructor, closeEvent or done
    // does nothing. The grid is collapsed and both datasets are closed before the route is closed.
    if (cerrado_)
        return;
    cerrado_ = true;
    qvDBGrid->setExpandido(false);
    IBCDSCabecerasVista.close();
    IBCDSVisualizacionLineasTicket.close();
    ruta_->Cerrar();
}
