#pragma once
// Who shows progress on the screen: the main window's status panels and the wait window. The
// routines of VariosProgreso.h work it out and hand it here; the program's start and the
// widget test main install PantallaProgresoVentanas. With none installed (a core application)
// progress is shown nowhere and the routines do nothing else.
#include <QString>

class TPantallaProgreso {
public:
    virtual ~TPantallaProgreso();
    virtual void Estado(const QString& texto1, const QString& texto2) = 0;      // the two status panels
    virtual void TextosEspera(const QString& titulo, const QString& texto) = 0; // when it is open
    virtual void AbrirEspera() = 0;
    virtual void CerrarEspera() = 0;

    static void Instalar(TPantallaProgreso* pantalla); // null: none
    static TPantallaProgreso* Instalada();
};
