/*
 * Store-side import window built on the common transfer window. The constructor adds a row of
 * options (only new records, prices, offers) and a clickable summary label, and FormShow retitles
 * the window according to TipoImportacion. The start button collects the folder and check boxes
 * into TOpcionesImportacionMaestros and runs TImportacionMaestros. During that run, each table's
 * caption reaches LabelNombreFicheroGenerado through a callback. Afterwards the closing message is
 * informational when no table failed and a warning otherwise, and the failed captions stay in
 * TablasFallidas for the caller.
 */
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kInformacion = QStringLiteral(
    "Generación de ficheros de datos para su traspaso a otra base de datos.\n\n"
    "Si elige la opción \"Importar fotos\", el proceso tardará más, dependiendo de la resolución de las "
    "fotos \n"
    "incluidas en la base de datos y del número de registros con foto.");

} // namespace

TFormImportacionDatosV7SQL::TFormImportacionDatosV7SQL(TContextoSitio& sitio, QWidget* parent)
    : TFormIODatosV7SQL(sitio, parent)
{
    setObjectName(QStringLiteral("FormImportacionDatosV7SQL"));
    setWindowTitle(QStringLiteral("Importación de Datos de Vorlan7 SQL"));
    setSizeGripEnabled(true);
    Label1->setText(QStringLiteral("Origen de Datos"));
    MemoInformacion->setPlainText(kInformacion);
    CBFotosSN->setText(QStringLiteral("Importar fotos"));
    CBFotosSN->setToolTip(
        QStringLiteral("Importa las fotos de los artículos, de sus cófigos de barras, etc. en formato BMP"));
    // Photos start unchecked each time the window is built, so a slow photo import is always an
    // explicit choice.
    CBFotosSN->setChecked(false);
    LabelTituloFicha->setText(QStringLiteral("Importación de Datos de Vorlan7 SQL"));
    BitBtnIniciarTraspaso->setText(QStringLiteral("Iniciar Importación"));

    auto* opciones = new QHBoxLayout();
    opciones->setContentsMargins(9, 0, 9, 0);
    CBNuevos = new QCheckBox(QStringLiteral("Actualizar sólo los nuevos"), this);
    CBNuevos->setObjectName(QStringLiteral("CBNuevos"));
    CBImportarPrecios = new QCheckBox(QStringLiteral("Incorporar Precios"), this);
    CBImportarPrecios->setObjectName(QStringLiteral("CBImportarPrecios"));
    // Prices and offers both start checked, which matches CBImportarPreciosClick: offers stay
    // enabled only while prices are checked.
    CBImportarPrecios->setChecked(true);
    CBImportarOfertas = new QCheckBox(QStringLiteral("Incorporar Ofertas"), this);
    CBImportarOfertas->setObjectName(QStringLiteral("CBImportarOfertas"));
    CBImportarOfertas->setChecked(true);
    LabelFechaImportacion = new QLabel(QStringLiteral("Ficheros generados el dia"), this);
    LabelFechaImportacion->setObjectName(QStringLiteral("LabelFechaImportacion"));
    DTPFechaImportacion = new QDateTimeEdit(this);
    DTPFechaImportacion->setObjectName(QStringLiteral("DTPFechaImportacion"));
    // The date edit is created but hidden, so only its caption shows in the options row.
    DTPFechaImportacion->setVisible(false);
    opciones->addWidget(CBNuevos);
    opciones->addWidget(CBImportarPrecios);
    opciones->addWidget(CBImportarOfertas);
    opciones->addStretch();
    opciones->addWidget(LabelFechaImportacion);
    opciones->addWidget(DTPFechaImportacion);
    // The row goes into the base window's zone between the folder and the buttons, and the stretch
    // after it keeps it at the top of that zone.
    ZonaDerivada->addLayout(opciones);
    ZonaDerivada->addStretch();

    // The \r\n splits the caption over two lines in the narrow left panel.
    LabelVerFicheroLog = new QLabel(QStringLiteral("Resúmen de la \r\nImportación"), PanelLateralIzqdo);
    LabelVerFicheroLog->setObjectName(QStringLiteral("LabelVerFicheroLog"));
    LabelVerFicheroLog->setStyleSheet(QStringLiteral("color: blue;"));
    LabelVerFicheroLog->setCursor(Qt::PointingHandCursor);
    // Labels have no click signal, so this window's eventFilter turns a mouse release on it into
    // LabelVerFicheroLogClick.
    LabelVerFicheroLog->installEventFilter(this);
    // This assumes the left panel's layout is a QVBoxLayout, and it puts the label above whatever
    // the panel already holds.
    static_cast<QVBoxLayout*>(PanelLateralIzqdo->layout())->insertWidget(0, LabelVerFicheroLog);

    BitBtnSalir->setShortcut(QKeySequence(Qt::Key_Escape)); // the cancel button
    connect(CBImportarPrecios, &QCheckBox::toggled, this,
            &TFormImportacionDatosV7SQL::CBImportarPreciosClick);
    resize(800, 320);
}

void TFormImportacionDatosV7SQL::FormShow()
{
    TFormIODatosV7SQL::FormShow();
    // TipoImportacion must be set before the window is shown. Any value other than 1 or 2 keeps
    // the generic title and the constructor's text.
    if (TipoImportacion == 1) {
        LabelTituloFicha->setText(QStringLiteral("Importación de Artículos/Precios de Vorlan7 SQL"));
        CBFotosSN->setVisible(true);
    } else if (TipoImportacion == 2) {
        LabelTituloFicha->setText(QStringLiteral("Importación de Clientes de Vorlan7 SQL"));
        MemoInformacion->setPlainText(
            QStringLiteral("Este proceso realiza la importación de Clientes de Vorlan7 SQL."));
        CBFotosSN->setVisible(false);
    }
}

void TFormImportacionDatosV7SQL::qvBotonAyudaClick()
{
    // Type 1 opens the articles and prices page. Every other value, including 0, opens the
    // customers page.
    MostrarAyuda(TipoImportacion == 1 ? QStringLiteral("importaci.ndeart.culos.precios.htm")
                                      : QStringLiteral("importaci.ndeclientes.htm"));
}

void TFormImportacionDatosV7SQL::CBImportarPreciosClick()
{
    // Unchecking prices also unchecks and disables offers, so a run never asks for offers without
    // prices.
    if (CBImportarPrecios->isChecked()) {
        CBImportarOfertas->setEnabled(true);
    } else {
        CBImportarOfertas->setChecked(false);
        CBImportarOfertas->setEnabled(false);
    }
}

bool TFormImportacionDatosV7SQL::eventFilter(QObject* o, QEvent* e)
{
    // A release on the summary label is consumed here, and every other event goes on to the base
    // window's filter.
    if (o == LabelVerFicheroLog && e->type() == QEvent::MouseButtonRelease) {
        LabelVerFicheroLogClick();
        return true;
    }
    return TFormIODatosV7SQL::eventFilter(o, e);
}

void TFormImportacionDatosV7SQL::LabelVerFicheroLogClick()
{
    // The summary the last import wrote there.
    const QString log = FicheroResumenImportacion(CarpetaTraspaso());
    // When the folder holds no summary yet, for example before the first import, the click does
    // nothing.
    if (QFileInfo::exists(log))
        QDesktopServices::openUrl(QUrl::fromLocalFile(log));
}

bool TFormImportacionDatosV7SQL::BitBtnIniciarTraspasoClick()
{
    // The base part disables both buttons and starts the busy animation; its return value is not
    // used here.
    TFormIODatosV7SQL::BitBtnIniciarTraspasoClick();
    // The list is emptied first so that it only ever holds the failures of this run.
    TablasFallidas.clear();
    TOpcionesImportacionMaestros opciones;
    opciones.TipoImportacion = TipoImportacion;
    opciones.Carpeta = CarpetaTraspaso();
    opciones.Fotos = CBFotosSN->isChecked();
    opciones.SoloNuevos = CBNuevos->isChecked();
    opciones.Precios = CBImportarPrecios->isChecked();
    opciones.Ofertas = CBImportarOfertas->isChecked();
    // Ejecutar calls this once per table, and the repaint makes each caption appear while the
    // import is still working.
    opciones.TablaImportada = [this](const QString& titulo) {
        LabelNombreFicheroGenerado->setText(titulo);
        Repintar();
    };
    // The "last file" label is shown only for the two known import types.
    if (TipoImportacion == 1 || TipoImportacion == 2) {
        LabelUltimoFicheroGenerado->setVisible(true);
        Repintar();
    }
    // The dialogs receiver lives on this stack frame, so opciones.Avisos points to it only for the
    // duration of Ejecutar.
    traspasos::TAvisosDialogos dialogos;
    opciones.Avisos = &dialogos;
    const TResultadoImportacionMaestros r = TImportacionMaestros(sitio_, std::move(opciones)).Ejecutar();
    // An empty closing text shows no message at all.
    if (!r.Fin.isEmpty())
        MostrarMensajeDlg(r.Fin, r.TablasFallidas.isEmpty() ? mtInformation : mtWarning, mbOK);
    TablasFallidas = r.TablasFallidas;
    // TerminarTraspaso brings back the buttons and stops the animation. The caption of the last
    // table is cleared after it.
    TerminarTraspaso();
    LabelNombreFicheroGenerado->clear();
    return r.Completo;
}
