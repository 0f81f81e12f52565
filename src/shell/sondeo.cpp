// tramexa-sondeo: the head office's FTP poll with no window, for a scheduler or a service.
#include "platform/fb/FbEngine.h"
#include "platform/sys/Senales.h"
#include "services/progress/Diario.h"
#include "shell/sondeo/Sondeo.h"
#include "transfer/engine/ContextoSitio.h"
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // No core file: the process holds the FTP and database passwords in memory.
    sys::disableCoreDumps();
    sys::StopSignals::take();
    int codigo = 0;
    {
        QCoreApplication aplicacion(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        const TOpcionesSondeo opciones = LeerArgumentosSondeo(aplicacion.arguments().mid(1));
        if (opciones.Ayuda) {
            std::fputs(AyudaSondeo().toLocal8Bit().constData(), stdout);
            return kSondeoBien;
        }
        if (!opciones.Error.isEmpty()) {
            std::fprintf(stderr, "%s\n", opciones.Error.toLocal8Bit().constData());
            return kSondeoArgumentos;
        }
        FijarOrigenDiario(kOrigenSondeo);
        // The database library puts its own signal handlers in at its first connection; ours go
        // back in after it.
        fb::loadEngine();
        sys::StopSignals::take();
        TContextoSitio sitio;
        codigo = EjecutarSondeo(sitio, opciones);
    }
    fb::shutdownEngine();
    return codigo;
}
