/*
 * Runs a mail window that reads a POP3 mailbox and launches the message editor for sending. User
 * actions pass through protegido, which turns any std::exception into an error box and drops the
 * busy cursor. pop_ holds the single POP3 session, and EstadoConexion enables the session actions
 * only while it is open. Header rows keep each message's UIDL so numeroDeFila can map a row to the
 * server's current number before retrieving or marking. Construction reads the mail configuration
 * and opens the set-up dialog for a bad port. The first show may send a pending attachment at
 * once. Closing resets before quitting so deletion marks are undone, while PurgeExecute quits
 * without a reset to commit them.
 */
#include "services/mail/GestorEMail.h"
#include "platform/file/GuardadoComprobado.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/mail/EditorMsgEMail.h"
#include "services/mail/SetupEMail.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "platform/sys/Sistema.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These image ids are stored on each header row and passed to icono. ImagenMensaje has no case of
// its own there and gets the default icon.
enum ImagenFila { ImagenMensaje = 5, ImagenBorrado = 3 };
// The row's image id is kept in this role on column 0, beside the icon itself.
constexpr int RolImagen = Qt::UserRole + 1;

QIcon icono(int imagen)
{
    QStyle* s = QApplication::style();
    switch (imagen) {
    case ImagenBorrado:
        return s->standardIcon(QStyle::SP_TrashIcon);
    case 8:
        return s->standardIcon(QStyle::SP_FileIcon);
    default:
        return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    }
}

// Any value not listed gives an empty string, which leaves the Priority label blank.
QString textoPrioridad(net::Prioridad p)
{
    switch (p) {
    case net::Prioridad::LaMasAlta:
        return QStringLiteral("La más alta");
    case net::Prioridad::Alta:
        return QStringLiteral("Alta");
    case net::Prioridad::Normal:
        return QStringLiteral("Normal");
    case net::Prioridad::Baja:
        return QStringLiteral("Baja");
    case net::Prioridad::LaMasBaja:
        return QStringLiteral("La más baja");
    default:
        return {};
    }
}

// Header values can be selected with the mouse for copying.
QLabel* etiquetaValor(const char* nombre)
{
    auto* l = new QLabel;
    l->setObjectName(QLatin1String(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// Every action made here runs its method inside protegido, so an exception becomes an error box
// instead of escaping the slot.
QAction* TFormEmail::accion(const char* nombre, const QString& texto, void (TFormEmail::*metodo)())
{
    auto* a = new QAction(texto, this);
    a->setObjectName(QLatin1String(nombre));
    connect(a, &QAction::triggered, this,
            [this, metodo] { protegido([this, metodo] { (this->*metodo)(); }); });
    return a;
}

TFormEmail::TFormEmail(TConfiguracionCorreo& correo, QWidget* owner) : QDialog(owner), correo_(correo)
{
    setObjectName(QStringLiteral("FrmEmail"));
    setWindowTitle(QStringLiteral("E-Mail"));
    // This is the default save picker and can be replaced. sugerido is the initial path, and an
    // empty result means cancelled.
    SaveDialog1 = [this](const QString& sugerido) {
        return QFileDialog::getSaveFileName(this, QString(), sugerido);
    };

    CheckMail_ = accion("CheckMail", QStringLiteral("Conectar"), &TFormEmail::CheckMailExecute);
    CheckMail_->setToolTip(QStringLiteral("Conectar al servidor POP"));
    Retrieve_ = accion("Retrieve", QStringLiteral("Recibir"), &TFormEmail::RetrieveExecute);
    Delete_ = accion("Delete", QStringLiteral("Borrar"), &TFormEmail::DeleteExecute);
    Purge_ = accion("Purge", QStringLiteral("Limpiar Borrados"), &TFormEmail::PurgeExecute);
    Disconnect_ = accion("Disconnect", QStringLiteral("Desconectar"), &TFormEmail::DisconnectExecute);
    Setup_ = accion("Setup", QStringLiteral("Configurar"), &TFormEmail::SetupExecute);
    Send_ = accion("Send", QStringLiteral("Enviar"), &TFormEmail::SendExecute);
    auto* comprobar = accion("ToolButton12", QStringLiteral("Comprobar"), &TFormEmail::ToolButton12Click);
    comprobar->setToolTip(QStringLiteral("Lee los mensajes del servidor de correo"));

    auto* menu = new QMenuBar(this);
    auto* mensajes = menu->addMenu(QStringLiteral("&Mensajes"));
    mensajes->addAction(CheckMail_);
    mensajes->addAction(QStringLiteral("Leer cabeceras de mensajes"));
    auto* leer = mensajes->addAction(QStringLiteral("&Leer el mensaje actual"));
    // The menu items trigger the toolbar actions, so both routes run the same protected handler.
    connect(leer, &QAction::triggered, Retrieve_, &QAction::trigger);
    auto* marcar = mensajes->addAction(QStringLiteral("&Marcar para Borrado"));
    connect(marcar, &QAction::triggered, Delete_, &QAction::trigger);
    auto* todos = mensajes->addAction(QStringLiteral("Seleccionar todos para borrado"));
    todos->setObjectName(QStringLiteral("Selectfromdeletion1"));
    // This item has no toolbar action, so it wraps its handler in protegido itself.
    connect(todos, &QAction::triggered, this, [this] { protegido([this] { Selectfromdeletion1Click(); }); });
    auto* eliminar = mensajes->addAction(QStringLiteral("&Eliminar mensajes marcados"));
    connect(eliminar, &QAction::triggered, Purge_, &QAction::trigger);
    auto* nuevo = mensajes->addAction(QStringLiteral("&Nuevo mensaje"));
    connect(nuevo, &QAction::triggered, Send_, &QAction::trigger);
    auto* desconectar = mensajes->addAction(QStringLiteral("&Desconectar del servidor"));
    connect(desconectar, &QAction::triggered, Disconnect_, &QAction::trigger);
    auto* configuracion = menu->addAction(QStringLiteral("Configuración"));
    connect(configuracion, &QAction::triggered, Setup_, &QAction::trigger);
    auto* salir = menu->addAction(QStringLiteral("S&alir"));
    salir->setObjectName(QStringLiteral("Exit1"));
    connect(salir, &QAction::triggered, this, &TFormEmail::Exit1Click);

    auto* barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {CheckMail_, Disconnect_, comprobar, Retrieve_, Delete_, Purge_, Send_, Setup_})
        barra->addAction(a);
    pnlServerName_ = new QPushButton(QStringLiteral("Sin servidor"));
    pnlServerName_->setObjectName(QStringLiteral("pnlServerName"));
    pnlServerName_->setFlat(true);
    connect(pnlServerName_, &QPushButton::clicked, Setup_, &QAction::trigger);

    lvHeaders_ = new QTreeWidget;
    lvHeaders_->setObjectName(QStringLiteral("lvHeaders"));
    lvHeaders_->setRootIsDecorated(false);
    lvHeaders_->setHeaderLabels({QStringLiteral("Asunto"), QStringLiteral("De"), QStringLiteral("Fecha"),
                                 QStringLiteral("Byte(s)"), QStringLiteral("UIDL")});
    // One width for each of the five header columns.
    const int anchos[] = {200, 150, 80, 60, 150};
    for (int i = 0; i < 5; ++i)
        lvHeaders_->setColumnWidth(i, anchos[i]);
    connect(lvHeaders_, &QTreeWidget::itemDoubleClicked, this,
            [this] { protegido([this] { RetrieveExecute(); }); });
    StatusBar2_ = new QStatusBar;
    StatusBar2_->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2_->setSizeGripEnabled(false);
    archivos0_ = new QLabel;
    archivos1_ = new QLabel;
    StatusBar2_->addWidget(archivos0_);
    StatusBar2_->addWidget(archivos1_, 1);

    From_ = etiquetaValor("From");
    Recipients_ = etiquetaValor("Recipients");
    Cc_ = etiquetaValor("Cc");
    Subject_ = etiquetaValor("Subject");
    Date_ = etiquetaValor("Date");
    Priority_ = etiquetaValor("Priority");
    Receipt_ = etiquetaValor("Receipt");
    Organization_ = etiquetaValor("Organization");
    auto* datos = new QFormLayout;
    datos->addRow(QStringLiteral("De"), From_);
    datos->addRow(QStringLiteral("Para"), Recipients_);
    datos->addRow(QStringLiteral("Cc"), Cc_);
    datos->addRow(QStringLiteral("Asunto"), Subject_);
    datos->addRow(QStringLiteral("Fecha"), Date_);
    datos->addRow(QStringLiteral("Prioridad"), Priority_);
    datos->addRow(QStringLiteral("Receptor"), Receipt_);
    datos->addRow(QStringLiteral("Organización"), Organization_);
    Memo1_ = new QPlainTextEdit;
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    pnlAttachments_ = new QWidget;
    pnlAttachments_->setObjectName(QStringLiteral("pnlAttachments"));
    lvMessageParts_ = new QListWidget;
    lvMessageParts_->setObjectName(QStringLiteral("lvMessageParts"));
    connect(lvMessageParts_, &QListWidget::itemClicked, this,
            [this] { protegido([this] { lvMessagePartsClick(); }); });
    Button1_ = new QPushButton(QStringLiteral("Guardar adjunto"));
    Button1_->setObjectName(QStringLiteral("Button1"));
    Button1_->hide();
    connect(Button1_, &QPushButton::clicked, this, [this] { protegido([this] { Button1Click(); }); });
    auto* adj = new QVBoxLayout(pnlAttachments_);
    adj->setContentsMargins(0, 0, 0, 0);
    adj->addWidget(new QLabel(QStringLiteral("Archivos adjuntos")));
    adj->addWidget(lvMessageParts_);
    adj->addWidget(Button1_);
    // The attachment panel stays hidden until RetrieveExecute finds an attachment part.
    pnlAttachments_->hide();

    StatusBar1_ = new QStatusBar;
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    estado0_ = new QLabel(QStringLiteral(" Ningún mensaje seleccionado"));
    estado0_->setObjectName(QStringLiteral("StatusBar1Panel0"));
    estado0_->setFixedWidth(200);
    estado1_ = new QLabel;
    estado1_->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusBar1_->addWidget(estado0_);
    StatusBar1_->addWidget(estado1_, 1);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(barra, 1);
    arriba->addWidget(pnlServerName_);
    auto* lista = new QWidget;
    auto* listaL = new QVBoxLayout(lista);
    listaL->setContentsMargins(0, 0, 0, 0);
    listaL->addWidget(lvHeaders_);
    listaL->addWidget(StatusBar2_);
    auto* vista = new QWidget;
    auto* vistaL = new QHBoxLayout(vista);
    vistaL->setContentsMargins(0, 0, 0, 0);
    auto* izquierda = new QVBoxLayout;
    izquierda->addLayout(datos);
    izquierda->addWidget(Memo1_, 1);
    vistaL->addLayout(izquierda, 1);
    vistaL->addWidget(pnlAttachments_);
    auto* partir = new QSplitter(Qt::Vertical);
    partir->addWidget(lista);
    partir->addWidget(vista);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(5, 5, 5, 5);
    raiz->setMenuBar(menu);
    raiz->addLayout(arriba);
    raiz->addWidget(partir, 1);
    raiz->addWidget(StatusBar1_);
    resize(900, 600);

    // FormCreate
    try {
        LeerConfiguracionCorreo();
    } catch (const ErrorConversion& e) {
        // A bad stored port would keep the set-up window that mends it out of reach: it
        // opens here, with the message, unless nobody is there to answer it.
        if (TDialogosDesatendidos::activo())
            throw;
        // This LeerMailIni overload also returns the stored port texts, so the set-up dialog can
        // show the values that failed to convert.
        QString pop3Puerto, smtpPuerto;
        LeerMailIni(correo_, pop3Puerto, smtpPuerto);
        MostrarMensajeDlg(e.message() +
                              QStringLiteral("\r\nCorrija el puerto en la configuración del correo."),
                          mtError, mbOK);
        TformSetupEMail setup(correo_, this);
        setup.MostrarPuertos(pop3Puerto, smtpPuerto);
        // A cancelled set-up rethrows the original conversion error out of the constructor. After
        // an accepted set-up the configuration is read again, and a port that is still bad throws
        // from there.
        if (setup.exec() != QDialog::Accepted)
            throw;
        LeerConfiguracionCorreo();
    }
    // The body starts as two empty lines followed by the footer, the same layout the editor uses.
    QStringList cuerpo{QString(), QString()};
    cuerpo << piesMensaje_;
    Memo1_->setPlainText(cuerpo.join(QLatin1Char('\n')));
    FicheroAdjunto.clear();
    // FicheroAdjunto was just cleared, so a pending send happens only if the caller sets
    // FicheroAdjunto after construction and before the first show, when FormActivate checks both
    // values.
    envioPendiente_ = true;
    // The trailing slash lets Button1Click append a bare file name. mkpath creates any missing
    // levels and succeeds when the folder already exists.
    carpetaAdjuntos_ = sys::programFile(QStringLiteral("Adjuntos_Email")) + QLatin1Char('/');
    QDir().mkpath(carpetaAdjuntos_);
    cuentaMensajes_ = 0;
    tamanoBuzonKb_ = 0;
    // correo_ is the caller's configuration, so this clears its forwarding address, which the
    // editor copies into CC.
    correo_.DireccionReenvio.clear();
    EstadoConexion(false);
}

TFormEmail::~TFormEmail()
{
    // Never let the QUIT of a dying session commit deletions nobody purged.
    if (Conectado()) {
        try {
            pop_->reset();
        } catch (const std::exception&) {
        }
    }
    // Restores the cursor if a busy state is still active. An error from the reset above is
    // ignored because a destructor has no way to report it.
    ShowBusy(false);
}

void TFormEmail::LeerConfiguracionCorreo()
{
    piesMensaje_ = LeerMailIni(correo_);
    pnlServerName_->setText(correo_.SmtpServerName);
}

// False both with no client yet and with a client whose session is closed.
bool TFormEmail::Conectado() const
{
    return pop_ && pop_->conectado();
}

// Drops the busy cursor before showing the box so the wait cursor doesn't stay through and after
// the error. Only std::exception is caught.
void TFormEmail::protegido(const std::function<void()>& accion)
{
    try {
        accion();
    } catch (const std::exception& e) {
        ShowBusy(false);
        MostrarError(e);
    }
}

// activado_ limits FormActivate to the first show; later shows do nothing extra.
void TFormEmail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!activado_) {
        activado_ = true;
        protegido([this] { FormActivate(); });
    }
}

// envioPendiente_ is cleared before SendExecute, so the pending attachment is sent at most once
// even if the send throws or the window is shown again.
void TFormEmail::FormActivate()
{
    LimpiarCabeceras();
    EstadoConexion(Conectado());
    if (!FicheroAdjunto.isEmpty() && envioPendiente_) {
        envioPendiente_ = false;
        SendExecute();
    }
}

// Both close routes disconnect, because done() covers accept, reject and Escape, which do not pass
// through closeEvent. DisconnectExecute does nothing when there is no open session, so a second
// call has no effect.
void TFormEmail::closeEvent(QCloseEvent* e)
{
    protegido([this] { DisconnectExecute(); });
    QDialog::closeEvent(e);
}

void TFormEmail::done(int r)
{
    protegido([this] { DisconnectExecute(); });
    QDialog::done(r);
}

void TFormEmail::Exit1Click()
{
    close();
}

void TFormEmail::EnviarCorreo()
{
    SendExecute();
}

// A stored password that could not be read is said once, when its account is first used.
static void avisarClave(QString& error)
{
    if (error.isEmpty())
        return;
    const QString texto = error;
    error.clear();
    MostrarMensajeDlg(texto + QStringLiteral("\r\nEscríbala de nuevo en la configuración del correo."),
                      mtWarning, mbOK);
}

// A new editor is built for each send and given the kind, body, pending attachment and footers.
// Automatic kinds are prepared and sent without opening the dialog, and a send error propagates to
// the caller. Other kinds open the editor modally as it is, and its pending attachment is added by
// the editor's first attach click.
void TFormEmail::SendExecute()
{
    avisarClave(correo_.ErrorClaveSmtp);
    TformMessageEditor editor(correo_, this);
    editor.TipoEnvio = TipoEnvio;
    editor.CuerpoMensaje = CuerpoMensaje;
    editor.AdjuntoPendiente = FicheroAdjunto;
    editor.PiesMensaje = piesMensaje_;
    if (TformMessageEditor::EsAutomatico(TipoEnvio)) {
        editor.PrepararMensaje();
        editor.Enviar();
    } else {
        editor.exec();
    }
}

// Qt override cursors stack, so the state flag makes each set pair with exactly one restore.
// Repeated calls with the same value do nothing.
void TFormEmail::ShowBusy(bool ocupado)
{
    if (ocupado == ocupado_)
        return;
    ocupado_ = ocupado;
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormEmail::ShowStatus(const QString& texto)
{
    estado1_->setText(texto);
    // Repaints at once because blocking network calls usually follow without a return to the event
    // loop.
    estado1_->repaint();
}

void TFormEmail::ShowFileStatus()
{
    archivos0_->setText(QString::number(cuentaMensajes_));
    // tamanoBuzonKb_ is the total of every listed message's size in KB, as set by
    // ToolButton12Click.
    archivos1_->setText(QStringLiteral("Este mensaje ocupa %1 Kb en el servidor").arg(tamanoBuzonKb_));
}

void TFormEmail::EstadoConexion(bool conectado)
{
    // Connect is available only while disconnected, and the session actions only while connected.
    CheckMail_->setEnabled(!conectado);
    for (QAction* a : {Retrieve_, Delete_, Purge_, Disconnect_})
        a->setEnabled(conectado);
    estado1_->setText(conectado ? QStringLiteral("Conectado") : QStringLiteral("Desconectado"));
}

void TFormEmail::LimpiarCabeceras()
{
    lvHeaders_->clear();
}

// Builds a new client from the current configuration and closes any open session before replacing
// it. If connecting fails, the session actions are disabled and the error is rethrown. The busy
// cursor is left on for protegido to drop.
void TFormEmail::CheckMailExecute()
{
    avisarClave(correo_.ErrorClavePop3);
    ShowBusy(true);
    ShowStatus(QStringLiteral("Conectando...."));
    if (Conectado())
        pop_->desconectar();
    net::CuentaPop3 cuenta;
    cuenta.servidor = correo_.Pop3ServerName;
    cuenta.puerto = correo_.Pop3ServerPort;
    cuenta.usuario = correo_.Pop3ServerUser;
    cuenta.clave = correo_.Pop3ServerPassword;
    pop_ = std::make_unique<net::Pop3Cliente>(cuenta);
    pop_->setProgreso(ProgresoConRepintado());
    try {
        pop_->conectar();
    } catch (...) {
        EstadoConexion(false);
        throw;
    }
    EstadoConexion(true);
    ShowFileStatus();
    ShowBusy(false);
}

// Without a session this throws ErrorRed, which protegido shows. Sizes are summed and turned into
// KB by integer division, e.g. messages of 1000, 2000 and 500 bytes give 3 KB.
void TFormEmail::ToolButton12Click()
{
    if (!Conectado())
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor POP"));
    ShowBusy(true);
    const QList<net::EntradaPop3> lista = pop_->listar();
    qint64 total = 0;
    for (const auto& e : lista)
        total += e.tamano;
    cuentaMensajes_ = int(lista.size());
    tamanoBuzonKb_ = int(total / 1024);
    if (cuentaMensajes_ <= 0) {
        ShowStatus(QStringLiteral("No hay mensajes en el servidor"));
    } else {
        ShowFileStatus();
        ListarCabeceras(cuentaMensajes_);
    }
    ShowBusy(false);
}

// Only headers are fetched, one message at a time, with 1-based numbering limited by both cuenta
// and the list size. processEvents excludes user input, so the window repaints but no action can
// start mid-loop. The saved status text is restored at the end.
void TFormEmail::ListarCabeceras(int cuenta)
{
    const QString guardado = estado1_->text();
    lvHeaders_->clear();
    const QList<net::EntradaPop3> lista = pop_->listar();
    for (int i = 1; i <= cuenta && i <= lista.size(); ++i) {
        ShowStatus(QStringLiteral("Mensaje %1 de %2").arg(i).arg(cuenta));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const net::EntradaPop3& e = lista[i - 1];
        const net::MensajeRecibido m = net::analizarMensaje(pop_->cabeceras(e.numero));
        auto* fila = new QTreeWidgetItem(lvHeaders_);
        fila->setIcon(0, icono(ImagenMensaje));
        fila->setData(0, RolImagen, int(ImagenMensaje));
        fila->setText(0, m.asunto);
        fila->setText(1, m.de);
        fila->setText(
            2, m.fecha.isValid() ? m.fecha.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString());
        fila->setText(3, QString::number(e.tamano));
        // The unique id addresses the message later, whatever purges renumbered meanwhile.
        fila->setText(4, e.uidl.isEmpty() ? QStringLiteral("n/a") : e.uidl);
    }
    ShowStatus(guardado);
}

// With a UIDL, the server is asked for the message's current number, and an unknown UIDL throws
// ErrorRed. Without one, row i is taken as message i+1, e.g. row 0 becomes message 1.
int TFormEmail::numeroDeFila(int fila)
{
    const QString uidl = lvHeaders_->topLevelItem(fila)->text(4);
    if (uidl.isEmpty() || uidl == QLatin1String("n/a"))
        return fila + 1;
    const int n = pop_->numeroDeUidl(uidl);
    if (n < 0)
        throw net::ErrorRed(QStringLiteral("El mensaje ya no está en el servidor"));
    return n;
}

// Returns silently with no current row or no session. The previous message's fields are cleared
// before fetching, so a failed fetch leaves them empty rather than stale.
void TFormEmail::RetrieveExecute()
{
    QTreeWidgetItem* actual = lvHeaders_->currentItem();
    if (!actual || !Conectado())
        return;
    const int fila = lvHeaders_->indexOfTopLevelItem(actual);
    const QString guardado = estado1_->text();
    ShowBusy(true);
    msg_ = {};
    Memo1_->clear();
    lvMessageParts_->clear();
    for (QLabel* l : {From_, Cc_, Subject_, Date_, Receipt_, Organization_, Priority_})
        l->clear();
    pnlAttachments_->hide();
    const QString id = actual->text(4);
    ShowStatus(QStringLiteral("Recibiendo mensaje \"%1\"").arg(id));
    msg_ = net::analizarMensaje(pop_->recuperar(numeroDeFila(fila)));
    estado0_->setText(id);

    From_->setText(msg_.de);
    Recipients_->setText(msg_.para);
    Cc_->setText(msg_.cc);
    Subject_->setText(msg_.asunto);
    // The date is shown in local time with Spanish month names.
    Date_->setText(msg_.fecha.isValid()
                       ? QLocale(QLocale::Spanish)
                             .toString(msg_.fecha.toLocalTime(), QStringLiteral("dd MMM yyyy HH:mm:ss"))
                       : QString());
    Receipt_->setText(msg_.acuse);
    Organization_->setText(msg_.organizacion);
    Priority_->setText(textoPrioridad(msg_.prioridad));

    ShowStatus(QStringLiteral("Descodificando archivos adjuntos (%1)").arg(msg_.partes.size()));
    for (const net::ParteRecibida& p : msg_.partes) {
        if (p.adjunto) {
            pnlAttachments_->show();
            lvMessageParts_->addItem(new QListWidgetItem(icono(8), p.nombreFichero));
        } else if (p.tipoContenido.startsWith(QLatin1String("text/"))) {
            Memo1_->setPlainText(p.texto);
        }
    }
    // The footer is appended after two empty lines to whatever body text was shown.
    QStringList mas{QString(), QString()};
    mas << piesMensaje_;
    Memo1_->appendPlainText(mas.join(QLatin1Char('\n')));
    ShowStatus(guardado);
    ShowBusy(false);
}

// The mark only becomes a deletion when the session ends with QUIT without a reset (see
// PurgeExecute). The row stays in the list with the deleted icon.
void TFormEmail::DeleteExecute()
{
    QTreeWidgetItem* actual = lvHeaders_->currentItem();
    if (!actual || !Conectado())
        return;
    pop_->borrar(numeroDeFila(lvHeaders_->indexOfTopLevelItem(actual)));
    actual->setIcon(0, icono(ImagenBorrado));
    actual->setData(0, RolImagen, int(ImagenBorrado));
}

// Each row is marked in turn. An error stops the loop through protegido, and rows already marked
// stay marked on the server.
void TFormEmail::Selectfromdeletion1Click()
{
    if (!Conectado())
        return;
    for (int i = 0; i < lvHeaders_->topLevelItemCount(); ++i) {
        ShowBusy(true);
        QTreeWidgetItem* f = lvHeaders_->topLevelItem(i);
        pop_->borrar(numeroDeFila(i));
        f->setIcon(0, icono(ImagenBorrado));
        f->setData(0, RolImagen, int(ImagenBorrado));
        ShowBusy(false);
    }
}

// desconectar sends QUIT, which commits the marks; a fresh session is then opened at once.
void TFormEmail::PurgeExecute()
{
    if (pop_)
        pop_->desconectar(); // QUIT: the server deletes the marked messages
    EstadoConexion(false);
    CheckMailExecute();
}

// The reset undoes the deletion marks so the following QUIT commits none. A server without reset
// only gets a status note, and the QUIT is still sent.
void TFormEmail::DisconnectExecute()
{
    if (!Conectado())
        return;
    try {
        pop_->reset();
    } catch (const net::ErrorRed&) {
        ShowStatus(QStringLiteral("Su servidor POP no tiene la opción Reset"));
    }
    pop_->desconectar();
    EstadoConexion(false);
}

void TFormEmail::SetupExecute()
{
    TformSetupEMail setup(correo_, this);
    setup.exec();
}

// Compares names case-insensitively by upper-casing both. Returns the index into msg_.partes of
// the first matching attachment, not the list row, or -1.
int TFormEmail::FindAttachment(const QString& nombre) const
{
    for (int i = 0; i < msg_.partes.size(); ++i)
        if (msg_.partes[i].adjunto && msg_.partes[i].nombreFichero.toUpper() == nombre.toUpper())
            return i;
    return -1;
}

// QSaveFile writes to a temporary file. Any non-empty text returned by fichero::ConfirmarGuardado
// becomes an ErrorRed naming the destination.
static void guardarParte(const net::ParteRecibida& p, const QString& destino)
{
    QSaveFile f(destino);
    if (f.open(QIODevice::WriteOnly))
        f.write(p.datos);
    const QString fallo = fichero::ConfirmarGuardado(f);
    if (!fallo.isEmpty())
        throw net::ErrorRed(QStringLiteral("No se ha podido guardar el fichero %1: %2").arg(destino, fallo));
}

void TFormEmail::lvMessagePartsClick()
{
    QListWidgetItem* e = lvMessageParts_->currentItem();
    if (!e)
        return;
    const int posicion = lvMessageParts_->row(e);
    // For example, with 2 parts a click on row 2 gives 2 < 3 and shows the message.
    if (msg_.partes.size() < posicion + 1) {
        MostrarMensajeDlg(QStringLiteral("Indice desconocido"), mtInformation, mbOK);
        return;
    }
    const int i = FindAttachment(e->text());
    if (i < 0)
        return;
    // Only the name part: a name from the message never picks the folder.
    const QString destino = SaveDialog1(QFileInfo(msg_.partes[i].nombreFichero).fileName());
    if (!destino.isEmpty())
        guardarParte(msg_.partes[i], destino);
}

void TFormEmail::Button1Click()
{
    QListWidgetItem* e = lvMessageParts_->currentItem();
    if (!e)
        return;
    const int i = FindAttachment(e->text());
    if (i < 1)
        return;
    // Proposes a path inside the attachment folder, using only the file-name part of the
    // attachment's name.
    const QString destino = SaveDialog1(carpetaAdjuntos_ +
                                        QFileInfo(msg_.partes[i].nombreFichero).fileName());
    if (destino.isEmpty())
        return;
    ShowBusy(true);
    // If saving throws, ShowBusy(false) is skipped here, and protegido drops the cursor instead.
    guardarParte(msg_.partes[i], destino);
    ShowBusy(false);
}
