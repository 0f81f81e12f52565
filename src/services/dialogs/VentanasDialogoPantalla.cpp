/*
 * Puts the program's dialog windows on screen. TVentanasPantalla is installed once by
 * InstalarVentanasDialogoPantalla and picks a builder by the window name in the DialogoMostrado;
 * any name it does not know becomes a QMessageBox. Each builder fills its window and points the
 * matching module-wide form variable at it for the call. It then either lets the active test
 * script answer or runs the window modally. While any builder runs, a TVentanasApartadas hides the
 * non-modal stay-on-top windows and shows them again when Mostrar returns.
 */
#include "services/dialogs/VentanasDialogoPantalla.h"
#include "services/dialogs/DialogoAviso.h"
#include "services/dialogs/DialogoAvisoError.h"
#include "services/dialogs/DialogoConfirmarProceso.h"
#include "services/dialogs/DialogoSQL.h"
#include "services/dialogs/VentanasDialogo.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <vector>

using dialogos_prueba::DialogoMostrado;
using dialogos_prueba::GuionDialogos;

namespace {

// Points the module-wide window variable at the window for the length of one call.
template <class T> struct VentanaEnCurso {
    // Bound to the module-wide pointer itself, not a copy, so the destructor resets the same
    // variable the constructor set.
    T*& variable;
    VentanaEnCurso(T*& v, T* w) : variable(v) { variable = w; }
    // Runs on every exit, exceptions included, so the variable never keeps pointing at a window
    // whose stack frame is gone.
    ~VentanaEnCurso() { variable = nullptr; }
};

// Shows a filled window modally, or hands it to the active test script.
TModalResult Ejecutar(QDialog& ventana, const DialogoMostrado& dialogo)
{
    // With a script active, the window is built and filled but never shown, and the script's
    // answer is returned as is.
    if (GuionDialogos* guion = GuionDialogos::activo())
        return guion->mostrar(dialogo);
    // Only Accepted maps to mrOk; any other exec result, closing from the title bar included, is
    // mrCancel.
    return ventana.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// caption goes to the title bar, titulo to the short message and texto to the long one; Preparar
// runs only after all three are set.
TModalResult AvisoError(const DialogoMostrado& d)
{
    TFormDialogoAvisoError ventana;
    VentanaEnCurso<TFormDialogoAvisoError> enCurso(FormDialogoAvisoError, &ventana);
    ventana.setWindowTitle(d.caption);
    ventana.MensajeCorto = d.titulo;
    ventana.MensajeLargo = d.texto;
    ventana.Preparar();
    return Ejecutar(ventana, d);
}

TModalResult Confirmar(const DialogoMostrado& d)
{
    TFormConfirmarProceso ventana;
    VentanaEnCurso<TFormConfirmarProceso> enCurso(FormConfirmarProceso, &ventana);
    ventana.setWindowTitle(d.caption);
    ventana.LabelMensaje->setText(SaltosParaPantalla(d.texto));
    ventana.Preparar();
    return Ejecutar(ventana, d);
}

TModalResult Aviso(const DialogoMostrado& d)
{
    TFormDialogoAviso ventana;
    VentanaEnCurso<TFormDialogoAviso> enCurso(FormDialogoAviso, &ventana);
    ventana.setWindowTitle(d.caption);
    ventana.MemoMensaje->setPlainText(QStringLiteral("\n") + SaltosParaPantalla(d.texto));
    // tipo picks the image index: 1 gives 4, 2 and 4 give 2, 3 gives 1, and any other value, 0
    // included, gives 0.
    switch (d.tipo) {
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
    // Cancel shows only when botones is exactly 2; any other value leaves it hidden.
    ventana.BotonCancelar->setVisible(d.botones == 2);
    ventana.Preparar();
    return Ejecutar(ventana, d);
}

// One row of the button table: the TMsgDlgBtn bit tested in d.botones, its caption, the role
// QMessageBox lays it out by, and the result returned when it is clicked.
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

TModalResult Caja(const DialogoMostrado& d)
{
    QMessageBox caja;
    caja.setWindowTitle(d.caption);
    caja.setText(SaltosParaPantalla(d.texto));
    // A tipo outside these five cases leaves the box's icon unset.
    switch (TMsgDlgType(d.tipo)) {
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
    // Buttons are created in table order, so with mbYes|mbNo the Sí button is created before No;
    // each pair records the result that its button stands for.
    std::vector<std::pair<QAbstractButton*, TModalResult>> creados;
    for (const BotonDlg& b : botonesDlg)
        if (d.botones & b.boton)
            creados.emplace_back(caja.addButton(QString::fromUtf8(b.texto), b.papel), b.resultado);
    // When botones has none of the table's bits, the box still gets one Aceptar button answering
    // mrOk, so it can always be closed.
    if (creados.empty())
        creados.emplace_back(caja.addButton(QStringLiteral("&Aceptar"), QMessageBox::AcceptRole), mrOk);

    // The box is fully built, but a script answers from d alone and none of the created buttons is
    // consulted.
    if (GuionDialogos* guion = GuionDialogos::activo())
        return guion->mostrar(d);
    caja.exec();
    // The clicked button is matched back to its result; when clickedButton matches none of them,
    // the answer is mrCancel.
    for (const auto& [boton, resultado] : creados)
        if (boton == caja.clickedButton())
            return resultado;
    return mrCancel;
}

// d is taken by value because its caption is overwritten with the window's own title after
// Preparar, before the script or exec sees it.
TModalResult Sql(DialogoMostrado d, QAbstractItemModel* filas)
{
    TFormSQL ventana;
    VentanaEnCurso<TFormSQL> enCurso(FormSQL, &ventana);
    // An empty texto keeps whatever SQL the window starts with.
    if (!d.texto.isEmpty())
        ventana.MemoSQL->setPlainText(d.texto);
    ventana.DataSet = filas;
    ventana.Preparar();
    d.caption = ventana.windowTitle();
    return Ejecutar(ventana, d);
}

// The windows that stay above the others while a run works (the wait window, the ZIP progress
// window: shown without being modal) would cover a box opened meanwhile, its text and its
// buttons too, and the run would look hung. They step aside while the box is open and come
// back as they were once it is closed.
class TVentanasApartadas {
public:
    // Only visible, stay-on-top, non-modal top-level widgets that are not QDialogs are hidden, so
    // dialogs and modal windows stay where they are.
    TVentanasApartadas()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) &&
                w->windowModality() == Qt::NonModal && !qobject_cast<QDialog*>(w)) {
                // A QPointer is kept, so a window deleted while the box is open is skipped instead
                // of being shown again.
                apartadas_.emplace_back(w);
                w->hide();
            }
    }
    ~TVentanasApartadas()
    {
        bool vuelta = false;
        for (const QPointer<QWidget>& w : apartadas_)
            if (w) {
                w->show();
                vuelta = true;
            }
        // The run goes on without returning to the event loop: they paint now.
        if (vuelta)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    TVentanasApartadas(const TVentanasApartadas&) = delete;
    TVentanasApartadas& operator=(const TVentanasApartadas&) = delete;

private:
    std::vector<QPointer<QWidget>> apartadas_;
};

class TVentanasPantalla : public TVentanasDialogo {
public:
    // The TVentanasApartadas is built before any window and destroyed after the chosen builder
    // returns, so the hidden windows come back only once the modal window has closed.
    TModalResult Mostrar(const DialogoMostrado& d, QAbstractItemModel* filas) override
    {
        TVentanasApartadas apartadas;
        if (d.ventana == QLatin1String("TFormDialogoAvisoError"))
            return AvisoError(d);
        if (d.ventana == QLatin1String("TFormConfirmarProceso"))
            return Confirmar(d);
        if (d.ventana == QLatin1String("TFormDialogoAviso"))
            return Aviso(d);
        if (d.ventana == QLatin1String("TFormSQL"))
            return Sql(d, filas);
        // Any unrecognised name, an empty one included, falls through to the message box.
        return Caja(d);
    }
    void Pitido() override { QApplication::beep(); }
};

} // namespace

void InstalarVentanasDialogoPantalla()
{
    // This is a function-local static, so one instance serves the whole run; a second call
    // installs the same object again.
    static TVentanasPantalla ventanas;
    TVentanasDialogo::Instalar(&ventanas);
}
