/*
 * Builds the shared button row in a new frame under padre and connects its buttons to accept and
 * reject of dialogo. The returned raw pointers are owned by their Qt parents, and the caller still
 * has to add the panel to a layout.
 */
#include "services/dialogs/PanelBotones.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

TPanelBotones CrearPanelBotones(QDialog* dialogo, QWidget* padre, const TOpcionesPanelBotones& o)
{
    TPanelBotones r;
    r.panel = new QFrame(padre);
    r.panel->setObjectName(QStringLiteral("PanelBotones"));
    auto* fila = new QHBoxLayout(r.panel);
    fila->setContentsMargins(o.margenes);
    if (o.izquierda) {
        // The optional widget is reparented into the panel and placed before the first stretch, so
        // it stays at the left end.
        o.izquierda->setParent(r.panel);
        fila->addWidget(o.izquierda);
    }
    fila->addStretch(1);
    r.aceptar = new QPushButton(QStringLiteral("&Aceptar"), r.panel);
    r.aceptar->setObjectName(QStringLiteral("BotonAceptar"));
    r.aceptar->setDefault(true);
    r.cancelar = new QPushButton(o.textoCancelar, r.panel);
    r.cancelar->setObjectName(o.nombreCancelar);
    fila->addWidget(r.aceptar);
    fila->addWidget(r.cancelar);
    // A second stretch that balances the first centres the two buttons; without it they sit at the
    // right.
    if (o.centrado)
        fila->addStretch(1);
    QObject::connect(r.aceptar, &QPushButton::clicked, dialogo, &QDialog::accept);
    QObject::connect(r.cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    return r;
}
