/*
 * A windowed FTP client: the top row connects with the typed host, user and password, while the
 * command panel and the listing's context menu download, upload, delete, go back or create
 * folders, and the status bar shows speed and progress. Each command runs inside an Orden, which
 * disables the controls and counts nesting, and reaches the client only through cliente(), which
 * throws when there is no connection or a disconnection is pending. The client's progress hook
 * pumps window events, so clicks during a call can only set abortar_ or desconexionPendiente_; the
 * disconnection itself waits until the outermost Orden ends. Transfers are wrapped by
 * transferencia, which drives the IdFTP1Work* status methods.
 */
#include "shell/ftp/GestionFTP.h"
#include "services/delivery/VariosEnvios.h"
#include <utility>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Runs its action when the scope ends, also when an error leaves it.
template <class F> class AlSalir {
public:
    // Holds the action by value and runs it exactly once, from the destructor; copying is deleted
    // so a copy cannot run it a second time.
    explicit AlSalir(F f) : f_(std::move(f)) {}
    ~AlSalir() { f_(); }
    AlSalir(const AlSalir&) = delete;
    AlSalir& operator=(const AlSalir&) = delete;

private:
    F f_;
};

} // namespace

// A command on the client. The progress hook lets the window's events in while it runs, so
// every control that could start another call or close the client stays disabled meanwhile;
// a disconnection asked for in the middle happens once the client has returned.
class TFormGestionFTP::Orden {
public:
    // The counter lets commands nest: only the outermost Orden (ocupado_ going from 0 to 1) clears
    // abortar_ and disables the controls. For example, UploadButtonClick holds one and then calls
    // CambiarCarpeta, whose own Orden takes the count to 2 and returns at once.
    explicit Orden(TFormGestionFTP& v) : v_(v)
    {
        if (v_.ocupado_++ > 0)
            return;
        v_.abortar_ = false;
        v_.HabilitarControles(false);
        // The listing is disabled here on its own because HabilitarControles never touches it.
        v_.DirectoryListBox->setEnabled(false);
    }
    ~Orden()
    {
        // Only the last Orden to end restores the window; inner ones just decrement, so controls
        // stay disabled until the whole chain of calls has returned.
        if (--v_.ocupado_ > 0)
            return;
        v_.DirectoryListBox->setEnabled(true);
        // A disconnection asked for during the call is carried out here, once the client has
        // returned, so the client is never destroyed while one of its calls is still running.
        if (v_.desconexionPendiente_)
            v_.desconectar();
        else
            v_.HabilitarControles(v_.conectado_);
    }
    Orden(const Orden&) = delete;
    Orden& operator=(const Orden&) = delete;

private:
    TFormGestionFTP& v_;
};

TFormGestionFTP::TFormGestionFTP(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormGestionFTP"));
    setWindowTitle(QStringLiteral("FTP cliente"));
    auto* raiz = new QVBoxLayout(this);

    auto* arriba = new QGridLayout;
    FtpServerEdit = new QLineEdit(QStringLiteral("ftp.servidor.es"), this);
    FtpServerEdit->setObjectName(QStringLiteral("FtpServerEdit"));
    UserIDEdit = new QLineEdit(QStringLiteral("anonymous"), this);
    UserIDEdit->setObjectName(QStringLiteral("UserIDEdit"));
    PasswordEdit = new QLineEdit(QStringLiteral("usuario@dominio.es"), this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    ConnectButton = new QPushButton(QStringLiteral("Conectar"), this);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    ConnectButton->setDefault(true);
    TraceCheckBox = new QCheckBox(QStringLiteral("Connection trace"), this);
    TraceCheckBox->setObjectName(QStringLiteral("TraceCheckBox"));
    TraceCheckBox->setChecked(true);
    UsePassive = new QCheckBox(QStringLiteral("Usar transferencia pasiva"), this);
    UsePassive->setObjectName(QStringLiteral("UsePassive"));
    arriba->addWidget(new QLabel(QStringLiteral("Host FTP"), this), 0, 0);
    arriba->addWidget(FtpServerEdit, 0, 1);
    arriba->addWidget(new QLabel(QStringLiteral("Usuario"), this), 0, 2);
    arriba->addWidget(UserIDEdit, 0, 3);
    arriba->addWidget(new QLabel(QStringLiteral("Clave"), this), 0, 4);
    arriba->addWidget(PasswordEdit, 0, 5);
    arriba->addWidget(ConnectButton, 0, 6);
    arriba->addWidget(TraceCheckBox, 1, 1);
    arriba->addWidget(UsePassive, 1, 3);
    raiz->addLayout(arriba);

    auto* carpeta = new QHBoxLayout;
    auto* panelCarpeta = new QLabel(QStringLiteral("La carpeta actual es: "), this);
    panelCarpeta->setObjectName(QStringLiteral("PanelCarpeta"));
    CurrentDirEdit = new QLineEdit(QStringLiteral("/"), this);
    CurrentDirEdit->setObjectName(QStringLiteral("CurrentDirEdit"));
    ChDirButton = new QPushButton(QStringLiteral("Cambiar de carpeta"), this);
    ChDirButton->setObjectName(QStringLiteral("ChDirButton"));
    CreateDirButton = new QPushButton(QStringLiteral("Nueva carpeta"), this);
    CreateDirButton->setObjectName(QStringLiteral("CreateDirButton"));
    carpeta->addWidget(panelCarpeta);
    carpeta->addWidget(CurrentDirEdit, 1);
    carpeta->addWidget(ChDirButton);
    carpeta->addWidget(CreateDirButton);
    raiz->addLayout(carpeta);

    CommandPanel = new QWidget(this);
    CommandPanel->setObjectName(QStringLiteral("CommandPanel"));
    auto* ordenes = new QHBoxLayout(CommandPanel);
    ordenes->setContentsMargins(0, 0, 0, 0);
    // Command buttons get autoDefault off so none of them takes the default role when focused,
    // leaving ConnectButton as the window's default button.
    const auto boton = [this, ordenes](const char* nombre, const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto), CommandPanel);
        b->setObjectName(QLatin1String(nombre));
        b->setAutoDefault(false);
        ordenes->addWidget(b);
        return b;
    };
    UploadButton = boton("UploadButton", "Enviar");
    AbortButton = boton("AbortButton", "Cancelar");
    // Hidden until IdFTP1WorkBegin shows it for a transfer; HabilitarControles skips it by its
    // object name, so renaming it would let it be disabled along with the rest.
    AbortButton->hide();
    BackButton = boton("BackButton", "Atrás");
    DeleteButton = boton("DeleteButton", "Borrar");
    DownloadButton = boton("DownloadButton", "Descargar");
    ordenes->addStretch(1);
    raiz->addWidget(CommandPanel);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DirectoryListBox = new QListWidget(Splitter1);
    DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    DirectoryListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont fijo(QStringLiteral("Monospace"));
    fijo.setStyleHint(QFont::TypeWriter);
    DirectoryListBox->setFont(fijo);
    DebugListBox = new QListWidget(Splitter1);
    DebugListBox->setObjectName(QStringLiteral("DebugListBox"));
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);
    raiz->addWidget(Splitter1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The "Descargar" entry reuses the double-click handler, so on a folder entry it opens that
    // folder instead of downloading.
    connect(PopupMenu1->addAction(QStringLiteral("Descargar")), &QAction::triggered, this,
            &TFormGestionFTP::DirectoryListBoxDblClick);
    connect(PopupMenu1->addAction(QStringLiteral("Enviar")), &QAction::triggered, this,
            &TFormGestionFTP::UploadButtonClick);
    connect(PopupMenu1->addAction(QStringLiteral("Borrar")), &QAction::triggered, this,
            &TFormGestionFTP::DeleteButtonClick);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("Atrás")), &QAction::triggered, this,
            &TFormGestionFTP::BackButtonClick);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    PanelEstado = new QLabel(StatusBar1);
    PanelEstado->setMinimumWidth(200);
    PanelEstado2 = new QLabel(StatusBar1);
    PanelEstado2->setMinimumWidth(50);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StatusBar1->addWidget(PanelEstado);
    StatusBar1->addWidget(PanelEstado2);
    StatusBar1->addWidget(ProgressBar1, 1);
    raiz->addWidget(StatusBar1);
    resize(860, 600);
    // Only the state flag is set here; the window is maximized when it is first shown.
    setWindowState(windowState() | Qt::WindowMaximized); // takes effect when shown

    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButtonClick(); });
    connect(DirectoryListBox, &QListWidget::itemClicked, this, [this] { DirectoryListBoxClick(); });
    connect(DirectoryListBox, &QListWidget::itemDoubleClicked, this, [this] { DirectoryListBoxDblClick(); });
    connect(DirectoryListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DirectoryListBox->viewport()->mapToGlobal(p)); });
    // The download button takes the same path as a double click; DirectoryListBoxClick relabels it
    // when the selected entry is a folder.
    connect(DownloadButton, &QPushButton::clicked, this, [this] { DirectoryListBoxDblClick(); });
    connect(UploadButton, &QPushButton::clicked, this, [this] { UploadButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(BackButton, &QPushButton::clicked, this, [this] { BackButtonClick(); });
    connect(ChDirButton, &QPushButton::clicked, this, [this] { ChDirButtonClick(); });
    connect(CreateDirButton, &QPushButton::clicked, this, [this] { CreateDirButtonClick(); });
    connect(AbortButton, &QPushButton::clicked, this, [this] { AbortButtonClick(); });
    connect(TraceCheckBox, &QCheckBox::toggled, this, [this] { TraceCheckBoxClick(); });
    // Applies the switch to the live client; a new connection reads it from the check box when it
    // builds its account.
    connect(UsePassive, &QCheckBox::toggled, this, [this](bool pasivo) {
        if (IdFTP1)
            IdFTP1->setPasivo(pasivo);
    });

    // Every command starts disabled and is enabled only when the connecting Orden ends with
    // conectado_ true.
    HabilitarControles(false);
}

TFormGestionFTP::~TFormGestionFTP()
{
    if (IdFTP1) {
        IdFTP1->desconectar();
        IdFTP1.reset();
    }
}

// Only the command panel's direct children (except AbortButton), the context menu actions and the
// two folder buttons are toggled; ConnectButton stays usable so a connection can still be started
// or stopped.
void TFormGestionFTP::HabilitarControles(bool habilitar)
{
    for (QWidget* w : CommandPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->objectName() != QLatin1String("AbortButton"))
            w->setEnabled(habilitar);
    for (QAction* a : PopupMenu1->actions())
        a->setEnabled(habilitar);
    ChDirButton->setEnabled(habilitar);
    CreateDirButton->setEnabled(habilitar);
}

// Every command reaches the client through here, so one that runs after the connection dropped, or
// after a disconnection was requested, throws net::ErrorRed; the throw leaves the command's Orden,
// whose destructor then restores the window.
net::FtpCliente& TFormGestionFTP::cliente()
{
    if (!IdFTP1 || !conectado_)
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor FTP."));
    if (desconexionPendiente_)
        throw net::ErrorRed(QStringLiteral("Operación cancelada: se ha pedido la desconexión."));
    return *IdFTP1;
}

QString TFormGestionFTP::resolver(const QString& carpeta) const
{
    return ResolverCarpetaFTP(carpetaActual_, carpeta);
}

// Joins without doubling the slash at the root: "/" with "a.txt" gives "/a.txt", and "/datos" with
// "a.txt" gives "/datos/a.txt".
QString TFormGestionFTP::rutaRemota(const QString& nombre) const
{
    return carpetaActual_ == QLatin1String("/") ? QLatin1Char('/') + nombre
                                                : carpetaActual_ + QLatin1Char('/') + nombre;
}

// The destination is checked and listed before carpetaActual_, the edit and the listing change, so
// if either call throws, the window still shows the previous folder.
void TFormGestionFTP::CambiarCarpeta(const QString& carpeta)
{
    const Orden orden(*this);
    net::FtpCliente& ftp = cliente();
    const QString destino = resolver(carpeta);
    IdFTP1Status(QStringLiteral("CWD %1").arg(destino));
    ftp.comprobarCarpeta(destino);
    const QStringList lineas = ftp.listarDetalle(destino);
    carpetaActual_ = destino;
    CurrentDirEdit->setText(destino);
    DirectoryListBox->clear();
    DirectoryListBox->addItems(lineas);
}

// The edits are filled before the busy check, so a refused call still leaves the new values in
// them. An open session is closed first because ConnectButtonClick toggles: while connected it
// would disconnect instead of connecting.
void TFormGestionFTP::Conectar(const QString& servidor, const QString& usuario, const QString& clave)
{
    FtpServerEdit->setText(servidor);
    UserIDEdit->setText(usuario);
    PasswordEdit->setText(clave);
    if (ocupado_ > 0)
        throw net::ErrorRed(QStringLiteral("La conexión FTP está ocupada con otra orden."));
    if (conectado_)
        desconectar(); // a fresh session for these values
    ConnectButtonClick();
}

void TFormGestionFTP::ConnectButtonClick()
{
    // Used when the button is clicked from inside the progress hook's event pumping during a call.
    if (ocupado_ > 0) {
        // The client is inside a call: it stops at its next progress step and is closed
        // only once it returned.
        if (conectado_) {
            abortar_ = true;
            desconexionPendiente_ = true;
            ConnectButton->setEnabled(false);
            IdFTP1Status(QStringLiteral("Desconectando..."));
        }
        return;
    }
    alternarConexion();
}

// Closing during a command only makes the next progress step return false; the window stays open,
// and the close has to be asked for again once the call has returned.
void TFormGestionFTP::reject()
{
    if (ocupado_ > 0) {
        abortar_ = true;
        return;
    }
    QDialog::reject();
}

// Keeps at most 5000 lines: from the 5000th on, the oldest is dropped before each new one, and the
// list scrolls to the newest.
void TFormGestionFTP::traza(const QString& linea)
{
    if (!TraceCheckBox->isChecked())
        return;
    if (DebugListBox->count() >= 5000)
        delete DebugListBox->takeItem(0);
    DebugListBox->addItem(linea);
    DebugListBox->setCurrentRow(DebugListBox->count() - 1);
}

void TFormGestionFTP::desconectar()
{
    // The pending flags are cleared first so a later Orden destructor does not disconnect again
    // and the next session starts without an abort request.
    desconexionPendiente_ = false;
    abortar_ = false;
    conectado_ = false;
    if (IdFTP1) {
        IdFTP1->setProgreso({}); // no window events inside the clean-up
        IdFTP1->desconectar();
    }
    IdFTP1.reset();
    // The next connection starts at the root, since alternarConexion reads its first folder from
    // this edit.
    CurrentDirEdit->setText(QStringLiteral("/"));
    carpetaActual_ = QStringLiteral("/");
    DirectoryListBox->clear();
    HabilitarControles(false);
    ConnectButton->setText(QStringLiteral("Conectar"));
    ConnectButton->setEnabled(true);
    ConnectButton->setDefault(true);
    IdFTP1Disconnected();
}

void TFormGestionFTP::alternarConexion()
{
    // The button stays disabled while connecting; the AlSalir below re-enables it even when the
    // connection throws, and relabels it "Desconectar" only on success.
    ConnectButton->setEnabled(false);
    if (!conectado_) {
        const Orden orden(*this);
        const AlSalir alSalir([this] {
            ConnectButton->setEnabled(true);
            if (conectado_) {
                ConnectButton->setText(QStringLiteral("Desconectar"));
                ConnectButton->setDefault(false);
            }
        });
        net::CuentaFtp cuenta;
        // Fills the account's server and port from the host edit; an empty server is refused just
        // below, before any client is created.
        SepararServidorFTP(FtpServerEdit->text(), cuenta.servidor, cuenta.puerto);
        cuenta.usuario = UserIDEdit->text();
        cuenta.clave = PasswordEdit->text();
        cuenta.tiempos = Tiempos;
        cuenta.pasivo = UsePassive->isChecked();
        if (cuenta.servidor.isEmpty())
            throw net::ErrorRed(QStringLiteral("No se ha indicado el servidor FTP."));
        auto ftp = std::make_unique<net::FtpCliente>(cuenta);
        // During a transfer the hook sets the bar's maximum to the reported total, capped at
        // INT_MAX, and updates the speed. It pumps window events while the window is visible so
        // clicks are handled mid-call, and returning false, once abortar_ is set, asks the client
        // to stop.
        ftp->setProgreso([this](qint64 hecho, qint64 total) {
            if (transfiriendo_) {
                if (total > 0 && ProgressBar1->maximum() != int(std::min<qint64>(total, INT_MAX)))
                    ProgressBar1->setMaximum(int(std::min<qint64>(total, INT_MAX)));
                IdFTP1Work(hecho);
            }
            if (isVisible())
                QCoreApplication::processEvents();
            return !abortar_;
        });
        ftp->setTraza([this](bool, const QString& linea) { traza(linea); });
        IdFTP1Status(QStringLiteral("Conectando con %1:%2...").arg(cuenta.servidor).arg(cuenta.puerto));
        try {
            // The client is kept only after this first folder check succeeds; on failure the local
            // unique_ptr frees it, and the error goes to the status panel before it propagates.
            ftp->comprobarCarpeta(CurrentDirEdit->text().isEmpty() ? QStringLiteral("/")
                                                                   : CurrentDirEdit->text());
        } catch (const net::ErrorRed& e) {
            IdFTP1Status(e.message());
            throw;
        }
        IdFTP1 = std::move(ftp);
        // conectado_ has to be true before CambiarCarpeta, because cliente() throws otherwise;
        // that call's Orden nests inside the one above.
        conectado_ = true;
        IdFTP1Status(QStringLiteral("Conectado."));
        CambiarCarpeta(CurrentDirEdit->text());
        return;
    }
    desconectar();
}

// The expected size is stored before IdFTP1WorkBegin because WorkBegin, given a total of 0, sizes
// the bar from tamanoEsperado_. The AlSalir runs IdFTP1WorkEnd even when f throws, so the abort
// button is hidden and transfiriendo_ is cleared.
template <class F> void TFormGestionFTP::transferencia(qint64 esperado, bool subida, F&& f)
{
    tamanoEsperado_ = esperado;
    IdFTP1WorkBegin(0, subida);
    const AlSalir alSalir([this] { IdFTP1WorkEnd(); });
    f();
}

// Only relabels the download button, so the same button either opens a folder or downloads a file.
void TFormGestionFTP::DirectoryListBoxClick()
{
    if (!conectado_ || ocupado_ > 0 || !DirectoryListBox->currentItem())
        return;
    const net::EntradaListado e = ObtenerNombreListado(DirectoryListBox->currentItem()->text());
    DownloadButton->setText(e.carpeta ? QStringLiteral("Cambiar de carpeta") : QStringLiteral("Descargar"));
}

void TFormGestionFTP::DirectoryListBoxDblClick()
{
    if (!conectado_ || ocupado_ > 0 || !DirectoryListBox->currentItem())
        return;
    const net::EntradaListado e = ObtenerNombreListado(DirectoryListBox->currentItem()->text());
    // Entries that ObtenerNombreListado marks as not valid are ignored.
    if (!e.valida)
        return;
    if (e.carpeta) {
        CambiarCarpeta(e.nombre);
        return;
    }
    // The remote name is offered as the local name only when MotivoNombreRemotoNoValido returns an
    // empty reason; otherwise the dialog opens with no proposal.
    const QString propuesto = net::MotivoNombreRemotoNoValido(e.nombre).isEmpty() ? e.nombre : QString();
    const QString destino = ElegirFicheroDescarga ? ElegirFicheroDescarga(this, propuesto)
                                                  : QFileDialog::getSaveFileName(this, QString(), propuesto);
    // The state is checked again after the dialog, since it may have changed while the dialog was
    // open.
    if (destino.isEmpty() || !conectado_ || ocupado_ > 0)
        return;
    const Orden orden(*this);
    const QString remoto = rutaRemota(e.nombre);
    // A download passes an expected size of 0, so the bar's maximum is 100 until the progress hook
    // reports a total.
    transferencia(0, false, [&] { cliente().descargar(remoto, destino); });
}

void TFormGestionFTP::UploadButtonClick()
{
    if (!conectado_ || ocupado_ > 0)
        return;
    const QString fichero = ElegirFicheroSubida
        ? ElegirFicheroSubida(this)
        : QFileDialog::getOpenFileName(this, QStringLiteral("Upload file...."), QString(),
                                       QStringLiteral("All files(*.*) (*)"));
    if (fichero.isEmpty() || !conectado_ || ocupado_ > 0)
        return;
    const Orden orden(*this);
    // For an upload the bar's maximum comes from the local file's size; the listing is refreshed
    // afterwards so the new file shows.
    transferencia(QFileInfo(fichero).size(), true,
                  [&] { cliente().subir(fichero, carpetaActual_, QFileInfo(fichero).fileName()); });
    CambiarCarpeta(carpetaActual_);
}

void TFormGestionFTP::DeleteButtonClick()
{
    if (!conectado_ || ocupado_ > 0 || !DirectoryListBox->currentItem())
        return;
    const net::EntradaListado e = ObtenerNombreListado(DirectoryListBox->currentItem()->text());
    if (!e.valida)
        return;
    const Orden orden(*this);
    // The listing entry decides between removing a folder and removing a file; the listing is then
    // rebuilt from the server.
    if (e.carpeta)
        cliente().borrarCarpeta(rutaRemota(e.nombre));
    else
        cliente().borrar(rutaRemota(e.nombre));
    CambiarCarpeta(carpetaActual_);
}

void TFormGestionFTP::BackButtonClick()
{
    // ".." is resolved against carpetaActual_ by resolver, as any other folder name is.
    if (conectado_ && ocupado_ == 0)
        CambiarCarpeta(QStringLiteral(".."));
}

void TFormGestionFTP::ChDirButtonClick()
{
    if (conectado_ && ocupado_ == 0)
        CambiarCarpeta(CurrentDirEdit->text());
}

void TFormGestionFTP::CreateDirButtonClick()
{
    if (!conectado_ || ocupado_ > 0)
        return;
    // PedirNombreCarpeta, when set, replaces the input dialog; a cancelled dialog gives an empty
    // name, which ends the command.
    const QString nombre = PedirNombreCarpeta ? PedirNombreCarpeta(this) : [this] {
        // Wide enough for the window manager to show its title whole: the dialog's layout sets
        // its own minimum width, so its edit has to be wide.
        QInputDialog d(this);
        d.setWindowTitle(QStringLiteral("Crear nueva carpeta"));
        d.setLabelText(QStringLiteral("Nombre"));
        d.setInputMode(QInputDialog::TextInput);
        if (auto* e = d.findChild<QLineEdit*>())
            e->setMinimumWidth(340);
        return d.exec() == QDialog::Accepted ? d.textValue() : QString();
    }();
    if (nombre.isEmpty() || !conectado_ || ocupado_ > 0)
        return;
    const Orden orden(*this);
    cliente().crearCarpeta(rutaRemota(nombre));
    // The edit holds carpetaActual_ here, since CambiarCarpeta set both together, so this
    // refreshes the current folder.
    CambiarCarpeta(CurrentDirEdit->text());
}

void TFormGestionFTP::TraceCheckBoxClick()
{
    DebugListBox->setVisible(TraceCheckBox->isChecked());
    if (TraceCheckBox->isChecked()) {
        const int arriba = DirectoryListBox->height();
        // The listing keeps its current height less 5 pixels (when that stays positive) and the
        // trace takes the rest; for example, a 400-pixel listing in a 600-pixel splitter gives
        // sizes {395, 200}.
        Splitter1->setSizes({arriba - 5 > 0 ? arriba - 5 : arriba, Splitter1->height() - arriba});
    }
}

void TFormGestionFTP::IdFTP1Status(const QString& texto)
{
    // Status lines are copied to the trace list only while tracing is on; the status panel always
    // shows the latest one.
    if (TraceCheckBox->isChecked()) {
        DebugListBox->addItem(texto);
        DebugListBox->setCurrentRow(DebugListBox->count() - 1);
    }
    PanelEstado->setText(texto);
}

void TFormGestionFTP::IdFTP1Disconnected()
{
    PanelEstado->setText(QStringLiteral("Desconectado."));
}

void TFormGestionFTP::IdFTP1WorkBegin(qint64 total, bool subida)
{
    transfiriendo_ = true;
    subida_ = subida;
    AbortButton->show();
    AbortButton->setEnabled(true);
    // A disconnection already pending makes the transfer stop at its first progress step.
    abortar_ = desconexionPendiente_;
    inicio_ = QDateTime::currentDateTime();
    const qint64 maximo = total > 0 ? total : tamanoEsperado_;
    // The maximum is the given total, else the expected size, else 100, capped at INT_MAX so it
    // fits the bar's int range.
    ProgressBar1->setMaximum(maximo > 0 ? int(std::min<qint64>(maximo, INT_MAX)) : 100);
    velocidad_ = 0;
}

void TFormGestionFTP::IdFTP1Work(qint64 hecho)
{
    // Speed is bytes / 1024 / elapsed seconds: 2,097,152 bytes after 4 s gives "512.00 KB/s". When
    // no time has passed yet, the previous value is kept, which avoids dividing by zero.
    const double segundos = inicio_.msecsTo(QDateTime::currentDateTime()) / 1000.0;
    if (segundos > 0)
        velocidad_ = double(hecho) / 1024.0 / segundos;
    const QString v = QString::number(velocidad_, 'f', 2) + QStringLiteral(" KB/s");
    PanelEstado->setText(
        (subida_ ? QStringLiteral("Velocidad de Subida ") : QStringLiteral("Velocidad de Bajada ")) + v);
    // Clamped so a transfer larger than the bar's capped maximum leaves the bar full instead of
    // going past it.
    ProgressBar1->setValue(int(std::min<qint64>(hecho, ProgressBar1->maximum())));
}

void TFormGestionFTP::IdFTP1WorkEnd()
{
    // Resets everything that WorkBegin and the progress hook set, so the next transfer starts from
    // zero.
    AbortButton->hide();
    PanelEstado->setText(QStringLiteral("Transferencia completada."));
    tamanoEsperado_ = 0;
    transfiriendo_ = false;
    ProgressBar1->setValue(0);
    velocidad_ = 0;
}
