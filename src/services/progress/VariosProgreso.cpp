/*
 * Forwards progress calls to the installed TPantallaProgreso, which is held in one file-level
 * pointer. With none installed, each routine returns without doing anything.
 * MostrarProgresoTraspaso builds the two texts for the transfer loops and sends them to both the
 * status panels and the wait window.
 */
#include "services/progress/VariosProgreso.h"
#include "services/progress/PantallaProgreso.h"
#include <QCoreApplication>

namespace {
TPantallaProgreso* pantallaInstalada = nullptr;
}

TPantallaProgreso::~TPantallaProgreso() = default;

void TPantallaProgreso::Instalar(TPantallaProgreso* pantalla)
{
    pantallaInstalada = pantalla;
}

TPantallaProgreso* TPantallaProgreso::Instalada()
{
    return pantallaInstalada;
}

void MostrarEstado(const QString& texto1, const QString& texto2)
{
    if (pantallaInstalada)
        pantallaInstalada->Estado(texto1, texto2);
}

void MostrarProgresoTraspaso(int indice, int total, const QString& caption, bool exportando)
{
    // A total of 0 only clears the status panels; the wait window keeps its last texts.
    if (total == 0) {
        MostrarEstado(QString(), QString());
        return;
    }
    const QString texto1 = (exportando ? QStringLiteral("Exportando datos de ")
                                       : QStringLiteral("Importando datos de ")) +
        caption;
    const QString texto2 = exportando ? QStringLiteral("Registros a exportar: ") + QString::number(total)
                                      : QStringLiteral("Nº Registro: %1 de %2").arg(indice + 1).arg(total);
    MostrarEstado(texto1, texto2);
    if (pantallaInstalada)
        pantallaInstalada->TextosEspera(texto1, texto2);
}

void MostrarEspera()
{
    if (pantallaInstalada)
        pantallaInstalada->AbrirEspera();
}

void OcultarEspera()
{
    if (pantallaInstalada)
        pantallaInstalada->CerrarEspera();
}

net::ProgresoRed ProgresoConRepintado()
{
    // Both byte counts are ignored and the hook always returns true, so it never stops the
    // transfer; it only lets pending paint events run when an application object exists.
    return [](qint64, qint64) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
}
