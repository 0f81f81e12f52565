#pragma once
// The receiver of a test site's engine units: each notice goes on to the receiver the test
// installed, so a test that installs its recorder reads what those units told.
#include "transfer/engine/Avisos.h"

class TAvisosDelInstalado : public traspasos::TReceptorAvisos {
public:
    void Progreso(int indice, int total, const QString& titulo, bool exportando) override
    {
        traspasos::Avisos().Progreso(indice, total, titulo, exportando);
    }
    void Espera(bool abierta) override { traspasos::Avisos().Espera(abierta); }
    void VistaPrevia(QAbstractItemModel* filas, const QString& sentencia) override
    {
        traspasos::Avisos().VistaPrevia(filas, sentencia);
    }

protected:
    void Anotar(Tipo tipo, const QString& texto, const QString& causa) override
    {
        switch (tipo) {
        case tAviso:
            traspasos::Avisos().Aviso(texto);
            break;
        case tAdvertencia:
            traspasos::Avisos().Advertencia(texto);
            break;
        case tFallo:
            traspasos::Avisos().Fallo(texto, causa);
            break;
        }
    }
};
