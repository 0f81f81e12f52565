#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "transfer/masters/AvisosContados.h"
#include "transfer/masters/ExportacionComun.h"
#include "transfer/masters/FicheroDibal.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/DatosTraspasos.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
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

// Switches the store's price triggers back on when the run ends, however it ends.
struct TTriggersActivos {
    bool activo = false;
    void Activar()
    {
        // On a lost connection the switch back cannot reach the database either.
        if (!activo || !DatosTraspasos || DatosTraspasos->ConexionPerdida)
            return;
        activo = false;
        try {
            DatosTraspasos->ActivarTriggers(0);
        } catch (const std::exception& e) {
            traspasos::Avisos().Fallo(e);
        }
    }
    ~TTriggersActivos() { Activar(); }
};

} // namespace

TFormImportacionDatosV7SQL::TFormImportacionDatosV7SQL(QWidget* parent) : TFormIODatosV7SQL(parent)
{
    setObjectName(QStringLiteral("FormImportacionDatosV7SQL"));
    setWindowTitle(QStringLiteral("Importación de Datos de Vorlan7 SQL"));
    setSizeGripEnabled(true);
    Label1->setText(QStringLiteral("Origen de Datos"));
    MemoInformacion->setPlainText(kInformacion);
    CBFotosSN->setText(QStringLiteral("Importar fotos"));
    CBFotosSN->setToolTip(
        QStringLiteral("Importa las fotos de los artículos, de sus cófigos de barras, etc. en formato BMP"));
    CBFotosSN->setChecked(false);
    LabelTituloFicha->setText(QStringLiteral("Importación de Datos de Vorlan7 SQL"));
    BitBtnIniciarTraspaso->setText(QStringLiteral("Iniciar Importación"));

    auto* opciones = new QHBoxLayout();
    opciones->setContentsMargins(9, 0, 9, 0);
    CBNuevos = new QCheckBox(QStringLiteral("Actualizar sólo los nuevos"), this);
    CBNuevos->setObjectName(QStringLiteral("CBNuevos"));
    CBImportarPrecios = new QCheckBox(QStringLiteral("Incorporar Precios"), this);
    CBImportarPrecios->setObjectName(QStringLiteral("CBImportarPrecios"));
    CBImportarPrecios->setChecked(true);
    CBImportarOfertas = new QCheckBox(QStringLiteral("Incorporar Ofertas"), this);
    CBImportarOfertas->setObjectName(QStringLiteral("CBImportarOfertas"));
    CBImportarOfertas->setChecked(true);
    LabelFechaImportacion = new QLabel(QStringLiteral("Ficheros generados el dia"), this);
    LabelFechaImportacion->setObjectName(QStringLiteral("LabelFechaImportacion"));
    DTPFechaImportacion = new QDateTimeEdit(this);
    DTPFechaImportacion->setObjectName(QStringLiteral("DTPFechaImportacion"));
    DTPFechaImportacion->setVisible(false);
    opciones->addWidget(CBNuevos);
    opciones->addWidget(CBImportarPrecios);
    opciones->addWidget(CBImportarOfertas);
    opciones->addStretch();
    opciones->addWidget(LabelFechaImportacion);
    opciones->addWidget(DTPFechaImportacion);
    ZonaDerivada->addLayout(opciones);
    ZonaDerivada->addStretch();

    LabelVerFicheroLog = new QLabel(QStringLiteral("Resúmen de la \r\nImportación"), PanelLateralIzqdo);
    LabelVerFicheroLog->setObjectName(QStringLiteral("LabelVerFicheroLog"));
    LabelVerFicheroLog->setStyleSheet(QStringLiteral("color: blue;"));
    LabelVerFicheroLog->setCursor(Qt::PointingHandCursor);
    LabelVerFicheroLog->installEventFilter(this);
    static_cast<QVBoxLayout*>(PanelLateralIzqdo->layout())->insertWidget(0, LabelVerFicheroLog);

    BitBtnSalir->setShortcut(QKeySequence(Qt::Key_Escape)); // the cancel button
    connect(CBImportarPrecios, &QCheckBox::toggled, this,
            &TFormImportacionDatosV7SQL::CBImportarPreciosClick);
    resize(800, 320);
}

void TFormImportacionDatosV7SQL::FormShow()
{
    TFormIODatosV7SQL::FormShow();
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
    MostrarAyuda(TipoImportacion == 1 ? QStringLiteral("importaci.ndeart.culos.precios.htm")
                                      : QStringLiteral("importaci.ndeclientes.htm"));
}

void TFormImportacionDatosV7SQL::CBImportarPreciosClick()
{
    if (CBImportarPrecios->isChecked()) {
        CBImportarOfertas->setEnabled(true);
    } else {
        CBImportarOfertas->setChecked(false);
        CBImportarOfertas->setEnabled(false);
    }
}

bool TFormImportacionDatosV7SQL::eventFilter(QObject* o, QEvent* e)
{
    if (o == LabelVerFicheroLog && e->type() == QEvent::MouseButtonRelease) {
        LabelVerFicheroLogClick();
        return true;
    }
    return TFormIODatosV7SQL::eventFilter(o, e);
}

void TFormImportacionDatosV7SQL::LabelVerFicheroLogClick()
{
    const QString log = QDir(CarpetaTraspaso()).filePath(QStringLiteral("Traspaso.log"));
    if (QFileInfo::exists(log))
        QDesktopServices::openUrl(QUrl::fromLocalFile(log));
}

bool TFormImportacionDatosV7SQL::BitBtnIniciarTraspasoClick()
{
    TFormIODatosV7SQL::BitBtnIniciarTraspasoClick();
    TablasFallidas.clear();
    const QString carpeta = CarpetaTraspaso();
    bool hecho = false;
    if (TipoImportacion == 1 || TipoImportacion == 2) {
        bool conectado = false;
        try {
            conectado = DatosTraspasos && DatosTraspasos->ConectarBDV7(ParametrosEnvio.RutaBDV7, false);
        } catch (const std::exception& e) {
            MostrarErrorBD(e);
        }
        if (conectado)
            hecho = importar(carpeta);
    }
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), false);
    TerminarTraspaso();
    LabelNombreFicheroGenerado->clear();
    return hecho;
}

bool TFormImportacionDatosV7SQL::importar(const QString& carpeta)
{
    const bool articulos = TipoImportacion == 1;
    LabelUltimoFicheroGenerado->setVisible(true);
    Repintar();
    // The price triggers come back on whatever happens from here.
    TTriggersActivos triggers;
    triggers.activo = articulos;
    const QString archivo = QDir(carpeta).filePath(articulos ? QStringLiteral("Articulos_y_Precios.zip")
                                                             : QStringLiteral("Clientes.zip"));
    auto borrarTablas = [&] {
        if (articulos)
            BorrarFicherosTabla(carpeta, TablasArticulosZIP);
        else
            BorrarFicherosTabla(carpeta, TablasClientes);
    };
    if (carpeta.isEmpty() || !QFileInfo(archivo).isFile()) {
        MostrarMensajeDlg(QStringLiteral("No se encuentra el fichero de traspaso ") + archivo, mtError, mbOK);
        return false;
    }
    // Only what this package holds is imported: no table file of an earlier one.
    borrarTablas();
    bool desempaquetado = false;
    try {
        desempaquetado = DescomprimirFichero(archivo);
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    if (!desempaquetado) {
        borrarTablas();
        MostrarMensajeDlg(QStringLiteral("No se ha podido descomprimir el fichero ") + archivo +
                              QStringLiteral(".\r\nNo se ha importado ningún dato."),
                          mtError, mbOK);
        return false;
    }

    traspasos::TAvisosContados contador;
    {
        traspasos::TEspera espera;
        const int ultima = articulos ? (CBImportarPrecios->isChecked() ? 12 : 10) : 6;
        for (int p = 1; p <= ultima; ++p) {
            const QString tabla = articulos ? TablaDeTipo(TablasArticulos, p)
                                            : TablaDeTipo(TablasClientes, p);
            const QString titulo = articulos ? TablaDeTipo(TitulosArticulos, p)
                                             : TablaDeTipo(TitulosClientes, p);
            const int antes = contador.Errores();
            DatosTraspasos->ImportarTabla(p, tabla, titulo, carpeta, CBFotosSN->isChecked(),
                                          CBNuevos->isChecked(),
                                          articulos ? CBImportarOfertas->isChecked() : true);
            if (contador.Errores() != antes)
                TablasFallidas << titulo;
            LabelNombreFicheroGenerado->setText(titulo);
            Repintar();
            if (DatosTraspasos->ConexionPerdida)
                break; // told once; every later table would fail the same way
        }
        const int antes = contador.Errores();
        triggers.Activar();
        if (contador.Errores() != antes)
            TablasFallidas << QStringLiteral("Activación de los precios");
    }
    if (ParametrosEnvio.Generar_Fichero_CSV_DIBAL) {
        const QString dibal = TDatosTraspasos::BuscarFicheroTabla(carpeta, QStringLiteral("DATOSDIBAL"));
        if (!dibal.isEmpty()) {
            try {
                CopiarFicheroBascula(dibal, ParametrosEnvio.RutaFicheroCSVDIVBAL);
            } catch (const std::exception& e) {
                MostrarError(e);
                TablasFallidas << QStringLiteral("Fichero de la báscula");
            }
        }
    }
    borrarTablas();
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), false);
    if (TablasFallidas.isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("¡¡ Actualización completada !!"), mtInformation, mbOK);
        return true;
    }
    MostrarMensajeDlg(QStringLiteral("La actualización no se ha completado.\r\nTablas con errores: ") +
                          TablasFallidas.join(QStringLiteral(", ")),
                      mtWarning, mbOK);
    return false;
}
