/*
 * Builds the shared frame of the export dialog: a title bar with a help button, the transfer
 * folder with a photo option, an empty stretching layout (ZonaDerivada) between the top and bottom
 * panels, and the start and close buttons. The constructor fills in the folder and opens the
 * database at RutaBDV7. The close button, the destructor and ReconectarModoCommit pass an empty
 * path to ConectarBDV7 to close it. Starting a transfer disables both buttons, records the busy
 * flag, repaints, stores the result and accepts the dialog; TerminarTraspaso re-enables only the
 * close button.
 */
#include "transfer/masters/IODatosV7SQL.h"
#include "components/controls/qvBoton.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/ContextoSitio.h"
#include "transfer/engine/FicherosPaquete.h"
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame* panel(QWidget* padre, const char* nombre)
{
    auto* p = new QFrame(padre);
    p->setObjectName(QLatin1String(nombre));
    return p;
}

bool terminaEnSeparador(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'));
}

} // namespace

TFormIODatosV7SQL::TFormIODatosV7SQL(TContextoSitio& sitio, QWidget* parent) : QDialog(parent), sitio_(sitio)
{
    setObjectName(QStringLiteral("FormIODatosV7SQL"));
    setWindowTitle(QStringLiteral("Traspaso de Datos de Vorlan7 SQL"));
    setProperty("ModoMostrar", int(ModoMostrar));
    resize(677, 294);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PanelFondo = panel(this, "PanelFondo");
    raiz->addWidget(PanelFondo);
    auto* fondo = new QHBoxLayout(PanelFondo);
    fondo->setContentsMargins(0, 0, 0, 0);

    PanelLateralIzqdo = panel(PanelFondo, "PanelLateralIzqdo");
    auto* lateral = new QVBoxLayout(PanelLateralIzqdo);
    RxGIFAnimator = new QLabel(PanelLateralIzqdo);
    RxGIFAnimator->setObjectName(QStringLiteral("RxGIFAnimator"));
    RxGIFAnimator->setAlignment(Qt::AlignCenter);
    RxGIFAnimator->setVisible(false);
    lateral->addWidget(RxGIFAnimator);
    lateral->addStretch();
    fondo->addWidget(PanelLateralIzqdo);

    auto* columna = new QVBoxLayout();
    fondo->addLayout(columna, 1);

    PanelTitulo = panel(PanelFondo, "PanelTitulo");
    PanelTitulo->setFrameShape(QFrame::StyledPanel);
    auto* titulo = new QHBoxLayout(PanelTitulo);
    qvBotonAyuda = new TqvBoton(PanelTitulo);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->setFixedSize(30, 30);
    qvBotonAyuda->setFlat(true);
    qvBotonAyuda->setCaption(QStringLiteral("?"));
    // The glyph is set only when the bitmap exists beside the executable; otherwise the button
    // shows its "?" caption.
    const QString imagen = QApplication::applicationDirPath() + QStringLiteral("/ImagenesTPV/AYUDA.BMP");
    if (QFileInfo::exists(imagen))
        qvBotonAyuda->setGlyph(QPixmap(imagen));
    LabelTituloFicha = new QLabel(QStringLiteral("Exportación de Datos de Vorlan7 SQL"), PanelTitulo);
    LabelTituloFicha->setObjectName(QStringLiteral("LabelTituloFicha"));
    QFont negrita = LabelTituloFicha->font();
    negrita.setBold(true);
    negrita.setPointSize(negrita.pointSize() + 2);
    LabelTituloFicha->setFont(negrita);
    titulo->addWidget(qvBotonAyuda);
    titulo->addWidget(LabelTituloFicha, 1);
    columna->addWidget(PanelTitulo);

    PanelSuperior = panel(PanelFondo, "PanelSuperior");
    RejillaSuperior = new QGridLayout(PanelSuperior);
    Label1 = new QLabel(QStringLiteral("Directorio de traspaso"), PanelSuperior);
    Label1->setObjectName(QStringLiteral("Label1"));
    MemoInformacion = new QPlainTextEdit(PanelSuperior);
    MemoInformacion->setObjectName(QStringLiteral("MemoInformacion"));
    MemoInformacion->setReadOnly(true);
    MemoInformacion->setPlainText(
        QStringLiteral("Generación de ficheros de datos para su traspaso a otra base de datos.\n"
                       "Si elige la opción \"Exportar fotos\", el proceso tardará más, dependiendo de la "
                       "resolución de las fotos \n"
                       "incluidas en la base de datos y del número de registros con foto.\n"
                       "En este caso, se generan ficheros de 2.500 registros/c.u."));
    MemoInformacion->setMaximumHeight(90);
    DirectorioEnlace = new QLineEdit(QStringLiteral("C:\\Vorlan7SQL\\XML"), PanelSuperior);
    DirectorioEnlace->setObjectName(QStringLiteral("DirectorioEnlace"));
    BotonDirectorioEnlace = new QToolButton(PanelSuperior);
    BotonDirectorioEnlace->setObjectName(QStringLiteral("BotonDirectorioEnlace"));
    BotonDirectorioEnlace->setText(QStringLiteral("..."));
    CBFotosSN = new QCheckBox(QStringLiteral("Exportar fotos"), PanelSuperior);
    CBFotosSN->setObjectName(QStringLiteral("CBFotosSN"));
    CBFotosSN->setToolTip(
        QStringLiteral("Exporta las fotos de los artículos, de sus cófigos de barras, etc. en formato XML"));
    RejillaSuperior->addWidget(MemoInformacion, 0, 0, 1, 3);
    RejillaSuperior->addWidget(Label1, 1, 0, 1, 3);
    RejillaSuperior->addWidget(DirectorioEnlace, 2, 0);
    RejillaSuperior->addWidget(BotonDirectorioEnlace, 2, 1);
    RejillaSuperior->addWidget(CBFotosSN, 2, 2);
    columna->addWidget(PanelSuperior);

    // Gets the spare height of the column (stretch 1) and is left empty here.
    ZonaDerivada = new QVBoxLayout();
    columna->addLayout(ZonaDerivada, 1);

    PanelInferior = panel(PanelFondo, "PanelInferior");
    auto* inferior = new QHBoxLayout(PanelInferior);
    LabelUltimoFicheroGenerado = new QLabel(QStringLiteral("Ultimo fichero generado:"), PanelInferior);
    LabelUltimoFicheroGenerado->setObjectName(QStringLiteral("LabelUltimoFicheroGenerado"));
    LabelNombreFicheroGenerado = new QLabel(PanelInferior);
    LabelNombreFicheroGenerado->setObjectName(QStringLiteral("LabelNombreFicheroGenerado"));
    LabelNombreFicheroGenerado->setWordWrap(true);
    BitBtnIniciarTraspaso = new QPushButton(QStringLiteral("Iniciar Traspaso"), PanelInferior);
    BitBtnIniciarTraspaso->setObjectName(QStringLiteral("BitBtnIniciarTraspaso"));
    BitBtnIniciarTraspaso->setDefault(true);
    BitBtnSalir = new QPushButton(QStringLiteral("&Cerrar"), PanelInferior);
    BitBtnSalir->setObjectName(QStringLiteral("BitBtnSalir"));
    BitBtnSalir->setAutoDefault(false);
    inferior->addWidget(LabelUltimoFicheroGenerado);
    inferior->addWidget(LabelNombreFicheroGenerado, 1);
    inferior->addWidget(BitBtnIniciarTraspaso);
    inferior->addWidget(BitBtnSalir);
    columna->addWidget(PanelInferior);

    connect(qvBotonAyuda, &TqvBoton::clicked, this, [this] { qvBotonAyudaClick(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 emits the help button's clicked signal, so it runs the same qvBotonAyudaClick path as a
    // mouse click.
    connect(f1, &QShortcut::activated, qvBotonAyuda, &TqvBoton::clicked);
    connect(BitBtnIniciarTraspaso, &QPushButton::clicked, this, [this] {
        ResultadoTraspaso = BitBtnIniciarTraspasoClick();
        accept(); // the start button carries the OK result
    });
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFormIODatosV7SQL::BitBtnSalirClick);
    connect(DirectorioEnlace, &QLineEdit::editingFinished, this, &TFormIODatosV7SQL::DirectorioEnlaceExit);
    connect(BotonDirectorioEnlace, &QToolButton::clicked, this, &TFormIODatosV7SQL::elegirCarpeta);
    // These four widgets use the dialog as their event filter, so Escape pressed in any of them
    // reaches eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(DirectorioEnlace), static_cast<QWidget*>(CBFotosSN),
                       static_cast<QWidget*>(BitBtnIniciarTraspaso), static_cast<QWidget*>(BitBtnSalir)})
        w->installEventFilter(this);
    BitBtnIniciarTraspaso->setFocus();

    // The folder of the package setting, with its trailing separator; without a setting, the
    // program's own "XML" folder (the design text is a folder of another system).
    DirectorioEnlace->setText(CarpetaPaquetesMaestros(sitio_.Parametros));
    // Only std::exception is caught; the error is shown and the constructor goes on.
    try {
        sitio_.Conexiones.ConectarBDV7(sitio_.Parametros.RutaBDV7);
    } catch (const std::exception& e) {
        MostrarErrorBD(e); // the window opens all the same; its work finds the database closed
    }
}

// An empty path closes the connection. Exceptions must not leave a destructor, so any
// std::exception is discarded here.
TFormIODatosV7SQL::~TFormIODatosV7SQL()
{
    try {
        sitio_.Conexiones.ConectarBDV7(QString());
    } catch (const std::exception&) {
        // Closing with the window: what it did is already committed and told.
    }
}

// Spontaneous shows come from the window system, such as restoring a minimised window. Only shows
// requested by the program reset the labels.
void TFormIODatosV7SQL::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFormIODatosV7SQL::FormShow()
{
    LabelNombreFicheroGenerado->clear();
    LabelUltimoFicheroGenerado->setVisible(false);
}

// Returning true consumes the key, so neither the widget nor the dialog's own Escape handling,
// which would reject, sees it.
bool TFormIODatosV7SQL::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        IrAtras(this);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Adds '/' to a non-empty folder that does not already end in a slash or backslash:
// C:\Vorlan7SQL\XML becomes C:\Vorlan7SQL\XML/. An empty field stays empty.
void TFormIODatosV7SQL::DirectorioEnlaceExit()
{
    const QString t = DirectorioEnlace->text();
    if (!t.isEmpty() && !terminaEnSeparador(t))
        DirectorioEnlace->setText(t + QLatin1Char('/'));
}

// Worked example: size hint 600×300 with minimo 800×400 gives 800×400, which is within the
// 1024×740 cap. The layout's minimum size hint is applied last, so it wins over the cap.
void TFormIODatosV7SQL::AjustarTamanoInicial(const QSize& minimo)
{
    resize(sizeHint().expandedTo(minimo).boundedTo(QSize(1024, 740)).expandedTo(minimumSizeHint()));
}

// Trims blanks and removes one trailing separator: "C:/XML/" gives "C:/XML". A lone "/" is kept
// because its size is 1.
QString TFormIODatosV7SQL::CarpetaTraspaso() const
{
    QString t = DirectorioEnlace->text().trimmed();
    if (terminaEnSeparador(t) && t.size() > 1)
        t.chop(1);
    return t;
}

// A cancelled dialog returns an empty string and leaves the field as it was. A chosen folder goes
// through DirectorioEnlaceExit so that it ends in '/'.
void TFormIODatosV7SQL::elegirCarpeta()
{
    const QString c = QFileDialog::getExistingDirectory(this, Label1->text(), DirectorioEnlace->text());
    if (!c.isEmpty()) {
        DirectorioEnlace->setText(c);
        DirectorioEnlaceExit();
    }
}

// Both buttons are disabled before any work starts, and Repintar shows that change at once. It
// returns true, which the click handler stores in ResultadoTraspaso before calling accept().
bool TFormIODatosV7SQL::BitBtnIniciarTraspasoClick()
{
    BitBtnIniciarTraspaso->setEnabled(false);
    BitBtnSalir->setEnabled(false);
    PonerAnimacion(true);
    Repintar();
    return true;
}

// Only the close button is re-enabled, so the start button stays disabled for the rest of this
// opening. The caption of the last generated file is hidden again.
void TFormIODatosV7SQL::TerminarTraspaso()
{
    BitBtnSalir->setEnabled(true);
    PonerAnimacion(false);
    LabelUltimoFicheroGenerado->setVisible(false);
}

// The database is closed first. reject() runs whether or not closing throws.
void TFormIODatosV7SQL::BitBtnSalirClick()
{
    try {
        sitio_.Conexiones.ConectarBDV7(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }

    reject();
}

// Only records the flag; the RxGIFAnimator label is not shown or hidden here.
void TFormIODatosV7SQL::PonerAnimacion(bool activa)
{
    animacion_ = activa;
}

// Closes the connection and reopens it at the configured path. Both steps share one try block, so
// if closing throws, the reopen is not attempted.
void TFormIODatosV7SQL::ReconectarModoCommit()
{
    try {
        sitio_.Conexiones.ConectarBDV7(QString());
        sitio_.Conexiones.ConectarBDV7(sitio_.Parametros.RutaBDV7);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

// Replaces the label's whole style sheet with a single text colour.
void ColorEtiqueta(QLabel* etiqueta, const char* color)
{
    etiqueta->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
}

// repaint() paints at once. processEvents then runs pending paint and layout events but skips user
// input, so clicks and keys are not handled in the middle of the work.
void TFormIODatosV7SQL::Repintar()
{
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
