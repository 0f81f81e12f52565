/*
 * Keeps the active unattended run in a file-local pointer. Each constructor pushes onto it and
 * each destructor pops, so runs nest like a stack. anotar writes each dialog as one line and
 * counts it; mostrar does the same and then picks the answer. EsPregunta and EsError classify a
 * dialog by its window name together with tipo and botones. TVentanasConUsuario turns on
 * conVentanas for whichever run is active when it is built, and later restores the previous flag.
 */
#include "services/dialogs/DialogosDesatendidos.h"
#include <QStringList>

using dialogos_prueba::DialogoMostrado;

namespace {
TDialogosDesatendidos* desatendidoActivo = nullptr;

// Line breaks of the texts become " / " so one dialog stays one line of the log.
QString EnUnaLinea(QString s)
{
    // "\r\n" is replaced first; otherwise each half would become its own separator, giving " /  /
    // ".
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    s.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    s.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return s.trimmed();
}

bool EsPregunta(const DialogoMostrado& d)
{
    if (d.ventana == QLatin1String("TFormConfirmarProceso"))
        return true;
    if (d.ventana == QLatin1String("TFormDialogoAviso"))
        return d.botones == 2 || d.tipo == 1;
    if (d.ventana == QLatin1String("MensajeDlg"))
        return (d.botones & (mbYes | mbNo | mbCancel)) != 0 || d.tipo == mtConfirmation;
    return false;
}

bool EsError(const DialogoMostrado& d)
{
    if (d.ventana == QLatin1String("TFormDialogoAvisoError"))
        return true; // MostrarAviso, MostrarError, MostrarErrorBD
    if (d.ventana == QLatin1String("TFormDialogoAviso"))
        return d.tipo == 2 || d.tipo == 3 || d.tipo == 4;
    if (d.ventana == QLatin1String("MensajeDlg"))
        return d.tipo == mtError || d.tipo == mtWarning;
    return false;
}

} // namespace

TDialogosDesatendidos::TDialogosDesatendidos(Escritor escribir)
    : escribir_(std::move(escribir)), anterior_(desatendidoActivo)
{
    desatendidoActivo = this;
}

TDialogosDesatendidos::~TDialogosDesatendidos()
{
    // The pointer is popped only while this run is still on top.
    if (desatendidoActivo == this)
        desatendidoActivo = anterior_;
}

TDialogosDesatendidos* TDialogosDesatendidos::activo()
{
    return desatendidoActivo;
}

QString TDialogosDesatendidos::Linea(const DialogoMostrado& d)
{
    QStringList partes;
    // For example, caption "Aviso", titulo "Aviso" and texto "x\r\ny" give "Aviso: x / y": empty
    // parts are skipped and repeated parts are dropped.
    for (const QString& p : {d.caption, d.titulo, d.texto}) {
        const QString t = EnUnaLinea(p);
        if (!t.isEmpty() && !partes.contains(t))
            partes << t;
    }
    return partes.join(QStringLiteral(": "));
}

void TDialogosDesatendidos::anotar(const DialogoMostrado& dialogo)
{
    // Every dialog is counted, notices included; only errors and warnings also raise errores_.
    ++mostrados_;
    if (EsError(dialogo))
        ++errores_;
    if (escribir_)
        escribir_(Linea(dialogo));
}

TModalResult TDialogosDesatendidos::mostrar(const DialogoMostrado& dialogo)
{
    anotar(dialogo);
    if (!EsPregunta(dialogo))
        return mrOk;
    // For example, a question with mbYesNo gets mrNo, while one with mbOKCancel, or a
    // TFormConfirmarProceso question, gets mrCancel.
    if (dialogo.ventana == QLatin1String("MensajeDlg") && (dialogo.botones & mbNo))
        return mrNo;
    return mrCancel;
}

TVentanasConUsuario::TVentanasConUsuario() : desatendido_(TDialogosDesatendidos::activo())
{
    if (desatendido_) {
        anterior_ = desatendido_->conVentanas();
        desatendido_->setConVentanas(true);
    }
}

TVentanasConUsuario::~TVentanasConUsuario()
{
    // The flag is restored only if the same run is still the active one.
    if (desatendido_ && TDialogosDesatendidos::activo() == desatendido_)
        desatendido_->setConVentanas(anterior_);
}
