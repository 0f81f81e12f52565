/*
 * The "Exportación de Ventas" window. It shows the store, a date range, a grid of the pending days
 * and a footer of totals kept under their columns, and leaves the loading and sending to Envio.
 * Each time the program shows it, it centres itself, proposes the last fifteen days and loads
 * them. Iniciar Exportación checks that a store is set, connects the V7 database, sends through
 * Envio, whose callback hands the package to EntregarVentas, reloads the range and tells the
 * outcome. The history connection opened by the constructor is let go in done and again on
 * destruction.
 */
#include "transfer/tickets/ExportacionTickets.h"
#include "components/controls/GlifoAyuda.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvDBGrid.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/ContextoSitio.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "transfer/tickets/InformacionEnvio.h"
#include "transfer/tickets/PanelTituloFicha.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Gives a new widget its object name and returns the same pointer, so creating and naming fit in
// one expression.
template <typename T> T* con(T* w, const char* nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// The failure text that IniciarExportacion compares against to treat a send as cancelled by the
// clerk, not failed.
const QString kCancelado = QStringLiteral("Envío cancelado por el usuario");

// The fields the footer shows, one label each. They are also the keys of pies_, which is why
// TextoPie upper-cases the name it is given.
const char* const kCamposPie[] = {"TOTALCOBRADO", "TOTALTICKET", "TOTALCOBRADOTARJETA", "TOTALCOBRADOCREDITO",
                                  "NUMEROTICKETS"};

} // namespace

TFormExportacionTickets::TFormExportacionTickets(TContextoSitio& sitio, QWidget* parent)
    : QDialog(parent), Envio(sitio, {.Avisos = &Dialogos}), sitio_(sitio)
{
    // Opened even for a window that is never shown. cerrarHistorico is what lets it go again.
    Envio.Abrir(); // the history database, whether or not the window is ever shown
    setObjectName(QStringLiteral("FormExportacionTickets"));
    setWindowTitle(QStringLiteral("Exportación de Ventas"));
    // Day 1 of the date scale, until the pickers set the range.
    FechaDesde = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Both bounds are replaced by FijarFechas as the window is shown.
    FechaHasta = QDateTime::currentDateTime();

    dsDatosGrid.setObjectName(QStringLiteral("dsDatosGrid"));
    dsDatosGrid.setDataSet(&qvRxMDatos);
    dsDatosGrid.setAutoEdit(false);

    // Header: title panel, store, range.
    PanelCabecera = con(new QFrame, "PanelCabecera");
    QFrame* titulo = CrearPanelTituloFicha(QStringLiteral("Exportación de Ventas"), qvBotonAyuda,
                                           LabelTituloFicha);
    PonerGlifoAyuda(qvBotonAyuda);

    LabelTienda = con(new QLabel(QStringLiteral("  Tienda  ")), "LabelTienda");
    LabelCodigoTienda = con(new QLabel, "LabelCodigoTienda");
    LabelNombreTienda = con(new QLabel, "LabelNombreTienda");
    LabelFechas = con(new QLabel(QStringLiteral("  Fechas  ")), "LabelFechas");
    for (QLabel* l : {LabelTienda, LabelFechas}) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 128));
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    for (QLabel* l : {LabelCodigoTienda, LabelNombreTienda}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    LabelFechaDesde = con(new QLabel(QStringLiteral("Desde")), "LabelFechaDesde");
    LabelFechaHasta = con(new QLabel(QStringLiteral("Hasta")), "LabelFechaHasta");
    qvDBDateTimePickerFechaDesde = con(new TqvDBDateTimePicker, "qvDBDateTimePickerFechaDesde");
    qvDBDateTimePickerFechaHasta = con(new TqvDBDateTimePicker, "qvDBDateTimePickerFechaHasta");
    for (TqvDBDateTimePicker* p : {qvDBDateTimePickerFechaDesde, qvDBDateTimePickerFechaHasta}) {
        p->Epoch = 1950;
        p->PopupYearStart = 2001;
        p->setCalendarPopup(true);
    }
    qvDBDateTimePickerFechaDesde->setEtiqueta1(LabelFechaDesde);
    qvDBDateTimePickerFechaHasta->setEtiqueta1(LabelFechaHasta);
    // The pickers' changes reach the range only through these slots. fijarRango then copies the
    // range into Envio before each load or send.
    connect(qvDBDateTimePickerFechaDesde, &QDateEdit::dateChanged, this,
            &TFormExportacionTickets::qvDBDateTimePickerFechaDesdeChange);
    connect(qvDBDateTimePickerFechaHasta, &QDateEdit::dateChanged, this,
            &TFormExportacionTickets::qvDBDateTimePickerFechaHastaChange);
    SpeedButton1 = con(new QToolButton, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Vista Previa"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormExportacionTickets::SpeedButton1Click);

    auto* filaTienda = new QHBoxLayout;
    filaTienda->addWidget(LabelTienda);
    filaTienda->addWidget(LabelCodigoTienda);
    filaTienda->addWidget(LabelNombreTienda, 1);
    auto* filaFechas = new QHBoxLayout;
    filaFechas->addWidget(LabelFechas);
    filaFechas->addWidget(LabelFechaDesde);
    filaFechas->addWidget(qvDBDateTimePickerFechaDesde);
    filaFechas->addSpacing(12);
    filaFechas->addWidget(LabelFechaHasta);
    filaFechas->addWidget(qvDBDateTimePickerFechaHasta);
    filaFechas->addSpacing(12);
    filaFechas->addWidget(SpeedButton1);
    filaFechas->addStretch(1);
    auto* cab = new QVBoxLayout(PanelCabecera);
    cab->setContentsMargins(0, 0, 0, 0);
    cab->addWidget(titulo);
    cab->addLayout(filaTienda);
    cab->addLayout(filaFechas);

    // Grid of the pending days, with its footer of totals.
    qvDBGrid = con(new TqvDBGrid, "qvDBGrid");
    qvDBGrid->GuardarColumnas = false;
    qvDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qvDBGrid->setDataSource(&dsDatosGrid);
    qvDBGrid->setSelected(
        {QStringLiteral("FECHAALTA\t15\tFecha\tT"), QStringLiteral("CODIGOCAJA\t6\tCaja\tT"),
         QStringLiteral("CODIGOSERIE\t6\tSerie\tT"), QStringLiteral("NUMEROTICKETS\t10\tNº Tickets\tT"),
         QStringLiteral("TOTALCOBRADO\t12\tEfectivo\tT"),
         QStringLiteral("TOTALCOBRADOTARJETA\t12\tTarjeta\tT"),
         QStringLiteral("TOTALCOBRADOCREDITO\t12\tCrédito\tT"),
         QStringLiteral("TOTALTICKET\t12\tTotal Tickets\tT")});
    QFont fh = qvDBGrid->horizontalHeader()->font();
    fh.setBold(true);
    qvDBGrid->horizontalHeader()->setFont(fh);
    qvDBGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    qvDBGrid->horizontalHeader()->setSectionsClickable(true);
    connect(qvDBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFormExportacionTickets::qvDBGridTitleButtonClick);
    // The grid reports its own keys through OnKeyDown, so F10 reloads even while the grid has the
    // focus and the window's keyPressEvent may not see the key.
    connect(qvDBGrid, &TqvDBGrid::OnKeyDown, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F10)
            CargarDatos();
    });
    PieRejilla = con(new QWidget, "PieRejilla");
    // The footer is one text line tall plus a margin, matching the grid's font.
    PieRejilla->setFixedHeight(qvDBGrid->fontMetrics().height() + 8);
    for (const char* n : kCamposPie) {
        auto* l = new QLabel(PieRejilla);
        l->setObjectName(QStringLiteral("Pie") + QLatin1String(n));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        // Each label's place is set later by colocarPie, never by a layout.
        pies_.insert(QLatin1String(n), l);
    }
    // Queued: placing the footer must not run inside the grid's own geometry update.
    connect(qvDBGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TFormExportacionTickets::colocarPie, Qt::QueuedConnection);
    connect(qvDBGrid->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &TFormExportacionTickets::colocarPie, Qt::QueuedConnection);
    connect(qvDBGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TFormExportacionTickets::colocarPie, Qt::QueuedConnection);

    // Buttons; the panel's text is the status line.
    PanelBotones = con(new QFrame, "PanelBotones");
    PanelBotones->setFrameShape(QFrame::StyledPanel);
    LabelEstado = con(new QLabel, "LabelEstado");
    BitBtnAceptar = con(new QPushButton(QStringLiteral("&Iniciar Exportación")), "BitBtnAceptar");
    BitBtnSalir = con(new QPushButton(QStringLiteral("&Cerrar")), "BitBtnSalir");
    BitBtnAceptar->setAutoDefault(false);
    BitBtnSalir->setAutoDefault(false);
    auto* lb = new QHBoxLayout(PanelBotones);
    lb->addWidget(LabelEstado, 1);
    lb->addWidget(BitBtnAceptar);
    lb->addWidget(BitBtnSalir);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &TFormExportacionTickets::BitBtnAceptarClick);
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFormExportacionTickets::BitBtnSalirClick);
    connect(qvBotonAyuda, &TqvBoton::clicked, this, &TFormExportacionTickets::qvBotonAyudaClick);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(PanelCabecera);
    raiz->addWidget(qvDBGrid, 1);
    raiz->addWidget(PieRejilla);
    raiz->addWidget(PanelBotones);
    resize(820, 480);
    // processEvents lets the status label repaint during a long send. It excludes user input, so
    // clicks made meanwhile are not acted on in the middle of the send.
    Envio.Opciones().Estado = [this](const QString& texto) {
        estado(texto);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

TFormExportacionTickets::~TFormExportacionTickets()
{
    // Also reached for a window destroyed without done, so the history connection is let go either
    // way.
    cerrarHistorico();
}

void TFormExportacionTickets::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring the window. Only a
    // show made by the program centres the window and reloads the data.
    if (!e->spontaneous()) {
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
        FormShow();
        // The pending days of the proposed range are there as the window opens.
        CargarDatos();
        qvDBGrid->setFocus();
        colocarPie();
    }
}

void TFormExportacionTickets::FormShow()
{
    const QDate hoy = QDate::currentDate();
    // For example, today 20/03/2025 gives 05/03/2025 to 20/03/2025.
    FijarFechas(hoy.addDays(-15), hoy);
    LabelCodigoTienda->setText(sitio_.Parametros.CodigoTienda);
    LabelNombreTienda->setText(sitio_.Parametros.NombreTienda);
}

void TFormExportacionTickets::FijarFechas(const QDate& desde, const QDate& hasta)
{
    // setDate fires the change slots only when the date actually differs. Assigning FechaDesde and
    // FechaHasta directly below keeps them right even when the picker already held that date.
    qvDBDateTimePickerFechaDesde->setDate(desde);
    qvDBDateTimePickerFechaHasta->setDate(hasta);
    FechaDesde = QDateTime(desde, QTime(0, 0), Qt::UTC);
    FechaHasta = QDateTime(hasta, QTime(0, 0), Qt::UTC);
    LabelCodigoTienda->setText(sitio_.Parametros.CodigoTienda);
    LabelNombreTienda->setText(sitio_.Parametros.NombreTienda);
}

void TFormExportacionTickets::qvDBDateTimePickerFechaDesdeChange()
{
    FechaDesde = QDateTime(qvDBDateTimePickerFechaDesde->date(), QTime(0, 0), Qt::UTC);
}

void TFormExportacionTickets::qvDBDateTimePickerFechaHastaChange()
{
    FechaHasta = QDateTime(qvDBDateTimePickerFechaHasta->date(), QTime(0, 0), Qt::UTC);
}

void TFormExportacionTickets::estado(const QString& texto)
{
    LabelEstado->setText(texto);
    // repaint() draws the text now, not at the next event loop pass, so it shows during work that
    // blocks the loop.
    LabelEstado->repaint();
}

QString TFormExportacionTickets::TextoEstado() const
{
    return LabelEstado->text();
}

QString TFormExportacionTickets::TextoPie(const QString& campo) const
{
    // A field with no footer label gives an empty text.
    const QLabel* l = pies_.value(campo.toUpper());
    return l ? l->text() : QString();
}

void TFormExportacionTickets::colocarPie()
{
    // Places each footer label under the grid column whose field name matches it, ignoring case. x
    // is dx + x0 + the section's viewport position. For example, grid and footer both at x 10 give
    // dx 0; a frame of 1 with the row header hidden gives x0 1; a section at viewport position 120
    // puts its label at 121 with the section's width. Scrolling makes the viewport position
    // negative, moving the label left with its column. A label with no matching column keeps its
    // last place.
    QHeaderView* h = qvDBGrid->horizontalHeader();
    const int x0 = qvDBGrid->frameWidth() +
        (qvDBGrid->verticalHeader()->isVisible() ? qvDBGrid->verticalHeader()->width() : 0);
    const int dx = qvDBGrid->geometry().x() - PieRejilla->geometry().x();
    for (auto it = pies_.cbegin(); it != pies_.cend(); ++it) {
        for (int c = 0; c < qvDBGrid->modeloColumnas()->columnCount(); ++c) {
            if (qvDBGrid->modeloColumnas()->nombreCampo(c).compare(it.key(), Qt::CaseInsensitive) == 0) {
                const QRect r(dx + x0 + h->sectionViewportPosition(c), 0, h->sectionSize(c),
                              PieRejilla->height());
                // Setting the geometry only when it changes avoids extra work from repeated queued
                // calls after each resize and scroll.
                if (it.value()->geometry() != r)
                    it.value()->setGeometry(r);
            }
        }
    }
}

void TFormExportacionTickets::fijarRango()
{
    Envio.Opciones().Desde = FechaDesde.date();
    Envio.Opciones().Hasta = FechaHasta.date();
}

void TFormExportacionTickets::CargarDatos()
{
    // Reset first, so a failed load leaves DatosCargados false and keeps the old footer.
    DatosCargados = false;
    fijarRango();
    if (!Envio.CargarPendientes())
        return;
    DatosCargados = true;
    ActualizarTotales();
}

void TFormExportacionTickets::PrepararConsultas()
{
    fijarRango();
    Envio.PrepararConsultas();
}

void TFormExportacionTickets::ActualizarTotales()
{
    // Until qTotalesTickets is active, Envio prepares the queries for the current range. A label
    // whose field is missing, or whose query is still inactive, is cleared.
    if (!qTotalesTickets.active())
        PrepararConsultas();
    for (auto it = pies_.begin(); it != pies_.end(); ++it) {
        const data::Field* f = qTotalesTickets.active() ? qTotalesTickets.findField(it.key()) : nullptr;
        it.value()->setText(f ? f->displayText() : QString());
    }
}

bool TFormExportacionTickets::EnviarVentas()
{
    fijarRango();
    // Reset for each send. Only the callback below sets it, and only for an empty package.
    NadaQueEnviar = false;
    // Envio calls this with the send's reference once it has the package. Returning a
    // TEntregaVentas with Fallo set stops the send with that text.
    const TResultadoEnvioVentas r = Envio.Enviar([this](const QString& referencia) {
        // The footer shows the list being sent, also when the range was loaded again for it.
        ActualizarTotales();
        // A package of empty table files would be recorded as a send of nothing.
        if (Envio.PaqueteVacio()) {
            NadaQueEnviar = true;
            TEntregaVentas nada;
            nada.Fallo = QStringLiteral("No hay tickets, movimientos de caja ni vales que enviar %1: no se "
                                        "envía nada.")
                             .arg(textoRango());
            return nada;
        }
        return EntregarVentas(this, sitio_, Envio.Tickets(), referencia);
    });
    // Kept in members because IniciarExportacion reads them to choose which message to show.
    FalloEnvio = r.Fallo;
    FalloAvisado = r.Avisado;
    TicketsEnviados = r.TicketsEnviados;
    return r.Enviado;
}

void TFormExportacionTickets::IniciarExportacion()
{
    // Checked before anything is loaded, connected or disabled, so this case leaves the window as
    // it was.
    if (sitio_.Parametros.CodigoTienda.trimmed().isEmpty()) {
        // Without a store the package would carry no tickets and the record no owner.
        MostrarMensajeDlg(QStringLiteral("No hay ninguna tienda en la configuración de envíos: indique la "
                                         "tienda en \"Configuración Envíos\" antes de exportar."),
                          mtWarning, mbOK);
        return;
    }
    // Disabled for the whole send and enabled again whatever the result, before any message is
    // shown.
    BitBtnAceptar->setEnabled(false);
    estado(QStringLiteral("  Generando ficheros de ventas ..."));
    if (!qvRxMDatos.active())
        CargarDatos();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        // A failed connection is shown, but the send is still attempted. Envio reports its own
        // failure if the database is needed.
        sitio_.Conexiones.ConectarBDV7(sitio_.Parametros.RutaBDV7);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    const bool enviado = EnviarVentas();
    BitBtnAceptar->setEnabled(true);
    // Reloads the same range after a send, whether it worked or not, so the grid and footer show
    // what is pending now.
    CargarDatos();
    if (!enviado) {
        // The window stays: the range or the settings can be mended and the send started again.
        if (NadaQueEnviar) {
            estado(QStringLiteral("  Nada que enviar ..."));
            MostrarMensajeDlg(FalloEnvio, mtInformation, mbOK);
        } else if (!FalloAvisado && FalloEnvio == kCancelado) {
            // The clerk's own choice: no warning.
            estado(QStringLiteral("  Envío cancelado ..."));
            MostrarMensajeDlg(QStringLiteral("Envío cancelado: no se ha enviado nada."), mtInformation, mbOK);
        } else {
            estado(QStringLiteral("  Proceso no completado ..."));
            if (!FalloAvisado)
                MostrarMensajeDlg(QStringLiteral("El envío no se ha completado: %1").arg(FalloEnvio),
                                  mtWarning, mbOK);
        }
        return;
    }
    estado(QStringLiteral("  Proceso terminado ..."));
    const QString rango = textoRango();
    // For example, 1 gives "1 ticket enviado" and 3 gives "3 tickets enviados". Zero gives the
    // message that nothing was pending in the range.
    MostrarMensajeDlg(TicketsEnviados > 0
                          ? QStringLiteral("Exportación de ventas terminada: %1 (%2).")
                                .arg(CuentaTraspaso(TicketsEnviados, QStringLiteral("ticket enviado"),
                                                    QStringLiteral("tickets enviados")))
                                .arg(rango)
                          : QStringLiteral("Exportación de ventas terminada: no había tickets pendientes %1, "
                                           "no se ha enviado ningún ticket.")
                                .arg(rango),
                      mtInformation, mbOK);
    // Only a finished send closes the window. done then lets go of the history connection.
    accept();
}

QString TFormExportacionTickets::textoRango() const
{
    // For example, "entre el 05/03/2025 y el 20/03/2025", taken from the dates that were sent, not
    // from the pickers.
    return QStringLiteral("entre el %1 y el %2")
        .arg(FechaDesde.date().toString(QStringLiteral("dd/MM/yyyy")),
             FechaHasta.date().toString(QStringLiteral("dd/MM/yyyy")));
}

void TFormExportacionTickets::BitBtnAceptarClick()
{
    IniciarExportacion();
}

void TFormExportacionTickets::BitBtnSalirClick()
{
    // The totals query is closed before the window closes. The history connection goes later, in
    // done.
    if (qTotalesTickets.active())
        qTotalesTickets.close();
    close();
}

void TFormExportacionTickets::SpeedButton1Click()
{
    CargarDatos();
}

void TFormExportacionTickets::qvBotonAyudaClick()
{
    MostrarAyuda(QStringLiteral("exportaci.ndetickets.htm"));
}

void TFormExportacionTickets::qvDBGridTitleButtonClick(int columna)
{
    // Sorts only while the grid shows qvRxMDatos and that table is open. A column with no field in
    // the table is ignored.
    if (qvDBGrid->dataSet() != &qvRxMDatos || !qvRxMDatos.active())
        return;
    const data::Field* f = qvRxMDatos.findField(qvDBGrid->modeloColumnas()->nombreCampo(columna));
    if (!f)
        return;
    const int i = f->index();
    std::vector<data::Row> filas;
    for (const data::Row* r : qvRxMDatos.allRows())
        filas.push_back(*r);
    // An ascending stable sort. When either value is text, both are compared as text, ignoring
    // case; otherwise pairs that QVariant cannot order keep their order. A second click on the
    // same column leaves the order as it is.
    std::stable_sort(filas.begin(), filas.end(), [i](const data::Row& a, const data::Row& b) {
        const QVariant& x = a[size_t(i)];
        const QVariant& y = b[size_t(i)];
        if (x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString)
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    });
    qvRxMDatos.disableControls();
    // The table is emptied and refilled in sorted order with controls disabled, then moved to its
    // first row.
    qvRxMDatos.emptyTable();
    for (const data::Row& r : filas)
        qvRxMDatos.appendRecord(QVariantList(r.begin(), r.end()));
    qvRxMDatos.first();
    qvRxMDatos.enableControls();
}

void TFormExportacionTickets::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        qvBotonAyudaClick();
        return;
    }
    if (e->key() == Qt::Key_F10) {
        CargarDatos();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormExportacionTickets::cerrarHistorico()
{
    Envio.Cerrar();
}

void TFormExportacionTickets::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}

void TFormExportacionTickets::done(int r)
{
    // done runs for accept, reject and close alike, so the history connection is let go whichever
    // way the window ends. The destructor calls cerrarHistorico again.
    QDialog::done(r);
    cerrarHistorico();
}
