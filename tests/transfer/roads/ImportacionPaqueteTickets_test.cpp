// links: tramexa_sitiodemo tramexa_shell_upgrade
#include "../tickets/PaquetesTickets.h"
#include "TestSupport.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/DecisionesFTP.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "transfer/engine/FicherosTabla.h"
#include "services/zip/UnZip.h"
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
// Sites of its own: what its imports keep is counted against the database.
class ImportacionPaqueteTicketsGrupoTest : public paquetes::TPaquetesDelDia {};

// One statement of DDL run on the database `bd` in a connection of its own.
void alterarBase(const QString& bd, const char* sql)
{
    fb::Database db;
    db.attach(bd);
    db.executeImmediate(QLatin1String(sql));
    db.detach();
}

// The row `n` of a table file's bytes.
QByteArray filaN(const QByteArray& b, int n)
{
    const auto f = paquetes::filasDe(b).at(size_t(n));
    return b.mid(f.first, f.second - f.first);
}

// `texto` with the value of its attribute `nombre` set to `valor` (removed when null).
QByteArray conAtributo(QByteArray texto, const char* nombre, const QByteArray& valor)
{
    const QByteArray clave = QByteArray(" ") + nombre + "=\"";
    const qsizetype i = texto.indexOf(clave);
    const qsizetype fin = texto.indexOf('"', i + clave.size()) + 1;
    if (i < 0)
        return texto;
    return texto.replace(i, fin - i, valor.isNull() ? QByteArray() : clave + valor + '"');
}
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
    const auto alterar = [&](const char* sql) { alterarBase(historico, sql); };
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

// A package is whole only when every row it holds went in or was in the head office already:
// through the import and the poll's decision, the package goes to be archived or stays on the
// server with what it lacks said. The totals' count is read in any numeric form and enforced.
TEST_F(ImportacionPaqueteTicketsTest, APackageIsWholeOnlyWhenEveryRowItHoldsWentInOrWasHereAlready)
{
    using Cambio = std::function<void(QByteArray&)>;
    const auto totales = [](const char* tipo, const QByteArray& valor) {
        return Cambio([=](QByteArray& b) {
            b.replace("attrname=\"NUMEROTICKETS\" fieldtype=\"i4\"",
                      QByteArray("attrname=\"NUMEROTICKETS\" ") + tipo);
            b = conAtributo(b, "NUMEROTICKETS", valor);
        });
    };
    const Cambio sinUnaCabecera = [](QByteArray& b) {
        const auto f = paquetes::filasDe(b).at(1);
        b.remove(f.first, f.second - f.first);
    };
    const Cambio copiaDeCabecera = [](QByteArray& b) { // row 1 replaced by a copy of row 0
        const auto f = paquetes::filasDe(b).at(1);
        b.replace(f.first, f.second - f.first, filaN(b, 0));
    };
    const Cambio copiaConOtroId = [](QByteArray& b) {
        const auto f = paquetes::filasDe(b).at(1);
        b.replace(f.first, f.second - f.first, conAtributo(filaN(b, 0), "IDTICKET", "777777"));
    };
    const Cambio lineaSinCabecera = [](QByteArray& b) {
        const auto f = paquetes::filasDe(b).at(0);
        b.replace(f.first, f.second - f.first, conAtributo(filaN(b, 0), "TICKET", "999999"));
    };
    struct Caso {
        const char* que;
        std::map<QString, Cambio> cambios;
        bool cargado, entero;
        int sinCabecera, cabecerasRepetidas;
        QString dicho; // in the poll's line or the failures
    };
    const QString totalesQV = QStringLiteral("Totales_Ticket.QV"), cabecerasQV = QStringLiteral("Cabeceras_Ticket.QV");
    const Caso casos[] = {
        {"as it comes", {}, true, true, 0, 0, {}},
        {"count as text 12.0", {{totalesQV, totales("fieldtype=\"string\" WIDTH=\"10\"", "12.0")}}, true, true, 0, 0, {}},
        {"count as a real", {{totalesQV, totales("fieldtype=\"r8\"", "12")}}, true, true, 0, 0, {}},
        {"count as text, a header lost",
         {{totalesQV, totales("fieldtype=\"string\" WIDTH=\"10\"", " 12.0 ")}, {cabecerasQV, sinUnaCabecera}},
         false, false, 0, 0, "Totales_Ticket.QV dice 12 tickets y Cabeceras_Ticket.QV trae 11"},
        {"no count", {{totalesQV, totales("fieldtype=\"i4\"", QByteArray())}}, false, false, 0, 0,
         "Totales_Ticket.QV no dice cuántos tickets trae"},
        {"count not a whole number", {{totalesQV, totales("fieldtype=\"string\" WIDTH=\"10\"", "doce")}}, false,
         false, 0, 0, "Totales_Ticket.QV no dice cuántos tickets trae (doce)"},
        {"a line of no header", {{QStringLiteral("Lineas_Ticket.QV"), lineaSinCabecera}}, true, false, 1, 0,
         "El paquete trae 1 línea sin su ticket: no se han importado."},
        {"a header replaced by a copy", {{cabecerasQV, copiaDeCabecera}}, true, false, -1, 1, "1 ticket repetido"},
        {"a copy under another id", {{cabecerasQV, copiaConOtroId}}, true, false, -1, 1, "1 ticket repetido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        avisos.registros.clear();
        const QString cambiado = home.file(QStringLiteral("in/cambiado.zip"));
        QFile::remove(cambiado);
        ASSERT_TRUE(paquetes::reempaquetarBytes(paquete, cambiado, c.cambios));
        TOpcionesImportacionTickets opciones;
        opciones.Paquete = cambiado;
        opciones.Desatendido = true;
        opciones.Avisos = &avisos;
        const TResultadoImportacionTickets r = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
        EXPECT_EQ(r.Importado, c.cargado) << avisos.Todo().toStdString();
        TPaqueteImportado p;
        p.limpio = ImportacionLimpia(r);
        EXPECT_EQ(p.limpio, c.entero) << r.Resumen().toStdString();
        const TDecisionImportado d = DecidirImportado(r, p);
        EXPECT_EQ(int(d.accion), int(c.entero ? TAccionImportado::Archivar : TAccionImportado::DejarParaSiguiente));
        if (!c.entero) {
            EXPECT_TRUE(d.linea.startsWith(QStringLiteral("no se ha importado del todo; queda en el servidor. ")))
                << d.linea.toStdString();
        }
        const QString dicho = d.linea + QLatin1Char('\n') + r.Fallos.join(QLatin1Char('\n'));
        EXPECT_TRUE(dicho.contains(c.dicho)) << dicho.toStdString();
        if (!c.cargado)
            continue;
        // The hand import warns by the same rule.
        EXPECT_EQ(r.Perdidas(), !c.entero);
        if (c.entero) {
            EXPECT_EQ(r.Tickets.TicketsProcesados + r.Tickets.TicketsRepetidos, 12)
                << r.Resumen().toStdString();
        }
        if (c.sinCabecera >= 0) {
            EXPECT_EQ(r.Tickets.LineasSinCabecera, c.sinCabecera);
        }
        EXPECT_EQ(r.Tickets.CabecerasRepetidas, c.cabecerasRepetidas);
    }
}

// A ticket's savepoint whose release or rollback the database refuses: the group goes back
// whole, the run ends failed, and its counts are what the database kept; no half ticket and no
// ticket counted out while its rows stay in.
TEST_F(ImportacionPaqueteTicketsGrupoTest, ASavepointTheDatabaseCannotCloseTakesItsGroupBackWhole)
{
    const QString historico = sitios_->central.historico;
    const auto alterar = [&](const char* sql) { alterarBase(historico, sql); };
    const QString carpeta = home.file(QStringLiteral("in/paquete"));
    QDir().mkpath(carpeta);
    TUnZip u;
    u.setArcName(paquete);
    u.setExtrPath(carpeta);
    ASSERT_TRUE(u.Execute());
    struct Caso {
        const char* que;
        bool lineasLimitadas; // tickets of more than two lines are refused
        bool alDeshacer;      // the savepoint is gone before its rollback, else before its release
    };
    for (const Caso& c : {Caso{"its rollback", true, true}, Caso{"its release", false, false}}) {
        SCOPED_TRACE(c.que);
        if (c.lineasLimitadas)
            alterar("ALTER TABLE HISTORICOLINEASTICKET ADD CONSTRAINT CKPRUEBA CHECK (NUMEROLINEA <= 2)");
        const qint64 antes = paquetes::ticketsEn(historico);
        const qint64 lineasAntes = testsupport::entero(historico, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET");
        TDatosTicketsRecepcion& recepcion = dt.TicketsRecepcion;
        dt.Conexiones.ConectarBDHistorico(historico);
        recepcion.CargarPaqueteTickets(carpeta);
        recepcion.InformarCuentas = false;
        recepcion.TicketsPorGrupo = 3;
        int cerradas = 0;
        recepcion.AntesDeCerrarFila = [&](bool deshacer) {
            // Another statement of the transaction ends the savepoint first.
            if (deshacer == c.alDeshacer && (deshacer || ++cerradas == 5))
                dt.Conexiones.IBDBHistorico.executeImmediate(dt.Conexiones.IBTransactionHistorico,
                                                             QStringLiteral("RELEASE SAVEPOINT RECEPCION ONLY"));
        };
        const TResultadoImportacion r = recepcion.ImportarTickets();
        recepcion.AntesDeCerrarFila = nullptr;
        recepcion.TicketsPorGrupo = 100;
        dt.Conexiones.ConectarBDHistorico(QString());
        if (c.lineasLimitadas)
            alterar("ALTER TABLE HISTORICOLINEASTICKET DROP CONSTRAINT CKPRUEBA");
        EXPECT_TRUE(r.Error) << r.Fallos.join('\n').toStdString();
        EXPECT_EQ(r.Fallos.filter(QStringLiteral("No se ha podido deshacer una fila rechazada")).size(), 1)
            << r.Fallos.join('\n').toStdString();
        EXPECT_EQ(paquetes::ticketsEn(historico), antes + r.TicketsProcesados);
        EXPECT_EQ(testsupport::entero(historico, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET"),
                  lineasAntes + r.LineasProcesadas);
        EXPECT_LT(r.TicketsProcesados + r.TicketsDescartados, 12);
    }
    // What went back comes with the package's next import.
    TOpcionesImportacionTickets opciones;
    opciones.Paquete = paquete;
    opciones.Desatendido = true;
    opciones.Avisos = &avisos;
    const TResultadoImportacionTickets r = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
    EXPECT_TRUE(ImportacionLimpia(r)) << r.Resumen().toStdString();
    EXPECT_EQ(r.Tickets.TicketsProcesados + r.Tickets.TicketsRepetidos, 12);
}

// A package whose members its caller unpacked beside it is read as they lie: its bytes, damaged
// after that unpacking, are not read again. With one of its tables gone from the folder it is
// unpacked once more, and the damage is said.
TEST_F(ImportacionPaqueteTicketsTest, APackageUnpackedByItsCallerIsReadWhereItLiesUnlessATableIsMissing)
{
    struct Caso {
        const char* quitado; // the table file removed from the unpacked ones, or none
        bool importado;
    };
    for (const Caso& caso : {Caso{nullptr, true}, Caso{"Lineas_Ticket", false}}) {
        SCOPED_TRACE(caso.quitado ? caso.quitado : "todo");
        QTemporaryDir carpeta;
        const QString archivo = carpeta.filePath(QStringLiteral("dia.zip"));
        ASSERT_TRUE(QFile::copy(paquete, archivo));
        TUnZip u;
        u.setArcName(archivo);
        u.setExtrPath(carpeta.path());
        ASSERT_TRUE(u.Execute());
        if (caso.quitado) {
            const QString tabla = TFicherosTabla::BuscarFicheroTabla(carpeta.path(), QLatin1String(caso.quitado));
            ASSERT_TRUE(QFile::remove(tabla));
        }
        {
            // The members' data damaged, the archive's directory whole.
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray b = f.readAll();
            for (qsizetype i = b.size() / 4; i < b.size() / 4 + 40; ++i)
                b[i] = char(b[i] ^ 0x5a);
            f.seek(0);
            f.write(b);
        }
        TOpcionesImportacionTickets opciones;
        opciones.Paquete = archivo;
        opciones.Desatendido = true;
        opciones.Comprobados = true;
        opciones.Descomprimido = true;
        opciones.Avisos = &avisos;
        GuionDialogos guion;
        guion.siempre(mrOk);
        const TResultadoImportacionTickets r = TImportacionPaqueteTickets(dt.Contexto, opciones).Ejecutar();
        EXPECT_EQ(r.Importado, caso.importado) << avisos.Todo().toStdString();
        // Read as they lie, nothing is said; unpacked again, the damage is.
        EXPECT_EQ(guion.mostrados().empty(), caso.importado);
        if (caso.importado) {
            EXPECT_EQ(r.Tickets.TicketsProcesados + r.Tickets.TicketsRepetidos, 12)
                << r.Resumen().toStdString();
        }
        // Nothing of it stays unpacked.
        EXPECT_EQ(QDir(carpeta.path()).entryList({"*.QV"}, QDir::Files), QStringList());
    }
}
