#pragma once
// Engine tests: a notice recorder that stops a test's Firebird server at one step of the
// progress, so the connection goes in the middle of an import. Header only: for tests that
// link the engine.
#include "FbServer.h"
#include "transfer/engine/Avisos.h"

namespace testsupport {

class ServidorQueSePara : public traspasos::TAvisosRegistrados {
public:
    // At the progress step `indice` of `titulo` (any title when empty).
    ServidorQueSePara(FbServer& servidor, int indice, QString titulo = {})
        : servidor_(servidor), indice_(indice), titulo_(std::move(titulo))
    {
    }
    void Progreso(int indice, int, const QString& titulo, bool) override
    {
        if (indice == indice_ && (titulo_.isEmpty() || titulo == titulo_))
            servidor_.stop();
    }

private:
    FbServer& servidor_;
    int indice_;
    QString titulo_;
};

} // namespace testsupport
