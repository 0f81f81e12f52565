/*
 * Puts the program folder's help picture on a button; an empty path, missing file or unreadable
 * image returns false and leaves it untouched.
 */
#include "components/controls/GlifoAyuda.h"
#include "components/controls/qvBoton.h"
#include "platform/sys/Sistema.h"
#include <QFileInfo>
#include <QPixmap>

bool PonerGlifoAyuda(TqvBoton* boton)
{
    const QString ruta = sys::programFile(QStringLiteral("ImagenesTPV/AYUDA.BMP"));
    if (ruta.isEmpty() || !QFileInfo::exists(ruta))
        return false;
    const QPixmap imagen(ruta);
    if (imagen.isNull())
        return false;
    boton->setGlyph(imagen);
    return true;
}
