/*
 * Lays out the send repetition window and runs a repeat of one earlier send. The user picks a send
 * in a lookup over the history database, and confirming it loads that record into read-only fields
 * through historico_. Iniciar Repetición takes the send number from the lookup's text, runs
 * envio_'s send with EntregarVentas as the delivery step, reports the outcome and accepts the
 * dialog. Showing the window connects the history database and opens the lookup by posting F2 to
 * it.
 */
#include "shell/resend/RepeticionEnvios.h"
#include "components/controls/GlifoAyuda.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvDBEdit.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/fb/FbStatement.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/system/VariosSistema.h"
#include "shell/resend/SentenciasRepeticion.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "transfer/tickets/InformacionEnvio.h"
#include "transfer/tickets/PanelTituloFicha.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// Sets the object name and returns the same widget, so a control is created, named and assigned in
// one expression.
template <typename T> T* con(T* w, const char* nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// Surrounding spaces are ignored; an empty or non-numeric text such as "12a" throws
// invalid_argument, which BitBtnAceptarClick shows as an error before closing.
int numeroEnvio(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' no es un valor entero válido").arg(texto).toStdString());
    return n;
}

} // namespace

void TFormRepeticionEnvios::PrepararConsultasEnvio(int numero)
{
    envio_.Tickets().RellenarSentenciasRepeticion(numero);
}

TFormRepeticionEnvios::TFormRepeticionEnvios(TContextoSitio& sitio, QWidget* parent)
    : QDialog(parent), sitio_(sitio)
{
    envio_.Abrir(); // the history database, whether or not the window is ever shown
    setObjectName(QStringLiteral("FormRepeticionEnvios"));
    setWindowTitle(QStringLiteral("Repetición de Envíos"));

    QFrame* titulo = CrearPanelTituloFicha(QStringLiteral("Repetición de Envíos"), qvBotonAyuda,
                                           LabelTituloFicha);

    LabelNumeroEnvio = con(new QLabel(QStringLiteral("Nº Envío")), "LabelNumeroEnvio");
    qvDBEditLookupBuscarEnvio = con(new TqvDBEditLookup, "qvDBEditLookupBuscarEnvio");
    // Each format entry pairs a column of SentenciaBuscarEnvios with its place in the lookup's
    // window.
    qvDBEditLookupBuscarEnvio->setSQL(SentenciaBuscarEnvios());
    qvDBEditLookupBuscarEnvio->setFormatoCampos({QStringLiteral("IDENVIOS@10@Nº Envío"),
                                                 QStringLiteral("REFERENCIA@25@Referencia"),
                                                 QStringLiteral("FECHA_ENVIO@19@Fecha de Envío")});
    // Sends of the same day told apart by their time.
    qvDBEditLookupBuscarEnvio->Formato_Fechas_Ventana = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    qvDBEditLookupBuscarEnvio->setAlignment(Qt::AlignRight);
    qvDBEditLookupBuscarEnvio->setEtiqueta1(LabelNumeroEnvio);
    // The lookup runs on the site's history transaction, on the database that FormShow connects.
    qvDBEditLookupBuscarEnvio->setDataBase(&sitio_.Conexiones.IBTransactionHistorico);
    connect(qvDBEditLookupBuscarEnvio, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            &TFormRepeticionEnvios::qvDBEditLookupBuscarEnvioConfirmarCambios);

    auto* datos = new QGridLayout;
    datos->addWidget(LabelNumeroEnvio, 0, 0);
    datos->addWidget(qvDBEditLookupBuscarEnvio, 0, 1);
    // All read-only fields show historico_.dsEnvios, so they follow whichever record MostrarEnvio
    // opened there.
    data::DataSource* ds = &historico_.dsEnvios;
    int fila = 1;
    // Adds a caption and a read-only edit on the next grid row. The caption is named "Label" plus
    // the edit's name without its first 8 characters, so qvDBEditReferencia gives LabelReferencia.
    // Amounts are right-aligned in one column, and the other fields span three.
    auto edit = [&](TqvDBEdit*& e, const char* nombre, const char* campo, const QString& texto,
                    bool importe) {
        auto* l = new QLabel(texto);
        l->setObjectName(QStringLiteral("Label") + QLatin1String(nombre).mid(8));
        e = con(new TqvDBEdit, nombre);
        e->setDataSource(ds);
        e->setDataField(QLatin1String(campo));
        e->setEtiqueta1(l);
        e->setReadOnly(true);
        if (importe)
            e->setAlignment(Qt::AlignRight);
        datos->addWidget(l, fila, 0);
        datos->addWidget(e, fila, 1, 1, importe ? 1 : 3);
        ++fila;
    };
    edit(qvDBEditReferencia, "qvDBEditReferencia", "REFERENCIA", QStringLiteral("Referencia"), false);
    // The date is a picker, not an edit, so it is laid out by hand on its own row between the
    // reference and the totals.
    auto* lf = con(new QLabel(QStringLiteral("Fecha de Envío")), "LabelFechaEnvio");
    qvDBDTPFechaEnvio = con(new TqvDBDateTimePicker, "qvDBDTPFechaEnvio");
    qvDBDTPFechaEnvio->setDataSource(ds);
    qvDBDTPFechaEnvio->setDataField(QStringLiteral("FECHA_ENVIO"));
    qvDBDTPFechaEnvio->setEtiqueta1(lf);
    qvDBDTPFechaEnvio->setReadOnly(true);
    datos->addWidget(lf, fila, 0);
    datos->addWidget(qvDBDTPFechaEnvio, fila, 1);
    ++fila;
    edit(qvDBEditTotalEfectivo, "qvDBEditTotalEfectivo", "TOTAL_EFECTIVO", QStringLiteral("Total Efectivo"),
         true);
    edit(qvDBEditTotalTarjeta, "qvDBEditTotalTarjeta", "TOTAL_TARJETA", QStringLiteral("Total Tarjeta"),
         true);
    edit(qvDBEditTotalCredito, "qvDBEditTotalCredito", "TOTAL_CREDITO", QStringLiteral("Total Crédito"),
         true);
    edit(qvDBEditTotalTickets, "qvDBEditTotalTickets", "TOTAL_TICKETS", QStringLiteral("Total Tickets"),
         true);
    edit(qvDBEditRuta, "qvDBEditRuta", "RUTA_FICHERO", QStringLiteral("Ruta del fichero"), false);
    edit(qvDBEditObservaciones, "qvDBEditObservaciones", "OBSERVACIONES", QStringLiteral("Observaciones"),
         false);
    // Column 3 takes the spare width, which only the three-column fields reach.
    datos->setColumnStretch(3, 1);

    // Iniciar Repetición is the default button, so Enter starts the repeat; Cerrar is kept from
    // becoming default.
    BitBtnAceptar = con(new QPushButton(QStringLiteral("&Iniciar Repetición")), "BitBtnAceptar");
    BitBtnAceptar->setDefault(true);
    BitBtnSalir = con(new QPushButton(QStringLiteral("&Cerrar")), "BitBtnSalir");
    BitBtnSalir->setAutoDefault(false);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnSalir);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &TFormRepeticionEnvios::BitBtnAceptarClick);
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFormRepeticionEnvios::BitBtnSalirClick);
    connect(qvBotonAyuda, &TqvBoton::clicked, this, &TFormRepeticionEnvios::qvBotonAyudaClick);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(titulo);
    raiz->addLayout(datos);
    raiz->addStretch(1);
    raiz->addLayout(botones);
    resize(560, 380);
}

TFormRepeticionEnvios::~TFormRepeticionEnvios() = default;

void TFormRepeticionEnvios::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show caused by the program runs FormShow; one the window system sends, such as a
    // restore, does not.
    if (!e->spontaneous())
        FormShow();
}

void TFormRepeticionEnvios::FormShow()
{
    PonerGlifoAyuda(qvBotonAyuda);
    try {
        // A failed connection is shown, and the lookup still gets the focus and the F2.
        sitio_.Conexiones.ConectarBDHistorico(sitio_.Parametros.RutaBDHistorico);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    // The search of sends opens as soon as the window is ready.
    qvDBEditLookupBuscarEnvio->setFocus();
    // The key is posted, not sent, so it is handled after the show has finished.
    QCoreApplication::postEvent(qvDBEditLookupBuscarEnvio,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
}

void TFormRepeticionEnvios::MostrarEnvio(int idEnvio)
{
    historico_.AbrirEnvio(idEnvio);
}

void TFormRepeticionEnvios::qvDBEditLookupBuscarEnvioConfirmarCambios(TCustomQvDBEditLookup* sender)
{
    try {
        // Only an active result with an IDENVIOS field loads a send; otherwise the fields keep the
        // record they had.
        const TqvRxMemoryData* r = sender->DataSetResultado();
        const data::Field* f = r && r->active() ? r->findField(QStringLiteral("IDENVIOS")) : nullptr;
        if (f)
            MostrarEnvio(f->asInteger());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

bool TFormRepeticionEnvios::repetir()
{
    // The send repeated is whatever number the lookup's text holds at this moment, whether or not
    // a record was loaded for it.
    envio_.Opciones().NumeroEnvio = numeroEnvio(qvDBEditLookupBuscarEnvio->text());
    // EntregarVentas gets this window as parent, the site, envio_'s tickets and the reference the
    // send passes in.
    const TResultadoEnvioVentas r = envio_.Enviar([this](const QString& referencia) {
        return EntregarVentas(this, sitio_, envio_.Tickets(), referencia);
    });
    if (r.Enviado) {
        repaint();
        // What went, not only that it went: the send, its tickets and date, the file.
        QString hecho = QStringLiteral("Repetición de envío completada");
        QString detalle = QStringLiteral("Envío %1: %2")
                              .arg(r.NumeroEnvio)
                              .arg(CuentaTraspaso(r.TicketsEnviados, QStringLiteral("ticket"),
                                                  QStringLiteral("tickets")));
        // The date comes from historico_'s query, not from the send's result; an inactive query or
        // a null date leaves it out of the message.
        const data::Field* fecha = historico_.qConsultaEnvios.active()
            ? historico_.qConsultaEnvios.findField(QStringLiteral("FECHA_ENVIO"))
            : nullptr;
        if (fecha && !fecha->value().isNull())
            detalle += QStringLiteral(" del envío del %1")
                           .arg(fecha->value().toDate().toString(QStringLiteral("dd/MM/yyyy")));
        if (!r.ArchivoEnviado.isEmpty())
            detalle += QStringLiteral(", fichero %1").arg(QDir::toNativeSeparators(r.ArchivoEnviado));
        // "\r\n" puts the headline and the detail on separate lines.
        MostrarMensajeDlg(hecho + QStringLiteral(".\r\n") + detalle + QLatin1Char('.'), mtInformation, mbOK);
        return true;
    }
    // A failure the send window showed already is not told a second time.
    if (r.Avisado)
        return false;
    // A cancel by the user, recognised by this exact Fallo text when nothing was delivered, gets a
    // message of its own; any other failure shows Fallo as it stands.
    if (!r.Entregado && r.Fallo == QStringLiteral("Envío cancelado por el usuario"))
        MostrarMensajeDlg(QStringLiteral("Repetición cancelada por el usuario"), mtWarning, mbOK);
    else
        MostrarMensajeDlg(r.Fallo, mtWarning, mbOK);
    return false;
}

void TFormRepeticionEnvios::BitBtnAceptarClick()
{
    // Repetido is reset first so a repeat that throws leaves it false. The dialog is accepted
    // after success, failure or error alike, so callers must read Repetido, not the dialog's
    // result.
    Repetido = false;
    try {
        Repetido = repetir();
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    accept();
}

void TFormRepeticionEnvios::BitBtnSalirClick()
{
    // Cerrar and Esc both end through close, the same way as the close box.
    close();
}

void TFormRepeticionEnvios::qvBotonAyudaClick()
{
    MostrarAyuda(QStringLiteral("repetici.ndeenv.os.htm"));
}

void TFormRepeticionEnvios::keyPressEvent(QKeyEvent* e)
{
    // F1 and Esc are handled before QDialog sees them; every other key goes on to QDialog.
    if (e->key() == Qt::Key_F1) {
        qvBotonAyudaClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}
