// main: core
// links: tramexa_transfer_engine
// A road's boxes through the notice receivers: the dialogs show the box of the dialog routine,
// an unattended run writes the line the unattended dialogs write for that box and counts it as
// an error, the recorder keeps one record.
#include "TestSupport.h"
#include "platform/fb/FbError.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "transfer/engine/Avisos.h"
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using dialogos_prueba::DialogoMostrado;
using dialogos_prueba::GuionDialogos;

namespace {

struct Caso {
    const char* nombre;
    std::function<void()> rutina;                              // the dialog routine
    std::function<void(traspasos::TReceptorAvisos&)> receptor; // what the road says now
    QString registro;                                          // the recorder's text
};

const fb::FbError kBD(fb::isc::unique_key_violation, -803, QStringLiteral("violation of PRIMARY"));
const std::runtime_error kOtro("El fichero no cabe");

std::vector<Caso> casos()
{
    return {
        {"box with details",
         [] { MostrarAviso(QStringLiteral("Envío no realizado"), QStringLiteral("Motivo\r\nOtra")); },
         [](traspasos::TReceptorAvisos& r) {
             r.Fallo(QStringLiteral("Envío no realizado"), QStringLiteral("Motivo\r\nOtra"));
         },
         QStringLiteral("Envío no realizado\r\nMotivo\r\nOtra")},
        {"error message", [] { MostrarMensajeDlg(QStringLiteral("No existe el fichero x."), mtError, mbOK); },
         [](traspasos::TReceptorAvisos& r) { r.Fallo(QStringLiteral("No existe el fichero x.")); },
         QStringLiteral("No existe el fichero x.")},
        {"database error by its code", [] { MostrarErrorBD(kBD); },
         [](traspasos::TReceptorAvisos& r) { r.Fallo(kBD); },
         QStringLiteral("Clave duplicada\r\nYa hay un registro igual al selecionado.")},
        {"other error by its kind", [] { MostrarErrorBD(kOtro); },
         [](traspasos::TReceptorAvisos& r) { r.Fallo(kOtro); },
         QStringLiteral("Excepción\r\nEl fichero no cabe")},
    };
}

QString ultimaLinea()
{
    QFile f(FicheroDiario());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lineas.isEmpty() ? QString() : lineas.last().trimmed();
}

void igual(const DialogoMostrado& a, const DialogoMostrado& b)
{
    EXPECT_EQ(a.ventana, b.ventana);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.titulo, b.titulo);
    EXPECT_EQ(a.texto, b.texto);
    EXPECT_EQ(a.tipo, b.tipo);
    EXPECT_EQ(a.botones, b.botones);
}

} // namespace

TEST(Avisos, ARoadsBoxIsTheDialogRoutinesInEveryReceiver)
{
    testsupport::ProgramHome home;
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nombre);
        // Dialogs: the very box.
        DialogoMostrado antes, ahora;
        {
            GuionDialogos guion;
            guion.siempre(mrOk);
            c.rutina();
            traspasos::TAvisosDialogos dialogos;
            c.receptor(dialogos);
            ASSERT_EQ(guion.mostrados().size(), 2u);
            antes = guion.mostrados()[0];
            ahora = guion.mostrados()[1];
        }
        igual(ahora, antes);

        // Unattended: the dialogs' line, with the prefix, and an error of the run.
        QStringList lineas;
        TDialogosDesatendidos desatendido([&lineas](const QString& l) { lineas << l; });
        c.rutina();
        ASSERT_EQ(lineas.size(), 1);
        EXPECT_EQ(desatendido.errores(), 1);
        traspasos::TAvisosDiario diario(QStringLiteral("Tienda 0001: "));
        c.receptor(diario);
        EXPECT_TRUE(ultimaLinea().endsWith(QStringLiteral("  Tienda 0001: ") + lineas[0]))
            << ultimaLinea().toStdString() << "\n"
            << lineas[0].toStdString();
        EXPECT_EQ(diario.Errores(), 1);
        EXPECT_EQ(lineas.size(), 1); // the diary opened no dialog

        traspasos::TAvisosRegistrados registrados;
        c.receptor(registrados);
        ASSERT_EQ(registrados.registros.size(), 1u);
        EXPECT_EQ(registrados.registros[0].tipo, traspasos::TAvisosRegistrados::tFallo);
        EXPECT_EQ(registrados.registros[0].texto, c.registro);
    }
}
