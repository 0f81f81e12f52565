/*
 * Builds the fixed-size wait window: an information label above a sunken silver panel that holds a
 * busy bar. The window is centred and shown, always on top, as soon as it is constructed, with the
 * bar stopped. IniciarAnimacion starts the bar and the destructor stops it again. FormEspera is
 * the global pointer to the open window; PantallaProgresoVentanas sets it when it opens the window
 * and clears it before deleting the window.
 */
#include "services/progress/Espera.h"
#include "services/distbar/DistBar.h"
#include "services/progress/PantallaProgresoVentanas.h"
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

// Null while no wait window is open; every user tests it before touching the window.
TFormEspera* FormEspera = nullptr;

TFormEspera::TFormEspera(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormEspera"));
    setWindowTitle(QStringLiteral("Operacion en Proceso, espere ..."));
    QFont tahoma(QStringLiteral("Tahoma"));
    setFont(tahoma);
    setStyleSheet(QStringLiteral("QLabel#PanelInformacion { color: black; }"));
    // The window is 378 wide by 64 high, and the two fixed heights below, 31 + 33, fill that
    // height exactly because the layout has no margins or spacing.
    setFixedSize(378, 64);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    PanelInformacion = new QLabel(this);
    PanelInformacion->setObjectName(QStringLiteral("PanelInformacion"));
    PanelInformacion->setFixedHeight(31);
    PanelInformacion->setAlignment(Qt::AlignCenter);
    // Plain text, so a status text containing markup characters is shown as typed.
    PanelInformacion->setTextFormat(Qt::PlainText);
    raiz->addWidget(PanelInformacion);

    PanelBarra = new QFrame(this);
    PanelBarra->setObjectName(QStringLiteral("PanelBarra"));
    PanelBarra->setFixedHeight(33);
    PanelBarra->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelBarra->setLineWidth(1);
    PanelBarra->setAutoFillBackground(true);
    QPalette plata = PanelBarra->palette();
    plata.setColor(QPalette::Window, QColor(192, 192, 192));
    PanelBarra->setPalette(plata);
    auto* barra = new QVBoxLayout(PanelBarra);
    barra->setContentsMargins(3, 3, 3, 3); // bevel plus a border of 2
    raiz->addWidget(PanelBarra);

    BarraDeProgreso = new TDistractBar(PanelBarra);
    BarraDeProgreso->setObjectName(QStringLiteral("BarraDeProgreso"));
    QFont negrita(QStringLiteral("Tahoma"));
    negrita.setBold(true);
    BarraDeProgreso->setFont(negrita);
    BarraDeProgreso->SetFontColor(Qt::black);
    BarraDeProgreso->SetCaption(QStringLiteral("Abriendo base de datos ..."));
    BarraDeProgreso->SetBarSpacing(0);
    BarraDeProgreso->SetBarCount(28);
    const QColor naranja(255, 183, 111);
    BarraDeProgreso->SetBarColorOn(naranja);
    BarraDeProgreso->SetBarColorOff(naranja);
    BarraDeProgreso->SetBarColorOnEnd(naranja);
    BarraDeProgreso->SetBarColorOffEnd(QColor(0, 0, 255));
    BarraDeProgreso->SetFontColorEnd(QColor(255, 0, 0));
    BarraDeProgreso->SetInterval(200);
    BarraDeProgreso->SetProcess(apFillLeft);
    BarraDeProgreso->SetOptions(doColorOnUseEnd | doColorOffUseEnd | doLineUseEnd | doFontUseEnd);
    barra->addWidget(BarraDeProgreso);

    BarraDeProgreso->SetAnimated(false);
    // Placed before it is shown: a window shown at the corner and moved later leaves its copy
    // there while the caller keeps the event loop waiting.
    CentrarEnPantalla(this);
    show();
}

TFormEspera::~TFormEspera()
{
    // The bar is stopped before its parent widgets are torn down.
    BarraDeProgreso->SetAnimated(false);
}

void TFormEspera::IniciarAnimacion()
{
    BarraDeProgreso->SetAnimated(true);
}
