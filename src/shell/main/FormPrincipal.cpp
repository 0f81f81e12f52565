/*
 * Main window of the program: a menu bar and two tabs of link-like labels (store and central) lead
 * to the same command handlers, a header shows the site mode and a countdown, and a hidden form
 * container sits below. The constructor builds the widgets, then FormCreate sets the mode from the
 * start arguments and runs the site start-up. Each command stops the FTP poll timer, runs a
 * comandos function, reports any std::exception, and calls RestaurarComprobacionFTP, which
 * restarts the poll and the countdown only for a central site with FTP sending on. The two timers
 * share tiempoRestante_: the poll timer sets its length and the one-second timer counts it down.
 */
#include "shell/main/FormPrincipal.h"
#include "services/formcontainer/qvFormContainer.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/progress/PantallaProgreso.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/ContextoSitio.h"
#include "transfer/engine/DatosInformes.h"
#include "services/skin/SkinQV.h"
#include "shell/main/Comandos.h"
#include "shell/main/ManejadorErrores.h"
#include "shell/trabajos/Trabajos.h"
#include "shell/upgrade/ActualizacionBD.h"

#include <QApplication>
#include <QKeySequence>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <optional>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// Global pointer to the live main window: set first in the constructor and cleared by the
// destructor only while it still points at that instance.
TFormPrincipal* FormPrincipal = nullptr;

namespace {

const QColor kColorEncima(0, 128, 255); // $FF8000 (blue 255, green 128, red 0)
// Resting colour of non-heading labels, set at creation and again when the mouse leaves; headings
// rest in black.
const QColor kColorElemento(128, 128, 128);

// Shared by both countdown labels; pista keeps its "\r\n" for the tool tip and flattens it for the
// status bar.
const char* const kPistaCuentaAtras =
    "La próxima comprobación de ficheros en el FTP \r\nse realizará en el tiempo que indique el contador.";

// Hints keep their "\r\n" as written; a tool tip breaks the line on the "\n".
void pista(QWidget* w, const QString& texto)
{
    w->setToolTip(texto);
    // replace works in place, so it runs on a copy; the status bar then shows the hint on a single
    // line.
    w->setStatusTip(QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    w->setProperty("Hint", texto);
}

QString textoTiempo(qint64 segundos)
{
    // Below zero a command delayed the poll: it comes as soon as the command ends.
    if (segundos < 0)
        segundos = 0;
    // Each field is padded to at least two digits and hours are not wrapped: 3725 gives "01:02:05"
    // and 360000 gives "100:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(segundos / 3600, 2, 10, QLatin1Char('0'))
        .arg((segundos / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TFormPrincipal::TFormPrincipal(TContextoSitio& sitio, const TArgumentosInicio& argumentos, QWidget* parent)
    : QMainWindow(parent), sitio_(sitio), argumentos_(argumentos)
{
    // The global is set before anything else, so code reached during construction can already find
    // this window.
    FormPrincipal = this;
    HostPrincipal::Registrar(this);
    setObjectName(QStringLiteral("FormPrincipal"));
    setWindowTitle(QStringLiteral("Vorlan7 SQL - Tramexa TPV"));
    resize(1024, 700);

    SkinDataQV_ = new TSkinQV(this);
    SkinDataQV_->setObjectName(QStringLiteral("SkinDataQV"));

    tmrComprobarFTP = new QTimer(this);
    tmrComprobarFTP->setObjectName(QStringLiteral("tmrComprobarFTP"));
    // Placeholder interval until aplicarIntervalo sets minutes * 60000; the timer is not started
    // here, only by RestaurarComprobacionFTP.
    tmrComprobarFTP->setInterval(6000);
    connect(tmrComprobarFTP, &QTimer::timeout, this, [this] { ComprobarFTP(); });
    TimerCuentaAtras = new QTimer(this);
    TimerCuentaAtras->setObjectName(QStringLiteral("TimerCuentaAtras"));
    // Ticks once a second while the countdown is shown; each tick takes one second off
    // tiempoRestante_.
    TimerCuentaAtras->setInterval(1000);
    connect(TimerCuentaAtras, &QTimer::timeout, this, [this] { TimerCuentaAtrasTimer(); });

    StatusBarPrincipal_ = new QStatusBar(this);
    StatusBarPrincipal_->setObjectName(QStringLiteral("StatusBarPrincipal"));
    setStatusBar(StatusBarPrincipal_);
    // The two labels are kept so PanelEstado can hand them out by index.
    const PanelesEstado paneles = CrearPanelesEstado(StatusBarPrincipal_);
    panelEstado_[0] = paneles.primero;
    panelEstado_[1] = paneles.segundo;

    crearMenu();
    crearPaneles();
    // The countdown stays hidden and stopped until a poll is actually active.
    MostrarCuentaAtras(false);
    // Must come last: it uses fcLabelModo, the tab pages and the poll timer created above.
    FormCreate();
}

TFormPrincipal::~TFormPrincipal()
{
    if (FormPrincipal == this)
        FormPrincipal = nullptr;
}

QStatusBar* TFormPrincipal::StatusBarPrincipal()
{
    return StatusBarPrincipal_;
}

QLabel* TFormPrincipal::PanelEstado(int panel)
{
    // Only indexes 0 and 1 are valid; any other index gives nullptr instead of reading past the
    // two-slot array.
    return panel == 0 || panel == 1 ? panelEstado_[panel] : nullptr;
}

QObject* TFormPrincipal::SkinDataQV()
{
    return SkinDataQV_;
}

// ---- building the window ---------------------------------------------------------------

QAction* TFormPrincipal::accion(QMenu* menu, const QString& nombre, const QString& texto,
                                std::function<void()> hacer)
{
    QAction* a = menu->addAction(texto);
    a->setObjectName(nombre);
    // The lambda holds its own copy of the function, so the command lives as long as the
    // connection, which ends with this window.
    connect(a, &QAction::triggered, this, [hacer] { hacer(); });
    return a;
}

void TFormPrincipal::crearMenu()
{
    QMenuBar* barra = menuBar();
    barra->setObjectName(QStringLiteral("RxMainMenu"));
    barra->setCursor(Qt::PointingHandCursor);

    QMenu* configuracion = barra->addMenu(QStringLiteral("Configuración"));
    accion(configuracion, QStringLiteral("Envios1"), QStringLiteral("Parámetros de envío"),
           [this] { Envios1Click(); });
    accion(configuracion, QStringLiteral("Historico1"), QStringLiteral("Maestros de Histórico"),
           [this] { Historico1Click(); });

    QMenu* master = barra->addMenu(QStringLiteral("T.P.V Master"));
    accion(master, QStringLiteral("ExportarArticulosyPrecios"),
           QStringLiteral("Exportar Artículos y Precios"), [this] { ExportarArticulosyPreciosClick(); });
    accion(master, QStringLiteral("ExportarClientes"), QStringLiteral("Exportar Clientes"),
           [this] { ExportarClientesClick(); });
    accion(master, QStringLiteral("ImportarCierresDeTiendas"), QStringLiteral("Importar Cierre de Tienda"),
           [this] { ImportarCierresDeTiendasClick(); });
    accion(master, QStringLiteral("GenerarAlbaranes1"),
           QStringLiteral("Generar Albaranes de Tickets en Vorlan7 SQL"),
           [this] { GenerarAlbaranes1Click(); });

    QMenu* cliente = barra->addMenu(QStringLiteral("T.P.V. Client"));
    accion(cliente, QStringLiteral("ActualizarArticulosyPrecios"),
           QStringLiteral("Actualizar Artículos y Precios"), [this] { ActualizarArticulosyPreciosClick(); });
    accion(cliente, QStringLiteral("ActualizarClientes"), QStringLiteral("Actualizar Clientes"),
           [this] { LabelImportarClientesClick(); });
    accion(cliente, QStringLiteral("ExportarCierredeTienda1"), QStringLiteral("Exportar Cierre de Tienda"),
           [this] { ExportarCierredeTienda1Click(); });

    QMenu* utilidades = barra->addMenu(QStringLiteral("Utilidades"));
    accion(utilidades, QStringLiteral("Repeticiondeenvios"), QStringLiteral("Repetición de envíos"),
           [this] { RepeticiondeenviosClick(); });
    accion(utilidades, QStringLiteral("EMail1"), QStringLiteral("Enviar E-Mail"), [this] { EMail1Click(); });
    accion(utilidades, QStringLiteral("Ventanas"), QStringLiteral("Ventanas"), [this] { VentanasClick(); });
    QAction* ayuda = accion(utilidades, QStringLiteral("Ayuda"), QStringLiteral("Ayuda"),
                            [this] { AyudaClick(); });
    // F1 opens help from anywhere in the application, not only while the menu bar has focus.
    ayuda->setShortcut(QKeySequence(Qt::Key_F1));
    ayuda->setShortcutContext(Qt::ApplicationShortcut);
    accion(utilidades, QStringLiteral("Crditos1"), QStringLiteral("Créditos ..."),
           [this] { Crditos1Click(); });

    // Salir is an action placed straight on the menu bar, so one click closes the window without a
    // drop-down.
    QAction* salir = barra->addAction(QStringLiteral("&Salir"));
    salir->setObjectName(QStringLiteral("Salir"));
    connect(salir, &QAction::triggered, this, [this] { SalirClick(); });

    // A pop-up menu that is not on the bar: RxVentanasPopup fills it just before it shows, and a
    // click passes the chosen action to VentanaMenuClick.
    RxVentanas = new QMenu(this);
    RxVentanas->setObjectName(QStringLiteral("RxVentanas"));
    connect(RxVentanas, &QMenu::aboutToShow, this, [this] { RxVentanasPopup(); });
    connect(RxVentanas, &QMenu::triggered, this, [this](QAction* a) { VentanaMenuClick(a); });
}

QLabel* TFormPrincipal::etiqueta(QWidget* padre, const QString& nombre, const QString& texto, bool encabezado,
                                 bool subrayada, const QString& textoPista, std::function<void()> hacer)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // Headings are 16 px upright; items are 15 px italic and underlined only when subrayada is
    // set, so subrayada has no effect on a heading.
    f.setPixelSize(encabezado ? 16 : 15);
    f.setItalic(!encabezado);
    f.setUnderline(!encabezado && subrayada);
    l->setFont(f);
    // eventFilter reads this property on Leave to restore the right resting colour.
    l->setProperty("Encabezado", encabezado);
    ColorEtiqueta(l, encabezado ? QColor(Qt::black) : kColorElemento);
    if (!textoPista.isEmpty())
        pista(l, textoPista);
    // Every label gets hover colouring and the filter, even headings with no action; only labels
    // with an action respond to a click.
    l->setAttribute(Qt::WA_Hover);
    l->installEventFilter(this);
    // An empty function is not stored, so releases on that label fall through to the normal event
    // handling.
    if (hacer)
        accionesEtiqueta_.insert(l, std::move(hacer));
    return l;
}

void TFormPrincipal::ColorEtiqueta(QLabel* l, const QColor& color)
{
    QPalette p = l->palette();
    // Only the text colour changes; the rest of the palette is kept.
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
}

QWidget* TFormPrincipal::crearPaginaTienda()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetTIENDA"));
    auto* g = new QGridLayout(pagina);
    g->setContentsMargins(60, 40, 60, 40);
    g->setHorizontalSpacing(80);
    g->setVerticalSpacing(14);
    // Indent placed inside the multi-line hints so their list items line up under the heading.
    const QString sangria = QStringLiteral("        ");

    g->addWidget(etiqueta(pagina, QStringLiteral("LabelExportarCierre"), QStringLiteral("Exportar Ventas"),
                          true, false, QStringLiteral("Exportación de los Tickets de Histórico a la Central"),
                          [this] { ExportarCierredeTienda1Click(); }),
                 0, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelImportar"), QStringLiteral("Importar"), true, false,
                          QStringLiteral("Importación de datos de la Central a Vorlan7 SQL:\r\n") + sangria +
                              QStringLiteral("- Artículos y Precios\r\n") + sangria +
                              QStringLiteral("- Clientes"),
                          {}),
                 2, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelImportarArticulos"),
                          QStringLiteral("Artículos y Precios"), false, false,
                          QStringLiteral("Importación de Artículos y Precios a la B.D. de Vorlan7 SQL"),
                          [this] { ActualizarArticulosyPreciosClick(); }),
                 3, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelImportarClientes"), QStringLiteral("Clientes"), false,
                          false, QStringLiteral("Importación de Clientes a la B.D. de Vorlan7 SQL"),
                          [this] { LabelImportarClientesClick(); }),
                 4, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelUtilidades"), QStringLiteral("Utilidades"), true,
                          false,
                          QStringLiteral("Utilidades:\r\n") + sangria +
                              QStringLiteral("- Repetición de Envíos a Central\r\n") + sangria +
                              QStringLiteral("- Configuración del gestor de correo interno"),
                          {}),
                 0, 1);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelRepetirEnvio"), QStringLiteral("Repetir Envío"), false,
                          false, QStringLiteral("Repetición de Envíos a Central"),
                          [this] { RepeticiondeenviosClick(); }),
                 1, 1);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelConfigurarEmail"), QStringLiteral("Config. E-Mail"),
                          false, false, QStringLiteral("Configuración del gestor de correo interno"),
                          [this] { EMail1Click(); }),
                 2, 1);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelConfigurarEnvios"),
                          QStringLiteral("Configuración Envíos"), true, false,
                          QStringLiteral("Configuración de los envíos a Central"),
                          [this] { Envios1Click(); }),
                 4, 1);
    // The empty last row and column take the spare space, which keeps the labels packed at the top
    // left.
    g->setRowStretch(5, 1);
    g->setColumnStretch(2, 1);
    return pagina;
}

QWidget* TFormPrincipal::crearPaginaCentral()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetCENTRAL"));
    auto* g = new QGridLayout(pagina);
    g->setContentsMargins(60, 40, 60, 40);
    g->setHorizontalSpacing(80);
    g->setVerticalSpacing(14);
    const QString sangria = QStringLiteral("        ");

    g->addWidget(etiqueta(pagina, QStringLiteral("LabelImportarCierre"),
                          QStringLiteral("Recepción de Ventas"), true, false,
                          QStringLiteral("Recepción de Tickets de las tiendas"), {}),
                 0, 0);
    // On this page the item labels are underlined, unlike the store page.
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelRecepcionTickets"),
                          QStringLiteral("Recepción de Tickets"), false, true, {},
                          [this] { ImportarCierresDeTiendasClick(); }),
                 1, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelGenerarAlbaranes"),
                          QStringLiteral("Generación de Albaranes"), false, true, {},
                          [this] { GenerarAlbaranes1Click(); }),
                 2, 0);
    g->addWidget(
        etiqueta(pagina, QStringLiteral("LabelExportar"), QStringLiteral("Enviar a Tiendas"), true, false,
                 QStringLiteral("Exportación de datos a Tiendas:\r\n") + sangria +
                     QStringLiteral("- Artículos y Precios\r\n") + sangria + QStringLiteral("- Clientes"),
                 {}),
        4, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelExportarArticulos"),
                          QStringLiteral("Artículos y Precios"), false, true,
                          QStringLiteral("Exportación de Artículos y Precios de la B.D. de Vorlan7 SQL"),
                          [this] { ExportarArticulosyPreciosClick(); }),
                 5, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelExportarClientes"), QStringLiteral("Clientes"), false,
                          true, QStringLiteral("Exportación de Clientes de la B.D. de Vorlan7 SQL"),
                          [this] { ExportarClientesClick(); }),
                 6, 0);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelConfiguracion"), QStringLiteral("Configuración"), true,
                          false,
                          QStringLiteral("Configuración:\r\n") + sangria +
                              QStringLiteral("- Parámetros de Recepción\r\n") + sangria +
                              QStringLiteral("- Maestros del Histórico de T.P.V."),
                          {}),
                 0, 1);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelRecepciones"), QStringLiteral("Recepciones"), false,
                          true, QStringLiteral("Configuración de las recepciones de las Tiendas"),
                          [this] { Envios1Click(); }),
                 1, 1);
    g->addWidget(etiqueta(pagina, QStringLiteral("LabelMaestrosHistorico"),
                          QStringLiteral("Maestros de Histórico"), false, true,
                          QStringLiteral("Mantenimiento de Maestros (Tiendas, Cajas y Series de Tickets) del "
                                         "Histórico de T.P.V."),
                          [this] { Historico1Click(); }),
                 2, 1);
    auto* boton = new QPushButton(QStringLiteral("Comprobar Tickets FTP"), pagina);
    // ComprobarFTP finds this button by this object name to disable it while a requested poll
    // runs, so the name must stay unchanged.
    boton->setObjectName(QStringLiteral("Button1"));
    boton->setMinimumSize(200, 30);
    // true marks the poll as requested by the clerk: busy feedback and a closing message, which
    // the timer's poll never shows.
    connect(boton, &QPushButton::clicked, this, [this] { ComprobarFTP(true); });
    g->addWidget(boton, 5, 1, Qt::AlignLeft);
    g->setRowStretch(7, 1);
    g->setColumnStretch(2, 1);
    return pagina;
}

void TFormPrincipal::crearPaneles()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelPrincipal"));
    auto* fila = new QHBoxLayout(central);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);

    auto* lateral = new QWidget(central);
    lateral->setObjectName(QStringLiteral("PanelLateral"));
    lateral->setFixedWidth(118);
    // A plain QWidget paints a style-sheet background only with this attribute; the same holds for
    // the tab pages below.
    lateral->setAttribute(Qt::WA_StyledBackground);
    lateral->setStyleSheet(QStringLiteral("#PanelLateral { background: qlineargradient(x1:0, y1:0, x2:0, "
                                          "y2:1, stop:0 #1f3f7a, stop:1 #5d8fd6); }"));
    fila->addWidget(lateral);

    auto* derecha = new QVBoxLayout;
    derecha->setContentsMargins(0, 0, 0, 0);
    derecha->setSpacing(0);
    fila->addLayout(derecha, 1);

    auto* superior = new QWidget(central);
    superior->setObjectName(QStringLiteral("PanelSuperior"));
    superior->setFixedHeight(97);
    superior->setAttribute(Qt::WA_StyledBackground);
    superior->setStyleSheet(
        QStringLiteral("#PanelSuperior { background: white; border-bottom: 1px solid #b0b8c8; }"));
    auto* sup = new QHBoxLayout(superior);
    sup->setContentsMargins(16, 8, 16, 8);
    auto* modos = new QVBoxLayout;
    // Placeholder text; FormCreate sets the final mode text, keeping the trailing spaces.
    fcLabelModo = new QLabel(QStringLiteral("Central        "), superior);
    fcLabelModo->setObjectName(QStringLiteral("fcLabelModo"));
    fcLabelModo->setStyleSheet(QStringLiteral("color: #1f3f7a; font: bold italic 26px 'Arial';"));
    fcLabelTramexa = new QLabel(QStringLiteral("        Tramexa"), superior);
    fcLabelTramexa->setObjectName(QStringLiteral("fcLabelTramexa"));
    fcLabelTramexa->setStyleSheet(QStringLiteral("color: #ff8000; font: bold 30px 'Arial';"));
    modos->addWidget(fcLabelModo);
    modos->addWidget(fcLabelTramexa);
    sup->addLayout(modos);
    sup->addStretch(1);

    auto* cuenta = new QVBoxLayout;
    auto* logo = new QLabel(QStringLiteral("Vorlan7 SQL"), superior);
    logo->setObjectName(QStringLiteral("ImageLogo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("color: #1f3f7a; font: bold 20px 'Arial';"));
    LabelInfoCuentaAtras = new QLabel(QStringLiteral("Próxima comprobación en:"), superior);
    LabelInfoCuentaAtras->setObjectName(QStringLiteral("LabelInfoCuentaAtras"));
    LabelCuentaAtras = new QLabel(QStringLiteral("00:00:00"), superior);
    LabelCuentaAtras->setObjectName(QStringLiteral("LabelCuentaAtras"));
    LabelCuentaAtras->setAlignment(Qt::AlignCenter);
    LabelCuentaAtras->setStyleSheet(QStringLiteral("font: bold 16px 'Arial';"));
    pista(LabelInfoCuentaAtras, QString::fromUtf8(kPistaCuentaAtras));
    pista(LabelCuentaAtras, QString::fromUtf8(kPistaCuentaAtras));
    cuenta->addWidget(logo);
    cuenta->addWidget(LabelInfoCuentaAtras);
    cuenta->addWidget(LabelCuentaAtras);
    sup->addLayout(cuenta);
    derecha->addWidget(superior);

    PageControlBotones = new QTabWidget(central);
    PageControlBotones->setObjectName(QStringLiteral("PageControlBotones"));
    PageControlBotones->setStyleSheet(QStringLiteral(
        "QTabBar::tab { width: 300px; height: 30px; font: bold 13px 'Arial'; }"
        "#TabSheetTIENDA, #TabSheetCENTRAL { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
        "stop:0 #ffffff, stop:1 #dfe7f3); }"));
    TabSheetTIENDA = crearPaginaTienda();
    TabSheetCENTRAL = crearPaginaCentral();
    TabSheetTIENDA->setAttribute(Qt::WA_StyledBackground);
    TabSheetCENTRAL->setAttribute(Qt::WA_StyledBackground);
    // Store tab first (index 0), central tab second; FormCreate picks the current one and hides
    // the central tab on a delegation.
    PageControlBotones->addTab(TabSheetTIENDA, QStringLiteral("   DELEGACION   "));
    PageControlBotones->addTab(TabSheetCENTRAL, QStringLiteral("   CENTRAL "));
    derecha->addWidget(PageControlBotones, 1);

    // Every working window is modal, so the container stays empty and out of sight.
    FormContainer_ = new TqvFormContainer(central);
    FormContainer_->hide();
    derecha->addWidget(FormContainer_, 1);

    setCentralWidget(central);
}

// ---- start-up ----------------------------------------------------------------------------

void TFormPrincipal::FormCreate()
{
    // Defaults for a central site; the else branch below switches to delegation and sets the
    // automatic flags.
    sitio_.Central = true;
    ExportacionAutomatica = ImportacionArticulosAutomatica = ImportacionClientesAutomatica = false;
    fcLabelModo->setText(QStringLiteral("Central        "));
    if (argumentos_.ModoCentral) {
        PageControlBotones->setCurrentWidget(TabSheetCENTRAL);
    } else {
        fcLabelModo->setText(QStringLiteral("Delegación        "));
        sitio_.Central = false;
        // At most one flag can be true, and only on a delegation; Envios1Click reads
        // ExportacionAutomatica to decide whether to maximize.
        ExportacionAutomatica = argumentos_.Trabajo == TTrabajo::ExportarVentas;
        ImportacionArticulosAutomatica = argumentos_.Trabajo == TTrabajo::ImportarArticulos;
        ImportacionClientesAutomatica = argumentos_.Trabajo == TTrabajo::ImportarClientes;
        PageControlBotones->setCurrentWidget(TabSheetTIENDA);
    }
    // A delegation never sees the central tab: it is hidden, not removed.
    PageControlBotones->setTabVisible(PageControlBotones->indexOf(TabSheetCENTRAL), sitio_.Central);

    // The site's start-up, as the jobs run it; the window adds its timer and its first start.
    TOpcionesInicioSitio opciones;
    // Called by the start-up when the send configuration file is missing; the reason names that
    // file.
    opciones.Configurar = [this] {
        comandos::ConfigurarEnvios(
            sitio_, this,
            QStringLiteral("No se encuentra el fichero de configuración %1: indique los datos de la tienda.")
                .arg(FicheroConfiguracionEnvios()));
    };
    // Lets the start-up set both the poll interval and the countdown from the configured minutes.
    opciones.Intervalo = [this](int minutos) { aplicarIntervalo(minutos); };
    opciones.Fallo = [](const std::exception& e) { ManejarErrorAplicacion(e); };
    // The result is kept: EjecutarTrabajo later asks TrabajoPosible about it before running a
    // command-line job.
    inicio_ = IniciarSitio(sitio_, argumentos_, opciones);
    // Only an interactive start with settings found is maximized; a run with a job keeps the
    // window's size.
    if (inicio_.AjustesEncontrados && argumentos_.Trabajo == TTrabajo::Ninguno)
        maximizar();
    // With no configuration the poll timer and countdown stay off, as the constructor left them.
    if (inicio_.FaltaConfiguracion)
        return;
    if (!inicio_.Error) {
        RestaurarComprobacionFTP();
        return;
    }
    // On a start-up error the poll is not started; the status bar gives the reason, worded for
    // central or for delegation.
    MostrarEstado(sitio_.Central ? QStringLiteral("La comprobación de tickets en el FTP está desactivada: ") +
                          inicio_.Motivo
                                 : QStringLiteral("Error al iniciar: ") + inicio_.Motivo,
                  QString());
}

void TFormPrincipal::aplicarIntervalo(int minutos)
{
    // 5 minutes gives a 300000 ms interval and a 300 s countdown, shown as "00:05:00".
    tmrComprobarFTP->setInterval(minutos * 60000);
    tiempoRestante_ = qint64(minutos) * 60;
    mostrarCuentaAtrasTexto();
}

void TFormPrincipal::maximizar()
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TFormPrincipal::EjecutarTrabajo()
{
    // No job means an interactive run, counted as success.
    if (argumentos_.Trabajo == TTrabajo::Ninguno)
        return true;
    if (!TrabajoPosible(inicio_))
        return false;
    // Any open container windows are closed before the job runs, as the menu commands do.
    CerrarVentanas();
    try {
        // The window runs job "2" alone: its send window needs it; "3" and "4" run with none.
        if (argumentos_.Trabajo == TTrabajo::ExportarVentas)
            return comandos::ExportarVentas(sitio_, this, true, sitio_.Parametros.FechaDesde,
                                            sitio_.Parametros.FechaHasta);
    } catch (const std::exception& e) {
        // A failed job is reported and ends as false, which becomes the job's exit code.
        ManejarErrorAplicacion(e);
    }
    return false;
}

// ---- poll timer and countdown ----------------------------------------------------------

void TFormPrincipal::MostrarCuentaAtras(bool visible)
{
    LabelInfoCuentaAtras->setVisible(visible);
    LabelCuentaAtras->setVisible(visible);
    // Calling start again restarts the one-second tick from zero.
    if (visible)
        TimerCuentaAtras->start();
    else
        TimerCuentaAtras->stop();
}

bool TFormPrincipal::RestaurarComprobacionFTP()
{
    // The poll runs only on a central site with FTP sending enabled; everywhere else the timer is
    // stopped and the countdown hidden.
    const bool activo = sitio_.Parametros.Enviar_FTP && sitio_.Central;
    if (activo) {
        tmrComprobarFTP->start(); // a full interval from now, and the countdown with it
        ReiniciarCuentaAtras();
    } else {
        tmrComprobarFTP->stop();
    }
    // The return value tells whether polling is on; the callers in this window ignore it.
    MostrarCuentaAtras(activo);
    return activo;
}

void TFormPrincipal::ReiniciarCuentaAtras()
{
    // The interval is cut to whole minutes first: 300000 ms gives 5 then 300 s, but the
    // constructor's 6000 ms gives 0, so the countdown would show 00:00:00 until an interval is
    // applied.
    tiempoRestante_ = tmrComprobarFTP->interval() / 60000 * 60;
    mostrarCuentaAtrasTexto();
}

void TFormPrincipal::mostrarCuentaAtrasTexto()
{
    LabelCuentaAtras->setText(textoTiempo(tiempoRestante_));
}

void TFormPrincipal::TimerCuentaAtrasTimer()
{
    // Can go below zero when a command keeps the poll stopped while this timer still ticks;
    // textoTiempo shows such values as 00:00:00.
    --tiempoRestante_;
    mostrarCuentaAtrasTexto();
}

void TFormPrincipal::ComprobarFTP(bool aPeticion)
{
    // The poll timer and the countdown stop for the whole poll, so no second poll can start while
    // this one runs.
    tmrComprobarFTP->stop();
    MostrarCuentaAtras(false);
    comandos::TFinComprobacionFTP fin;
    try {
        // The clerk who pressed the button sees it working until it ends (a wait window, the
        // busy cursor, the button off), so it is not pressed again; the timer's poll shows nothing.
        struct Ocupado {
            QPushButton* boton;
            explicit Ocupado(QPushButton* b) : boton(b)
            {
                if (boton)
                    boton->setEnabled(false);
                // The busy cursor and the wait window are undone by the destructor on every way
                // out of the try block.
                QApplication::setOverrideCursor(Qt::WaitCursor);
                MostrarEspera();
                // Until the import's own progress, the window says what it waits for.
                if (TPantallaProgreso* p = TPantallaProgreso::Instalada())
                    p->TextosEspera(QStringLiteral("Comprobar Tickets FTP"),
                                    QStringLiteral("Comprobando los tickets de las tiendas en el FTP ..."));
            }
            ~Ocupado()
            {
                OcultarEspera();
                QApplication::restoreOverrideCursor();
                if (boton)
                    boton->setEnabled(true);
            }
        };
        // Only a requested poll builds the guard; it is destroyed at the end of the try block, so
        // on an exception the cursor and button come back before the catch runs.
        std::optional<Ocupado> ocupado;
        if (aPeticion)
            ocupado.emplace(findChild<QPushButton*>(QStringLiteral("Button1")));
        fin = comandos::ComprobarFTP(sitio_, this);
    } catch (const std::exception& e) {
        // Nobody may be at the screen: the log and the status bar say why reception stopped.
        EscribirDiario(
            QStringLiteral("Comprobación de tickets en el FTP: ") + TextoEstadoError(e) +
            QStringLiteral(". La comprobación automática queda desactivada hasta el próximo comando."));
        // Returning here skips RestaurarComprobacionFTP: the timer and countdown stay off until
        // the next command restores them.
        return;
    }
    RestaurarComprobacionFTP();
    // The timer's poll stays silent; the clerk who pressed the button reads how it ended.
    if (aPeticion) {
        // No failures gives an information box with the closing line; otherwise a warning lists
        // each failure on its own line.
        if (fin.Fallos.isEmpty())
            MostrarMensajeDlg(fin.Cierre, mtInformation, mbOK);
        else
            MostrarAviso(fin.Cierre, fin.Fallos.join(QStringLiteral("\r\n")));
    }
}

// ---- commands --------------------------------------------------------------------------

void TFormPrincipal::EjecutarComando(const std::function<void()>& comando)
{
    // Only the poll timer stops, so no poll fires while the command runs; the countdown keeps
    // ticking and restarts from a full interval afterwards.
    tmrComprobarFTP->stop();
    try {
        comando();
    } catch (const std::exception& e) {
        ManejarErrorAplicacion(e);
    }
    // Also after a failure: reception must not stay off without a word.
    RestaurarComprobacionFTP();
}

void TFormPrincipal::Envios1Click()
{
    // Unlike other commands the countdown is also hidden, because the interval may change here.
    tmrComprobarFTP->stop();
    MostrarCuentaAtras(false);
    try {
        comandos::ConfigurarEnvios(sitio_, this);
        const std::optional<int> minutos = RecargarConfiguracionEnvios(sitio_.Parametros);
        if (!minutos)
            return; // no settings yet: timer and countdown stay off
        // The new interval must be in place before the restore below restarts the timer from it.
        aplicarIntervalo(*minutos);
        AplicarLoginBD(sitio_);
        if (!ExportacionAutomatica)
            maximizar();
    } catch (const std::exception& e) {
        ManejarErrorAplicacion(e);
    }
    RestaurarComprobacionFTP();
}

void TFormPrincipal::Historico1Click()
{
    // Unlike most commands this one and the credits and e-mail ones do not close the container
    // windows first.
    EjecutarComando([this] { comandos::MantenimientoHistorico(sitio_, this); });
}

void TFormPrincipal::ExportarArticulosyPreciosClick()
{
    EjecutarComando([this] {
        CerrarVentanas();
        comandos::ExportarArticulosPrecios(sitio_, this);
    });
}

void TFormPrincipal::ExportarClientesClick()
{
    EjecutarComando([this] {
        CerrarVentanas();
        comandos::ExportarClientes(sitio_, this);
    });
}

void TFormPrincipal::ImportarCierresDeTiendasClick()
{
    EjecutarComando([this] {
        CerrarVentanas();
        comandos::ImportarTickets(sitio_, this);
    });
}

void TFormPrincipal::GenerarAlbaranes1Click()
{
    EjecutarComando([this] {
        struct CursorNormal {
            ~CursorNormal()
            {
                // Pops every override cursor the albaran window may have left, also when it
                // throws, so the normal cursor returns.
                while (QApplication::overrideCursor())
                    QApplication::restoreOverrideCursor();
            }
        } cursor;
        // The report data is built on first use and reused by each later generation.
        if (!informes_)
            informes_ = std::make_unique<TDatosInformes>(sitio_);
        comandos::GenerarAlbaranes(sitio_, *informes_, this);
    });
}

void TFormPrincipal::ActualizarArticulosyPreciosClick()
{
    EjecutarComando([this] {
        CerrarVentanas();
        // Type 1 imports articles and prices; the success value is ignored here, as errors are
        // shown by the command itself or by EjecutarComando.
        comandos::ImportarDatos(sitio_, this, 1);
    });
}

void TFormPrincipal::LabelImportarClientesClick()
{
    EjecutarComando([this] {
        CerrarVentanas();
        // Type 2 imports customers, the same command reached from the menu and from the store page
        // label.
        comandos::ImportarDatos(sitio_, this, 2);
    });
}

void TFormPrincipal::ExportarCierredeTienda1Click()
{
    EjecutarComando([this] {
        CerrarVentanas();
        // Interactive send: false and null dates, so the clerk chooses the range in the window.
        comandos::ExportarVentas(sitio_, this, false, QDate(), QDate());
    });
}

void TFormPrincipal::RepeticiondeenviosClick()
{
    EjecutarComando([this] {
        CerrarVentanas();
        comandos::RepeticionEnvios(sitio_, this);
    });
}

void TFormPrincipal::EMail1Click()
{
    EjecutarComando(
        [this] { EnviarEMail(sitio_.Parametros.Correo, QString(), QString(), QString(), QString()); });
}

void TFormPrincipal::Crditos1Click()
{
    EjecutarComando([this] { comandos::Creditos(this); });
}

void TFormPrincipal::SalirClick()
{
    close();
}

void TFormPrincipal::Detener()
{
    // Both timers stop before the windows close, so no poll or tick fires during shutdown.
    tmrComprobarFTP->stop();
    MostrarCuentaAtras(false);
    CerrarVentanas();
    close();
}

void TFormPrincipal::CerrarVentanas()
{
    // Windows are closed only when there are some, but the history is cleared every time.
    if (FormContainer_->NumeroFormularios() > 0)
        FormContainer_->CerrarTodos();
    FormContainer_->Historial.clear();
}

// ---- label hover and click -------------------------------------------------------------

bool TFormPrincipal::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* l = qobject_cast<QLabel*>(objeto);
    // Only labels get the hover and click behaviour; every other object goes to the base filter.
    if (!l)
        return QMainWindow::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::Enter:
        ColorEtiqueta(l, kColorEncima);
        l->setCursor(Qt::PointingHandCursor);
        break;
    case QEvent::Leave:
        // The resting colour depends on whether the label is a heading, as set in etiqueta.
        ColorEtiqueta(l, l->property("Encabezado").toBool() ? QColor(Qt::black) : kColorElemento);
        l->unsetCursor();
        break;
    case QEvent::MouseButtonRelease:
        // A left release counts only inside the label, so pressing and then dragging off it does
        // nothing.
        if (static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton &&
            l->rect().contains(static_cast<QMouseEvent*>(evento)->position().toPoint())) {
            const auto it = accionesEtiqueta_.constFind(l);
            if (it != accionesEtiqueta_.constEnd()) {
                // The stored function is copied out of the map and then called.
                const std::function<void()> hacer = it.value();
                hacer();
                // The release is consumed, so the label does not also handle it.
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(objeto, evento);
}
