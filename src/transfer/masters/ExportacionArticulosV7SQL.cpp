/*
 * Builds the dialog that exports articles, prices and related master tables to XML files. It adds
 * ten range groups and a last-send date to the inherited form, and keeps that date in the site's
 * shared parameters. The constructor lays out the widgets and ties the date edit to
 * sitio_.Parametros.FechaUltimoEnvio; FormShow shows the photos option and re-reads the date. On
 * start, BitBtnIniciarTraspasoClick gathers the ranges and the photos choice through Estado and
 * passes them to EjecutarExportacion. It then keeps the results in members and starts the blink
 * timer only when the file was sent.
 */
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionComun.h"
#include "transfer/masters/SentenciasMaestros.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/ContextoSitio.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Lookup columns in the form COLUMN@width@caption, given only to the article range.
const QStringList kFormatoArticulos = {QStringLiteral("CODIGO@18@Código"),
                                       QStringLiteral("NOMBRE@35@Nombre")};

} // namespace

TFormExportacionArticulosV7SQL::TFormExportacionArticulosV7SQL(TContextoSitio& sitio, QWidget* parent)
    : TFormIODatosV7SQL(sitio, parent)
{
    setObjectName(QStringLiteral("FormExportacionArticulosV7SQL"));
    const QString titulo = QStringLiteral("Exportación de Artículos/Precios de Vorlan7 SQL");
    setWindowTitle(titulo);
    LabelTituloFicha->setText(titulo);
    Label1->setText(QStringLiteral("Carpeta destino"));
    MemoInformacion->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoInformacion->setPlainText(QStringLiteral(
        "\nEste proceso realiza la exportación de Artículos y Precios de Vorlan7 SQL, en ficheros XML.\n"
        "Si elige la opción \"Exportar fotos\", el proceso tardará más y se creará una subcarpeta \"Fotos\" "
        "con las fotos de los productos en formato BMP.\n"
        "- No se traspasa la información de los campos de observaciones, notas, etc.\n"
        "Se exportan los datos de: Familias de Artículos, Tipos de IVA, Gamas, Artículos, Marcas, Tarifas, \n"
        "Fabricantes, Enlaces Artículos/Tarifas, Precios de Artículos."));
    setSizeGripEnabled(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* rejilla = new QGridLayout(Panel1);
    rejilla->setContentsMargins(9, 0, 9, 0); // in line with the folder edit above
    // Every range group does its lookups through the V7SQL transaction of the site's connections
    // and sits inside Panel1.
    Articulos = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                                DefinicionCodigoNombre("GroupBoxArticulos", " Artículos ", "ArticulosTodos",
                                                       "Todos", "ArticulosDesde", "ArticulosHasta",
                                                       "ARTICULOS", kFormatoArticulos));
    Familias = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                               DefinicionCodigoNombre("GroupBoxFamilias", " Familias", "FamiliasTodas",
                                                      "Todas", "FamiliasDesde", "FamiliasHasta",
                                                      "FAMILIASARTICULOS"));
    Fabricantes = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                                  DefinicionCodigoNombre("GroupBoxFabricantes", " Fabricantes",
                                                         "FabricantesTodos", "Todos", "FabricantesDesde",
                                                         "FabricantesHasta", "FABRICANTES"));
    Gamas = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                            DefinicionCodigoNombre("GroupBoxGamas", " Gamas ", "GamasTodas", "Todas",
                                                   "GamasDesde", "GamasHasta", "GAMAS"));
    // Intervals have no code/name pair, so their definition is written out in full: separate DESDE
    // and HASTA lookups built by SentenciaBuscarIntervalo, each showing one column seven wide.
    Intervalos = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                                 {"GroupBoxIntervalos",
                                  " Intervalos ",
                                  "IntervalosTodos",
                                  "Todos",
                                  "IntervalosDesde",
                                  "IntervalosHasta",
                                  SentenciaBuscarIntervalo(QStringLiteral("DESDE")),
                                  SentenciaBuscarIntervalo(QStringLiteral("HASTA")),
                                  {QStringLiteral("DESDE@7@Desde")},
                                  {QStringLiteral("HASTA@7@Hasta")}});
    Marcas = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                             DefinicionCodigoNombre("GroupBoxMarcas", " Marcas ", "MarcasTodas", "Todas",
                                                    "MarcasDesde", "MarcasHasta", "MARCAS"));
    Tarifas = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                              DefinicionCodigoNombre("GroupBoxTarifas", " Tarifas ", "TarifasTodas", "Todos",
                                                     "TarifasDesde", "TarifasHasta", "TARIFAS"));
    IVAs = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                           DefinicionCodigoNombre("GroupBoxTablaIVA", "Tipo IVA", "TablaIVAsTodos", "Todos",
                                                  "IVASDesde", "IVASHasta", "TABLAIVA"));
    GruposFamilias = CrearGrupoRango(
        sitio_.Conexiones.IBTransactionV7SQL, Panel1,
        DefinicionCodigoNombre("GroupBox1", "Grupos Familias ", "GruposFamiliasTodos", "Todos",
                               "GruposFamiliasDesde", "GruposFamiliasHasta", "GRUPOSFAMILIAS"));
    Actividades = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                                  DefinicionCodigoNombre("GroupBoxActividades", " Actividades ",
                                                         "ActividadesTodas", "Todas", "ActividadesDesde",
                                                         "ActividadesHasta", "ACTIVIDADESARTICULOS"));
    // The order of this array fixes the on-screen position of each group.
    const TGrupoRango* orden[] = {&Articulos, &Actividades, &GruposFamilias, &Familias, &Gamas,
                                  &Marcas,    &Fabricantes, &IVAs,           &Tarifas,  &Intervalos};
    // The groups are placed row by row, five to a row: i / 5 is the row and i % 5 the column. So
    // Articulos sits at (0,0), Gamas at (0,4) and Intervalos at (1,4); the loop bound matches the
    // ten entries of orden.
    for (int i = 0; i < 10; ++i)
        rejilla->addWidget(orden[i]->grupo, i / 5, i % 5);

    auto* fecha = new QHBoxLayout();
    Label2 = new QLabel(QStringLiteral("Fecha Último Envío"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    DateTimeUltimaFecha = new QDateTimeEdit(Panel1);
    DateTimeUltimaFecha->setObjectName(QStringLiteral("DateTimeUltimaFecha"));
    DateTimeUltimaFecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    DateTimeUltimaFecha->setCalendarPopup(true);
    DateTimeUltimaFecha->setMinimumWidth(150);
    CheckBox1 = new QCheckBox(QStringLiteral(" Todo"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    fecha->addWidget(Label2);
    fecha->addWidget(DateTimeUltimaFecha);
    fecha->addWidget(CheckBox1);
    fecha->addStretch();
    // The date row goes on row 2, below both rows of groups, and spans all five columns.
    rejilla->addLayout(fecha, 2, 0, 1, 5);
    ZonaDerivada->addWidget(Panel1);

    TimerBlink = CrearTimerBlink(*this);
    connect(CheckBox1, &QCheckBox::toggled, DateTimeUltimaFecha, &QWidget::setDisabled);
    // Every edit of the date is written straight into the shared parameters, which Estado reads
    // instead of the widget.
    connect(DateTimeUltimaFecha, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& f) { sitio_.Parametros.FechaUltimoEnvio = f; });

    // Commit mode for the export's reads.
    ReconectarModoCommit();
    // Setting the date here fires the handler above, which writes the same value back to the
    // parameters.
    DateTimeUltimaFecha->setDateTime(sitio_.Parametros.FechaUltimoEnvio);
    AjustarTamanoInicial(QSize(900, 560));
}

void TFormExportacionArticulosV7SQL::FormShow()
{
    // The base show runs first. The date is then reloaded on every show, so the edit matches the
    // shared parameter.
    TFormIODatosV7SQL::FormShow();
    CBFotosSN->setVisible(true);
    DateTimeUltimaFecha->setDateTime(sitio_.Parametros.FechaUltimoEnvio);
}

void TFormExportacionArticulosV7SQL::qvBotonAyudaClick()
{
    MostrarAyuda(QStringLiteral("exportaci.ndeart.culos.precios.htm"));
}

TEstadoExportacionArticulos TFormExportacionArticulosV7SQL::Estado() const
{
    TEstadoExportacionArticulos e;
    e.articulos = Articulos.Estado();
    e.familias = Familias.Estado();
    e.fabricantes = Fabricantes.Estado();
    e.gamas = Gamas.Estado();
    e.intervalos = Intervalos.Estado();
    e.marcas = Marcas.Estado();
    e.tarifas = Tarifas.Estado();
    e.ivas = IVAs.Estado();
    e.gruposFamilias = GruposFamilias.Estado();
    e.actividades = Actividades.Estado();
    e.todo = CheckBox1->isChecked();
    e.fechaUltimoEnvio = sitio_.Parametros.FechaUltimoEnvio;
    return e;
}

bool TFormExportacionArticulosV7SQL::BitBtnIniciarTraspasoClick()
{
    // The base class's start step runs before the options are gathered.
    TFormIODatosV7SQL::BitBtnIniciarTraspasoClick();
    TOpcionesExportacionMaestros o;
    o.RangosArticulos = Estado();
    o.Fotos = CBFotosSN->isChecked();
    // The text passed here is the status shown while the file goes to the stores.
    const TResultadoExportacionMaestros r = EjecutarExportacion(
        *this, o, QStringLiteral("Enviando el Fichero al FTP de todas las Tiendas..."));
    // The generated file and the lists of failed folders and failed tables stay on the form after
    // the run.
    FicheroGenerado = r.Archivo;
    CarpetasFallidas = r.CarpetasFallidas;
    TablasFallidas = r.TablasFallidas;
    // The blink timer starts only when the file was sent. The method's result is Completo, which
    // is reported separately from Enviado.
    if (r.Enviado)
        TimerBlink->start();
    return r.Completo;
}
