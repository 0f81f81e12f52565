// links: tramexa_sitiodemo tramexa_shell_upgrade
#include "../tickets/PaquetesTickets.h"
#include "TestSupport.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "platform/fb/FbDatabase.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

QString diario()
{
    QFile f(FicheroDiario());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ImportacionPaqueteTicketsTest : public paquetes::TPaquetesDelDia {};
// Sites of its own: the package's tickets are new to its head office.
class ImportacionPaqueteTicketsRechazoTest : public paquetes::TPaquetesDelDia {};

} // namespace

TEST_F(ImportacionPaqueteTicketsTest, AnUnattendedRunImportsThePackageWithNoWindowAndLeavesTheLogToItsCaller)
{
    const qint64 antes = paquetes::ticketsEn(sitios_->central.historico);
    TOpcionesImportacionTickets opciones;
    opciones.Paquete = paquete;
    opciones.Desatendido = true;
    opciones.Avisos = &avisos;
    TResultadoImportacionTickets r;
    {
        GuionDialogos guion; // any box fails the test
        TImportacionPaqueteTickets ruta(dt.Contexto, opciones);
        // The engine takes the folder it loaded from: the run's package setting is not touched.
        EXPECT_EQ(parametros.NombreFicheroZIP, QStringLiteral("/envios/Envio_TPV.zip"));
        r = ruta.Ejecutar();
        EXPECT_TRUE(guion.mostrados().empty());
    }
    EXPECT_TRUE(r.Completo()) << avisos.Todo().toStdString();
    EXPECT_EQ(r.Tickets.TicketsProcesados, 12);
    EXPECT_EQ(paquetes::ticketsEn(sitios_->central.historico), antes + 12);
    // The run's own settings and the engine's tables come back; nothing stays unpacked.
    EXPECT_EQ(parametros.NombreFicheroZIP, QStringLiteral("/envios/Envio_TPV.zip"));
    EXPECT_FALSE(dt.TicketsRecepcion.IBCDSImportacionTickets.has_value());
    EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList({"*.QV"}, QDir::Files), QStringList());
    EXPECT_FALSE(diario().contains(QStringLiteral("Importación de Ventas")));

    // The same package again by hand: its tickets are discarded and the counts go to the log.
    TOpcionesImportacionTickets aMano;
    aMano.Paquete = paquete;
    aMano.Avisos = &avisos;
    const TResultadoImportacionTickets otra = TImportacionPaqueteTickets(dt.Contexto, aMano).Ejecutar();
    EXPECT_TRUE(otra.Importado);
    EXPECT_EQ(otra.Tickets.TicketsDescartados, 12) << otra.Resumen().toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios_->central.historico), antes + 12);
    EXPECT_TRUE(
        diario().contains(QStringLiteral("Importación de Ventas: paquete dia.zip: importado: 0 tickets")))
        << diario().toStdString();
}

TEST_F(ImportacionPaqueteTicketsTest, APackageThatCannotBeReadImportsNothing)
{
    QFile basura(home.file(QStringLiteral("in/basura.zip")));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("esto no es un zip");
    basura.close();
    struct Caso {
        QString archivo, texto;
    };
    const QString falta = home.file(QStringLiteral("in/no-existe.zip"));
    for (const Caso& c : {Caso{falta, QStringLiteral("No existe el fichero %1.").arg(falta)},
                          Caso{basura.fileName(), QString()}}) {
        SCOPED_TRACE(c.archivo.toStdString());
        const qint64 antes = paquetes::ticketsEn(sitios_->central.historico);
        GuionDialogos guion;
        guion.siempre(mrOk);
        TOpcionesImportacionTickets opciones;
        opciones.Paquete = c.archivo;
        opciones.Desatendido = true;
        opciones.Avisos = &avisos;
        const TResultadoImportacionTickets r = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
        EXPECT_FALSE(r.Importado);
        EXPECT_EQ(paquetes::ticketsEn(sitios_->central.historico), antes);
        const int reportados = int(guion.mostrados().size()) +
            avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo);
        EXPECT_GE(reportados, 1) << avisos.Todo().toStdString();
        if (!c.texto.isEmpty()) {
            ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
            EXPECT_EQ(avisos.registros[0].texto, c.texto);
        }
    }
}

// A ticket the database refuses is told and left out while the rest go in: the result says it
// failed, so the poll keeps the package on the server.
TEST_F(ImportacionPaqueteTicketsRechazoTest, ARefusedTicketIsAFailureOfTheResultNotOnlyANotice)
{
    const QString historico = sitios_->central.historico;
    const auto alterar = [&](const char* sql) {
        fb::Database db;
        db.attach(historico);
        db.executeImmediate(QLatin1String(sql));
        db.detach();
    };
    // Tickets of more than two lines cannot be written here.
    alterar("ALTER TABLE HISTORICOLINEASTICKET ADD CONSTRAINT CKPRUEBA CHECK (NUMEROLINEA <= 2)");
    struct Quitar {
        std::function<void()> f;
        ~Quitar() { f(); }
    } quitar{[&] { alterar("ALTER TABLE HISTORICOLINEASTICKET DROP CONSTRAINT CKPRUEBA"); }};

    const qint64 antes = paquetes::ticketsEn(historico);
    TOpcionesImportacionTickets opciones;
    opciones.Paquete = paquete;
    opciones.Desatendido = true;
    opciones.Avisos = &avisos;
    const TResultadoImportacionTickets r = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
    const int rechazados = r.Tickets.TicketsDescartados - r.Tickets.TicketsRepetidos;
    ASSERT_GT(rechazados, 0) << r.Resumen().toStdString();
    ASSERT_GT(r.Tickets.TicketsProcesados, 0) << r.Resumen().toStdString();
    EXPECT_EQ(paquetes::ticketsEn(historico), antes + r.Tickets.TicketsProcesados);
    // Each refusal once: in the receiver and in the result, naming its table.
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), rechazados)
        << avisos.Todo().toStdString();
    EXPECT_EQ(r.Tickets.Fallos.size(), rechazados);
    EXPECT_EQ(r.Fallos, r.Tickets.Fallos);
    for (const QString& f : r.Fallos)
        EXPECT_TRUE(f.contains(QStringLiteral("HISTORICOLINEASTICKET"))) << f.toStdString();
    EXPECT_FALSE(r.Tickets.Error);
    EXPECT_TRUE(r.Perdidas());
    EXPECT_FALSE(r.Limpio());

    // Once the table takes them, the package again: the rest go in and the run is clean.
    quitar.f();
    quitar.f = [] {};
    avisos.registros.clear();
    const TResultadoImportacionTickets otra = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
    EXPECT_EQ(otra.Tickets.TicketsProcesados, rechazados) << otra.Resumen().toStdString();
    EXPECT_TRUE(otra.Limpio()) << avisos.Todo().toStdString();
    EXPECT_TRUE(otra.Fallos.isEmpty());
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 0) << avisos.Todo().toStdString();
}
