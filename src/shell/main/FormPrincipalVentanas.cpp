// The "Ventanas" menu over the windows of the form container, and help on F1.
#include "services/formcontainer/qvFormContainer.h"
#include "platform/error/Error.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/system/VariosSistema.h"
#include "shell/main/FormPrincipal.h"

#include <QAbstractButton>
#include <QIcon>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <stdexcept>

// Opens the windows menu where the mouse pointer is, not under a fixed control.
void TFormPrincipal::VentanasClick()
{
    RxVentanas->popup(QCursor::pos());
}

void TFormPrincipal::RxVentanasPopup()
{
    RxVentanas->clear();
    const QIcon ventana = style()->standardIcon(QStyle::SP_FileIcon);
    // The list stops at the smaller of the open-form count and the history's size, so
    // Historial.at(i) never passes its end; e.g. 3 open forms with a history of 2 gives entries 0
    // and 1.
    const int n = std::min<int>(FormContainer_->NumeroFormularios(), int(FormContainer_->Historial.size()));
    for (int i = 0; i < n; ++i) {
        QAction* a = RxVentanas->addAction(
            ventana, QStringLiteral("&%1 %2").arg(i).arg(FormContainer_->Historial.at(i)->windowTitle()));
        // The entry keeps its history index, which VentanaMenuClick reads back to find the form.
        a->setData(i);
    }
    QAction* separador = RxVentanas->addSeparator();
    // The separator and the close entry both carry -1, which VentanaMenuClick takes as "close
    // all".
    separador->setData(-1);
    QAction* cerrar = RxVentanas->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                            QStringLiteral("Cerrar Ventanas Abiertas"));
    cerrar->setData(-1);
}

void TFormPrincipal::VentanaMenuClick(QAction* item)
{
    if (!item || item->isSeparator())
        return;
    try {
        const int i = item->data().toInt();
        // A negative index means "close all", done only while some form is open; the history is
        // emptied too so the next menu lists no closed window.
        if (i < 0) {
            if (FormContainer_->NumeroFormularios() > 0) {
                FormContainer_->CerrarTodos();
                FormContainer_->Historial.clear();
            }
            return;
        }
        // The history may have shrunk since the menu was built, so a stale index ends in the
        // warning box below.
        if (i >= FormContainer_->Historial.size())
            throw Error(QStringLiteral("La ventana ya no está abierta."));
        QWidget* form = FormContainer_->Historial.at(i);
        if (form == FormContainer_->FormularioActual())
            return;
        // Transfer windows say how they are shown again.
        const QVariant modo = form->property("ModoMostrar");
        // A window without the "ModoMostrar" property is shown with mode 2.
        FormContainer_->MostrarFormulario(form, false, modo.isValid() ? quint8(modo.toInt()) : quint8(2));
    } catch (const std::exception& e) {
        // Errors of the form container end in a warning box here instead of reaching the
        // application's default handler.
        MostrarAviso(QStringLiteral("Error con los formularios:"), QString::fromUtf8(e.what()));
    }
}

void TFormPrincipal::AyudaClick()
{
    QWidget* actual = FormContainer_->NumeroFormularios() > 0 ? FormContainer_->FormularioActual() : nullptr;
    // With no open form, the general help page opens.
    if (!actual) {
        MostrarAyuda(QStringLiteral("hh_start.htm"));
        return;
    }
    // The window's own help buttons, last first.
    const QList<QWidget*> botones = actual->findChildren<QWidget*>(QStringLiteral("qvBotonAyuda"));
    for (auto it = botones.crbegin(); it != botones.crend(); ++it) {
        // Widgets that are not QAbstractButton get their "clicked" invoked by name instead.
        if (auto* b = qobject_cast<QAbstractButton*>(*it))
            b->click();
        else
            QMetaObject::invokeMethod(*it, "clicked");
    }
}
