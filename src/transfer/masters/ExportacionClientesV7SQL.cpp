/*
 * Builds the customer export window and starts its run. Twelve code-range groups are laid in a
 * grid beneath the folder edit, and the photo option is kept hidden. Estado gathers every group's
 * state into one TEstadoExportacionClientes. The start handler first runs the base class's start
 * step, then passes that state with the customers flag to the shared EjecutarExportacion and keeps
 * the archive name and the failed folders and tables from the result. The closing timer is started
 * only when the result reports the file as sent, and FormShow hides the photo box again after the
 * base class's show step.
 */
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ExportacionComun.h"
#include "transfer/masters/SentenciasMaestros.h"
#include "services/settings/VariosTablas.h"
#include "services/system/VariosSistema.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

TFormExportacionClientesV7SQL::TFormExportacionClientesV7SQL(TContextoSitio& sitio, QWidget* parent)
    : TFormIODatosV7SQL(sitio, parent)
{
    setObjectName(QStringLiteral("FormExportacionClientesV7SQL"));
    const QString titulo = QStringLiteral("Exportación de Clientes de Vorlan7 SQL");
    setWindowTitle(titulo);
    LabelTituloFicha->setText(titulo);
    Label1->setText(QStringLiteral("Carpeta destino"));
    MemoInformacion->setPlainText(QStringLiteral(
        "Este proceso realiza la exportación de Clientes de Vorlan7 SQL, en ficheros XML.\n\n"
        "Se exportan los datos de: Regímenes de IVA, Carteras, Tarifas, Formas de Pago, Bancos, "
        "Clientes\n\n"
        "Se genera el fichero Clientes.zip en la carpeta indicada."));
    // FormShow hides the box again after the base class's show step, so it stays out of view
    // whichever runs last.
    CBFotosSN->setVisible(false);
    setSizeGripEnabled(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* rejilla = new QGridLayout(Panel1);
    rejilla->setContentsMargins(9, 0, 9, 0); // in line with the folder edit above
    // The customer group keeps the default code-and-name definition but replaces both pickers'
    // column formats. The from and to lists differ only in the middle field of their first entry
    // (7 against 18).
    TDefinicionRango clientes = DefinicionCodigoNombre("GroupBoxClientes", " Clientes ", "ClientesTodos",
                                                       "Todos", "ClientesDesde", "ClientesHasta", "CLIENTES");
    clientes.formatoDesde = {QStringLiteral("CODIGO@7@Código"), QStringLiteral("NOMBRE@35@Nombre")};
    clientes.formatoHasta = {QStringLiteral("CODIGO@18@Código"), QStringLiteral("NOMBRE@35@Nombre")};
    Clientes = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1, clientes);
    RegimenesIVA = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                                   DefinicionCodigoNombre("GroupBoxRegimenesIVA", " Regímenes IVA ",
                                                          "RegimenesIVATodos", "Todos", "RegimenesIVADesde",
                                                          "RegimenesIVAHasta", "REGIMENESIVA"));
    FormasPago = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                                 DefinicionCodigoNombre("GroupBoxFormasPago", " Formas Pago ",
                                                        "FormasPagoTodas", "Todas", "FormasPagoDesde",
                                                        "FormasPagoHasta", "FORMASPAGO"));
    Bancos = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                             DefinicionCodigoNombre("GroupBoxBancos", " Bancos ", "BancosTodos", "Todos",
                                                    "BancosDesde", "BancosHasta", "BANCOS"));
    Carteras = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                               DefinicionCodigoNombre("GroupBoxCarteras", " Carteras ", "CarterasTodas",
                                                      "Todas", "CarterasDesde", "CarterasHasta", "CARTERAS"));
    Tarifas = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                              DefinicionCodigoNombre("GroupBoxTarifas", " Tarifas ", "TarifasTodas", "Todas",
                                                     "TarifasDesde", "TarifasHasta", "TARIFAS"));
    TiposClientes = CrearGrupoRango(
        sitio_.Conexiones.IBTransactionV7SQL, Panel1,
        DefinicionCodigoNombre("GroupBoxTiposClientes", " Tipos Clientes ", "TiposClientesTodos", "Todos",
                               "TiposClientesDesde", "TiposClientesHasta", "TIPOSCLIENTES"));
    Zonas = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                            DefinicionCodigoNombre("GroupBoxZonas", " Zonas ", "ZonasTodas", "Todas",
                                                   "ZonasDesde", "ZonasHasta", "ZONAS"));
    Agentes = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                              DefinicionCodigoNombre("GroupBoxAgentes", " Agentes ", "AgentesTodos", "Todos",
                                                     "AgentesDesde", "AgentesHasta", "AGENTESVENTA"));
    Rutas = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1,
                            DefinicionCodigoNombre("GroupBoxRutas", " Rutas ", "RutasTodas", "Todas",
                                                   "RutasDesde", "RutasHasta", "RUTAS"));
    // The postal-code group is defined against CLIENTES like the customer group. Both of its
    // pickers, however, use the postal-code search statement and show a single postal-code column.
    TDefinicionRango cp = DefinicionCodigoNombre("GroupBoxCP", " Código Postal ", "CPTodos", "Todos",
                                                 "CPsDesde", "CPsHasta", "CLIENTES");
    cp.sqlDesde = cp.sqlHasta = SentenciaBuscarCodigosPostales();
    cp.formatoDesde = cp.formatoHasta = {QStringLiteral("CODIGOPOSTAL@6@Código postal")};
    CP = CrearGrupoRango(sitio_.Conexiones.IBTransactionV7SQL, Panel1, cp);
    GruposClientes = CrearGrupoRango(
        sitio_.Conexiones.IBTransactionV7SQL, Panel1,
        DefinicionCodigoNombre("GroupBoxGruposClientes", " Grupos Clientes ", "GruposClientesTodos", "Todos",
                               "GruposClientesDesde", "GruposClientesHasta", "GRUPOSCLIENTES"));
    // The grid order is the order of this array, and the loop bound of 12 must match its size. Row
    // is i / 6 and column is i % 6. For example, Zonas at index 7 lands on row 1, column 1:
    // Clientes to Tarifas fill the first row and TiposClientes to GruposClientes the second.
    const TGrupoRango* orden[] = {&Clientes, &RegimenesIVA,  &FormasPago, &Bancos,  &Carteras,
                                  &Tarifas,  &TiposClientes, &Zonas,      &Agentes, &Rutas,
                                  &CP,       &GruposClientes};
    for (int i = 0; i < 12; ++i)
        rejilla->addWidget(orden[i]->grupo, i / 6, i % 6);
    ZonaDerivada->addWidget(Panel1);

    // The timer is created and wired to the exit button here but not started. Only a run whose
    // result reports the file as sent starts it.
    TimerBlink = CrearTimerBlink(*this);
    ReconectarModoCommit();
    AjustarTamanoInicial(QSize(1000, 480));
}

void TFormExportacionClientesV7SQL::FormShow()
{
    // The base class's show step must come first, because the hide below has to be the last word
    // on the photo box.
    TFormIODatosV7SQL::FormShow();
    CBFotosSN->setVisible(false);
}

void TFormExportacionClientesV7SQL::qvBotonAyudaClick()
{
    MostrarAyuda(QStringLiteral("exportaci.ndeclientes.htm"));
}

// Copies each of the twelve groups' states into the field the filters read for it; CP feeds
// codigosPostales.
TEstadoExportacionClientes TFormExportacionClientesV7SQL::Estado() const
{
    TEstadoExportacionClientes e;
    e.clientes = Clientes.Estado();
    e.regimenesIVA = RegimenesIVA.Estado();
    e.formasPago = FormasPago.Estado();
    e.bancos = Bancos.Estado();
    e.carteras = Carteras.Estado();
    e.tarifas = Tarifas.Estado();
    e.tiposClientes = TiposClientes.Estado();
    e.zonas = Zonas.Estado();
    e.agentes = Agentes.Estado();
    e.rutas = Rutas.Estado();
    e.codigosPostales = CP.Estado();
    e.gruposClientes = GruposClientes.Estado();
    return e;
}

bool TFormExportacionClientesV7SQL::BitBtnIniciarTraspasoClick()
{
    // The base class's start step runs before the options are built.
    TFormIODatosV7SQL::BitBtnIniciarTraspasoClick();
    // Only the customers export is switched on. Its ranges come from Estado, and the photo flag is
    // read from the box even though the box is hidden.
    TOpcionesExportacionMaestros o;
    o.Clientes = true;
    o.RangosClientes = Estado();
    o.Fotos = CBFotosSN->isChecked();
    // The text given here is what the result label shows while the upload runs.
    const TResultadoExportacionMaestros r = EjecutarExportacion(
        *this, o, QStringLiteral("Enviando el Fichero al FTP..."));
    // The archive name and failure lists are kept on the window after the run, replacing those of
    // any earlier run.
    FicheroGenerado = r.Archivo;
    CarpetasFallidas = r.CarpetasFallidas;
    TablasFallidas = r.TablasFallidas;
    // Five seconds after a reported upload, the timer clicks the exit button.
    if (r.Enviado)
        TimerBlink->start();
    return r.Completo;
}
