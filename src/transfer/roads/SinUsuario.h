#pragma once
// An unattended run of a road: the site's connections ask for no login, and the dialogs go to
// the log when nobody routes them yet (the notices of the default receiver, and what the layers
// below the road still show, such as the unpacking's errors); both as before once the run ends.
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/progress/Diario.h"
#include "transfer/engine/ConexionesSitio.h"
#include <optional>
#include <utility>

class TSinUsuario {
public:
    TSinUsuario(TConexionesSitio& conexiones, bool desatendido)
    {
        if (!desatendido)
            return;
        if (!TDialogosDesatendidos::activo())
            alDiario_.emplace(EscribirDiario);
        bandera_ = &conexiones.Desatendido;
        anterior_ = std::exchange(*bandera_, true);
    }
    ~TSinUsuario()
    {
        if (bandera_)
            *bandera_ = anterior_;
    }
    TSinUsuario(const TSinUsuario&) = delete;
    TSinUsuario& operator=(const TSinUsuario&) = delete;

private:
    std::optional<TDialogosDesatendidos> alDiario_;
    bool* bandera_ = nullptr;
    bool anterior_ = false;
};
