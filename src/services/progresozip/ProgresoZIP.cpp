/*
 * Shows a frameless, always-on-top window with a partial bar for the current member and a total
 * bar for the whole run, driving a TZip to pack or a TUnZip to unpack. Preparar must run first: it
 * sets the archive, the member count and the integer share of the total that each member is worth.
 * Ejecutar then runs the component, whose progress callbacks fill both bars while it works. The
 * window hides when the total reaches 100 or a run succeeds. Errors go to MostrarErrorZIP with a
 * flag that tells packing from unpacking.
 */
#include "services/progresozip/ProgresoZIP.h"
#include "services/delivery/VentanaZIP.h"
#include "services/progress/PantallaProgresoVentanas.h"
#include "services/progress/VariosProgreso.h"
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Builds a 0 to 100 bar showing its percentage. The gradient uses `hasta` at the top and bottom
// edges and `desde` in the middle.
QProgressBar* Barra(QWidget* parent, const char* nombre, QColor desde, QColor hasta)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setRange(0, 100);
    b->setTextVisible(true);
    b->setFormat(QStringLiteral("%p%"));
    b->setAlignment(Qt::AlignCenter);
    b->setStyleSheet(
        QStringLiteral(
            "QProgressBar { border: 1px solid gray; border-radius: 6px; background: white; }"
            "QProgressBar::chunk { border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:0, "
            "y2:1, stop:0 %1, stop:0.5 %2, stop:1 %1); }")
            .arg(hasta.name(), desde.name()));
    return b;
}

} // namespace

TFormProgresoZIP::TFormProgresoZIP(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormProgresoZIP"));
    setWindowTitle(QStringLiteral("Generando fichero ZIP"));
    setFont(QFont(QStringLiteral("Tahoma")));
    setFixedSize(551, 135);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PanelFondo = new QFrame(this);
    PanelFondo->setObjectName(QStringLiteral("PanelFondo"));
    PanelFondo->setAutoFillBackground(true);
    QPalette teal = PanelFondo->palette();
    teal.setColor(QPalette::Window, QColor(0, 128, 128));
    PanelFondo->setPalette(teal);
    raiz->addWidget(PanelFondo);
    auto* fondo = new QVBoxLayout(PanelFondo);
    fondo->setContentsMargins(5, 5, 5, 5);

    PanelProgreso = new QFrame(PanelFondo);
    PanelProgreso->setObjectName(QStringLiteral("PanelProgreso"));
    PanelProgreso->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelProgreso->setLineWidth(2);
    PanelProgreso->setAutoFillBackground(true);
    QPalette verde = PanelProgreso->palette();
    verde.setColor(QPalette::Window, QColor(192, 220, 192)); // money green
    PanelProgreso->setPalette(verde);
    fondo->addWidget(PanelProgreso);

    auto* rejilla = new QGridLayout(PanelProgreso);
    LabelProgreso = new QLabel(QStringLiteral("Generando fichero ZIP"), PanelProgreso);
    LabelProgreso->setObjectName(QStringLiteral("LabelProgreso"));
    QFont negrita(QStringLiteral("Tahoma"));
    negrita.setBold(true);
    LabelProgreso->setFont(negrita);
    LabelProgresoParcial = new QLabel(QStringLiteral("Completado"), PanelProgreso);
    LabelProgresoParcial->setObjectName(QStringLiteral("LabelProgresoParcial"));
    LabelProgresoTotal = new QLabel(QStringLiteral("Total"), PanelProgreso);
    LabelProgresoTotal->setObjectName(QStringLiteral("LabelProgresoTotal"));
    QProgressBarParcial = Barra(PanelProgreso, "QProgressBarParcial", QColor(192, 220, 192),
                                QColor(0, 128, 0));
    QProgressBarTotal = Barra(PanelProgreso, "QProgressBarTotal", QColor(0, 255, 255), QColor(0, 0, 255));
    rejilla->addWidget(LabelProgreso, 0, 0, 1, 2);
    rejilla->addWidget(LabelProgresoParcial, 1, 0);
    rejilla->addWidget(QProgressBarParcial, 1, 1);
    rejilla->addWidget(LabelProgresoTotal, 2, 0);
    rejilla->addWidget(QProgressBarTotal, 2, 1);

    // Packing overwrites an existing archive, while unpacking does not overwrite existing files.
    // Both components are children of this window, and their callbacks call back into it.
    Zip = new TZip(this);
    Zip->setOverwrite(true);
    Zip->OnProgress = [this](QObject* s, qint16 p) { ZipProgress(s, p); };
    Zip->OnError = [this](QObject* s, const QString& t) { ZipError(s, t); };
    UnZip = new TUnZip(this);
    UnZip->setOverwrite(false);
    UnZip->OnProgress = [this](QObject* s, qint16 p) { UnZipProgress(s, p); };
    UnZip->OnError = [this](QObject* s, const QString& t) { UnZipError(s, t); };
}

void TFormProgresoZIP::Preparar(int numero, const QString& archivo, bool comprimir, QStringList& lista)
{
    NumeroFicheros = numero;
    Comprimir = comprimir;
    QProgressBarParcial->setValue(0);
    QProgressBarTotal->setValue(0);
    if (comprimir) {
        Zip->setArcName(archivo);
        Zip->Files().clear();
        // The `numero` passed in is replaced by a count of the names in lista that are existing
        // files; directories and missing paths are skipped. For example, three names with one
        // missing give 2.
        NumeroFicheros = 0;
        for (const QString& nombre : std::as_const(lista))
            if (QFileInfo(nombre).isFile()) {
                Zip->Files().append(nombre);
                ++NumeroFicheros;
            }
    } else {
        UnZip->setArcName(archivo);
        UnZip->GetFileList(archivo, lista);
        // lista receives the archive's members, and the count becomes lista's size. Counts of 3 or
        // fewer are replaced by 11, so each member is then worth 100 / 11 = 9 points of the total.
        NumeroFicheros = int(lista.size());
        if (NumeroFicheros <= 3)
            NumeroFicheros = 11;
        UnZip->setExtrPath(QFileInfo(archivo).path());
    }
    // Integer division: 3 members give 33 each, so three completed members reach 99, and the last
    // step to 100 comes from the completion check in the progress handlers. With 0 members the
    // previous share is kept, which is 0 on a new window.
    if (NumeroFicheros != 0)
        PorcentajeFichero = 100 / NumeroFicheros;
    setWindowTitle(comprimir ? QStringLiteral("Generando fichero ZIP")
                             : QStringLiteral("Descomprimiendo fichero ZIP"));
    CentrarEnPantalla(this);
}

bool TFormProgresoZIP::Ejecutar()
{
    // Paints the window before the component's Execute runs and blocks.
    if (isVisible())
        repaint();
    bool correcto;
    if (Comprimir) {
        LabelProgreso->setText(QStringLiteral("Generando fichero ZIP"));
        correcto = Zip->Execute();
        // Only a whole archive lets its sources go.
        if (correcto)
            BorrarEmpaquetados(*Zip);
    } else {
        LabelProgreso->setText(QStringLiteral("Descomprimiendo fichero ZIP"));
        correcto = UnZip->Execute();
    }
    // A failed run leaves the window open.
    if (correcto)
        close();
    return correcto;
}

void TFormProgresoZIP::ZipProgress(QObject*, qint16 progreso)
{
    QProgressBarParcial->setValue(progreso);
    // The current member's percentage is scaled down by the member count. For example, with 4
    // members of 25 points each, one done and the second at 50, the total is 1 * 25 + 50 / 4 = 37.
    ProgresoParcial = NumeroFicheros ? progreso / NumeroFicheros : 0;
    UltimoProgreso = progreso;
    // A report of 100 counts the member as done and clears its partial share, so that share is not
    // added twice.
    if (progreso == 100) {
        ++FicherosCompletados;
        ProgresoParcial = 0;
        UltimoProgreso = 100;
    }
    FijarProgresoTotal(FicherosCompletados * PorcentajeFichero + ProgresoParcial);
    // Once every member is counted, this forces 100, which also closes the window and covers
    // rounding loss such as 3 * 33 = 99.
    if (FicherosCompletados >= NumeroFicheros)
        FijarProgresoTotal(100);
}

void TFormProgresoZIP::UnZipProgress(QObject*, qint16 progreso)
{
    QProgressBarParcial->setValue(progreso);
    ProgresoParcial = NumeroFicheros ? progreso / NumeroFicheros : 0;
    // A repeated percentage is ignored here. The partial share above is still updated.
    if (progreso == UltimoProgreso)
        return;
    UltimoProgreso = progreso;
    if (progreso == 100) {
        ++FicherosCompletados;
        ProgresoParcial = 0;
        // Resetting to 0 instead of 100 lets the next member's 100 pass the repeat check above.
        UltimoProgreso = 0;
    }
    FijarProgresoTotal(FicherosCompletados * PorcentajeFichero + ProgresoParcial);
    if (FicherosCompletados >= NumeroFicheros)
        FijarProgresoTotal(100);
}

void TFormProgresoZIP::FijarProgresoTotal(int valor)
{
    // The bar is capped at 100, but the uncapped value decides whether the window closes.
    QProgressBarTotal->setValue(qMin(valor, 100));
    if (isVisible())
        repaint(); // the component is still working: paint now
    if (valor >= 100)
        close(); // hidden only; the creator frees the window
}

void TFormProgresoZIP::ZipError(QObject*, const QString& texto)
{
    // true marks a packing error and false an unpacking one.
    MostrarErrorZIP(true, texto);
}

void TFormProgresoZIP::UnZipError(QObject*, const QString& texto)
{
    MostrarErrorZIP(false, texto);
}
