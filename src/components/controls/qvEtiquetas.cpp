/*
 * Holds up to two labels through guarded pointers, each with a Guardado keeping its font and text
 * colour while it is highlighted. resaltar saves the look and sets bold red; restaurar, or
 * restaurarColorQuitandoNegrita, puts it back, and hay makes a restore without an earlier
 * highlight do nothing.
 */
#include "components/controls/qvEtiquetas.h"

TqvEtiquetas::TqvEtiquetas(std::function<void()> alQuedarseSin) : alQuedarseSin_(std::move(alQuedarseSin)) {}

TqvEtiquetas::~TqvEtiquetas()
{
    // The watches capture this, so they are cut before the object goes.
    QObject::disconnect(c1_);
    QObject::disconnect(c2_);
}

void TqvEtiquetas::poner(QPointer<QLabel>& slot, QMetaObject::Connection& c, QLabel* l)
{
    // Replacing a label drops the watch on the previous one; a null label leaves the slot empty
    // and unwatched.
    QObject::disconnect(c);
    slot = l;
    if (!l)
        return;
    c = QObject::connect(l, &QObject::destroyed, [this, l] {
        // Look at both slots by hand: the other one may still point at the dying label.
        QObject* s = l;
        // The callback runs only when neither slot holds another live label. If both slots hold
        // the same label, its destruction leaves none.
        const bool quedaUno = (e1_ && e1_.data() != s) || (e2_ && e2_.data() != s);
        if (!quedaUno && alQuedarseSin_)
            alQuedarseSin_();
    });
}

QColor TqvEtiquetas::colorDe(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}

void TqvEtiquetas::resaltarUna(QLabel* l, Guardado& g)
{
    if (!l)
        return;
    g.hay = true;
    g.fuente = l->font();
    g.color = colorDe(l);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
}

void TqvEtiquetas::resaltar()
{
    resaltarUna(e1_, g1_);
    resaltarUna(e2_, g2_);
}

void TqvEtiquetas::devolverUna(QLabel* l, Guardado& g, bool fuenteGuardada)
{
    // Nothing happens for a label that was never highlighted or has already been restored.
    if (!l || !g.hay)
        return;
    QFont f = l->font();
    if (fuenteGuardada)
        f = g.fuente;
    else
        f.setBold(false);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, g.color);
    l->setPalette(p);
    g.hay = false;
}

void TqvEtiquetas::restaurar()
{
    devolverUna(e1_, g1_, true);
    devolverUna(e2_, g2_, true);
}

void TqvEtiquetas::restaurarColorQuitandoNegrita()
{
    devolverUna(e1_, g1_, false);
    devolverUna(e2_, g2_, false);
}
