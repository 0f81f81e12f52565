#pragma once
// What every data-aware control shares: the link to its field and the labels tied to it,
// which turn red and bold while it has the focus when Etiqueta is set.
#include "components/controls/qvEnlaceCampo.h"
#include "components/controls/qvEtiquetas.h"

class TqvControlEnlazado {
public:
    bool Etiqueta() const { return etiqueta_; }
    void setEtiqueta(bool e) { etiqueta_ = e; }
    void setEtiqueta1(QLabel* l) { etiquetas_.setEtiqueta1(l); }
    void setEtiqueta2(QLabel* l) { etiquetas_.setEtiqueta2(l); }
    QLabel* Etiqueta1() const { return etiquetas_.etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.etiqueta2(); }

    void setDataSource(data::DataSource* ds) { enlace_.setFuente(ds); }
    data::DataSource* DataSource() const { return enlace_.fuente(); }
    void setDataField(const QString& f) { enlace_.setNombreCampo(f); }
    QString DataField() const { return enlace_.nombreCampo(); }

protected:
    // `control` owns the link; `leerCampo` runs whenever the bound row or field changes.
    TqvControlEnlazado(QObject* control, std::function<void()> leerCampo)
        : enlace_(std::move(leerCampo), control), etiquetas_([this] { etiqueta_ = false; })
    {
    }
    ~TqvControlEnlazado() = default;
    TqvControlEnlazado(const TqvControlEnlazado&) = delete;
    TqvControlEnlazado& operator=(const TqvControlEnlazado&) = delete;

    void resaltarEtiquetas()
    {
        if (etiqueta_)
            etiquetas_.resaltar();
    }

    TqvEnlaceCampo enlace_;
    TqvEtiquetas etiquetas_;
    bool etiqueta_ = false;
};
