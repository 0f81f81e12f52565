#pragma once
// The labels tied to a data-aware control: while the control has the focus they are shown red
// and bold, and afterwards they get their own look back.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>

class TqvEtiquetas {
public:
    // `alQuedarseSin` runs when the last tied label is destroyed (the owner clears Etiqueta).
    explicit TqvEtiquetas(std::function<void()> alQuedarseSin = {});
    ~TqvEtiquetas();

    QLabel* etiqueta1() const { return e1_; }
    QLabel* etiqueta2() const { return e2_; }
    void setEtiqueta1(QLabel* l) { poner(e1_, c1_, l); }
    void setEtiqueta2(QLabel* l) { poner(e2_, c2_, l); }

    // Keeps each label's look and adds red and bold.
    void resaltar();
    // Gives the kept look back.
    void restaurar();
    // Date pickers: the kept colour back and bold removed from the current style.
    void restaurarColorQuitandoNegrita();

    static QColor colorDe(const QLabel* l);

private:
    struct Guardado {
        bool hay = false;
        QFont fuente;
        QColor color;
    };
    void poner(QPointer<QLabel>& slot, QMetaObject::Connection& c, QLabel* l);
    static void resaltarUna(QLabel* l, Guardado& g);
    // The kept colour back, and the kept font or the current one without bold.
    static void devolverUna(QLabel* l, Guardado& g, bool fuenteGuardada);
    QPointer<QLabel> e1_, e2_;
    QMetaObject::Connection c1_, c2_;
    Guardado g1_, g2_;
    std::function<void()> alQuedarseSin_;
};
