#include "services/dialogs/VariosDialogos.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/dialogs/VentanasDialogo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DbDataSet.h"
#include "platform/error/TextosError.h"
#include "platform/fb/FbError.h"
#include <QCoreApplication>
#include <QDebug>

using dialogos_prueba::DialogoMostrado;
using dialogos_prueba::GuionDialogos;

namespace {

TVentanasDialogo* ventanasInstaladas = nullptr;

bool HayPantalla()
{
    return ventanasInstaladas && QCoreApplication::instance() &&
        QCoreApplication::instance()->inherits("QApplication");
}

// An unattended run answers before any window is built, so the jobs and the poll need no
// widget application. With no windows to show (a core application) a test script still
// answers; otherwise the dialog goes to the warning log and takes the unattended answer
// instead of aborting the process. An unattended run with a person at the screen (job "2"'s
// send window) writes the box to the log, then shows it.
TModalResult Mostrar(DialogoMostrado d, QAbstractItemModel* filas = nullptr)
{
    GuionDialogos* guion = GuionDialogos::activo();
    TDialogosDesatendidos* desatendido = TDialogosDesatendidos::activo();
    const bool conVentanas = desatendido && desatendido->conVentanas() && HayPantalla();
    if (!guion && desatendido && !conVentanas)
        return desatendido->mostrar(d);
    if (conVentanas)
        desatendido->anotar(d); // written, then shown
    if (HayPantalla())
        return ventanasInstaladas->Mostrar(d, filas);
    if (guion)
        return guion->mostrar(std::move(d));
    TDialogosDesatendidos aLaSalida([](const QString& linea) { qWarning().noquote() << linea; });
    return aLaSalida.mostrar(d);
}

} // namespace

bool MostrarAviso(const QString& mensajeCorto, const QString& mensajeLargo)
{
    DialogoMostrado d;
    d.ventana = QStringLiteral("TFormDialogoAvisoError");
    d.caption = QStringLiteral("Aviso");
    d.titulo = mensajeCorto;
    d.texto = mensajeLargo;
    return Mostrar(d) == mrOk;
}

void MostrarErrorBD(const std::exception& error)
{
    auto* bd = dynamic_cast<const fb::FbError*>(&error);
    if (!bd || bd->iscCode() == 0) {
        MostrarError(error);
        return;
    }
    const TextosAviso t = TextosErrorBD(*bd);
    MostrarAviso(t.corto, t.largo);
}

void MostrarError(const std::exception& error)
{
    const TextosAviso t = TextosError(error);
    MostrarAviso(t.corto, t.largo);
}

bool ConfirmarProceso(const QString& caption, const QString& texto)
{
    try {
        DialogoMostrado d;
        d.ventana = QStringLiteral("TFormConfirmarProceso");
        d.caption = caption;
        d.texto = texto;
        return Mostrar(d) == mrOk;
    } catch (const dialogos_prueba::DialogoInesperado&) {
        throw;
    } catch (...) {
        return false; // a question that cannot be asked is not a yes
    }
}

bool MostrarMensajeAviso(const QString& caption, const QString& texto, int tipo, int botones)
{
    DialogoMostrado d;
    d.ventana = QStringLiteral("TFormDialogoAviso");
    d.caption = caption;
    d.texto = texto;
    d.tipo = tipo;
    d.botones = unsigned(botones);
    const TModalResult r = Mostrar(d);
    return r == mrOk || r == mrYes;
}

namespace {

QString CaptionDeTipo(TMsgDlgType tipo)
{
    switch (tipo) {
    case mtWarning:
        return QStringLiteral("Advertencia");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Información");
    case mtConfirmation:
        return QStringLiteral("Confirmación");
    case mtCustom:
        break;
    }
    return QCoreApplication::applicationName(); // the program sets no other display name
}

} // namespace

TModalResult CuadroMensaje(const QString& caption, const QString& texto, TMsgDlgType tipo,
                           TMsgDlgButtons botones)
{
    DialogoMostrado d;
    d.ventana = QStringLiteral("MensajeDlg");
    d.caption = caption;
    d.texto = texto;
    d.tipo = int(tipo);
    d.botones = botones;
    return Mostrar(d);
}

TModalResult MensajeDlg(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayudaContexto)
{
    return CuadroMensaje(CaptionDeTipo(tipo), texto, tipo, botones);
}

void MostrarMensajeDlg(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayudaContexto)
{
    // One system sound on this platform stands for the sound of each kind.
    if (!GuionDialogos::activo() && !TDialogosDesatendidos::activo() && HayPantalla())
        ventanasInstaladas->Pitido();
    MensajeDlg(texto, tipo, botones, ayudaContexto);
}

void MostrarSQL(QAbstractItemModel* filas, const QString& sentencia)
{
    DialogoMostrado d;
    d.ventana = QStringLiteral("TFormSQL");
    d.caption = QStringLiteral("Vista Previa"); // the window's own title
    d.texto = sentencia;
    Mostrar(d, filas);
}

void MostrarSQL(data::DataSet* dataset)
{
    QString sentencia;
    if (auto* bd = qobject_cast<data::DbDataSet*>(dataset))
        sentencia = bd->selectSql();
    else if (auto* cliente = qobject_cast<data::ClientDataSet*>(dataset))
        sentencia = cliente->commandText();
    data::DataSetModel filas(dataset);
    MostrarSQL(dataset ? &filas : nullptr, sentencia);
}

TVentanasDialogo::~TVentanasDialogo() = default;

void TVentanasDialogo::Instalar(TVentanasDialogo* ventanas)
{
    ventanasInstaladas = ventanas;
}

TVentanasDialogo* TVentanasDialogo::Instaladas()
{
    return ventanasInstaladas;
}
