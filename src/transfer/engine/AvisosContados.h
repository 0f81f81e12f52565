#pragma once
// Passes every engine notice on to the receiver in use and counts the errors, so a run can
// tell which of its tables failed without changing how they are shown.
#include "transfer/engine/Avisos.h"

namespace traspasos {

class TAvisosContados : public TReceptorAvisos {
public:
    TAvisosContados() : siguiente_(Avisos()), instalado_(*this) {}
    void Aviso(const QString& texto) override { siguiente_.Aviso(texto); }
    void Advertencia(const QString& texto) override { siguiente_.Advertencia(texto); }
    void Error(const std::exception& e) override
    {
        ++errores_;
        siguiente_.Error(e);
    }
    void ErrorBD(const std::exception& e) override
    {
        ++errores_;
        siguiente_.ErrorBD(e);
    }
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override
    {
        siguiente_.Progreso(indice, total, titulo, exportando);
    }
    void Espera(bool abierta) override { siguiente_.Espera(abierta); }
    void AvisoError(const QString& corto, const QString& detalle) override
    {
        siguiente_.AvisoError(corto, detalle);
    }
    void MensajeError(const QString& texto) override { siguiente_.MensajeError(texto); }
    void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) override
    {
        siguiente_.VistaPrevia(filas, sentencia);
    }
    int Errores() const { return errores_; }

private:
    TReceptorAvisos& siguiente_;
    TAvisosInstalados instalado_;
    int errores_ = 0;
};

} // namespace traspasos
