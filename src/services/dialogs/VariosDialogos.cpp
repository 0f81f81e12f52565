#include "services/dialogs/VariosDialogos.h"
#include "services/dialogs/DialogoAviso.h"
#include "services/dialogs/DialogoAvisoError.h"
#include "services/dialogs/DialogoConfirmarProceso.h"
#include "services/dialogs/DialogoSQL.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DbDataSet.h"
#include "platform/fb/FbError.h"
#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDebug>
#include <new>
#include <optional>
#include <vector>

using dialogos_prueba::DialogoMostrado;
using dialogos_prueba::GuionDialogos;

namespace {

// Points the module-wide window variable at the window for the length of one call.
template <class T> struct VentanaEnCurso {
    T*& variable;
    VentanaEnCurso(T*& v, T* w) : variable(v) { variable = w; }
    ~VentanaEnCurso() { variable = nullptr; }
};

// An unattended run answers before any window is built, so the jobs and the poll need no
// widget application. With no widget application at all a dialog cannot be shown either: it
// goes to the warning log and takes the unattended answer instead of aborting the process.
// A test script still sees the filled window.
std::optional<TModalResult> RespuestaSinVentana(const DialogoMostrado& dialogo)
{
    if (GuionDialogos::activo())
        return std::nullopt;
    if (TDialogosDesatendidos* desatendido = TDialogosDesatendidos::activo())
        return desatendido->mostrar(dialogo);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TDialogosDesatendidos aLaSalida([](const QString& linea) { qWarning().noquote() << linea; });
        return aLaSalida.mostrar(dialogo);
    }
    return std::nullopt;
}

// Shows a filled window modally, or hands it to the active test script (an unattended run
// never gets this far).
TModalResult Ejecutar(QDialog& ventana, DialogoMostrado dialogo)
{
    if (GuionDialogos* guion = GuionDialogos::activo())
        return guion->mostrar(std::move(dialogo));
    return ventana.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

QString MensajeDe(const std::exception& e)
{
    if (auto* bd = dynamic_cast<const fb::FbError*>(&e))
        return bd->message();
    return QString::fromUtf8(e.what());
}

QString TextoErrorPorDefecto(long codigo)
{
    return QStringLiteral("Se produjo el error: %1\r\nPor favor, contacte con Quivra Informática")
        .arg(QString::number(static_cast<qulonglong>(codigo), 16).toUpper());
}

} // namespace

bool MostrarAviso(const QString& mensajeCorto, const QString& mensajeLargo)
{
    DialogoMostrado d;
    d.ventana = QStringLiteral("TFormDialogoAvisoError");
    d.caption = QStringLiteral("Aviso");
    d.titulo = mensajeCorto;
    d.texto = mensajeLargo;
    if (const auto r = RespuestaSinVentana(d))
        return *r == mrOk;
    TFormDialogoAvisoError ventana;
    VentanaEnCurso<TFormDialogoAvisoError> enCurso(FormDialogoAvisoError, &ventana);
    ventana.setWindowTitle(d.caption);
    ventana.MensajeCorto = mensajeCorto;
    ventana.MensajeLargo = mensajeLargo;
    ventana.Preparar();
    return Ejecutar(ventana, d) == mrOk;
}

TextosAviso TextosErrorBD(long codigo, const QString& mensaje)
{
    switch (codigo) {
    case fb::isc::io_error_open:
        return {QStringLiteral("Error al abrir la Base de Datos"),
                QStringLiteral("El sistema no puede hallar la Base de Datos especificada.\r\n"
                               "Compruebe que la ruta es correcta, el fichero existe\r\n"
                               "y el usuario tiene permisos de acceso.")};
    case fb::isc::no_dup: {
        static const char* const indices[][2] = {
            {"IDXCLIENTES1", "El Código de Cliente ya está asignado"},
            {"IDXCLIENTES2", "El Nombre del Cliente ya está asignado"},
            {"IDXCLIENTES3", "El Código de Cliente ya está asignado"},
            {"IDXCLIENTES4", "El Nombre del Cliente ya está asignado"},
        };
        for (const auto& indice : indices)
            if (mensaje.contains(QLatin1String(indice[0])))
                return {QStringLiteral("Aviso"), QString::fromUtf8(indice[1])};
        return {TextoErrorPorDefecto(codigo), mensaje};
    }
    case fb::isc::unavailable:
        return {QStringLiteral("No hay acceso a la Base de Datos"),
                QStringLiteral("La base de datos no existe o \r\n"
                               "el servidor de InterBase está desactivado.")};
    case fb::isc::login:
        return {QStringLiteral("Se produjo un error"),
                QStringLiteral("La clave introducida no es correcta.\r\n"
                               "Pudiera ser que no ha dado de alta este código de caja\r\n"
                               "como un usuario normal dentro del Administrador de\r\n"
                               "Vorlan7 SQL con la misma clave de acceso que la caja.")};
    case fb::isc::except:
        return {QStringLiteral("Aviso"),
                QStringLiteral("Ya se ha realizado la apertura de esta caja.\r\n"
                               "Si desea realizar otra apertura de caja,\r\n"
                               "debe realizar previamente un cierre de la misma.")};
    case fb::isc::unique_key_violation:
        return {QStringLiteral("Clave duplicada"),
                QStringLiteral("Ya hay un registro igual al selecionado.")};
    case fb::isc::network_error:
        return {QStringLiteral("No hay acceso al equipo servidor"),
                QStringLiteral("No se ha podido establecer conexión ya que el equipo\r\n"
                               "de destino ha denegado activamente dicha conexión.\r\n"
                               "Compruebe el estado de su red y sus permisos dentro de la "
                               "misma.")};
    case fb::isc::network_read:
        return {QStringLiteral("Se ha perdido la conexión con el servidor de InterBase"),
                QStringLiteral("Se perdió la conexión con el servidor de InterBase.\r\n"
                               "Revise el equipo Servidor y compruebe que tiene\r\n"
                               "activo el servidor de InterBase. (Panel de Control/InterBase "
                               "Manager)")};
    default:
        return {TextoErrorPorDefecto(codigo), mensaje};
    }
}

void MostrarErrorBD(const std::exception& error)
{
    auto* bd = dynamic_cast<const fb::FbError*>(&error);
    if (!bd || bd->iscCode() == 0) {
        MostrarError(error);
        return;
    }
    const TextosAviso t = TextosErrorBD(bd->iscCode(), bd->message());
    MostrarAviso(t.corto, t.largo);
}

TextosAviso TextosError(const std::exception& error)
{
    // Of the platform's system-error kinds only running out of memory exists in C++; resources,
    // heap and access-violation failures have no exception here.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return {QStringLiteral("Error de sistema"),
                QStringLiteral("No hay memoria suficiente\r\r") + MensajeDe(error)};
    return {QStringLiteral("Excepción"), MensajeDe(error)};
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
        if (const auto r = RespuestaSinVentana(d))
            return *r == mrOk;
        TFormConfirmarProceso ventana;
        VentanaEnCurso<TFormConfirmarProceso> enCurso(FormConfirmarProceso, &ventana);
        ventana.setWindowTitle(caption);
        ventana.LabelMensaje->setText(SaltosParaPantalla(texto));
        ventana.Preparar();
        return Ejecutar(ventana, d) == mrOk;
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
    if (const auto r = RespuestaSinVentana(d))
        return *r == mrOk || *r == mrYes;
    TFormDialogoAviso ventana;
    VentanaEnCurso<TFormDialogoAviso> enCurso(FormDialogoAviso, &ventana);
    ventana.setWindowTitle(caption);
    ventana.MemoMensaje->setPlainText(QStringLiteral("\n") + SaltosParaPantalla(texto));
    switch (tipo) {
    case 1:
        ventana.IndiceImagen = 4;
        break;
    case 2:
        ventana.IndiceImagen = 2;
        break;
    case 3:
        ventana.IndiceImagen = 1;
        break;
    case 4:
        ventana.IndiceImagen = 2;
        break;
    default:
        ventana.IndiceImagen = 0;
        break;
    }
    ventana.BotonCancelar->setVisible(botones == 2);
    ventana.Preparar();
    const TModalResult r = Ejecutar(ventana, d);
    return r == mrOk || r == mrYes;
}

namespace {

struct BotonDlg {
    TMsgDlgBtn boton;
    const char* texto;
    QMessageBox::ButtonRole papel;
    TModalResult resultado;
};
// Spanish captions: the standard buttons would otherwise show in English.
const BotonDlg botonesDlg[] = {
    {mbYes, "&Sí", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "&Aceptar", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "&Cancelar", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "A&nular", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Reintentar", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignorar", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&Todo", QMessageBox::YesRole, mrAll},
    {mbNoToAll, "N&o a todo", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Sí a &todo", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, "A&yuda", QMessageBox::HelpRole, mrNone},
};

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
    return QApplication::applicationDisplayName();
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
    if (const auto r = RespuestaSinVentana(d))
        return *r;
    QMessageBox caja;
    caja.setWindowTitle(caption);
    caja.setText(SaltosParaPantalla(texto));
    switch (tipo) {
    case mtWarning:
        caja.setIcon(QMessageBox::Warning);
        break;
    case mtError:
        caja.setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        caja.setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        caja.setIcon(QMessageBox::Question);
        break;
    case mtCustom:
        caja.setIcon(QMessageBox::NoIcon);
        break;
    }
    std::vector<std::pair<QAbstractButton*, TModalResult>> creados;
    for (const BotonDlg& b : botonesDlg)
        if (botones & b.boton)
            creados.emplace_back(caja.addButton(QString::fromUtf8(b.texto), b.papel), b.resultado);
    if (creados.empty())
        creados.emplace_back(caja.addButton(QStringLiteral("&Aceptar"), QMessageBox::AcceptRole), mrOk);

    if (GuionDialogos* guion = GuionDialogos::activo())
        return guion->mostrar(std::move(d));

    caja.exec();
    for (const auto& [boton, resultado] : creados)
        if (boton == caja.clickedButton())
            return resultado;
    return mrCancel;
}

TModalResult MensajeDlg(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayudaContexto)
{
    return CuadroMensaje(CaptionDeTipo(tipo), texto, tipo, botones);
}

void MostrarMensajeDlg(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayudaContexto)
{
    // One system sound on this platform stands for the sound of each kind.
    if (!GuionDialogos::activo() && !TDialogosDesatendidos::activo() &&
        qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    MensajeDlg(texto, tipo, botones, ayudaContexto);
}

void MostrarSQL(QAbstractItemModel* filas, const QString& sentencia)
{
    DialogoMostrado d;
    d.ventana = QStringLiteral("TFormSQL");
    d.caption = QStringLiteral("Vista Previa"); // the window's own title
    d.texto = sentencia;
    if (RespuestaSinVentana(d))
        return;
    TFormSQL ventana;
    VentanaEnCurso<TFormSQL> enCurso(FormSQL, &ventana);
    if (!sentencia.isEmpty())
        ventana.MemoSQL->setPlainText(sentencia);
    ventana.DataSet = filas;
    ventana.Preparar();
    d.caption = ventana.windowTitle();
    Ejecutar(ventana, d);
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
