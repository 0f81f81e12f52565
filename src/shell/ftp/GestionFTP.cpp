#include "shell/ftp/GestionFTP.h"
#include "services/delivery/VariosEnvios.h"
#include "services/zip/UnZip.h"
#include "transfer/engine/Avisos.h"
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
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Runs its action when the scope ends, also when an error leaves it.
template <class F> class AlSalir {
public:
    explicit AlSalir(F f) : f_(std::move(f)) {}
    ~AlSalir() { f_(); }
    AlSalir(const AlSalir&) = delete;
    AlSalir& operator=(const AlSalir&) = delete;

private:
    F f_;
};

// A name as it may be shown: control characters become "?".
QString visible(const QString& nombre)
{
    QString r = nombre;
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return r;
}

std::runtime_error fallo(const QString& texto)
{
    return std::runtime_error(texto.toStdString());
}

bool mismoContenido(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

// Every member of the archive read whole and its CRC checked; "" when sound, else why not.
// The members are unpacked into a hidden folder beside the archive (inside the program's
// folder), removed afterwards.
QString comprobarArchivo(const QString& archivo)
{
    QTemporaryDir destino(QDir(QFileInfo(archivo).path()).filePath(QStringLiteral(".comprobacion-XXXXXX")));
    if (!destino.isValid())
        return QStringLiteral("no se ha podido crear una carpeta temporal");
    QStringList errores;
    TUnZip unzip;
    unzip.OnError = [&errores](QObject*, const QString& t) { errores << t; };
    unzip.setArcName(archivo);
    unzip.setExtrPath(destino.path());
    bool bien = false;
    try {
        bien = unzip.Execute();
    } catch (const std::exception& e) {
        errores << QString::fromUtf8(e.what());
    }
    if (bien && QDir(destino.path()).isEmpty())
        return QStringLiteral("el archivo no contiene ningún fichero");
    if (!bien)
        return errores.isEmpty() ? QStringLiteral("el archivo ZIP está dañado")
                                 : errores.join(QStringLiteral("; "));
    return {};
}

} // namespace

// A command on the client. The progress hook lets the window's events in while it runs, so
// every control that could start another call or close the client stays disabled meanwhile;
// a disconnection asked for in the middle happens once the client has returned.
class TFormGestionFTP::Orden {
public:
    explicit Orden(TFormGestionFTP& v) : v_(v)
    {
        if (v_.ocupado_++ > 0)
            return;
        v_.abortar_ = false;
        v_.HabilitarControles(false);
        v_.DirectoryListBox->setEnabled(false);
    }
    ~Orden()
    {
        if (--v_.ocupado_ > 0)
            return;
        v_.DirectoryListBox->setEnabled(true);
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
    const auto boton = [this, ordenes](const char* nombre, const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto), CommandPanel);
        b->setObjectName(QLatin1String(nombre));
        b->setAutoDefault(false);
        ordenes->addWidget(b);
        return b;
    };
    UploadButton = boton("UploadButton", "Enviar");
    AbortButton = boton("AbortButton", "Cancelar");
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
    setWindowState(windowState() | Qt::WindowMaximized); // takes effect when shown

    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButtonClick(); });
    connect(DirectoryListBox, &QListWidget::itemClicked, this, [this] { DirectoryListBoxClick(); });
    connect(DirectoryListBox, &QListWidget::itemDoubleClicked, this, [this] { DirectoryListBoxDblClick(); });
    connect(DirectoryListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DirectoryListBox->viewport()->mapToGlobal(p)); });
    connect(DownloadButton, &QPushButton::clicked, this, [this] { DirectoryListBoxDblClick(); });
    connect(UploadButton, &QPushButton::clicked, this, [this] { UploadButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(BackButton, &QPushButton::clicked, this, [this] { BackButtonClick(); });
    connect(ChDirButton, &QPushButton::clicked, this, [this] { ChDirButtonClick(); });
    connect(CreateDirButton, &QPushButton::clicked, this, [this] { CreateDirButtonClick(); });
    connect(AbortButton, &QPushButton::clicked, this, [this] { AbortButtonClick(); });
    connect(TraceCheckBox, &QCheckBox::toggled, this, [this] { TraceCheckBoxClick(); });
    connect(UsePassive, &QCheckBox::toggled, this, [this](bool pasivo) {
        if (IdFTP1)
            IdFTP1->setPasivo(pasivo);
    });

    HabilitarControles(false);
}

TFormGestionFTP::~TFormGestionFTP()
{
    if (IdFTP1) {
        IdFTP1->desconectar();
        IdFTP1.reset();
    }
}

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
    QString c = carpeta.trimmed();
    if (c.isEmpty())
        return carpetaActual_;
    if (!c.startsWith(QLatin1Char('/')))
        c = carpetaActual_ + QLatin1Char('/') + c;
    c = QDir::cleanPath(c);
    return c.isEmpty() || c == QLatin1String("..") ? QStringLiteral("/") : c;
}

QString TFormGestionFTP::rutaRemota(const QString& nombre) const
{
    return carpetaActual_ == QLatin1String("/") ? QLatin1Char('/') + nombre
                                                : carpetaActual_ + QLatin1Char('/') + nombre;
}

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

void TFormGestionFTP::reject()
{
    if (ocupado_ > 0) {
        abortar_ = true;
        return;
    }
    QDialog::reject();
}

void TFormGestionFTP::Reconectar()
{
    if (!IdFTP1 || !conectado_)
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor FTP."));
    IdFTP1Status(QStringLiteral("Reconectando con %1...").arg(IdFTP1->cuenta().servidor));
    IdFTP1->desconectar(); // the next call logs in anew on a fresh connection
    CambiarCarpeta(carpetaActual_);
}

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
    desconexionPendiente_ = false;
    abortar_ = false;
    conectado_ = false;
    if (IdFTP1) {
        IdFTP1->setProgreso({}); // no window events inside the clean-up
        IdFTP1->desconectar();
    }
    IdFTP1.reset();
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
        SepararServidorFTP(FtpServerEdit->text(), cuenta.servidor, cuenta.puerto);
        cuenta.usuario = UserIDEdit->text();
        cuenta.clave = PasswordEdit->text();
        cuenta.tiempos = Tiempos;
        cuenta.pasivo = UsePassive->isChecked();
        if (cuenta.servidor.isEmpty())
            throw net::ErrorRed(QStringLiteral("No se ha indicado el servidor FTP."));
        auto ftp = std::make_unique<net::FtpCliente>(cuenta);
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
            ftp->comprobarCarpeta(CurrentDirEdit->text().isEmpty() ? QStringLiteral("/")
                                                                   : CurrentDirEdit->text());
        } catch (const net::ErrorRed& e) {
            IdFTP1Status(e.message());
            throw;
        }
        IdFTP1 = std::move(ftp);
        conectado_ = true;
        IdFTP1Status(QStringLiteral("Conectado."));
        CambiarCarpeta(CurrentDirEdit->text());
        return;
    }
    desconectar();
}

template <class F> void TFormGestionFTP::transferencia(qint64 esperado, bool subida, F&& f)
{
    tamanoEsperado_ = esperado;
    IdFTP1WorkBegin(0, subida);
    const AlSalir alSalir([this] { IdFTP1WorkEnd(); });
    f();
}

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
    if (!e.valida)
        return;
    if (e.carpeta) {
        CambiarCarpeta(e.nombre);
        return;
    }
    const QString propuesto = net::MotivoNombreRemotoNoValido(e.nombre).isEmpty() ? e.nombre : QString();
    const QString destino = ElegirFicheroDescarga ? ElegirFicheroDescarga(this, propuesto)
                                                  : QFileDialog::getSaveFileName(this, QString(), propuesto);
    if (destino.isEmpty() || !conectado_ || ocupado_ > 0)
        return;
    const Orden orden(*this);
    const QString remoto = rutaRemota(e.nombre);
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
    if (e.carpeta)
        cliente().borrarCarpeta(rutaRemota(e.nombre));
    else
        cliente().borrar(rutaRemota(e.nombre));
    CambiarCarpeta(carpetaActual_);
}

void TFormGestionFTP::BackButtonClick()
{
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
    const QString nombre = PedirNombreCarpeta
        ? PedirNombreCarpeta(this)
        : QInputDialog::getText(this, QStringLiteral("Crear nueva carpeta"), QStringLiteral("Nombre"));
    if (nombre.isEmpty() || !conectado_ || ocupado_ > 0)
        return;
    const Orden orden(*this);
    cliente().crearCarpeta(rutaRemota(nombre));
    CambiarCarpeta(CurrentDirEdit->text());
}

void TFormGestionFTP::TraceCheckBoxClick()
{
    DebugListBox->setVisible(TraceCheckBox->isChecked());
    if (TraceCheckBox->isChecked()) {
        const int arriba = DirectoryListBox->height();
        Splitter1->setSizes({arriba - 5 > 0 ? arriba - 5 : arriba, Splitter1->height() - arriba});
    }
}

void TFormGestionFTP::IdFTP1Status(const QString& texto)
{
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
    abortar_ = desconexionPendiente_;
    inicio_ = QDateTime::currentDateTime();
    const qint64 maximo = total > 0 ? total : tamanoEsperado_;
    ProgressBar1->setMaximum(maximo > 0 ? int(std::min<qint64>(maximo, INT_MAX)) : 100);
    velocidad_ = 0;
}

void TFormGestionFTP::IdFTP1Work(qint64 hecho)
{
    const double segundos = inicio_.msecsTo(QDateTime::currentDateTime()) / 1000.0;
    if (segundos > 0)
        velocidad_ = double(hecho) / 1024.0 / segundos;
    const QString v = QString::number(velocidad_, 'f', 2) + QStringLiteral(" KB/s");
    PanelEstado->setText(
        (subida_ ? QStringLiteral("Velocidad de Subida ") : QStringLiteral("Velocidad de Bajada ")) + v);
    ProgressBar1->setValue(int(std::min<qint64>(hecho, ProgressBar1->maximum())));
}

void TFormGestionFTP::IdFTP1WorkEnd()
{
    AbortButton->hide();
    PanelEstado->setText(QStringLiteral("Transferencia completada."));
    tamanoEsperado_ = 0;
    transfiriendo_ = false;
    ProgressBar1->setValue(0);
    velocidad_ = 0;
}

bool TFormGestionFTP::EsPaqueteTienda(const QString& nombre)
{
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    if (nombre.compare(QLatin1String("Articulos_y_Precios.zip"), Qt::CaseInsensitive) == 0 ||
        nombre.compare(QLatin1String("Clientes.zip"), Qt::CaseInsensitive) == 0)
        return false;
    if (nombre.contains(QLatin1String(".PROCESADO"), Qt::CaseInsensitive))
        return false;
    // A store's upload under way travels under its temporary name.
    if (nombre.startsWith(QLatin1Char('.')) && nombre.endsWith(QLatin1String(".part")))
        return false;
    return true;
}

QList<TPaqueteFTP> TFormGestionFTP::DescargarFicherosCarpeta(const QString& carpeta,
                                                             const QString& carpetaLocal, int* quedan,
                                                             bool* sinServidor)
{
    const Orden orden(*this);
    QList<TPaqueteFTP> r;
    const auto queda = [quedan] {
        if (quedan)
            ++*quedan;
    };
    try {
        CambiarCarpeta(QStringLiteral("/"));
    } catch (const net::ErrorRed& e) {
        // A connection that died while the last folder's packages were imported.
        if (!e.conexionRota())
            throw;
        carpetaActual_ = QStringLiteral("/");
        Reconectar();
    }
    try {
        CambiarCarpeta(carpeta);
    } catch (const net::ErrorRed& e) {
        if (e.esDeConexion())
            throw;
        cliente().crearCarpeta(resolver(carpeta));
        CambiarCarpeta(carpeta);
    }
    const QString remota = carpetaActual_;
    QStringList detalle;
    for (int i = 0; i < DirectoryListBox->count(); ++i)
        detalle << DirectoryListBox->item(i)->text();
    const QList<net::EntradaListado> entradas = net::CombinarListados(cliente().listarNombres(remota),
                                                                      detalle);
    if (!QDir().mkpath(carpetaLocal))
        throw fallo(QStringLiteral("No se ha podido crear la carpeta %1.").arg(carpetaLocal));

    // One short temporary name: a long package name plus a suffix would pass the file
    // system's limit, and only one download runs at a time.
    const QString temporal = QDir(carpetaLocal).filePath(QStringLiteral(".descarga-en-curso"));
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const net::EntradaListado& e = entradas[i];
        if (e.carpeta || !EsPaqueteTienda(e.nombre))
            continue;
        const QString motivo = net::MotivoNombreRemotoNoValido(e.nombre);
        if (!motivo.isEmpty()) {
            traspasos::Avisos().Advertencia(QStringLiteral("Se rechaza el fichero \"%1\" del servidor: %2.")
                                                .arg(visible(e.nombre), motivo));
            continue;
        }
        const QString local = QDir(carpetaLocal).filePath(e.nombre);
        const QString origen = remota == QLatin1String("/") ? QLatin1Char('/') + e.nombre
                                                            : remota + QLatin1Char('/') + e.nombre;
        try {
            QFile::remove(temporal);
            IdFTP1Status(QStringLiteral("RETR %1").arg(origen));
            transferencia(0, false, [&] { cliente().descargar(origen, temporal); });
            QString dano = comprobarArchivo(temporal);
            if (!dano.isEmpty()) {
                QFile::remove(temporal);
                queda();
                // The reader's texts name the file it read: the package's own name instead.
                dano.replace(QDir::toNativeSeparators(temporal), e.nombre)
                    .replace(temporal, e.nombre)
                    .replace(QFileInfo(temporal).fileName(), e.nombre);
                traspasos::Avisos().Advertencia(
                    QStringLiteral(
                        "paquete %1: paquete dañado: pida a la tienda que lo reenvíe (%2); queda en "
                        "el servidor.")
                        .arg(visible(e.nombre), dano));
                continue;
            }
            if (QFileInfo::exists(local)) {
                // A package of that name that was not imported yet is never replaced.
                const bool igual = mismoContenido(local, temporal);
                QFile::remove(temporal);
                if (!igual) {
                    queda();
                    traspasos::Avisos().Advertencia(
                        QStringLiteral(
                            "Ya hay en %1 otro paquete \"%2\" sin importar; el del servidor queda allí.")
                            .arg(QDir::toNativeSeparators(carpetaLocal), e.nombre));
                    continue;
                }
            } else if (!QFile::rename(temporal, local)) {
                QFile::remove(temporal);
                throw fallo(QStringLiteral("No se ha podido guardar el paquete en %1.").arg(local));
            }
            r << TPaqueteFTP{remota, e.nombre, local};
        } catch (const net::ErrorRed& err) {
            QFile::remove(temporal);
            if (!err.conexionRota() && !sigueEnServidor(remota, e.nombre)) {
                // Taken away between the listing and the download: nothing waits for a poll.
                traspasos::Avisos().Aviso(
                    QStringLiteral("El paquete \"%1\" ya no está en el servidor.").arg(visible(e.nombre)));
                continue;
            }
            queda();
            // The client's text names the server, not the package the store will ask about.
            const net::ErrorRed nombrado(
                QStringLiteral("No se ha podido descargar el paquete \"%1\"; queda en el servidor. %2")
                    .arg(e.nombre, err.message()),
                err.codigo(), err.respuesta());
            traspasos::Avisos().Error(nombrado);
            if (err.conexionRota()) {
                // One broken download does not end the folder: a fresh session for the rest.
                try {
                    Reconectar();
                } catch (const net::ErrorRed& otra) {
                    traspasos::Avisos().Error(net::ErrorRed(
                        QStringLiteral("No se ha podido volver a conectar con el servidor FTP. %1")
                            .arg(otra.message()),
                        otra.codigo(), otra.respuesta()));
                    if (sinServidor)
                        *sinServidor = true;
                    // What the listing still had stays there for the next poll.
                    for (qsizetype j = i + 1; j < entradas.size(); ++j)
                        if (!entradas[j].carpeta && EsPaqueteTienda(entradas[j].nombre) &&
                            net::MotivoNombreRemotoNoValido(entradas[j].nombre).isEmpty())
                            queda();
                    return r;
                }
            }
        } catch (const std::exception& err) {
            QFile::remove(temporal);
            queda();
            traspasos::Avisos().Error(err);
        }
    }
    return r;
}

bool TFormGestionFTP::sigueEnServidor(const QString& carpeta, const QString& nombre)
{
    // When the folder cannot be listed either, the package is taken as still there.
    try {
        return cliente().listarNombres(carpeta).contains(nombre);
    } catch (const std::exception&) {
        return true;
    }
}

QString TFormGestionFTP::NombreArchivado(const QString& nombre, int maximo)
{
    // File names of the servers and of our own disk end at 255 bytes: a long name is cut, so
    // that the archived copy still gets its place and the package leaves the store folder.
    const QString sufijo = QStringLiteral(".PROCESADO");
    QString base = nombre;
    while (!base.isEmpty() && (base + sufijo).toUtf8().size() > maximo)
        base.chop(1);
    return base + sufijo;
}

void TFormGestionFTP::ArchivarPaquete(const TPaqueteFTP& paquete)
{
    const Orden orden(*this);
    net::FtpCliente& ftp = cliente();
    const QString procesados = paquete.carpeta == QLatin1String("/")
        ? QStringLiteral("/PROCESADOS")
        : paquete.carpeta + QStringLiteral("/PROCESADOS");
    try {
        ftp.comprobarCarpeta(procesados);
    } catch (const net::ErrorRed& e) {
        if (e.esDeConexion())
            throw;
        ftp.crearCarpeta(procesados);
    }
    const QString archivado = NombreArchivado(paquete.nombre);
    IdFTP1Status(QStringLiteral("STOR %1/%2").arg(procesados, archivado));
    transferencia(QFileInfo(paquete.rutaLocal).size(), true,
                  [&] { ftp.subir(paquete.rutaLocal, procesados, archivado); });
    const QString origen = paquete.carpeta == QLatin1String("/")
        ? QLatin1Char('/') + paquete.nombre
        : paquete.carpeta + QLatin1Char('/') + paquete.nombre;
    IdFTP1Status(QStringLiteral("DELE %1").arg(origen));
    ftp.borrar(origen);
}
