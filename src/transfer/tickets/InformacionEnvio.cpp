/*
 * The send window of a store. It builds its data, progress and button panels in code, fills them
 * from its public fields when shown, and on "Aceptar" copies what was typed into a TPaqueteVentas
 * for EntregarPaqueteVentas, which writes, packs and delivers the package while the window shows
 * its steps. TomarParametrosEnvio splits the configured package path into those fields before the
 * window is shown, and enviar writes the confirmed values back after a good packing. ZipProgress
 * and ProgresoTotalZip turn the per-member percentages the packer reports into the total gauge.
 * EntregarVentas runs the whole exchange and returns its outcome.
 */
#include "transfer/tickets/InformacionEnvio.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/Avisos.h"
#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Empty by default, so Ejecutar falls through to exec().
std::function<int(TFormInformacionEnvio&)> TFormInformacionEnvio::ejecutarVentana;

// Each finished member adds 100 and the member under way adds its percentage, and the sum is
// shared over all members. For example, 2 finished of 6 with the third at 50 gives (200+50)/6 =
// 41. A member count of zero or less gives 0 instead of dividing, and the result is capped at 100.
int ProgresoTotalZip(int terminados, int porcentaje, int miembros)
{
    if (miembros <= 0)
        return 0;
    // A report of 100 is already counted in terminados, so it adds nothing here. A negative report
    // counts as 0.
    const int enCurso = porcentaje >= 100 ? 0 : std::max(0, porcentaje);
    return std::min(100, (terminados * 100 + enCurso) / miembros);
}

namespace {

// Names the widget so it can be found by objectName, and returns it with its own type, so creating
// and naming fit in one expression.
template <typename T> T* con(T* w, const char* nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

QLabel* etiqueta(const char* nombre, const QString& texto)
{
    return con(new QLabel(texto), nombre);
}

// A 0–100 gauge without text, whose filled part takes `color` through the palette's Highlight
// role.
QProgressBar* barra(const char* nombre, const QColor& color)
{
    auto* b = con(new QProgressBar, nombre);
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    QPalette p = b->palette();
    p.setColor(QPalette::Highlight, color);
    b->setPalette(p);
    return b;
}

// Appends '/' unless the folder is empty or already ends in either separator, so "out" becomes
// "out/", "out\\" stays as it is and "" stays "".
QString conSeparador(const QString& carpeta)
{
    if (carpeta.isEmpty() || carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\')))
        return carpeta;
    return carpeta + QLatin1Char('/');
}

// Folder part of a path, with its separator; "" when it has none.
QString carpetaDe(const QString& ruta)
{
    // Takes whichever separator comes last, so a mixed path such as "a\\b/c.zip" gives "a\\b/".
    const int i = std::max(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? QString() : ruta.left(i + 1);
}

// File-name part of the package path; the window adds ".zip" itself.
QString nombreDe(const QString& ruta)
{
    // "dir/Ventas.ZIP" gives "Ventas", because the extension test ignores case.
    QString n = ruta.mid(carpetaDe(ruta).size());
    if (n.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        n.chop(4);
    return n;
}

} // namespace

// The date suffix is added to the bare name, before the ".zip" that the window adds, so it never
// ends up after the extension.
void TFormInformacionEnvio::TomarParametrosEnvio(const TParametrosEnvio& parametros)
{
    const QString zip = parametros.NombreFicheroZIP;
    RutaFichero = carpetaDe(zip);
    EMail = parametros.EMail;
    FTPUsuario = parametros.FTP_Usuario;
    FTPClave = parametros.FTP_Clave;
    FTPDireccion = parametros.FTP_Direccion;
    FTPCarpeta = parametros.FTP_Carpeta;
    NombreFichero = parametros.Sufijo_Fecha ? AnadirSufijoFecha(nombreDe(zip)) : nombreDe(zip);
}

// The window lives on this stack frame, so everything to return is copied out of it before it
// goes. Entregado is true only when Ejecutar returned Accepted.
TEntregaVentas EntregarVentas(QWidget* parent, TContextoSitio& sitio, TDatosTicketsEnvio& tickets,
                              const QString& referencia)
{
    TFormInformacionEnvio envio(tickets, parent);
    envio.TomarParametrosEnvio(sitio.Parametros);
    envio.Referencia = referencia;
    TEntregaVentas e;
    e.Entregado = envio.Ejecutar() == QDialog::Accepted;
    // A refusal left with "Cancelar" keeps its reason, shown already.
    e.Fallo = envio.Fallo;
    // enviar overwrites the reference, remarks and e-mail only after a good packing; otherwise the
    // reference passed in and the opener's e-mail come back unchanged.
    e.Referencia = envio.Referencia;
    e.Observaciones = envio.Observaciones;
    e.EMail = envio.EMail;
    e.ArchivoEnviado = envio.ArchivoEnviado;
    return e;
}

const QStringList& TFormInformacionEnvio::FicherosPaquete()
{
    return FicherosPaqueteVentas();
}

// Stacks three panels vertically: data, progress (hidden until a send starts) and buttons. Every
// widget gets an objectName so it can be found by name.
TFormInformacionEnvio::TFormInformacionEnvio(TDatosTicketsEnvio& tickets, QWidget* parent)
    : QDialog(parent), tickets_(tickets)
{
    setObjectName(QStringLiteral("FormInformacionEnvio"));
    setWindowTitle(QStringLiteral("Exportación de Ventas:      Datos para el envío."));

    PanelDatos = con(new QFrame, "PanelDatos");
    PanelDatos->setFrameShape(QFrame::StyledPanel);
    LabelRutaFichero = etiqueta("LabelRutaFichero", QStringLiteral("Ruta"));
    // FormShow replaces this default text with RutaFichero when the window is shown.
    DirectoryEditRutaFichero = con(new QLineEdit(QStringLiteral("C:\\Vorlan7SQL\\XML")),
                                   "DirectoryEditRutaFichero");
    DirectoryEditRutaFichero->setToolTip(
        QStringLiteral("Seleccione la carpeta donde se guardará el fichero de envío."));
    auto* elegir = con(new QToolButton, "BotonCarpeta");
    elegir->setText(QStringLiteral("..."));
    // A chosen folder goes through DirectoryEditRutaFicheroExit, as a typed one does on
    // editingFinished, so the edit ends with a separator. A cancelled dialog returns "" and leaves
    // the edit as it was.
    connect(elegir, &QToolButton::clicked, this, [this] {
        const QString c = QFileDialog::getExistingDirectory(this, LabelRutaFichero->text(),
                                                            DirectoryEditRutaFichero->text());
        if (!c.isEmpty()) {
            DirectoryEditRutaFichero->setText(c);
            DirectoryEditRutaFicheroExit();
        }
    });
    connect(DirectoryEditRutaFichero, &QLineEdit::editingFinished, this,
            &TFormInformacionEnvio::DirectoryEditRutaFicheroExit);
    LabelNombreFichero = etiqueta("LabelNombreFichero", QStringLiteral("Fichero a enviar"));
    // Likewise replaced by NombreFichero in FormShow.
    EditNombreFichero = con(new QLineEdit(QStringLiteral("Envio")), "EditNombreFichero");
    EditNombreFichero->setToolTip(QStringLiteral(
        "Escriba el nombre del fichero para enviar.\nNo es necesario que escriba la extensión."));
    LabelZip = etiqueta("LabelZip", QStringLiteral(".ZIP"));
    LabelReferencia = etiqueta("LabelReferencia", QStringLiteral("Referencia"));
    EditReferencia = con(new QLineEdit, "EditReferencia");
    EditReferencia->setToolTip(QStringLiteral("Referencia para el envío"));
    LabelObservaciones = etiqueta("LabelObservaciones", QStringLiteral("Observaciones"));
    EditObservaciones = con(new QLineEdit, "EditObservaciones");
    EditObservaciones->setToolTip(QStringLiteral("Observaciones del envío."));
    // OBSERVACIONES of the send record holds 255 characters.
    EditObservaciones->setMaxLength(255);
    CheckBoxEMail = con(new QCheckBox(QStringLiteral("Enviar E-mail")), "CheckBoxEMail");
    EditEmail = con(new QLineEdit, "EditEmail");
    EditEmail->setToolTip(
        QStringLiteral("Teclee una dirección de correo electrónico para enviar el fichero zip."));
    CheckBoxFTP = con(new QCheckBox(QStringLiteral("Enviar FTP")), "CheckBoxFTP");
    EditFTP = con(new QLineEdit, "EditFTP");
    EditFTP->setToolTip(QStringLiteral("Teclee la dirección del servidor FTP para enviar el fichero zip."));
    // The upload uses the account of the settings; the server is shown, not chosen here.
    EditFTP->setReadOnly(true);

    auto* datos = new QGridLayout(PanelDatos);
    datos->addWidget(LabelRutaFichero, 0, 0);
    auto* ruta = new QHBoxLayout;
    ruta->addWidget(DirectoryEditRutaFichero, 1);
    ruta->addWidget(elegir);
    datos->addLayout(ruta, 0, 1, 1, 2);
    datos->addWidget(LabelNombreFichero, 1, 0);
    datos->addWidget(EditNombreFichero, 1, 1);
    datos->addWidget(LabelZip, 1, 2);
    datos->addWidget(LabelReferencia, 2, 0);
    datos->addWidget(EditReferencia, 2, 1, 1, 2);
    datos->addWidget(LabelObservaciones, 3, 0);
    datos->addWidget(EditObservaciones, 3, 1, 1, 2);
    datos->addWidget(CheckBoxEMail, 4, 0);
    datos->addWidget(EditEmail, 4, 1, 1, 2);
    datos->addWidget(CheckBoxFTP, 5, 0);
    datos->addWidget(EditFTP, 5, 1, 1, 2);
    datos->setColumnStretch(1, 1);

    PanelProgreso = con(new QFrame, "PanelProgreso");
    PanelProgreso->setFrameShape(QFrame::StyledPanel);
    LabelProgreso = etiqueta("LabelProgreso", QStringLiteral("Generando ficheros XML"));
    BarraProgresoTotal = barra("BarraProgresoTotal", QColor(0, 0, 128));
    BarraProgresoParcial = barra("BarraProgresoParcial", QColor(0, 0, 255));
    auto* progreso = new QGridLayout(PanelProgreso);
    progreso->addWidget(LabelProgreso, 0, 0, 1, 2);
    progreso->addWidget(etiqueta("LabelTotal", QStringLiteral("Total")), 1, 0);
    progreso->addWidget(BarraProgresoTotal, 1, 1);
    progreso->addWidget(etiqueta("LabelCompletado", QStringLiteral("Completado")), 2, 0);
    progreso->addWidget(BarraProgresoParcial, 2, 1);
    // enviar shows this panel at the start of a send, and BitBtn1Click hides it again afterwards,
    // whatever the outcome.
    PanelProgreso->hide();

    Panel1 = con(new QFrame, "Panel1");
    BitBtn1 = con(new QPushButton(QStringLiteral("Aceptar")), "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = con(new QPushButton(QStringLiteral("Cancelar")), "BitBtn2");
    auto* botones = new QHBoxLayout(Panel1);
    botones->addStretch(1);
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormInformacionEnvio::BitBtn1Click);
    // Cancelar rejects at once. BitBtn1Click disables it during a send, so a send under way cannot
    // be abandoned from here.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(PanelDatos);
    raiz->addWidget(PanelProgreso);
    raiz->addWidget(Panel1);
    resize(520, 300);
}

TFormInformacionEnvio::~TFormInformacionEnvio() = default;

int TFormInformacionEnvio::Ejecutar()
{
    if (ejecutarVentana)
        return ejecutarVentana(*this);
    return exec();
}

void TFormInformacionEnvio::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs only for a show the program asked for, not one the window system sends, and never
    // during a send. Re-showing therefore never overwrites what was typed, and the window is
    // centred on its screen each time it is opened.
    if (!e->spontaneous() && !enCurso_) {
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
        FormShow();
    }
}

// Observaciones is cleared rather than restored, so each opening starts with an empty remark. Each
// check box is ticked exactly when its address is non-empty, and the zip counters start again from
// zero.
void TFormInformacionEnvio::FormShow()
{
    DirectoryEditRutaFichero->setText(RutaFichero);
    EditNombreFichero->setText(NombreFichero);
    EditEmail->setText(EMail);
    CheckBoxEMail->setChecked(!EMail.isEmpty());
    CheckBoxFTP->setChecked(!FTPDireccion.isEmpty());
    EditFTP->setText(FTPDireccion);
    EditReferencia->setText(Referencia);
    EditObservaciones->clear();
    miembrosTerminados_ = 0;
    ultimoPorcentaje_ = 0;
}

// Called on editingFinished, after choosing a folder and at the start of enviar, so the folder
// handed on always ends with a separator unless it is empty.
void TFormInformacionEnvio::DirectoryEditRutaFicheroExit()
{
    DirectoryEditRutaFichero->setText(conSeparador(DirectoryEditRutaFichero->text()));
}

void TFormInformacionEnvio::ZipProgress(int porcentaje)
{
    BarraProgresoParcial->setValue(porcentaje);
    // A repeated report changes nothing, but every 100 finishes a member: the writer reports
    // each member once, with 100.
    if (porcentaje == ultimoPorcentaje_ && ultimoPorcentaje_ != 0 && porcentaje < 100)
        return;
    // For reports of 40, 40, 100, 100 the second 40 is skipped, while each 100 passes the test
    // above and counts one more finished member.
    ultimoPorcentaje_ = porcentaje;
    // The share of the member under way; it drops to 0 once that member is done.
    parcial_ = porcentaje >= 100 ? 0 : porcentaje;
    if (porcentaje >= 100)
        ++miembrosTerminados_;
    // miembros_ starts at 6 and changes only when the road's Empaquetando callback reports another
    // count.
    ProgresoTotal(ProgresoTotalZip(miembrosTerminados_, porcentaje, miembros_));
}

void TFormInformacionEnvio::ProgresoTotal(int total)
{
    BarraProgresoTotal->setValue(total);
    // repaint paints at once. The send runs inside this click, so a queued update would not be
    // drawn until it ended.
    repaint();
}

void TFormInformacionEnvio::BitBtn1Click()
{
    // A second press while a send runs is ignored.
    if (enCurso_)
        return;
    enCurso_ = true;
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    const bool ok = enviar();
    // The buttons and the panel are restored before any close, so a refused send leaves the window
    // usable.
    PanelProgreso->hide();
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    enCurso_ = false;
    // Refused before anything was written: what was typed stays to be corrected.
    if (!ok && Rechazado)
        return;
    // Any other failure closes as Rejected with Fallo holding the reason; a full delivery closes
    // as Accepted.
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

// The road writes, packs and delivers; the window shows its steps and keeps what was confirmed.
bool TFormInformacionEnvio::enviar()
{
    // Clears every result and counter, so nothing from an earlier attempt in the same window
    // carries into this one.
    Fallo.clear();
    Rechazado = false;
    ArchivoEnviado.clear();
    parcial_ = 0;
    miembrosTerminados_ = 0;
    ultimoPorcentaje_ = 0;
    BarraProgresoTotal->setValue(0);
    BarraProgresoParcial->setValue(0);
    PanelProgreso->show();
    repaint();
    // Lets the progress panel lay out and paint before the long work. ExcludeUserInputEvents keeps
    // clicks and keys from being handled in the middle of the send.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Makes the folder end with a separator even if the edit never lost focus.
    DirectoryEditRutaFicheroExit();
    TPaqueteVentas p;
    p.Carpeta = DirectoryEditRutaFichero->text();
    p.Nombre = EditNombreFichero->text();
    p.Referencia = EditReferencia->text();
    p.Observaciones = EditObservaciones->text();
    p.EtiquetaReferencia = LabelReferencia->text();
    p.EtiquetaObservaciones = LabelObservaciones->text();
    p.PorEMail = CheckBoxEMail->isChecked();
    p.EMail = EditEmail->text();
    p.PorFTP = CheckBoxFTP->isChecked();
    // The FTP account comes from the fields, not from edits: EditFTP is read-only, and the user,
    // password and folder have no edit at all.
    p.FTPUsuario = FTPUsuario;
    p.FTPClave = FTPClave;
    p.FTPDireccion = FTPDireccion;
    p.FTPCarpeta = FTPCarpeta;
    p.Paso = [this](const QString& texto) {
        LabelProgreso->setText(texto);
        repaint();
    };
    p.Empaquetando = [this](int miembros) { miembros_ = miembros; };
    p.ProgresoZip = [this](int porcentaje) { ZipProgress(porcentaje); };
    // The road's notices are shown as dialogs over this window. The object lives only for the
    // EntregarPaqueteVentas call.
    traspasos::TAvisosDialogos dialogos; // the send window's failures are shown
    p.Avisos = &dialogos;
    const TEntregaVentas e = EntregarPaqueteVentas(tickets_, p);
    Fallo = e.Fallo;
    Rechazado = e.Rechazado;
    // The fields change only once the package was written, even if a delivery then failed, so a
    // reopened window offers what was used. The name is trimmed and any typed ".zip" is dropped,
    // so " Ventas.zip " becomes "Ventas".
    if (e.Empaquetado) {
        RutaFichero = p.Carpeta;
        NombreFichero = p.Nombre.trimmed();
        if (NombreFichero.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            NombreFichero.chop(4);
        Referencia = p.Referencia;
        Observaciones = p.Observaciones;
        EMail = p.EMail;
    }
    // Copied whatever the outcome; the road decides whether it holds a path.
    ArchivoEnviado = e.ArchivoEnviado;
    return e.Entregado;
}
