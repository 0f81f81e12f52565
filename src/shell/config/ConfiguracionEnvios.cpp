/*
 * Builds and runs the modal window where either the head office or a store sets up its sends: the
 * two database paths, the store, the package folder and name, e-mail, FTP and the Dibal scale
 * option, all kept in the ini file named by FicheroConfiguracionEnvios(). CargarConfiguracion
 * fills the widgets from that file, and the first show adapts the window to sitio_.Central.
 * Aceptar checks the input, grabar writes the file, LeerConfiguracionEnvios is then given
 * sitio_.Parametros, and done closes the window only while FormCloseQuery allows it. CodigoTienda
 * and NombreTienda are shared by loading, the store lookup and saving. The lookup's database comes
 * from conectarTiendas, which either borrows the caller's history transaction or opens and owns
 * its own, keyed by the path it was opened for. TEditRuta is the path edit used for the databases
 * and the package folder; it signals typed, chosen or dropped paths with cambiada and focus loss
 * with salida.
 */
#include "shell/config/ConfiguracionEnvios.h"
#include "components/controls/GlifoAyuda.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvGroupBox.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/fb/FbDatabase.h"
#include "platform/fb/FbTransaction.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/mail/GestorEMail.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/system/VariosSistema.h"
#include "shell/config/ConfiguracionEnvioBasculasDibal.h"
#include "shell/config/SentenciasConfiguracion.h"
#include "transfer/engine/ContextoSitio.h"
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Ini section for the paths, store, package, e-mail and FTP keys; the Dibal flag goes under
// kDibal, the same section the scale window uses.
const QString kConexion = QStringLiteral("Conexion");
const QString kDibal = QStringLiteral("Bascula_Dibal");
// Name of the child node under each FTP folder in the tree; CarpetasFTP skips any top-level node
// with this name, and deleting it deletes its parent folder.
const QString kProcesados = QStringLiteral("PROCESADOS");
// Filter in "name|pattern|name|pattern" pairs; filtroQt turns it into the form QFileDialog
// expects.
const QString kFiltroBD = QStringLiteral(
    "BD FireBird (*.fdb)|*.fdb|BD InterBase(*.gdb)|*.gdb|All files (*.*)|*.*");

// Plain OK box titled with the application name, used for load, save and lookup errors.
void mensaje(const QString& texto)
{
    CuadroMensaje(QApplication::applicationName(), texto, mtCustom, mbOK);
}

// "Name (*.x)|*.x|..." as the Qt file dialog wants it: "Name (*.x);;...".
QString filtroQt(const QString& filtro)
{
    // Pairs are read two at a time, so a trailing name with no pattern is dropped. Example: "BD
    // FireBird (*.fdb)|*.fdb|All files (*.*)|*.*" gives "BD FireBird (*.fdb);;All files (*.*)".
    const QStringList partes = filtro.split(QLatin1Char('|'));
    QStringList r;
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        QString nombre = partes[i];
        // A name without its own pattern in brackets gets one: "Bases|*.fdb" becomes "Bases
        // (*.fdb)".
        if (!nombre.contains(QLatin1Char('(')))
            nombre += QStringLiteral(" (") + partes[i + 1] + QLatin1Char(')');
        r << nombre;
    }
    return r.join(QStringLiteral(";;"));
}

// A server path ("host:path", "host/port:path") cannot be checked from here.
bool rutaEnServidor(const QString& ruta)
{
    // The colon must come after at least two characters, so a drive path such as "C:\x" (colon at
    // index 1) counts as local, while "host:/db.fdb" (colon at 4) counts as on a server. A path
    // starting with '/' is always local.
    const int dosPuntos = int(ruta.indexOf(QLatin1Char(':')));
    return dosPuntos > 1 && !ruta.startsWith(QLatin1Char('/'));
}

// Helpers that create a child widget and set its object name; an etiqueta with no name keeps Qt's
// empty one.
QCheckBox* casilla(QWidget* padre, const char* nombre, const QString& texto)
{
    auto* c = new QCheckBox(texto, padre);
    c->setObjectName(QLatin1String(nombre));
    return c;
}

QLineEdit* edit(QWidget* padre, const char* nombre)
{
    auto* e = new QLineEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    return e;
}

QLabel* etiqueta(QWidget* padre, const QString& texto, const char* nombre = nullptr)
{
    auto* l = new QLabel(texto, padre);
    if (nombre)
        l->setObjectName(QLatin1String(nombre));
    return l;
}

} // namespace

// --- path edit --------------------------------------------------------------------------------

TEditRuta::TEditRuta(bool carpeta, QWidget* parent) : QWidget(parent), carpeta_(carpeta)
{
    // Zero margins so the edit and its "..." button line up with the other edits in the grid.
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    // Typed paths too: a server path ("host:path") has no file dialog.
    Edit = new QLineEdit(this);
    // The filter turns the edit's focus loss into salida, which the window uses to add a missing
    // folder separator.
    Edit->installEventFilter(this);
    connect(Edit, &QLineEdit::editingFinished, this, [this] {
        // Clearing the modified flag stops a second editingFinished (Enter and then focus loss)
        // from signalling the same path twice.
        if (Edit->isModified()) {
            Edit->setModified(false);
            emit cambiada();
        }
    });
    Boton = new QToolButton(this);
    Boton->setText(QStringLiteral("..."));
    l->addWidget(Edit, 1);
    l->addWidget(Boton);
    // Drops are taken on the whole widget, handled by dragEnterEvent and dropEvent below.
    setAcceptDrops(true);
    connect(Boton, &QToolButton::clicked, this, &TEditRuta::elegir);
}

QString TEditRuta::text() const
{
    return Edit->text();
}

void TEditRuta::setText(const QString& t)
{
    Edit->setText(t);
}

void TEditRuta::elegir()
{
    QString elegido;
    // Folder mode: the chosen folder gets a trailing '/' so a file name can be appended directly.
    // A cancelled dialog returns empty and leaves the text unchanged.
    if (carpeta_) {
        // The dialog lets the user create folders.
        elegido = QFileDialog::getExistingDirectory(this, DialogTitle, text());
        if (!elegido.isEmpty() && !elegido.endsWith(QLatin1Char('/')))
            elegido += QLatin1Char('/');
    } else {
        // File mode starts the dialog in the folder of the current text. For "/data/v7.fdb" that
        // is "/data"; for a bare name it is ".".
        elegido = QFileDialog::getOpenFileName(this, DialogTitle, QFileInfo(text()).path(), filtroQt(Filter));
    }
    if (!elegido.isEmpty()) {
        setText(elegido);
        emit cambiada();
    }
}

void TEditRuta::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags carrying URLs are accepted; anything else shows the no-drop cursor.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TEditRuta::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    // Only the first URL is used, and only when it is a local file. A remote URL is ignored and
    // nothing is signalled.
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        setText(urls.first().toLocalFile());
        emit cambiada();
    }
}

bool TEditRuta::eventFilter(QObject* o, QEvent* e)
{
    // The event is only observed, never consumed, so the edit still gets its own focus-out
    // handling.
    if (o == Edit && e->type() == QEvent::FocusOut)
        emit salida();
    return QWidget::eventFilter(o, e);
}

// --- window -----------------------------------------------------------------------------------

std::function<std::optional<QString>(QWidget*)> TFormConfiguracionEnvios::PedirNombreCarpeta =
    [](QWidget* padre) -> std::optional<QString> {
    // Wide enough for the window manager to show its title whole: the dialog's layout sets
    // its own minimum width, so its edit has to be wide.
    QInputDialog d(padre);
    // Static and assignable, so btnNuevaCarpetaClick asks for a name through whatever function is
    // set here. This default returns nullopt when the dialog is cancelled, and otherwise the text
    // as typed, which may be empty.
    d.setWindowTitle(QStringLiteral("Crear nueva carpeta"));
    d.setLabelText(QStringLiteral("Nombre"));
    d.setInputMode(QInputDialog::TextInput);
    // findChild can return null if the dialog has no line edit; then the width is left alone.
    if (auto* e = d.findChild<QLineEdit*>())
        e->setMinimumWidth(340);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
};

TFormConfiguracionEnvios::TFormConfiguracionEnvios(TContextoSitio& sitio, QWidget* parent,
                                                   fb::Transaction* historico)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), sitio_(sitio)
{
    // The object names set throughout match the widget member names, so each widget can be found
    // by name.
    setObjectName(QStringLiteral("FormConfiguracionEnvios"));
    auto* raiz = new QVBoxLayout(this);

    LabelTexto = etiqueta(this, QString(), "LabelTexto");
    raiz->addWidget(LabelTexto);
    LabelMotivo = etiqueta(this, QString(), "LabelMotivo");
    LabelMotivo->setWordWrap(true);
    // The reason label stays hidden until MostrarMotivo is given a non-empty text.
    LabelMotivo->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    LabelMotivo->hide();
    raiz->addWidget(LabelMotivo);
    // Two columns, so the whole window fits a 1024x768 screen.
    auto* columnas = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    auto* derecha = new QVBoxLayout;
    columnas->addLayout(izquierda, 1);
    columnas->addLayout(derecha, 1);
    raiz->addLayout(columnas);

    // Data sources.
    GroupBoxOrigenes = new TqvGroupBox(QStringLiteral(" Orígenes de Datos "), this);
    GroupBoxOrigenes->setObjectName(QStringLiteral("GroupBoxOrigenes"));
    auto* go = new QGridLayout(GroupBoxOrigenes);
    go->setContentsMargins(10, 16, 10, 6);
    FilenameEditBDV7 = new TEditRuta(false, GroupBoxOrigenes);
    FilenameEditBDV7->setObjectName(QStringLiteral("FilenameEditBDV7"));
    FilenameEditBDV7->DialogTitle = QStringLiteral("Seleccione la Base de Datos de Vorlan7 SQL");
    FilenameEditBDV7->Filter = kFiltroBD;
    FilenameEditBDHistorico = new TEditRuta(false, GroupBoxOrigenes);
    FilenameEditBDHistorico->setObjectName(QStringLiteral("FilenameEditBDHistorico"));
    FilenameEditBDHistorico->DialogTitle = QStringLiteral("Seleccione la Base de Datos de Histórico de TPV");
    FilenameEditBDHistorico->Filter = kFiltroBD;
    go->addWidget(etiqueta(GroupBoxOrigenes, QStringLiteral("Ruta de la BD de Vorlan7 SQL")), 0, 0, 1, 3);
    go->addWidget(FilenameEditBDV7, 1, 0, 1, 3);
    go->addWidget(etiqueta(GroupBoxOrigenes, QStringLiteral("Ruta de la BD del Histórico de TPV")), 2, 0, 1,
                  3);
    go->addWidget(FilenameEditBDHistorico, 3, 0, 1, 3);
    LabelTienda = etiqueta(GroupBoxOrigenes, QStringLiteral("Tienda"), "LabelTienda");
    TiendaDesde = new TqvDBEditLookup(GroupBoxOrigenes);
    TiendaDesde->setObjectName(QStringLiteral("TiendaDesde"));
    TiendaDesde->setSQL(SentenciaBuscarTiendas());
    TiendaDesde->setFormatoCampos(
        {QStringLiteral("CODIGOTIENDA@4@Código"), QStringLiteral("NOMBRETIENDA@35@Nombre")});
    TiendaDesde->Caption_Ventana = QStringLiteral("Buscar Tienda");
    // Without a transaction from the caller, the lookup starts on the site's shared history
    // transaction. conectarTiendas reuses this one only while the window's path still equals the
    // loaded one.
    historicoDado_ = historico ? historico : &sitio_.Conexiones.IBTransactionHistorico;
    TiendaDesde->setDataBase(historicoDado_);
    // Both the lookup and its button go through eventFilter, so a search never starts before
    // conectarTiendas has tried the current path.
    TiendaDesde->installEventFilter(this);
    TiendaDesde->Boton()->installEventFilter(this);
    TiendaDesde->setFixedWidth(90);
    LabelNombreTienda = etiqueta(GroupBoxOrigenes, QString(), "LabelNombreTienda");
    go->addWidget(LabelTienda, 4, 0);
    go->addWidget(TiendaDesde, 4, 1);
    go->addWidget(LabelNombreTienda, 4, 2);
    go->setColumnStretch(2, 1);
    izquierda->addWidget(GroupBoxOrigenes);

    // Send file.
    GroupBoxFicheroEnvio = new TqvGroupBox(QStringLiteral(" Fichero de Envío "), this);
    GroupBoxFicheroEnvio->setObjectName(QStringLiteral("GroupBoxFicheroEnvio"));
    auto* gf = new QGridLayout(GroupBoxFicheroEnvio);
    gf->setContentsMargins(10, 16, 10, 6);
    DirectoryEditFicheroZIP = new TEditRuta(true, GroupBoxFicheroEnvio);
    DirectoryEditFicheroZIP->setObjectName(QStringLiteral("DirectoryEditFicheroZIP"));
    DirectoryEditFicheroZIP->Boton->setToolTip(
        QStringLiteral("Seleccione la carpeta donde se guardará los ficheros de envío"));
    EditNombreFicheroZIP = edit(GroupBoxFicheroEnvio, "EditNombreFicheroZIP");
    EditNombreFicheroZIP->installEventFilter(this);
    CBSufijoFecha = casilla(GroupBoxFicheroEnvio, "CBSufijoFecha",
                            QStringLiteral("Añadir la Fecha de envío como Sufijo del nombre del fichero"));
    gf->addWidget(etiqueta(GroupBoxFicheroEnvio, QStringLiteral("Ruta para los ficheros de Envíos")), 0, 0, 1,
                  2);
    gf->addWidget(DirectoryEditFicheroZIP, 1, 0, 1, 2);
    gf->addWidget(etiqueta(GroupBoxFicheroEnvio,
                           QStringLiteral("Nombre del Fichero de exportación de tickets (Formato ZIP)")),
                  2, 0, 1, 2);
    gf->addWidget(EditNombreFicheroZIP, 3, 0);
    gf->addWidget(etiqueta(GroupBoxFicheroEnvio, QStringLiteral(".ZIP")), 3, 1);
    gf->addWidget(CBSufijoFecha, 4, 0, 1, 2);
    gf->setColumnStretch(0, 1);
    izquierda->addWidget(GroupBoxFicheroEnvio);

    // E-mail.
    GroupBoxEMail = new TqvGroupBox(QStringLiteral(" E-mail "), this);
    GroupBoxEMail->setObjectName(QStringLiteral("GroupBoxEMail"));
    auto* ge = new QGridLayout(GroupBoxEMail);
    ge->setContentsMargins(10, 16, 10, 6);
    EditEMail = edit(GroupBoxEMail, "EditEMail");
    chkEnviarEmail = casilla(GroupBoxEMail, "chkEnviarEmail",
                             QStringLiteral(" Envío de los datos por email"));
    SpeedButtonConfiguracionMail = new QPushButton(QStringLiteral("Configuración  de  email"), GroupBoxEMail);
    SpeedButtonConfiguracionMail->setObjectName(QStringLiteral("SpeedButtonConfiguracionMail"));
    SpeedButtonConfiguracionMail->setAutoDefault(false);
    ge->addWidget(etiqueta(GroupBoxEMail, QStringLiteral("Dirección e-mail para los envíos")), 0, 0);
    ge->addWidget(EditEMail, 0, 1);
    ge->addWidget(chkEnviarEmail, 1, 0);
    ge->addWidget(SpeedButtonConfiguracionMail, 1, 1, Qt::AlignRight);
    ge->setColumnStretch(1, 1);
    izquierda->addWidget(GroupBoxEMail);

    // FTP.
    GroupBoxFTP = new TqvGroupBox(QStringLiteral(" FTP "), this);
    GroupBoxFTP->setObjectName(QStringLiteral("GroupBoxFTP"));
    auto* gt = new QGridLayout(GroupBoxFTP);
    gt->setContentsMargins(10, 16, 10, 6);
    lbledtUsuarioFTP = edit(GroupBoxFTP, "lbledtUsuarioFTP");
    lbledtClaveFTP = edit(GroupBoxFTP, "lbledtClaveFTP");
    lbledtClaveFTP->setEchoMode(QLineEdit::Password);
    chkMostrarClave = casilla(GroupBoxFTP, "chkMostrarClave", QStringLiteral("Ver Clave"));
    lbledtDireccionFTP = edit(GroupBoxFTP, "lbledtDireccionFTP");
    SpinEditTimerSegundos = new QSpinBox(GroupBoxFTP);
    SpinEditTimerSegundos->setObjectName(QStringLiteral("SpinEditTimerSegundos"));
    // The spin box holds minutes despite its name: 1 to 59, and LabelMinutos shows "minuto" or
    // "minutos" after it.
    SpinEditTimerSegundos->setRange(1, 59);
    SpinEditTimerSegundos->setValue(1);
    LabelMinutos = etiqueta(GroupBoxFTP, QStringLiteral("minutos"), "LabelMinutos");
    // Sized for the longer plural, so switching to "minuto" at value 1 does not shift the layout.
    LabelMinutos->setMinimumWidth(LabelMinutos->sizeHint().width());
    JvTreeViewCarpetasFTP = new QTreeWidget(GroupBoxFTP);
    JvTreeViewCarpetasFTP->setObjectName(QStringLiteral("JvTreeViewCarpetasFTP"));
    JvTreeViewCarpetasFTP->setHeaderHidden(true);
    JvTreeViewCarpetasFTP->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvTreeViewCarpetasFTP->setFixedHeight(110);
    btnNuevaCarpeta = new QPushButton(QStringLiteral("Nueva"), GroupBoxFTP);
    btnNuevaCarpeta->setObjectName(QStringLiteral("btnNuevaCarpeta"));
    btnNuevaCarpeta->setAutoDefault(false);
    btnBorrarCarpeta = new QPushButton(QStringLiteral("Borrar"), GroupBoxFTP);
    btnBorrarCarpeta->setObjectName(QStringLiteral("btnBorrarCarpeta"));
    btnBorrarCarpeta->setAutoDefault(false);
    gt->addWidget(etiqueta(GroupBoxFTP, QStringLiteral("Usuario FTP ")), 0, 0);
    gt->addWidget(lbledtUsuarioFTP, 0, 1);
    gt->addWidget(etiqueta(GroupBoxFTP, QStringLiteral("Clave FTP ")), 1, 0);
    gt->addWidget(lbledtClaveFTP, 1, 1);
    gt->addWidget(chkMostrarClave, 1, 2);
    gt->addWidget(etiqueta(GroupBoxFTP, QStringLiteral("Dirección FTP ")), 2, 0);
    gt->addWidget(lbledtDireccionFTP, 2, 1, 1, 2);
    // The store sends into its own folder; the head office polls the stores' folders.
    PanelCarpetaTienda = new QWidget(GroupBoxFTP);
    PanelCarpetaTienda->setObjectName(QStringLiteral("PanelCarpetaTienda"));
    auto* ct = new QHBoxLayout(PanelCarpetaTienda);
    ct->setContentsMargins(0, 0, 0, 0);
    lbledtCarpetaFTP = edit(PanelCarpetaTienda, "lbledtCarpetaFTP");
    ct->addWidget(etiqueta(PanelCarpetaTienda, QStringLiteral("Carpeta FTP de la tienda ")));
    ct->addWidget(lbledtCarpetaFTP, 1);
    gt->addWidget(PanelCarpetaTienda, 3, 0, 1, 3);
    PanelComprobacionFTP = new QWidget(GroupBoxFTP);
    PanelComprobacionFTP->setObjectName(QStringLiteral("PanelComprobacionFTP"));
    auto* gc = new QGridLayout(PanelComprobacionFTP);
    gc->setContentsMargins(0, 0, 0, 0);
    // Moved into the check panel so that hiding PanelComprobacionFTP for a store also hides the
    // timer, the folder tree and its buttons.
    SpinEditTimerSegundos->setParent(PanelComprobacionFTP);
    LabelMinutos->setParent(PanelComprobacionFTP);
    JvTreeViewCarpetasFTP->setParent(PanelComprobacionFTP);
    btnNuevaCarpeta->setParent(PanelComprobacionFTP);
    btnBorrarCarpeta->setParent(PanelComprobacionFTP);
    auto* cada = new QHBoxLayout;
    cada->addWidget(etiqueta(PanelComprobacionFTP, QStringLiteral("Comprobar FTP cada ")));
    cada->addWidget(SpinEditTimerSegundos);
    cada->addWidget(LabelMinutos);
    cada->addStretch();
    gc->addLayout(cada, 0, 0, 1, 2);
    gc->addWidget(etiqueta(PanelComprobacionFTP, QStringLiteral("Carpetas del FTP a comprobar")), 1, 0, 1, 2);
    gc->addWidget(JvTreeViewCarpetasFTP, 2, 0);
    auto* botonesCarpeta = new QVBoxLayout;
    botonesCarpeta->addWidget(btnNuevaCarpeta);
    botonesCarpeta->addWidget(btnBorrarCarpeta);
    botonesCarpeta->addStretch();
    gc->addLayout(botonesCarpeta, 2, 1);
    gc->setColumnStretch(0, 1);
    gt->addWidget(PanelComprobacionFTP, 4, 0, 1, 3);
    gt->setColumnStretch(1, 1);
    derecha->addWidget(GroupBoxFTP);
    chkEnviarFTP = casilla(this, "chkEnviarFTP", QStringLiteral(" Envío de los datos por FTP"));
    derecha->addWidget(chkEnviarFTP);

    // Dibal scales.
    GroupBoxDibal = new TqvGroupBox(QStringLiteral(" Envío Datos a básculas DIBAL "), this);
    GroupBoxDibal->setObjectName(QStringLiteral("GroupBoxDibal"));
    auto* gd = new QHBoxLayout(GroupBoxDibal);
    gd->setContentsMargins(10, 16, 10, 6);
    CheckBoxGenerarFicheroCSVDIBAL = casilla(GroupBoxDibal, "CheckBoxGenerarFicheroCSVDIBAL",
                                             QStringLiteral("Generar fichero CSV para DIBAL"));
    SpeedButtonConfiguracionDibal = new QPushButton(QStringLiteral("Configuración DIBAL"), GroupBoxDibal);
    SpeedButtonConfiguracionDibal->setObjectName(QStringLiteral("SpeedButtonConfiguracionDibal"));
    SpeedButtonConfiguracionDibal->setAutoDefault(false);
    // Disabled until the Dibal check box is ticked. CargarConfiguracion and every toggle keep the
    // two in step through CheckBoxGenerarFicheroCSVDIBALClick.
    SpeedButtonConfiguracionDibal->setEnabled(false);
    gd->addWidget(CheckBoxGenerarFicheroCSVDIBAL);
    gd->addStretch();
    gd->addWidget(SpeedButtonConfiguracionDibal);
    izquierda->addWidget(GroupBoxDibal);
    izquierda->addStretch(1);
    derecha->addStretch(1);

    // Buttons.
    auto* pie = new QHBoxLayout;
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->setCaption(QStringLiteral("Ayuda"));
    qvBotonAyuda->setMinimumSize(70, 26);
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setAutoDefault(false);
    pie->addWidget(qvBotonAyuda);
    pie->addStretch();
    pie->addWidget(BitBtnAceptar);
    pie->addWidget(BitBtnCancelar);
    raiz->addLayout(pie);
    // Starts at the layout's preferred size; showEvent centres it on the screen at the first show.
    resize(sizeHint());

    connect(BitBtnAceptar, &QPushButton::clicked, this, &TFormConfiguracionEnvios::BitBtnAceptarClick);
    // Cancel and Esc both go through reject and therefore done, so FormCloseQuery can hold the
    // window open when a path is empty.
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(qvBotonAyuda, &TqvBoton::clicked, this, &TFormConfiguracionEnvios::qvBotonAyudaClick);
    connect(TiendaDesde, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            &TFormConfiguracionEnvios::TiendaDesdeConfirmarCambios);
    // A new history path: the store lookup searches it (a failure is told when searching).
    connect(FilenameEditBDHistorico, &TEditRuta::cambiada, this, [this] {
        // Path changes before the window is shown, such as those made by CargarConfiguracion, are
        // skipped here; CargarConfiguracion connects on its own.
        if (isVisible())
            conectarTiendas();
    });
    // A pasted or dropped name obeys the same rule as the typed keys.
    connect(EditNombreFicheroZIP, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Keeps only the characters CaracterNombreFichero allows. Example: pasting "Envios-TPV 01"
        // leaves "EnviosTPV01".
        QString limpio;
        for (QChar c : t)
            if (CaracterNombreFichero(c))
                limpio += c;
        if (limpio != t) {
            // The cursor moves back by the number of removed characters. Example: "ab c" with the
            // cursor at 4 becomes "abc" with the cursor at 3. qMax keeps it from going below 0.
            const int cursor = EditNombreFicheroZIP->cursorPosition() - int(t.size() - limpio.size());
            EditNombreFicheroZIP->setText(limpio);
            EditNombreFicheroZIP->setCursorPosition(qMax(0, cursor));
        }
    });
    // On leaving the folder edit, a missing trailing separator is added.
    connect(DirectoryEditFicheroZIP, &TEditRuta::salida, this,
            &TFormConfiguracionEnvios::DirectoryEditFicheroZIPExit);
    connect(chkMostrarClave, &QCheckBox::toggled, this, &TFormConfiguracionEnvios::chkMostrarClaveClick);
    connect(btnNuevaCarpeta, &QPushButton::clicked, this, &TFormConfiguracionEnvios::btnNuevaCarpetaClick);
    connect(btnBorrarCarpeta, &QPushButton::clicked, this, &TFormConfiguracionEnvios::btnBorrarCarpetaClick);
    // valueChanged only changes the singular or plural of the minutes label.
    connect(SpinEditTimerSegundos, &QSpinBox::valueChanged, this,
            &TFormConfiguracionEnvios::SpinEditTimerSegundosChange);
    connect(SpeedButtonConfiguracionMail, &QPushButton::clicked, this,
            &TFormConfiguracionEnvios::SpeedButtonConfiguracionMailClick);
    connect(SpeedButtonConfiguracionDibal, &QPushButton::clicked, this,
            &TFormConfiguracionEnvios::SpeedButtonConfiguracionDibalClick);
    connect(CheckBoxGenerarFicheroCSVDIBAL, &QCheckBox::toggled, this,
            &TFormConfiguracionEnvios::CheckBoxGenerarFicheroCSVDIBALClick);
}

TFormConfiguracionEnvios::~TFormConfiguracionEnvios()
{
    // The lookup is detached first so it holds no pointer to the transaction being freed. The
    // transaction is freed before the database it was made on.
    TiendaDesde->setDataBase(nullptr);
    trTiendas_.reset();
    bdTiendas_.reset();
}

void TFormConfiguracionEnvios::MostrarMotivo(const QString& texto)
{
    // An empty text hides the label, so the red reason line takes no space when there is nothing
    // to say.
    LabelMotivo->setText(texto);
    LabelMotivo->setVisible(!texto.isEmpty());
}

bool TFormConfiguracionEnvios::conectarTiendas()
{
    // The path is trimmed, so " /data/h.fdb " and "/data/h.fdb" count as the same path for the
    // cache below.
    const QString ruta = FilenameEditBDHistorico->text().trimmed();
    // Same path as the last attempt with a database still set: nothing is reopened and the state
    // of that connection is returned. After a failed attempt no database is set, so the next call
    // with the same path tries again.
    if (ruta == rutaTiendas_ && TiendaDesde->DataBase())
        return TiendaDesde->DataBase()->database().connected();
    rutaTiendas_ = ruta;
    falloTiendas_.clear();
    // The old connection is dropped before a new one is tried, so a failed attempt leaves the
    // lookup with no database rather than one for an old path.
    TiendaDesde->setDataBase(nullptr);
    trTiendas_.reset();
    bdTiendas_.reset();
    // The caller's history transaction is borrowed only while it is connected and the path is
    // still the one loaded into the window; editing the path to another file opens a database of
    // its own.
    if (historicoDado_ && historicoDado_->database().connected() && ruta == rutaCargada_) {
        TiendaDesde->setDataBase(historicoDado_);
        return true;
    }
    // An empty path returns false with falloTiendas_ empty, so callers show their "specify the
    // path" text instead.
    if (ruta.isEmpty())
        return false;
    try {
        // The database is moved into bdTiendas_ only after the transaction exists. If attach or
        // the transaction throws, the local unique_ptr frees the database and nothing is kept.
        auto bd = std::make_unique<fb::Database>();
        bd->attach(ruta, sitio_.Conexiones.UsuarioBD, sitio_.Conexiones.ClaveBD);
        trTiendas_ = std::make_unique<fb::Transaction>(*bd);
        bdTiendas_ = std::move(bd);
        TiendaDesde->setDataBase(trTiendas_.get());
        return true;
    } catch (const std::exception& e) {
        // The message is stored, not shown: comprobarTienda and eventFilter show it when a store
        // check or search needs the database.
        falloTiendas_ = QStringLiteral(
                            "No se puede abrir la Base de Datos de Histórico de TPV %1 para buscar "
                            "la tienda:\r\n%2")
                            .arg(ruta, TextoError(e));
        return false;
    }
}

// --- helpers ----------------------------------------------------------------------------------

bool TFormConfiguracionEnvios::CaracterNombreFichero(QChar c)
{
    // ASCII letters, digits and '_' only. Accented letters such as 'ñ', spaces, '-' and '.' are
    // all refused.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

bool TFormConfiguracionEnvios::NombreCarpetaValido(const QString& nombre)
{
    // ".." is refused anywhere in the name, so "a..b" fails as well as "..". A name of only spaces
    // fails the trimmed check.
    if (nombre.trimmed().isEmpty() || nombre.contains(QLatin1Char('/')) ||
        nombre.contains(QLatin1Char('\\')) || nombre.contains(QLatin1String("..")))
        return false;
    // Control characters such as tab or newline also make the name invalid.
    for (QChar c : nombre)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

static qsizetype ultimoSeparador(const QString& ruta)
{
    // Either separator counts, whichever comes last; with none the result is -1.
    return qMax(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
}

QString TFormConfiguracionEnvios::CarpetaDe(const QString& ruta)
{
    // Folder part including its separator: "/data/XML/Envios_TPV7" gives "/data/XML/". With no
    // separator -1 + 1 is 0, so the result is empty.
    return ruta.left(ultimoSeparador(ruta) + 1);
}

QString TFormConfiguracionEnvios::NombreDe(const QString& ruta)
{
    // Name after the last separator: "/data/XML/Envios_TPV7" gives "Envios_TPV7"; with no
    // separator the whole text.
    return ruta.mid(ultimoSeparador(ruta) + 1);
}

void TFormConfiguracionEnvios::AnadirCarpetaFTP(const QString& nombre)
{
    // Each folder is a top-level node with one PROCESADOS child under it.
    auto* nodo = new QTreeWidgetItem(JvTreeViewCarpetasFTP, {nombre});
    new QTreeWidgetItem(nodo, {kProcesados});
}

QStringList TFormConfiguracionEnvios::CarpetasFTP() const
{
    QStringList r;
    // Only top-level texts are collected, so the PROCESADOS children never reach the saved list.
    for (int i = 0; i < JvTreeViewCarpetasFTP->topLevelItemCount(); ++i)
        if (const QString t = JvTreeViewCarpetasFTP->topLevelItem(i)->text(0); t != kProcesados)
            r << t;
    return r;
}

// --- loading ----------------------------------------------------------------------------------

void TFormConfiguracionEnvios::CargarConfiguracion(const QString& rutaBDV7, const QString& rutaBDHistorico,
                                                   const QString& codigoTienda, const QString& nombreTienda)
{
    // Kept as the current store until the lookup confirms another; grabar writes these members,
    // not the lookup's text.
    CodigoTienda = codigoTienda;
    NombreTienda = nombreTienda;
    LabelTexto->setText(QStringLiteral("Estas opciones se guardan en el fichero: ") +
                        FicheroConfiguracionEnvios());
    try {
        const ini::IniFile f(FicheroConfiguracionEnvios());
        // A non-empty argument wins over the file, and the file over the site's parameters.
        FilenameEditBDV7->setText(!rutaBDV7.isEmpty() ? rutaBDV7
                                                      : f.readString(kConexion, QStringLiteral("RutaBDV7"),
                                                                     sitio_.Parametros.RutaBDV7));
        FilenameEditBDHistorico->setText(!rutaBDHistorico.isEmpty()
                                             ? rutaBDHistorico
                                             : f.readString(kConexion, QStringLiteral("RutaBDHistorico"),
                                                            sitio_.Parametros.RutaBDHistorico));
        // The package setting is stored as one string, folder and name together, and split into
        // the two edits here.
        const QString zip = f.readString(kConexion, QStringLiteral("NombreFicheroZIP"));
        // Without a folder the package would land wherever the program was started.
        DirectoryEditFicheroZIP->setText(CarpetaDe(zip).isEmpty()
                                             ? sys::programFile(QStringLiteral("XML")) + QLatin1Char('/')
                                             : CarpetaDe(zip));
        // Without a saved setting the name is "Envios_TPV" plus the store code: code "07" gives
        // "Envios_TPV07".
        EditNombreFicheroZIP->setText(zip.isEmpty() ? QStringLiteral("Envios_TPV") + CodigoTienda
                                                    : NombreDe(zip));
        // The same default as the send settings, so saving a file without the key keeps
        // what the program did with it.
        CBSufijoFecha->setChecked(f.readBool(kConexion, QStringLiteral("Sufijo_Fecha"), true));
        chkEnviarEmail->setChecked(f.readBool(kConexion, QStringLiteral("Enviar_Email"), false));
        chkEnviarFTP->setChecked(f.readBool(kConexion, QStringLiteral("Enviar_FTP"), false));
        EditEMail->setText(f.readString(kConexion, QStringLiteral("EMail")));
        CheckBoxGenerarFicheroCSVDIBAL->setChecked(
            f.readBool(kDibal, QStringLiteral("Generar_Fichero_CSV_DIBAL"), false));
        // setChecked emits toggled only when the state changes, so the button is synced by hand
        // for the case where the box was already in the read state.
        CheckBoxGenerarFicheroCSVDIBALClick();
        lbledtUsuarioFTP->setText(f.readString(kConexion, QStringLiteral("FTP_Usuario")));
        QString error;
        // A decoding problem is reported but loading goes on with whatever text DecodificarClave
        // returned.
        lbledtClaveFTP->setText(
            DecodificarClave(f.readString(kConexion, QStringLiteral("FTP_Clave")), &error));
        if (!error.isEmpty())
            mensaje(error);
        lbledtDireccionFTP->setText(f.readString(kConexion, QStringLiteral("FTP_Direccion")));
        lbledtCarpetaFTP->setText(f.readString(kConexion, QStringLiteral("FTP_Carpeta")));
        // The lookup shows the saved store code, falling back to the code passed in.
        TiendaDesde->setText(f.readString(kConexion, QStringLiteral("CodigoTienda"), CodigoTienda));
        LabelNombreTienda->setText(f.readString(kConexion, QStringLiteral("NombreTienda"), NombreTienda));
        SpinEditTimerSegundos->setValue(LeerTiempoComprobacion(f));
        // Called by hand because valueChanged is not emitted when the read value equals the
        // current one, such as 1 after construction.
        SpinEditTimerSegundosChange();
        // The tree is rebuilt from scratch, so loading twice does not duplicate folders.
        JvTreeViewCarpetasFTP->clear();
        for (const QString& carpeta : LeerCarpetasFTP(f))
            AnadirCarpetaFTP(carpeta);
    } catch (const std::exception& e) {
        // Any exception stops loading at that point; the fields not yet reached keep their
        // previous values.
        mensaje(TextoError(e));
    }
    // The store lookup searches the history database of the window's path.
    rutaCargada_ = FilenameEditBDHistorico->text().trimmed();
    // Clearing the cached path forces conectarTiendas to decide again, now against the freshly
    // loaded path.
    rutaTiendas_.clear();
    conectarTiendas();
}

void TFormConfiguracionEnvios::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show centres the window and applies FormShow; later shows keep the position
    // the user gave it.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TFormConfiguracionEnvios::FormShow()
{
    // The store picker and the store's own FTP folder are for a store only; the head office
    // instead sets how often and which FTP folders to check.
    LabelTienda->setVisible(!sitio_.Central);
    LabelNombreTienda->setVisible(!sitio_.Central);
    TiendaDesde->setVisible(!sitio_.Central);
    PanelCarpetaTienda->setVisible(!sitio_.Central);
    PanelComprobacionFTP->setVisible(sitio_.Central);
    setWindowTitle(sitio_.Central ? QStringLiteral("Configuración de Envíos a las tiendas")
                                  : QStringLiteral("Configuración de Envíos a la Central"));
    // When the help glyph can be set, the text caption is removed so only the glyph shows.
    if (PonerGlifoAyuda(qvBotonAyuda))
        qvBotonAyuda->setCaption(QString());
}

// --- saving -----------------------------------------------------------------------------------

bool TFormConfiguracionEnvios::comprobarRuta(const QString& ruta, const QString& nombreBD)
{
    // An empty path is refused before the existence check; nothing is trimmed, so a path of spaces
    // reaches the file check.
    if (ruta.isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Debe especificar la ruta de la Base de Datos de ") + nombreBD,
                          mtWarning, mbOK);
        return false;
    }
    // Server paths are accepted as typed, and local ones must name an existing file; a folder
    // fails isFile.
    if (!rutaEnServidor(ruta) && !QFileInfo(ruta).isFile()) {
        MostrarMensajeDlg(QStringLiteral("No se encuentra la Base de Datos de %1:\r\n%2").arg(nombreBD, ruta),
                          mtWarning, mbOK);
        return false;
    }
    return true;
}

void TFormConfiguracionEnvios::grabar()
{
    // Opening the file keeps the keys this window does not touch, such as the head office's
    // FTP_Carpeta.
    ini::IniFile f(FicheroConfiguracionEnvios());
    f.writeString(kConexion, QStringLiteral("RutaBDV7"), FilenameEditBDV7->text());
    f.writeString(kConexion, QStringLiteral("RutaBDHistorico"), FilenameEditBDHistorico->text());
    // The code and name come from the members set by loading or by a confirmed lookup, not from
    // the lookup's text.
    f.writeString(kConexion, QStringLiteral("CodigoTienda"), CodigoTienda);
    f.writeString(kConexion, QStringLiteral("NombreTienda"), NombreTienda);
    // The folder is stored with its separator, which is why Aceptar normalises the folder edit
    // before calling grabar.
    f.writeString(kConexion, QStringLiteral("NombreFicheroZIP"),
                  DirectoryEditFicheroZIP->text() + EditNombreFicheroZIP->text());
    f.writeString(kConexion, QStringLiteral("EMail"), EditEMail->text());
    f.writeBool(kDibal, QStringLiteral("Generar_Fichero_CSV_DIBAL"),
                CheckBoxGenerarFicheroCSVDIBAL->isChecked());
    f.writeString(kConexion, QStringLiteral("FTP_Usuario"), lbledtUsuarioFTP->text());
    // The password is written through CodificarClave and read back through DecodificarClave in
    // CargarConfiguracion.
    f.writeString(kConexion, QStringLiteral("FTP_Clave"), CodificarClave(lbledtClaveFTP->text()));
    f.writeString(kConexion, QStringLiteral("FTP_Direccion"), lbledtDireccionFTP->text());
    // Only the store edits its own folder; the head office leaves the key as it is.
    if (!sitio_.Central)
        f.writeString(kConexion, QStringLiteral("FTP_Carpeta"), lbledtCarpetaFTP->text().trimmed());
    f.writeBool(kConexion, QStringLiteral("Sufijo_Fecha"), CBSufijoFecha->isChecked());
    f.writeBool(kConexion, QStringLiteral("Enviar_Email"), chkEnviarEmail->isChecked());
    f.writeBool(kConexion, QStringLiteral("Enviar_FTP"), chkEnviarFTP->isChecked());
    f.writeInteger(kConexion, QStringLiteral("TiempoComprobacion"), SpinEditTimerSegundos->value());
    // Takes the top-level folder names only, in tree order.
    GrabarCarpetasFTP(f, CarpetasFTP());
    // One atomic replacement: a failure leaves the file as it was.
    f.save();
}

void TFormConfiguracionEnvios::BitBtnAceptarClick()
{
    // Both paths first: nothing is written while either is missing.
    if (!comprobarRuta(FilenameEditBDV7->text(), QStringLiteral("Vorlan7 SQL")) ||
        !comprobarRuta(FilenameEditBDHistorico->text(), QStringLiteral("Histórico de TPV")))
        return;
    // A store cannot save without a store code that is either unchanged or found in the history
    // database.
    if (!comprobarTienda())
        return;
    // The folder name is checked only for a store, and an empty name is allowed.
    if (const QString carpeta = lbledtCarpetaFTP->text().trimmed();
        !sitio_.Central && !carpeta.isEmpty() && !NombreCarpetaValido(carpeta)) {
        MostrarMensajeDlg(QStringLiteral("El nombre de carpeta \"%1\" no es válido: no puede contener \"/\", "
                                         "\"\\\", \"..\" ni caracteres de control.")
                              .arg(carpeta),
                          mtWarning, mbOK);
        return;
    }
    // The package folder is required; the name field is not checked here.
    if (DirectoryEditFicheroZIP->text().trimmed().isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Debe especificar la ruta para los ficheros de Envíos"), mtWarning,
                          mbOK);
        return;
    }
    // A folder typed without its separator would glue onto the package name.
    DirectoryEditFicheroZIPExit();
    try {
        grabar();
        // LeerConfiguracionEnvios is given the site's parameters only after the write has
        // succeeded. An exception from either call keeps the window open with what was typed.
        LeerConfiguracionEnvios(sitio_.Parametros);
    } catch (const std::exception& e) {
        mensaje(TextoError(e));
        return; // not saved: the window stays open
    }
    // Goes through the overridden done, so FormCloseQuery runs once more before closing.
    done(QDialog::Accepted);
}

// A store sends under its own code: a typed code is taken when the history database holds it.
bool TFormConfiguracionEnvios::comprobarTienda()
{
    // The head office has no store picker, so any code is accepted.
    if (sitio_.Central)
        return true;
    const QString codigo = TiendaDesde->text().trimmed();
    if (codigo.isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Debe indicar la tienda"), mtWarning, mbOK);
        return false;
    }
    // Compared without case: "t07" matches a current "T07", and no database is needed.
    if (codigo.compare(CodigoTienda, Qt::CaseInsensitive) == 0)
        return true;
    // ConfirmarCambios runs only with a database. CodigoTienda changes only if it leads to
    // TiendaDesdeConfirmarCambios, which the constructor connected to OnConfirmarCambios.
    if (conectarTiendas())
        TiendaDesde->ConfirmarCambios();
    // A second comparison, because CodigoTienda may have been replaced by the confirmed store.
    if (codigo.compare(CodigoTienda, Qt::CaseInsensitive) == 0)
        return true;
    // A stored connection error explains the failure better than "does not exist", so it is shown
    // instead when present.
    MostrarMensajeDlg(
        falloTiendas_.isEmpty()
            ? QStringLiteral("La tienda \"%1\" no existe en la Base de Datos de Histórico de TPV").arg(codigo)
            : falloTiendas_,
        mtWarning, mbOK);
    return false;
}

bool TFormConfiguracionEnvios::FormCloseQuery()
{
    // Checked on every close, Cancel and Esc included, so the window cannot be left while either
    // database path is empty.
    if (FilenameEditBDV7->text().isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Debe especificar la ruta de la Base de Datos de Vorlan7 SQL"),
                          mtWarning, mbOK);
        return false;
    }
    if (FilenameEditBDHistorico->text().isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("Debe especificar la ruta de la Base de Datos de Histórico de TPV"),
                          mtWarning, mbOK);
        return false;
    }
    return true;
}

void TFormConfiguracionEnvios::done(int r)
{
    // A refused close leaves the dialog open and its result unchanged.
    if (FormCloseQuery())
        QDialog::done(r);
}

// --- other handlers ---------------------------------------------------------------------------

void TFormConfiguracionEnvios::keyPressEvent(QKeyEvent* e)
{
    // F1 opens help from anywhere in the window instead of passing the key on.
    if (e->key() == Qt::Key_F1) {
        qvBotonAyudaClick();
        return;
    }
    QDialog::keyPressEvent(e); // Esc closes (reject)
}

bool TFormConfiguracionEnvios::eventFilter(QObject* o, QEvent* e)
{
    // The search keys and button need the database of the path as it stands now.
    const bool buscar = (o == TiendaDesde && e->type() == QEvent::KeyPress &&
                         QList<int>{Qt::Key_F2, Qt::Key_F4, Qt::Key_F5}.contains(
                             static_cast<QKeyEvent*>(e)->key())) ||
        (o == TiendaDesde->Boton() && e->type() == QEvent::MouseButtonPress);
    // A failed connection swallows the key or click, so the lookup never searches a database for
    // the wrong path or none at all.
    if (buscar && !conectarTiendas()) {
        mensaje(falloTiendas_.isEmpty() ? QStringLiteral("Debe especificar la ruta de la Base de Datos de "
                                                         "Histórico de TPV")
                                        : falloTiendas_);
        return true;
    }
    // On focus the connection is tried quietly; any error is kept in falloTiendas_ for a later
    // search or save.
    if (o == TiendaDesde && e->type() == QEvent::FocusIn)
        conectarTiendas();
    if (o == EditNombreFicheroZIP && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Keys with printable text go through the same character rule as pasted text. Backspace,
        // arrows and other keys without printable text pass through.
        if (k->key() != Qt::Key_Backspace && !t.isEmpty() && t.at(0).isPrint() &&
            !std::all_of(t.begin(), t.end(), CaracterNombreFichero))
            return true; // discarded
    }
    return QDialog::eventFilter(o, e);
}

void TFormConfiguracionEnvios::qvBotonAyudaClick()
{
    // The help topic differs for the head office and for a store.
    MostrarAyuda(sitio_.Central ? QStringLiteral("configuraci.ndelasrecepciones.central..htm")
                                : QStringLiteral("configuraci.ndelosenv.os.delegaci.n..htm"));
}

void TFormConfiguracionEnvios::TiendaDesdeConfirmarCambios(TCustomQvDBEditLookup* sender)
{
    // Reads the confirmed row's name and code from the lookup's result set into the members that
    // grabar saves.
    const TqvRxMemoryData* r = sender->DataSetResultado();
    NombreTienda = r->fieldByName(QStringLiteral("NombreTienda"))->asString();
    LabelNombreTienda->setText(NombreTienda);
    CodigoTienda = r->fieldByName(QStringLiteral("CodigoTienda"))->asString();
}

void TFormConfiguracionEnvios::DirectoryEditFicheroZIPExit()
{
    const QString t = DirectoryEditFicheroZIP->text();
    // A folder ending in either separator is left alone: "/data/envios" becomes "/data/envios/",
    // and an empty text stays empty.
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('/')) && !t.endsWith(QLatin1Char('\\')))
        DirectoryEditFicheroZIP->setText(t + QLatin1Char('/'));
}

void TFormConfiguracionEnvios::chkMostrarClaveClick()
{
    // Switches the password edit between visible and hidden text as the box is ticked or cleared.
    lbledtClaveFTP->setEchoMode(chkMostrarClave->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TFormConfiguracionEnvios::btnNuevaCarpetaClick()
{
    const std::optional<QString> nombre = PedirNombreCarpeta(this);
    // A cancelled dialog or an empty name is ignored without a message.
    if (!nombre || nombre->isEmpty())
        return;
    if (!NombreCarpetaValido(*nombre)) {
        MostrarMensajeDlg(
            QStringLiteral("El nombre de carpeta \"%1\" no es válido: no puede contener \"/\", \"\\\", "
                           "\"..\" ni caracteres de control.")
                .arg(*nombre),
            mtWarning, mbOK);
        return;
    }
    // The readers visit the keys Carpeta0 to Carpeta20 only.
    if (CarpetasFTP().size() > MaxCarpetasFTP) {
        // The list is refused only once it already holds more than MaxCarpetasFTP names, so up to
        // MaxCarpetasFTP + 1 fit, which is the number the message shows.
        MostrarMensajeDlg(
            QStringLiteral("No se pueden comprobar más de %1 carpetas del FTP.").arg(MaxCarpetasFTP + 1),
            mtWarning, mbOK);
        return;
    }
    AnadirCarpetaFTP(*nombre);
}

void TFormConfiguracionEnvios::btnBorrarCarpetaClick()
{
    // Nothing is deleted without a current item.
    QTreeWidgetItem* nodo = JvTreeViewCarpetasFTP->currentItem();
    if (!nodo)
        return;
    // Selecting a PROCESADOS child removes the folder it belongs to; a top-level node with that
    // text is deleted itself.
    if (nodo->text(0) == kProcesados && nodo->parent())
        nodo = nodo->parent();
    // Deleting a tree item takes it out of the tree.
    delete nodo; // with its children
}

void TFormConfiguracionEnvios::SpinEditTimerSegundosChange()
{
    // Exactly 1 gives the singular; any other value in the range 1 to 59 gives the plural.
    LabelMinutos->setText(SpinEditTimerSegundos->value() == 1 ? QStringLiteral("minuto")
                                                              : QStringLiteral("minutos"));
}

void TFormConfiguracionEnvios::SpeedButtonConfiguracionMailClick()
{
    try {
        // The e-mail window edits the site's mail settings directly; errors are shown and this
        // window stays open.
        TFormEmail correo(sitio_.Parametros.Correo, this);
        correo.exec();
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TFormConfiguracionEnvios::SpeedButtonConfiguracionDibalClick()
{
    try {
        // The scale window gets the same site context and runs modal over this one.
        TFormConfiguracionEnvioBasculasDibal dibal(sitio_, this);
        dibal.exec();
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TFormConfiguracionEnvios::CheckBoxGenerarFicheroCSVDIBALClick()
{
    // The button follows the box, so the scale settings can be opened only while the CSV file is
    // to be generated.
    SpeedButtonConfiguracionDibal->setEnabled(CheckBoxGenerarFicheroCSVDIBAL->isChecked());
}
