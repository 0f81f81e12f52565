/*
 * Dialog that edits the settings for sending DIBAL scale CSV files: the target folder, the field
 * delimiter, a rate picked through a lookup on the V7 database, and the first line of the file. It
 * also sets which columns go into the file and in what order. The constructor builds the widgets
 * and connects the V7 database so the rate lookup can query it, and each non-spontaneous show runs
 * FormShow, which reloads everything from the send configuration INI file. Columns move between
 * the available list and the selected list through the arrow buttons or a single click, and the
 * selected list can be reordered. Aceptar validates the start line, rewrites the Bascula_Dibal
 * sections of the INI and accepts only after that succeeds. Both done and the destructor commit
 * any transaction the lookup left open.
 */
#include "shell/config/ConfiguracionEnvioBasculasDibal.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/config/SentenciasConfiguracion.h"
#include "transfer/engine/ContextoSitio.h"
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are section names in the INI file. The two list sections store one column title per key,
// from "0" to "11".
const QString kDibal = QStringLiteral("Bascula_Dibal");
const QString kTotal = QStringLiteral("Bascula_Dibal_ListBoxTotal");
const QString kSeleccionados = QStringLiteral("Bascula_Dibal_ListBoxSeleccionados");

QLabel* tituloSeccion(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setStyleSheet(
        QStringLiteral("background-color: #FF8000; color: white; font-weight: bold; padding: 2px;"));
    return l;
}

// Turning off autoDefault keeps Enter on BitBtnAceptar, which is set as the default button below,
// rather than on whichever of these buttons has focus.
QPushButton* boton(const char* nombre, const QString& texto, const QString& ayuda, QWidget* padre)
{
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(ayuda);
    b->setAutoDefault(false);
    return b;
}

// Moves the item at a row of one list to the end of the other; the same row stays selected.
void mover(QListWidget* de, QListWidget* a)
{
    const int fila = de->currentRow();
    // Nothing moves unless the current row's item is also selected.
    if (fila < 0 || !de->currentItem() || !de->currentItem()->isSelected())
        return;
    a->addItem(de->takeItem(fila)->text());
    de->setFocus();
    // The row is clamped to the new end of the list: taking row 2 of three items leaves two, and
    // row 1 becomes current.
    if (de->count() > 0)
        de->setCurrentRow(std::min(fila, de->count() - 1));
}

void moverTodas(QListWidget* de, QListWidget* a)
{
    // Taking row 0 each time keeps the original order, and the items land after any already in the
    // target list.
    while (de->count() > 0)
        a->addItem(de->takeItem(0)->text());
    a->setFocus();
    if (a->count() > 0)
        a->setCurrentRow(0);
}

} // namespace

TFormConfiguracionEnvioBasculasDibal::TFormConfiguracionEnvioBasculasDibal(TContextoSitio& sitio,
                                                                           QWidget* parent)
    : QDialog(parent), sitio_(sitio)
{
    setObjectName(QStringLiteral("FormConfiguracionEnvioBasculasDibal"));
    setWindowTitle(QStringLiteral("Configuración del fichero de básculas DIBAL"));
    auto* raiz = new QVBoxLayout(this);

    raiz->addWidget(tituloSeccion(QStringLiteral("Configuración por defecto del fichero CSV "), this));
    auto* g = new QGridLayout();
    DirectoryEditFicheroCSVDibal = new QLineEdit(this);
    DirectoryEditFicheroCSVDibal->setObjectName(QStringLiteral("DirectoryEditFicheroCSVDibal"));
    BotonDirectorio = new QToolButton(this);
    BotonDirectorio->setObjectName(QStringLiteral("BotonDirectorio"));
    BotonDirectorio->setText(QStringLiteral("..."));
    BotonDirectorio->setToolTip(
        QStringLiteral("Seleccione la carpeta donde se guardará los ficheros de envío"));
    EditCampoDelimitador = new QLineEdit(this);
    EditCampoDelimitador->setObjectName(QStringLiteral("EditCampoDelimitador"));
    EditCampoDelimitador->setMaxLength(1);
    EditCampoDelimitador->setMaximumWidth(40);
    TarifasDesde = new TqvDBEditLookup(this);
    TarifasDesde->setObjectName(QStringLiteral("TarifasDesde"));
    TarifasDesde->setSQL(SentenciaBuscarTarifasDibal());
    TarifasDesde->setFormatoCampos({QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")});
    TarifasDesde->setMaximumWidth(100);
    LabelNombreTarifa = new QLabel(this);
    LabelNombreTarifa->setObjectName(QStringLiteral("LabelNombreTarifa"));
    EditLineaInicioFichero = new QLineEdit(this);
    EditLineaInicioFichero->setObjectName(QStringLiteral("EditLineaInicioFichero"));
    EditLineaInicioFichero->setMaximumWidth(60);
    g->addWidget(new QLabel(QStringLiteral("Ruta para los ficheros de Envíos :"), this), 0, 0);
    g->addWidget(DirectoryEditFicheroCSVDibal, 0, 1, 1, 2);
    g->addWidget(BotonDirectorio, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Campo delimitador : "), this), 1, 0);
    g->addWidget(EditCampoDelimitador, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Tarifa :"), this), 2, 0);
    g->addWidget(TarifasDesde, 2, 1);
    g->addWidget(LabelNombreTarifa, 2, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Línea inicio del fichero :"), this), 3, 0);
    g->addWidget(EditLineaInicioFichero, 3, 1);
    g->setColumnStretch(2, 1);
    raiz->addLayout(g);

    raiz->addWidget(tituloSeccion(QStringLiteral("Columnas disponibles para rellenar fichero CSV"), this));
    auto* listas = new QGridLayout();
    ListBoxTotal = new QListWidget(this);
    ListBoxTotal->setObjectName(QStringLiteral("ListBoxTotal"));
    ListBoxTotal->setToolTip(QStringLiteral("Título de las columnas\r\ndisponibles."));
    ListBoxSeleccionados = new QListWidget(this);
    ListBoxSeleccionados->setObjectName(QStringLiteral("ListBoxSeleccionados"));
    ListBoxSeleccionados->setToolTip(QStringLiteral("Títulos de las columnas \r\nque se visualizarán."));
    ButtonPasaraVisualizar = boton("ButtonPasaraVisualizar", QStringLiteral(">"),
                                   QStringLiteral("Llevar columna a visualizar"), this);
    ButtonPasaraDefecto = boton("ButtonPasaraDefecto", QStringLiteral("<"),
                                QStringLiteral("Sacar columna de la visualización"), this);
    ButtonPasaraVisualizarTodas = boton("ButtonPasaraVisualizarTodas", QStringLiteral(">>"),
                                        QStringLiteral("Lleva todas las columnas para visualizar"), this);
    ButtonPasaraDefectoTodas = boton("ButtonPasaraDefectoTodas", QStringLiteral("<<"),
                                     QStringLiteral("Sacar todas la columnas de la visualización"), this);
    SpeedButtonArriba = boton("SpeedButtonArriba", QStringLiteral("▲"), QStringLiteral("Ordena las columnas"),
                              this);
    SpeedButtonAbajo = boton("SpeedButtonAbajo", QStringLiteral("▼"), QStringLiteral("Ordena las columnas"),
                             this);
    auto* centro = new QVBoxLayout();
    centro->addStretch();
    for (QPushButton* b :
         {ButtonPasaraVisualizar, ButtonPasaraDefecto, ButtonPasaraVisualizarTodas, ButtonPasaraDefectoTodas})
        centro->addWidget(b);
    centro->addStretch();
    auto* orden = new QVBoxLayout();
    orden->addStretch();
    orden->addWidget(SpeedButtonArriba);
    orden->addWidget(SpeedButtonAbajo);
    orden->addStretch();
    listas->addWidget(new QLabel(QStringLiteral("Columnas Disponibles"), this), 0, 0);
    listas->addWidget(new QLabel(QStringLiteral("Columnas a Visualizar"), this), 0, 2);
    listas->addWidget(ListBoxTotal, 1, 0);
    listas->addLayout(centro, 1, 1);
    listas->addWidget(ListBoxSeleccionados, 1, 2);
    listas->addLayout(orden, 1, 3);
    raiz->addLayout(listas, 1);

    auto* pie = new QHBoxLayout();
    btnGuardar = boton("btnGuardar", QStringLiteral("Guardar columnas"),
                       QStringLiteral("Guarda las columnas a visualizar seleccionadas en un fichero INI"),
                       this);
    btnGuardar->setVisible(false);
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    BitBtnCancelar = boton("BitBtnCancelar", QStringLiteral("&Cerrar"), QString(), this);
    pie->addWidget(btnGuardar);
    pie->addStretch();
    pie->addWidget(BitBtnAceptar);
    pie->addWidget(BitBtnCancelar);
    raiz->addLayout(pie);

    // The folder dialog starts at the current path. Cancelling returns an empty string, which
    // leaves the edit as it was.
    connect(BotonDirectorio, &QToolButton::clicked, this, [this] {
        const QString c = QFileDialog::getExistingDirectory(this, QString(),
                                                            DirectoryEditFicheroCSVDibal->text());
        if (!c.isEmpty())
            DirectoryEditFicheroCSVDibal->setText(c);
    });
    connect(ButtonPasaraVisualizar, &QPushButton::clicked, this,
            &TFormConfiguracionEnvioBasculasDibal::ButtonPasaraVisualizarClick);
    // A single click in either list moves that item to the other list, as the arrow buttons do.
    // The click makes the item current and selected, so mover's check passes.
    connect(ListBoxTotal, &QListWidget::itemClicked, this,
            &TFormConfiguracionEnvioBasculasDibal::ButtonPasaraVisualizarClick);
    connect(ButtonPasaraDefecto, &QPushButton::clicked, this,
            &TFormConfiguracionEnvioBasculasDibal::ButtonPasaraDefectoClick);
    connect(ListBoxSeleccionados, &QListWidget::itemClicked, this,
            &TFormConfiguracionEnvioBasculasDibal::ButtonPasaraDefectoClick);
    connect(ButtonPasaraVisualizarTodas, &QPushButton::clicked, this,
            &TFormConfiguracionEnvioBasculasDibal::ButtonPasaraVisualizarTodasClick);
    connect(ButtonPasaraDefectoTodas, &QPushButton::clicked, this,
            &TFormConfiguracionEnvioBasculasDibal::ButtonPasaraDefectoTodasClick);
    connect(SpeedButtonArriba, &QPushButton::clicked, this,
            &TFormConfiguracionEnvioBasculasDibal::SpeedButtonArribaClick);
    connect(SpeedButtonAbajo, &QPushButton::clicked, this,
            &TFormConfiguracionEnvioBasculasDibal::SpeedButtonAbajoClick);
    // The lambda discards BitBtnAceptarClick's result; on failure the dialog simply stays open,
    // because accept is called only on success.
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { BitBtnAceptarClick(); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Only a confirmed change in the lookup refreshes the rate's name label.
    connect(TarifasDesde, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            [this](TCustomQvDBEditLookup*) { TarifasDesdeConfirmarCambios(); });

    // The rate lookup searches the Vorlan7 SQL database.
    try {
        // A connection failure is shown but does not stop construction, and the lookup is still
        // bound to the transaction below.
        sitio_.Conexiones.ConectarBDV7(QString());
        sitio_.Conexiones.ConectarBDV7(sitio_.Parametros.RutaBDV7);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    TarifasDesde->setDataBase(&sitio_.Conexiones.IBTransactionV7SQL);
    resize(620, 520);
}

TFormConfiguracionEnvioBasculasDibal::~TFormConfiguracionEnvioBasculasDibal()
{
    terminarTransaccion();
}

void TFormConfiguracionEnvioBasculasDibal::terminarTransaccion()
{
    // The lookup's reads leave the connection open but no transaction pending.
    try {
        // Committing only when a transaction is open makes a second call, from the destructor
        // after done, do nothing.
        if (sitio_.Conexiones.IBTransactionV7SQL.inTransaction())
            sitio_.Conexiones.IBTransactionV7SQL.commit();
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

void TFormConfiguracionEnvioBasculasDibal::done(int r)
{
    // accept, reject and closing with Escape all end in done, so the commit runs however the
    // dialog closes.
    terminarTransaccion();
    QDialog::done(r);
}

void TFormConfiguracionEnvioBasculasDibal::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events from the window system, such as restoring a minimized window, are spontaneous
    // and skipped. Only an explicit show reloads the INI and discards unsaved edits.
    if (!e->spontaneous())
        FormShow();
}

void TFormConfiguracionEnvioBasculasDibal::FormShow()
{
    // Emptying the lists first keeps a repeated show from duplicating columns.
    ListBoxTotal->clear();
    ListBoxSeleccionados->clear();
    try {
        const ini::IniFile f(FicheroConfiguracionEnvios());
        // Missing keys fall back to ";", "00", "Tarifa 00" and "1", while the path is read without
        // a default.
        DirectoryEditFicheroCSVDibal->setText(f.readString(kDibal, QStringLiteral("RutaFicheroCSVDIVBAL")));
        EditCampoDelimitador->setText(
            f.readString(kDibal, QStringLiteral("CampoDelimitador"), QStringLiteral(";")));
        TarifasDesde->setText(f.readString(kDibal, QStringLiteral("Tarifa"), QStringLiteral("00")));
        LabelNombreTarifa->setText(
            f.readString(kDibal, QStringLiteral("NombreTarifa"), QStringLiteral("Tarifa 00")));
        EditLineaInicioFichero->setText(
            f.readString(kDibal, QStringLiteral("LineaInicioFichero"), QStringLiteral("1")));
        // Keys 0 to 11 of each list section are read and empty values are skipped, so a gap in the
        // keys simply closes up.
        for (const auto& [seccion, lista] :
             {std::pair{kTotal, ListBoxTotal}, std::pair{kSeleccionados, ListBoxSeleccionados}})
            for (int i = 0; i < 12; ++i) {
                const QString v = f.readString(seccion, QString::number(i));
                if (!v.isEmpty())
                    lista->addItem(v);
            }
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    // The built-in ColumnasDibal titles are offered, all on the available side, only when both
    // lists ended up empty. That happens when nothing was saved or the read failed early.
    if (ListBoxTotal->count() == 0 && ListBoxSeleccionados->count() == 0)
        for (const char* c : ColumnasDibal)
            ListBoxTotal->addItem(QLatin1String(c));
    ListBoxTotal->setFocus();
    if (ListBoxTotal->count() > 0)
        ListBoxTotal->setCurrentRow(0);
}

void TFormConfiguracionEnvioBasculasDibal::TarifasDesdeConfirmarCambios()
{
    TqvRxMemoryData* r = TarifasDesde->DataSetResultado();
    // The label changes only when the lookup's result set is active and has a NOMBRE field.
    // Otherwise it keeps the previous name, which Aceptar then saves as it is.
    if (r && r->active() && r->findField(QStringLiteral("NOMBRE")))
        LabelNombreTarifa->setText(r->fieldByName(QStringLiteral("NOMBRE"))->asString());
}

void TFormConfiguracionEnvioBasculasDibal::ButtonPasaraVisualizarClick()
{
    mover(ListBoxTotal, ListBoxSeleccionados);
}

void TFormConfiguracionEnvioBasculasDibal::ButtonPasaraDefectoClick()
{
    mover(ListBoxSeleccionados, ListBoxTotal);
}

void TFormConfiguracionEnvioBasculasDibal::ButtonPasaraVisualizarTodasClick()
{
    moverTodas(ListBoxTotal, ListBoxSeleccionados);
}

void TFormConfiguracionEnvioBasculasDibal::ButtonPasaraDefectoTodasClick()
{
    moverTodas(ListBoxSeleccionados, ListBoxTotal);
}

void TFormConfiguracionEnvioBasculasDibal::SpeedButtonArribaClick()
{
    const int fila = ListBoxSeleccionados->currentRow();
    // Row 0 cannot move up, and -1 means no row is current.
    if (fila <= 0)
        return;
    // Taking the item and inserting it one row higher swaps it with the item above, and the moved
    // item stays current.
    ListBoxSeleccionados->insertItem(fila - 1, ListBoxSeleccionados->takeItem(fila));
    ListBoxSeleccionados->setCurrentRow(fila - 1);
}

void TFormConfiguracionEnvioBasculasDibal::SpeedButtonAbajoClick()
{
    const int fila = ListBoxSeleccionados->currentRow();
    // The last row cannot move down; with four items, only rows 0 to 2 can.
    if (fila < 0 || fila >= ListBoxSeleccionados->count() - 1)
        return;
    ListBoxSeleccionados->insertItem(fila + 1, ListBoxSeleccionados->takeItem(fila));
    ListBoxSeleccionados->setCurrentRow(fila + 1);
}

// Returns false, leaving the dialog open, when validation or saving fails; a failed validation
// writes nothing.
bool TFormConfiguracionEnvioBasculasDibal::BitBtnAceptarClick()
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 3 " passes, while "0", "-2" or "abc" fail.
    const int linea = EditLineaInicioFichero->text().trimmed().toInt(&ok);
    if (!ok || linea < 1) {
        MostrarMensajeDlg(
            QStringLiteral("La línea de inicio del fichero debe ser un número entero mayor o igual que 1."),
            mtWarning, mbOK);
        EditLineaInicioFichero->setFocus();
        return false;
    }
    try {
        ini::IniFile f(FicheroConfiguracionEnvios());
        f.writeString(kDibal, QStringLiteral("CampoDelimitador"), EditCampoDelimitador->text());
        f.writeString(kDibal, QStringLiteral("Tarifa"), TarifasDesde->text());
        f.writeString(kDibal, QStringLiteral("NombreTarifa"), LabelNombreTarifa->text());
        // The number is written in canonical form, so "03" is saved as "3".
        f.writeString(kDibal, QStringLiteral("LineaInicioFichero"), QString::number(linea));
        f.writeString(kDibal, QStringLiteral("RutaFicheroCSVDIVBAL"), DirectoryEditFicheroCSVDibal->text());
        // All twelve keys of both list sections are blanked first, so a list shorter than last
        // time leaves no stale titles. Saving 3 columns after 5 clears keys 3 and 4.
        for (const QString& seccion : {kSeleccionados, kTotal})
            for (int i = 0; i < 12; ++i)
                f.writeString(seccion, QString::number(i), QString());
        // Only the first 12 items of each list are written, matching the 12 keys that FormShow
        // reads.
        for (const auto& [seccion, lista] :
             {std::pair{kSeleccionados, ListBoxSeleccionados}, std::pair{kTotal, ListBoxTotal}})
            for (int i = 0; i < lista->count() && i < 12; ++i)
                f.writeString(seccion, QString::number(i), lista->item(i)->text());
        // An exception from any write or from save shows its text and keeps the dialog open.
        f.save();
    } catch (const std::exception& e) {
        MostrarMensajeDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        return false;
    }
    // accept runs only after a successful save and goes through done, which commits the lookup's
    // transaction.
    accept();
    return true;
}
