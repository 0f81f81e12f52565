/*
 * Keeps the active script in a file-local stack, the same way the unattended runs do. mostrar
 * first takes queued answers, then the siempre answer. When neither is left, it records a failure,
 * answers mrCancel and throws unless registrarSinLanzar was called. Every dialog, expected or not,
 * is stored in mostrados_ with the answer it got.
 */
#include "services/dialogs/DialogosPrueba.h"
#include <stdexcept>

namespace dialogos_prueba {

namespace {
GuionDialogos* guionActivo = nullptr;
}

QString DialogoInesperado::descripcion() const
{
    return QStringLiteral("Diálogo inesperado %1 \"%2\": %3 %4")
        .arg(dialogo.ventana, dialogo.caption, dialogo.titulo, dialogo.texto);
}

GuionDialogos::GuionDialogos() : anterior_(guionActivo)
{
    guionActivo = this;
}

GuionDialogos::~GuionDialogos()
{
    if (guionActivo == this)
        guionActivo = anterior_;
}

GuionDialogos& GuionDialogos::responder(TModalResult respuesta, int veces)
{
    // A veces of zero or less queues nothing.
    for (int i = 0; i < veces; ++i)
        respuestas_.push_back(respuesta);
    return *this;
}

GuionDialogos& GuionDialogos::siempre(TModalResult respuesta)
{
    siempre_ = respuesta;
    return *this;
}

GuionDialogos& GuionDialogos::registrarSinLanzar()
{
    lanzar_ = false;
    return *this;
}

const DialogoMostrado& GuionDialogos::ultimo() const
{
    if (mostrados_.empty())
        throw std::logic_error("no dialog was shown");
    return mostrados_.back();
}

void GuionDialogos::limpiar()
{
    // Queued answers and the siempre answer are kept.
    mostrados_.clear();
    fallos_.clear();
}

GuionDialogos* GuionDialogos::activo()
{
    return guionActivo;
}

TModalResult GuionDialogos::mostrar(DialogoMostrado dialogo)
{
    // The queue is used before siempre. For example, responder(mrNo) followed by siempre(mrOk)
    // answers mrNo first and mrOk to every later dialog.
    if (!respuestas_.empty()) {
        dialogo.respuesta = respuestas_.front();
        respuestas_.pop_front();
    } else if (siempre_) {
        dialogo.respuesta = *siempre_;
    } else {
        dialogo.respuesta = mrCancel;
        // The dialog is recorded before the throw, so mostrados() and fallos() still show it when
        // the exception escapes.
        mostrados_.push_back(dialogo);
        DialogoInesperado inesperado{dialogo};
        fallos_.push_back(inesperado.descripcion());
        if (lanzar_)
            throw inesperado;
        return mrCancel;
    }
    mostrados_.push_back(dialogo);
    return dialogo.respuesta;
}

} // namespace dialogos_prueba
