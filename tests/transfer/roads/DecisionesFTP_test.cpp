// main: core
// links: tramexa_transfer_roads
// The poll's decisions from plain data: a listed entry with what the memory, the server and the
// local folder said of it; a failed download; a package's import and its archiving.
#include "transfer/roads/DecisionesFTP.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include <gtest/gtest.h>

namespace {

using P = TPasoDescarga;

// Builds what the memory holds of a package: whether its copy on the server was archived, its size
// and its hash. The defaults of 100 and "aa" let a case name only the field it is about.
TPaqueteRecordado recordado(bool archivado, qint64 tamano = 100, QString huella = QStringLiteral("aa"))
{
    TPaqueteRecordado r;
    r.archivado = archivado;
    r.tamano = tamano;
    r.huella = huella;
    return r;
}

// Builds an entry named A.zip that the memory gave to this poll (Tomado), with an optional
// remembered record. Its local folder /programa/XML is the one quoted in the "another package
// waits there" line.
TPaqueteListado tomado(std::optional<TPaqueteRecordado> antes = std::nullopt)
{
    TPaqueteListado p;
    p.nombre = QStringLiteral("A.zip");
    p.memoria = TMemoriaFTP::Tomado;
    p.recordado = std::move(antes);
    p.carpetaLocal = QStringLiteral("/programa/XML");
    return p;
}

} // namespace

// Each case pairs the state of one listed entry with the step expected from DecidirDescarga and a
// fragment its line must hold.
TEST(DecisionesFTP, EachListedEntryGetsItsNextStepFromWhatIsKnown)
{
    struct Caso {
        const char* que;
        TPaqueteListado p;
        P paso;
        const char* linea; // contained in the line ("" : no line)
    };
    // Copies the entry, applies one change and returns the copy, so every case starts from its own
    // base and shared bases such as yaBajado stay untouched.
    const auto con = [](TPaqueteListado p, auto cambio) {
        cambio(p);
        return p;
    };
    // Builds a bare entry with only a name and its folder and stop flags; every other field keeps
    // its default. The case built from this alone, "not asked yet", expects Tomar.
    const auto nombre = [&](const char* n, bool carpeta = false, bool detenido = false) {
        return con(TPaqueteListado{}, [&](TPaqueteListado& p) {
            p.nombre = QString::fromUtf8(n);
            p.carpeta = carpeta;
            p.detenido = detenido;
        });
    };
    // Returns a change that sets only the entry's hash. The cases compare it with the remembered
    // hash: "aa" against "aa" gives SoloArchivar, "cc" against "aa" gives Comprobar.
    const auto huella = [](const char* h) {
        return [=](TPaqueteListado& p) { p.huella = QString::fromUtf8(h); };
    };
    // Returns a change that describes a finished download. Its hash "bb" differs from the default
    // remembered "aa"; an empty damage text means the package is sound. The local state says what
    // the folder already holds, and a non-empty lleno text is the no-room message.
    const auto bajado = [](const char* dano, TSitioLocal local = TSitioLocal::SinMirar,
                           const char* lleno = "") {
        return [=](TPaqueteListado& p) {
            p.huella = QStringLiteral("bb");
            p.dano = QString::fromUtf8(dano);
            p.local = local;
            p.sinEspacio = QString::fromUtf8(lleno);
        };
    };
    // A remembered, archived package fetched again with the same hash. The two archiving cases
    // build on it: an empty archivado text means the delete succeeded, and a text is the server's
    // refusal, which is quoted at the end of the line.
    const auto yaBajado = con(tomado(recordado(true)), [](auto& p) { p.huella = QStringLiteral("aa"); });
    // The folder, the head office's own package, the .PROCESADO copy (even when stopped) and the
    // .part upload are ignored before the stop flag counts. A name that climbs out is rejected,
    // and a control character is shown as "?". A failed memory gives Fallar with no line.
    const Caso casos[] = {
        {"a folder", nombre("PROCESADOS", true), P::Ignorar, ""},
        {"the head office's own", nombre("Articulos_y_Precios.zip"), P::Ignorar, ""},
        {"an archived copy, even when stopped", nombre("A.zip.PROCESADO", false, true), P::Ignorar, ""},
        {"an upload under way", nombre(".A.zip.part"), P::Ignorar, ""},
        {"a name that climbs out", nombre("evil\\..\\fuera.zip"), P::Rechazar,
         "Se rechaza el fichero \"evil\\..\\fuera.zip\" del servidor: "},
        {"a control character is shown as ?", nombre("a\x01.zip"), P::Rechazar, "\"a?.zip\""},
        {"stopped", nombre("A.zip", false, true), P::Detenerse, ""},
        {"not asked yet", nombre("A.zip"), P::Tomar, ""},
        {"another poll has it", con(nombre("A.zip"), [](auto& p) { p.memoria = TMemoriaFTP::DeOtra; }),
         P::DejarAOtra, "paquete A.zip: lo está recogiendo otra comprobación; se le deja a ella."},
        {"new, no memory", con(nombre("A.zip"), [](auto& p) { p.memoria = TMemoriaFTP::SinMemoria; }),
         P::Descargar, ""},
        {"new, taken", tomado(), P::Descargar, ""},
        {"the memory failed: left, said once by it",
         con(nombre("A.zip"), [](auto& p) { p.memoria = TMemoriaFTP::Fallida; }), P::Fallar, ""},
        {"remembered, archived copy up: fetched, whatever the size and time", tomado(recordado(true)),
         P::Descargar, ""},
        {"...the same hash", con(tomado(recordado(true)), huella("aa")), P::SoloArchivar, ""},
        {"...another hash: a new package of that name", con(tomado(recordado(true)), huella("cc")),
         P::Comprobar, ""},
        {"an unreadable fetch is never the same", con(tomado(recordado(false, 100, "")), huella("")),
         P::Comprobar, ""},
        {"no copy up yet: fetched, not asked", tomado(recordado(false)), P::Descargar, ""},
        {"...the same bytes: its copy goes up", con(tomado(recordado(false)), huella("aa")), P::SoloArchivar,
         ""},
        {"archived now", con(yaBajado, [](auto& p) { p.archivado = QString(); }), P::Archivado,
         "paquete A.zip: ya importado; ahora se ha borrado del servidor."},
        {"archiving failed again", con(yaBajado, [](auto& p) { p.archivado = QStringLiteral("550 No."); }),
         P::SigueEnServidor, "paquete A.zip: ya importado; sigue en el servidor. 550 No."},
        {"fetched, not checked", con(tomado(), huella("bb")), P::Comprobar, ""},
        {"damaged", con(tomado(), bajado("CRC erróneo en A.zip")), P::Quedar,
         "paquete A.zip: paquete dañado: pida a la tienda que lo reenvíe (CRC erróneo en A.zip); queda en el "
         "servidor."},
        {"no room to check it", con(tomado(), bajado("escritura", TSitioLocal::SinMirar, "No hay espacio.")),
         P::Quedar, "paquete A.zip: No hay espacio."},
        {"sound, its place free", con(tomado(), bajado("", TSitioLocal::Libre)), P::Guardar, ""},
        {"sound, the same bytes wait there", con(tomado(), bajado("", TSitioLocal::MismoPaquete)),
         P::UsarLocal, ""},
        {"sound, another package waits there", con(tomado(), bajado("", TSitioLocal::OtroPaquete)), P::Quedar,
         "Ya hay en /programa/XML otro paquete \"A.zip\" sin importar; el del servidor queda allí."},
    };
    // SCOPED_TRACE labels any failure with the case's description. Steps are compared as int so
    // gtest can print the enum values.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const TDecisionDescarga d = DecidirDescarga(c.p);
        EXPECT_EQ(int(d.paso), int(c.paso));
        // A non-empty fragment must appear in the line, which pins only the part that matters. An
        // empty one demands that the decision produce no line at all.
        if (*c.linea)
            EXPECT_TRUE(d.linea.contains(QString::fromUtf8(c.linea))) << d.linea.toStdString();
        else
            EXPECT_TRUE(d.linea.isEmpty()) << d.linea.toStdString();
    }
}

// The cases show the order of precedence. A stop wins even over a full disk and a broken
// connection. No room comes next. A plain refusal first asks whether the file is still on the
// server, and the answer picks YaNoEsta or QuedarConFallo.
TEST(DecisionesFTP, AFailedDownloadIsStoppedFullGoneOrLeftWithItsFailure)
{
    using F = TPasoFalloDescarga;
    // sigue is empty while the server has not been asked whether the file remains. Otherwise it
    // carries the answer.
    struct Caso {
        const char* que;
        bool detenido, rota;
        const char* lleno;
        std::optional<bool> sigue;
        F paso;
        bool reconectar;
        const char* linea;
    };
    // A broken connection goes straight to QuedarConFallo without asking, and it alone sets
    // reconectar. Every failure line ends with the server's message, "550 No.".
    const Caso casos[] = {
        {"stopped: nothing said", true, true, "No hay espacio.", std::nullopt, F::Detenerse, false, ""},
        {"no room here", false, false, "No hay espacio.", std::nullopt, F::Quedar, false,
         "paquete A.zip: No hay espacio."},
        {"refused: is it still there?", false, false, "", std::nullopt, F::PreguntarSiSigue, false, ""},
        {"taken away", false, false, "", false, F::YaNoEsta, false,
         "El paquete \"A.zip\" ya no está en el servidor."},
        {"refused and still there", false, false, "", true, F::QuedarConFallo, false,
         "No se ha podido descargar el paquete \"A.zip\"; queda en el servidor. 550 No."},
        {"a broken connection: not asked, logged in again", false, true, "", std::nullopt, F::QuedarConFallo,
         true, "queda en el servidor. 550 No."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Every case shares the name A.zip and the message "550 No.", so the expected lines can be
        // matched by fragment.
        TFalloDescargaFTP f;
        f.nombre = QStringLiteral("A.zip");
        f.detenido = c.detenido;
        f.conexionRota = c.rota;
        f.sinEspacio = QString::fromUtf8(c.lleno);
        f.sigueEnServidor = c.sigue;
        f.mensaje = QStringLiteral("550 No.");
        const TDecisionFalloDescarga d = DecidirFalloDescarga(f);
        EXPECT_EQ(int(d.paso), int(c.paso));
        EXPECT_EQ(d.reconectar, c.reconectar);
        if (*c.linea)
            EXPECT_TRUE(d.linea.contains(QString::fromUtf8(c.linea))) << d.linea.toStdString();
        else
            EXPECT_TRUE(d.linea.isEmpty()) << d.linea.toStdString();
    }
}

// Of the six entries, only A.zip and B.zip count: the folder, Clientes.zip, the climbing name and
// the .PROCESADO copy are never fetched. Raising the second argument leaves fewer: 0 gives 2, 1
// gives 1, and the listing's size gives 0.
TEST(DecisionesFTP, WhatALostServerLeavesCountsOnlyThePackagesThePollWouldFetch)
{
    // Builds a listing entry marked valid, with a name and an optional folder flag.
    const auto entrada = [](const char* n, bool carpeta = false) {
        net::EntradaListado e;
        e.valida = true;
        e.nombre = QString::fromUtf8(n);
        e.carpeta = carpeta;
        return e;
    };
    const QList<net::EntradaListado> listado = {entrada("A.zip"),           entrada("PROCESADOS", true),
                                                entrada("Clientes.zip"),    entrada("evil/../x.zip"),
                                                entrada("B.zip.PROCESADO"), entrada("B.zip")};
    EXPECT_EQ(PaquetesPendientes(listado, 0), 2);
    EXPECT_EQ(PaquetesPendientes(listado, 1), 1);
    EXPECT_EQ(PaquetesPendientes(listado, listado.size()), 0);
}

TEST(DecisionesFTP, AfterTheImportThePackageIsArchivedRememberedOrLeftWithItsLine)
{
    using A = TAccionImportado;
    // A whole import: 12 tickets, 84 lines and 1 movement processed, nothing discarded.
    TResultadoImportacionTickets bueno;
    bueno.Importado = true;
    bueno.Tickets.TicketsProcesados = 12;
    bueno.Tickets.LineasProcesadas = 84;
    bueno.Movimientos.MovimientosProcesados = 1;
    // Twelve tickets are discarded, but every one of them as repeated, and this still counts as
    // clean. In filaRechazada, 3 are discarded but only 2 of them are repeated, and that does not.
    TResultadoImportacionTickets repetido = bueno; // every ticket was here already
    repetido.Tickets.TicketsProcesados = 0;
    repetido.Tickets.TicketsDescartados = repetido.Tickets.TicketsRepetidos = 12;
    repetido.Movimientos.MovimientosProcesados = 0;
    // Six tickets are discarded for a till the store does not know. The till is named in the
    // summary.
    TResultadoImportacionTickets caja = bueno;
    caja.Tickets.TicketsDescartados = 6;
    caja.Tickets.CajasDesconocidas << QStringLiteral("Caja \"09\" de la tienda 0001");
    // A default result, never marked as imported, with no reason given.
    TResultadoImportacionTickets sinCargar;
    TResultadoImportacionTickets conMotivo;
    conMotivo.Motivo = QStringLiteral("La base de datos histórica no está abierta.");
    TResultadoImportacionTickets fallido = bueno;
    fallido.Tickets.Error = true;
    TResultadoImportacionTickets sinCliente = bueno; // left out: the package stays for its customer
    sinCliente.Tickets.TicketsDescartados = 1;
    sinCliente.Tickets.TicketsSinCliente << QStringLiteral("El ticket 7 de la caja \"01\" (cliente \"C9\")");
    TResultadoImportacionTickets filaRechazada = bueno; // the database refused one ticket's rows
    filaRechazada.Tickets.TicketsDescartados = 3;
    filaRechazada.Tickets.TicketsRepetidos = 2;
    TResultadoImportacionTickets movimientoRechazado = bueno;
    movimientoRechazado.Movimientos.MovimientosDescartados = 1;
    TResultadoImportacionTickets conFallo = bueno; // a failure told on the way
    conFallo.Fallos << QStringLiteral("La base de datos rechazó una fila de la tabla HISTORICOLINEASTICKET");

    // Only the whole import and the all-repeated one are clean. Every other result, including a
    // failure told on the way or a ticket left for its customer, keeps the package on the server.
    EXPECT_TRUE(ImportacionLimpia(bueno));
    EXPECT_TRUE(ImportacionLimpia(repetido));
    for (const auto* r : {&caja, &sinCargar, &conMotivo, &fallido, &filaRechazada, &movimientoRechazado,
                          &conFallo, &sinCliente})
        EXPECT_FALSE(ImportacionLimpia(*r));

    // The expected lines are built from Resumen, so this test pins how they are put together and
    // not the summary's wording.
    const QString hecho = bueno.Resumen();
    // archivado is empty before archiving, an empty string once the delete succeeded, and the
    // refusal text when the server denied it. contar, quedaAlli and yaRecibido are the counters
    // the decision asks the poll to bump.
    struct Caso {
        const char* que;
        const TResultadoImportacionTickets& r;
        bool basePerdida, sinServidor;
        std::optional<QString> archivado;
        A accion;
        bool contar, quedaAlli, yaRecibido;
        QString linea;
    };
    // The server's refusal passed back as the archiving result; the expected line quotes it word
    // for word.
    const QString borrar = QStringLiteral(
        "No se ha podido borrar el paquete del servidor: 550 Permiso denegado.");
    // A lost database wins even over a clean import, giving DejarTodos. An unclean import gives
    // DejarParaSiguiente, with the reason, "No se ha podido cargar." or the summary. A clean one
    // not yet archived gives Archivar with no line. An archived one is counted and ends. A refusal
    // or a lost server is counted and stays. An all-repeated package is not counted, and its line
    // starts "ya estaba".
    const Caso casos[] = {
        {"the database is gone: a failure", bueno, true, false, std::nullopt, A::DejarTodos, false, false,
         false,
         "no se ha importado: se ha perdido la conexión con la base de datos; queda en el servidor para la "
         "próxima comprobación."},
        {"not loaded", sinCargar, false, false, std::nullopt, A::DejarParaSiguiente, false, false, false,
         "no se ha importado del todo; queda en el servidor. No se ha podido cargar."},
        {"not loaded, and why", conMotivo, false, false, std::nullopt, A::DejarParaSiguiente, false, false,
         false,
         "no se ha importado del todo; queda en el servidor. La base de datos histórica no está abierta."},
        {"an unknown till", caja, false, false, std::nullopt, A::DejarParaSiguiente, false, false, false,
         "no se ha importado del todo; queda en el servidor. " + caja.Resumen()},
        {"a row refused", filaRechazada, false, false, std::nullopt, A::DejarParaSiguiente, false, false,
         false, "no se ha importado del todo; queda en el servidor. " + filaRechazada.Resumen()},
        {"whole: archive it", bueno, false, false, std::nullopt, A::Archivar, false, false, false, {}},
        {"archived", bueno, false, false, QString(), A::Terminar, true, false, false, hecho},
        {"its DELE refused", bueno, false, false, borrar, A::RecordarEnServidor, true, true, false,
         hecho + ' ' + borrar},
        {"the server lost", bueno, false, true, std::nullopt, A::RecordarEnServidor, true, true, false,
         hecho + " No se ha podido borrar del servidor: no hay conexión."},
        {"here already, archived", repetido, false, false, QString(), A::Terminar, false, false, true,
         "ya estaba " + repetido.Resumen()},
        {"here already, DELE refused", repetido, false, false, borrar, A::RecordarEnServidor, false, false,
         true, "ya estaba " + repetido.Resumen() + ' ' + borrar},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TPaqueteImportado p;
        // The cleanliness flag comes from ImportacionLimpia itself, so the decision sees exactly
        // what the import reported.
        p.limpio = ImportacionLimpia(c.r);
        p.basePerdida = c.basePerdida;
        p.sinServidor = c.sinServidor;
        p.archivado = c.archivado;
        const TDecisionImportado d = DecidirImportado(c.r, p);
        EXPECT_EQ(int(d.accion), int(c.accion));
        EXPECT_EQ(d.contar, c.contar);
        EXPECT_EQ(d.quedaAlli, c.quedaAlli);
        EXPECT_EQ(d.yaRecibido, c.yaRecibido);
        // Unlike the download tests, the whole line must match exactly.
        EXPECT_EQ(d.linea, c.linea);
    }
}

TEST(DecisionesFTP, TheClosingLineCountsWhatStaysAndWhatWasNotVisited)
{
    struct Caso {
        TCierreComprobacionFTP c;
        const char* linea;
    };
    // The arguments go in the order of the counters; the last three default to zero.
    const auto cierre = [](int importados, int quedanAlli, int pendientes, int yaRecibidos = 0,
                           int deOtra = 0, int fallidos = 0) {
        TCierreComprobacionFTP c;
        c.importados = importados;
        c.quedanAlli = quedanAlli;
        c.pendientes = pendientes;
        c.yaRecibidos = yaRecibidos;
        c.deOtra = deOtra;
        c.fallidos = fallidos;
        return c;
    };
    // A poll stopped by SIGTERM with one package pending and the stores T2 and T3 never visited
    // for want of a connection.
    TCierreComprobacionFTP detenida = cierre(0, 0, 1);
    detenida.senal = QStringLiteral("SIGTERM");
    detenida.sinVisitar = QStringList{QStringLiteral("T2"), QStringLiteral("T3")};
    // The cases pin the wording. One package is singular and two are plural. A single package that
    // stays shows no count in the brackets, while one of two shows "1 queda". Zero counts of
    // already received, taken by another poll and failed are left out, but the pending count is
    // always shown, even 0. A signal changes the opening words and adds the unvisited stores.
    const Caso casos[] = {
        {cierre(2, 0, 3), "Comprobación FTP terminada: 2 paquetes importados, 3 pendientes."},
        {cierre(1, 1, 0),
         "Comprobación FTP terminada: 1 paquete importado (queda en el servidor), 0 pendientes."},
        {cierre(2, 1, 0),
         "Comprobación FTP terminada: 2 paquetes importados (1 queda en el servidor), 0 pendientes."},
        {cierre(1, 0, 2, 3, 1, 1),
         "Comprobación FTP terminada: 1 paquete importado, 3 ya recibidos, 1 recogido por otra comprobación, "
         "2 "
         "pendientes, 1 fallido."},
        {detenida,
         "Comprobación FTP detenida por una señal (SIGTERM): 0 paquetes importados, 1 pendiente. Sin "
         "revisar por falta de conexión: T2, T3."},
    };
    // The closing line must equal the expected text exactly.
    for (const Caso& c : casos)
        EXPECT_EQ(LineaCierreComprobacion(c.c), QString::fromUtf8(c.linea));
}
