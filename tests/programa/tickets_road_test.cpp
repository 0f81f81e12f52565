// The ticket road on real embedded databases: a store writes the package of a date range,
// it is packed, unpacked at the head office and imported there.
#include "ConsultaPrueba.h"
#include "TestSupport.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "platform/data/DataPacket.h"
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// The one day every send and history query here covers, from it to itself. Every ticket, movement
// and voucher the fixture inserts carries this day in its timestamp, so each one falls inside that
// range.
const QDate kDia(2026, 12, 10);

using testsupport::entero;

// Runs the statements one at a time, in list order, directly on the attached database, so a later
// statement can rely on rows an earlier one inserted.
void ejecutar(fb::Database& db, const QStringList& sentencias)
{
    for (const QString& s : sentencias)
        db.executeImmediate(s);
}

// Holds a store side and a head office side, each a management database and a history database
// built from the same scripts in one temporary folder. dt drives the program's send and receive
// code against whichever pair the parameters point at.
class TicketsRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tienda and central hold the two database pairs, paquete receives the files the store
        // writes, and recibido receives the files unzipped at the head office.
        for (const char* n : {"tienda", "central", "paquete", "recibido"})
            QDir(dir.path()).mkpath(QString::fromLatin1(n));
        crear("tienda/gestion.fdb", scriptbd::kScriptGestion);
        crear("tienda/historico.fdb", scriptbd::kScriptHistorico);
        crear("central/gestion.fdb", scriptbd::kScriptGestion);
        crear("central/historico.fdb", scriptbd::kScriptHistorico);
        dt.Conexiones.Desatendido = true;

        // Both history databases get the send table and marks the program adds at start.
        for (const char* lado : {"tienda", "central"}) {
            // dt was built on a reference to parametros, so changing RutaBDHistorico here chooses
            // which history database the next upgrade works on: the store one first, then the head
            // office one.
            parametros.RutaBDHistorico = ruta(QStringLiteral("%1/historico.fdb").arg(QLatin1String(lado)));
            // An empty list means no upgrade statement failed. A fatal failure here ends SetUp,
            // and gtest then skips the test body.
            ASSERT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
        }
        datosTienda();
        datosCentral();
    }

    // Both program connections are dropped by passing an empty path, the same call the tests make
    // before they attach a database file themselves.
    void TearDown() override
    {
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }

    // Every path is relative to the temporary folder, so all databases and package files go away
    // with the fixture.
    QString ruta(const QString& rel) const { return dir.filePath(rel); }

    // Creates a fresh database file at the path, built from the given schema script.
    void crear(const QString& rel, const char* script)
    {
        scriptbd::crearBaseDatos(ruta(rel), scriptbd::leerScript(QString::fromLatin1(script)), false);
    }

    // Opens its own connection to one head office database (history by default, or "gestion"),
    // runs f inside one transaction, commits after f returns and detaches. After an import, tests
    // drop the program's history connection before reading through here.
    void conCentral(const std::function<void(fb::Database&, fb::Transaction&)>& f,
                    const char* bd = "historico")
    {
        fb::Database db;
        db.attach(ruta(QStringLiteral("central/%1.fdb").arg(QLatin1String(bd))));
        fb::Transaction tr(db);
        f(db, tr);
        tr.commit();
        db.detach();
    }

    // Store "0001" (id 5), till "01" (id 7) with series A (official) and B; three tickets of
    // two customers, two lines each, two cash movements and a voucher.
    void datosTienda()
    {
        fb::Database h;
        h.attach(ruta("tienda/historico.fdb"));
        // The generator is raised past the explicit ticket ids used in this file (100 to 130), so
        // any id it hands out stays clear of them.
        ejecutar(h,
                 {
                     "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA, NOMBRETIENDA) VALUES (5, '0001', 'Tienda "
                     "Centro')",
                     "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, NOMBRESERIE, OFICIALSN, NUMERO) "
                     "VALUES (3, 'A', 'Oficial', 1, 0)",
                     "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, NOMBRESERIE, OFICIALSN, NUMERO) "
                     "VALUES (4, 'B', 'Privada', 0, 0)",
                     "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, "
                     "SERIEPRIVADO, MONEDA, ALMACEN) "
                     "VALUES (7, '01', 'Caja 1', 5, 3, 4, 1, 1)",
                     "SET GENERATOR GENIDHISTORICOTICKET TO 500",
                 });
        // i runs 0 to 2, giving ids 100 to 102, ticket numbers 1 to 3 and totals 10, 20 and 30.
        // Only the middle one (id 101, number 2) belongs to customer 51 "C002"; the other two
        // belong to 50 "C001". Later checks rely on the sum of 60, two C001 tickets and one C002
        // ticket.
        for (int i = 0; i < 3; ++i)
            ticket(h, 100 + i, i + 1, i == 1 ? 51 : 50, i == 1 ? "C002" : "C001", 10.0 * (i + 1));
        // Two movements of till 7 in series 3: an entry with observations "Cambio" and an exit.
        // There is also one voucher of the same till, and all three fall inside the send range.
        ejecutar(h,
                 {
                     "INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, SERIETICKET, "
                     "FECHAMOVIMIENTO, "
                     "TIPOMOVIMIENTO, CONCEPTO, IMPORTEMOVIMIENTO, OBSERVACIONES) VALUES (1, 5, 7, 3, "
                     "'10.12.2026 09:00:00', 'E', 'Apertura', 100, 'Cambio')",
                     "INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, SERIETICKET, "
                     "FECHAMOVIMIENTO, "
                     "TIPOMOVIMIENTO, CONCEPTO, IMPORTEMOVIMIENTO) VALUES (2, 5, 7, 3, '10.12.2026 "
                     "21:00:00', 'S', 'Retirada', 50)",
                     "INSERT INTO TPV_HISTORICOVALES (IDVALE_VALE, FECHAALTA_VALE, CAJA_VALE, TIENDA_VALE, "
                     "SERIEVALE_VALE, "
                     "NUMERO_VALE, IMPORTE_VALE) VALUES (1, '10.12.2026 12:00:00', 7, 5, 3, 1, 5)",
                 });
        h.detach();
        // Customers 50 and 51 match the CLIENTE ids and codes put on the tickets. They live in the
        // store's management database, not in its history one.
        fb::Database g;
        g.attach(ruta("tienda/gestion.fdb"));
        ejecutar(g,
                 {
                     "INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE) VALUES (50, 'C001', 'Ana Núñez')",
                     "INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE) VALUES (51, 'C002', 'Íñigo Peña')",
                 });
        g.detach();
    }

    // Inserts one header of store 5 in series 3 on the test day, with the total also as the amount
    // collected and nothing by card or credit, then two lines. caja and hora let a test place a
    // ticket on another till or at another time.
    static void ticket(fb::Database& h, int id, int numero, int cliente, const char* codigoCliente,
                       double total, int caja = 7, const char* hora = "10:00:00")
    {
        ejecutar(
            h,
            {
                QStringLiteral(
                    "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                    "NUMEROTICKET, "
                    "CLIENTE, CODIGOCLIENTE, FECHAALTA, TOTALTICKET, TOTALCOBRADO, TOTALCOBRADOTARJETA, "
                    "TOTALCOBRADOCREDITO) VALUES (%1, 5, %6, 3, %2, %3, '%4', '10.12.2026 %7', %5, %5, 0, 0)")
                    .arg(id)
                    .arg(numero)
                    .arg(cliente)
                    .arg(QLatin1String(codigoCliente))
                    .arg(total)
                    .arg(caja)
                    .arg(QLatin1String(hora)),
            });
        for (int l = 1; l <= 2; ++l)
            ejecutar(
                h,
                {QStringLiteral("INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, "
                                "CODIGOARTICULO, IVA, PORCENTAJEIVA, CANTIDAD1, PRECIO, TOTALLINEA) "
                                "VALUES (%1, %2, %3, 'A%3', 3, 21, 1, %4, %4)")
                     .arg(id * 10 + l)
                     .arg(id)
                     .arg(l)
                     .arg(total / 2)});
    }

    // The head office knows stores "0001" (id 1) and "0002" (id 2), each with a till "01",
    // series A and B under other ids, customer C001 as 900, articles A1 and A2, and VAT
    // 21 % as id 8 (no id 3).
    void datosCentral()
    {
        // History masters: store codes 0001 and 0002 map to ids 1 and 2, and series A and B map to
        // 10 and 11. Both stores have a till coded "01" (20 for store 1 with warehouse 3, 21 for
        // store 2 with warehouse 4), so a till is told apart only together with its store.
        conCentral([](fb::Database& db, fb::Transaction&) {
            ejecutar(db,
                     {
                         "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA, NOMBRETIENDA) VALUES (1, '0001', "
                         "'Tienda Centro')",
                         "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA, NOMBRETIENDA) VALUES (2, '0002', "
                         "'Tienda Norte')",
                         "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, NOMBRESERIE, OFICIALSN, "
                         "NUMERO) VALUES (10, 'A', 'Oficial', 1, 0)",
                         "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, NOMBRESERIE, OFICIALSN, "
                         "NUMERO) VALUES (11, 'B', 'Privada', 0, 0)",
                         "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, "
                         "SERIEPRIVADO, MONEDA, ALMACEN) "
                         "VALUES (20, '01', 'Caja 1', 1, 10, 11, 1, 3)",
                         "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, "
                         "SERIEPRIVADO, MONEDA, ALMACEN) "
                         "VALUES (21, '01', 'Caja 1 Norte', 2, 10, 11, 1, 4)",
                     });
        });
        // Management masters go in over a second connection, to the "gestion" file. With the
        // generator at 1000, the first customer an import creates (C002) is expected as 1001.
        // Articles 300 and 301 and VAT 8 at 21 % are what incoming lines get matched to.
        conCentral(
            [](fb::Database& db, fb::Transaction&) {
                ejecutar(
                    db,
                    {
                        "INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE) VALUES (900, 'C001', 'Ana Núñez')",
                        "SET GENERATOR GENIDCLIENTES TO 1000",
                        "INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE) VALUES (300, 'A1', 'Pan')",
                        "INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE) VALUES (301, 'A2', 'Leche')",
                        "INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, NOMBRE, PORCENTAJEIVA) VALUES (8, 'G', "
                        "'General', 21)",
                    });
            },
            "gestion");
    }

    // The store writes, packs and marks its send; returns the archive.
    QString enviarDesdeTienda(const QString& codigoTienda, int numeroEnvio)
    {
        // The store code the send is made under. Tests that send as "0002" first rename the store
        // row in the store history database to match.
        parametros.CodigoTienda = codigoTienda;
        parametros.RutaBDV7 = ruta("tienda/gestion.fdb");
        EXPECT_TRUE(dt.Conexiones.ConectarBDHistorico(ruta("tienda/historico.fdb")));
        // Prepares the send statements for the single-day range; GenerarFicherosEnvio then writes
        // the .QV files into the folder.
        dt.TicketsEnvio.RellenarSentenciasEnvio(kDia, kDia);
        const QString carpeta = ruta("paquete");
        // Files from an earlier send are removed first, so the archive holds only this send's
        // files.
        for (const QString& f : QDir(carpeta).entryList(QDir::Files))
            QFile::remove(QDir(carpeta).filePath(f));
        // EXPECT rather than ASSERT, because gtest's fatal ASSERT macros can only be used in
        // functions that return void.
        EXPECT_TRUE(dt.TicketsEnvio.GenerarFicherosEnvio(carpeta, dt.Avisos));
        TZip zip;
        const QString archivo = ruta(QStringLiteral("paquete_%1.zip").arg(numeroEnvio));
        zip.setArcName(archivo);
        // Only the .QV files go into the archive, picked by the wildcard.
        zip.Files() << QDir(carpeta).filePath("*.QV");
        EXPECT_TRUE(zip.Execute());
        // The send row is written in the program's own history transaction before the rows are
        // marked with its number. The single commit after MarcarEnviadosPaquete makes the row and
        // the marks durable together.
        fb::Statement envio(dt.Conexiones.IBTransactionHistorico);
        envio.prepare("INSERT INTO ENVIOS_CENTRAL (IDENVIOS, REFERENCIA) VALUES (:ID, 'prueba')");
        envio.setInt("ID", numeroEnvio);
        envio.execute();
        dt.TicketsEnvio.MarcarEnviadosPaquete(numeroEnvio);
        dt.Conexiones.IBTransactionHistorico.commit();
        return archivo;
    }

    // The package unpacked in the reception folder; `cambiar` may alter its files first.
    TResultadoImportacion recibirEnCentral(const QString& archivo,
                                           TResultadoImportacion* movimientos = nullptr,
                                           const std::function<void(const QString&)>& cambiar = {})
    {
        // Emptying the reception folder keeps files of an earlier package out of this import.
        const QString carpeta = ruta("recibido");
        for (const QString& f : QDir(carpeta).entryList(QDir::Files))
            QFile::remove(QDir(carpeta).filePath(f));
        TUnZip unzip;
        unzip.setArcName(archivo);
        unzip.setExtrPath(carpeta);
        EXPECT_TRUE(unzip.Execute());
        // Runs between unzip and load, so a test can damage or edit the files the import will
        // read.
        if (cambiar)
            cambiar(carpeta);
        // From here on the program works on the head office pair: the management path through
        // parametros, the history database through the connection.
        parametros.RutaBDV7 = ruta("central/gestion.fdb");
        EXPECT_TRUE(dt.Conexiones.ConectarBDHistorico(ruta("central/historico.fdb")));
        // Loading comes before both imports, which read what it loaded. A later test shows that a
        // failed load leaves nothing for them.
        dt.TicketsRecepcion.CargarPaqueteTickets(carpeta);
        const TResultadoImportacion r = dt.TicketsRecepcion.ImportarTickets();
        // Movements are imported after tickets, in the same history transaction, and committed
        // once after both.
        const TResultadoImportacion m = dt.TicketsRecepcion.ImportarMovimientosCaja();
        if (movimientos)
            *movimientos = m;
        dt.Conexiones.IBTransactionHistorico.commit();
        return r;
    }

    // Member order matters: dir exists before any database is made in it, and parametros is
    // constructed before dt, which keeps a reference to it. Destruction runs the other way, so dt
    // goes before parametros and dir.
    QTemporaryDir dir;
    TParametrosEnvio parametros;
    TSitioPrueba dt{parametros};
};

} // namespace

// A full round: send as "0001", receive, check that every id was mapped to the head office's, then
// receive the same package again and check that nothing doubled and the user was warned.
TEST_F(TicketsRoad, PackageTravelsAndLandsWithHeadOfficeIds)
{
    // The script answers every box with OK and records what was shown, so the run needs no user
    // and the messages can be checked afterwards.
    GuionDialogos guion;
    guion.siempre(mrOk);
    const QString archivo = enviarDesdeTienda("0001", 1);
    // The customer file travels in the package alongside the ticket files.
    EXPECT_TRUE(QFile::exists(ruta("paquete/Clientes.QV")));

    TResultadoImportacion mov;
    const TResultadoImportacion r = recibirEnCentral(archivo, &mov);
    // Three tickets of two lines each and the two movements arrive, and no till was left
    // unmatched.
    EXPECT_EQ(r.TicketsProcesados, 3);
    EXPECT_EQ(r.TicketsDescartados, 0);
    EXPECT_EQ(r.LineasProcesadas, 6);
    EXPECT_EQ(mov.MovimientosProcesados, 2);
    EXPECT_TRUE(r.CajasDesconocidas.isEmpty());

    conCentral([](fb::Database&, fb::Transaction& tr) {
        // Store 5 and till 7 landed as the head office's 1 and 20. Currency and warehouse 3 come
        // from till 20, not from the store's warehouse 1, and no send number is carried over.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE TIENDA = 1 AND CAJA = 20 "
                         "AND MONEDA = 1 AND ALMACEN = 3 AND NUMERO_ENVIO IS NULL"),
                  3);
        // The first header takes the series found by its code.
        EXPECT_EQ(entero(tr, "SELECT SERIETICKET FROM HISTORICOCABECERASTICKET WHERE NUMEROTICKET = 1"), 10);
        // 10 + 20 + 30, the three totals the fixture wrote.
        EXPECT_EQ(entero(tr, "SELECT SUM(TOTALTICKET) FROM HISTORICOCABECERASTICKET"), 60);
        // Customers by code: C001 is the head office's 900, C002 was new and got 1001.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE CLIENTE = 900"), 2);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE CLIENTE = 1001"), 1);
        // Lines: articles by code, VAT by percentage when the id is unknown.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM HISTORICOLINEASTICKET L JOIN HISTORICOCABECERASTICKET C "
                         "ON L.TICKET = C.IDTICKET WHERE L.IVA = 8 AND "
                         "L.ARTICULO = (CASE L.CODIGOARTICULO WHEN 'A1' THEN 300 ELSE 301 END)"),
                  6);
        // Movement fields other than ids arrive as written, here the observations of the opening
        // movement.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE TIENDA = 1 AND CAJA = 20 "
                         "AND OBSERVACIONES = 'Cambio'"),
                  1);
    });
    conCentral(
        [](fb::Database&, fb::Transaction& tr) {
            // C002 was created in the head office management database with the generator's next
            // value.
            EXPECT_EQ(entero(tr, "SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = 'C002'"), 1001);
        },
        "gestion");

    // The same package again doubles nothing.
    guion.limpiar();
    TResultadoImportacion mov2;
    const TResultadoImportacion r2 = recibirEnCentral(archivo, &mov2);
    EXPECT_EQ(r2.TicketsProcesados, 0);
    EXPECT_EQ(r2.TicketsDescartados, 3);
    EXPECT_EQ(mov2.MovimientosDescartados, 2);
    bool avisoDescartados = false;
    // The warning starts with its heading line and ends with both totals, with lines split by CR
    // LF. Any shown box that matches counts.
    for (const auto& d : guion.mostrados())
        avisoDescartados |= d.texto.startsWith("Atención, Tickets no procesados.\r\n") &&
            d.texto.endsWith("Total Tickets Procesados : 0\r\nTotal Tickets Descartados: 3");
    EXPECT_TRUE(avisoDescartados);
    conCentral([](fb::Database&, fb::Transaction& tr) {
        // 3 headers, 6 lines and 2 movements, exactly as after the first import.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"), 3);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET"), 6);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA"), 2);
    });
}

// The send steps are done by hand, without zipping, so the marking can be checked on the store
// side right after it happens.
TEST_F(TicketsRoad, MarkingTouchesOnlyThePackagedRows)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    parametros.CodigoTienda = "0001";
    parametros.RutaBDV7 = ruta("tienda/gestion.fdb");
    ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(ruta("tienda/historico.fdb")));
    dt.TicketsEnvio.RellenarSentenciasEnvio(kDia, kDia);
    ASSERT_TRUE(dt.TicketsEnvio.GenerarFicherosEnvio(ruta("paquete"), dt.Avisos));
    // A ticket of the same day arrives after the package was written.
    ticket(dt.Conexiones.IBDBHistorico, 103, 4, 50, "C001", 5);
    fb::Statement envio(dt.Conexiones.IBTransactionHistorico);
    envio.prepare("INSERT INTO ENVIOS_CENTRAL (IDENVIOS) VALUES (1)");
    envio.execute();
    // Marks the packaged rows with send number 1. The send row already exists, as in
    // enviarDesdeTienda.
    dt.TicketsEnvio.MarcarEnviadosPaquete(1);
    fb::Transaction& tr = dt.Conexiones.IBTransactionHistorico;
    // The three packaged tickets carry send 1 and the sent flag.
    EXPECT_EQ(
        entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 1 AND ENVIADO = 1"),
        3);
    // The late ticket still meets the not-sent condition, which is appended as text after AND with
    // the table aliased HCT.
    EXPECT_EQ(entero(tr,
                     "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET HCT WHERE IDTICKET = 103 AND " +
                         CondicionTicketNoEnviado),
              1);
    // The package's movements and voucher carry the send number as well.
    EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE NUMERO_ENVIO = 1"), 2);
    EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM TPV_HISTORICOVALES WHERE NUMERO_ENVIO = 1"), 1);

    // The next package of the range holds only the late ticket.
    dt.TicketsEnvio.RellenarSentenciasEnvio(kDia, kDia);
    ASSERT_TRUE(dt.TicketsEnvio.GenerarFicherosEnvio(ruta("paquete"), dt.Avisos));
    // Preparing and writing again for the same range picks up only the unmarked ticket 103, whose
    // id is the only one in the package list.
    EXPECT_EQ(dt.TicketsEnvio.IdsTicketsPaquete, std::vector<qint64>{103});
}

// The first package arrives under store "0001". The same store database then sends as "0002" with
// the same ticket numbers, plus a ticket on an unknown till.
TEST_F(TicketsRoad, TwoStoresWithOneTillCodeLandApartAndUnknownTillsAreReported)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    recibirEnCentral(enviarDesdeTienda("0001", 1));

    // The same store database now sends as store "0002", with the same ticket numbers,
    // plus a ticket of a till "99" that the head office does not know.
    {
        fb::Database h;
        h.attach(ruta("tienda/historico.fdb"));
        // Renaming the store and clearing the marks lets the same three tickets (numbers 1 to 3,
        // same series) go out again under "0002". Till 8, coded "99", exists only at the store.
        ejecutar(h,
                 {"UPDATE TIENDAS SET CODIGOTIENDA = '0002'",
                  "UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 0, NUMERO_ENVIO = NULL",
                  "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO) "
                  "VALUES (8, '99', 'Caja nueva', 5, 3, 4)"});
        // Ticket 110, number 9, goes on till 8 an hour after the others.
        ticket(h, 110, 9, 50, "C001", 7, 8, "11:00:00");
        h.detach();
    }
    guion.limpiar();
    // The second send is numbered 2, so its send row does not clash with the first.
    const TResultadoImportacion r = recibirEnCentral(enviarDesdeTienda("0002", 2));
    // The three tickets land under store 2 even though store 1 already has the same numbers on a
    // till coded "01". The till-99 ticket is the one discarded.
    EXPECT_EQ(r.TicketsProcesados, 3);
    EXPECT_EQ(r.TicketsDescartados, 1);
    // The unknown till's ticket goes out with its two lines.
    EXPECT_EQ(r.LineasProcesadas, 6);
    EXPECT_EQ(r.LineasDescartadas, 2);
    ASSERT_EQ(r.CajasDesconocidas.size(), 1);
    // One message per unknown till, naming the till code and the store code; the same text also
    // reaches a box shown to the user.
    EXPECT_EQ(r.CajasDesconocidas[0], "La central no tiene la caja \"99\" de la tienda \"0002\".");
    bool avisado = false;
    for (const auto& d : guion.mostrados())
        avisado |= d.texto.contains(r.CajasDesconocidas[0]);
    EXPECT_TRUE(avisado);

    conCentral([](fb::Database&, fb::Transaction& tr) {
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE TIENDA = 1 AND CAJA = 20"),
                  3);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE TIENDA = 2 AND CAJA = 21"),
                  3);
        // The unknown till's ticket did not land with a zero store or till either.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE CAJA = 0 OR TIENDA = 0"),
                  0);
        // Six lines per store, and none from ticket 110.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET"), 12);
    });
}

TEST_F(TicketsRoad, UpgradeRunsOnceAndAgainAfterAFailure)
{
    // Done in SetUp for both: nothing pending, nothing written.
    parametros.RutaBDHistorico = ruta("central/historico.fdb");
    // SetUp already upgraded both history databases, so nothing is pending and a rerun reports
    // nothing.
    EXPECT_FALSE(ActualizacionPendiente(dt.Contexto));
    EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());

    // A history database where one statement cannot run: the marker is not written, the
    // failure is logged and shown, and the next start tries again.
    crear("roto.fdb", scriptbd::kScriptHistorico);
    {
        fb::Database db;
        db.attach(ruta("roto.fdb"));
        db.executeImmediate("DROP TABLE TPV_HISTORICOVALES");
        db.detach();
    }
    parametros.RutaBDHistorico = ruta("roto.fdb");
    const QString anterior = QDir::currentPath();
    // The update log is written under the current folder and checked below under dir. The previous
    // folder is put back at the end.
    QDir::setCurrent(dir.path());
    GuionDialogos guion;
    guion.siempre(mrOk);
    // The failure list is not empty, the log file exists, one box was shown, and the upgrade stays
    // pending because its marker was not written.
    QStringList fallos = ActualizarBDHistorico(dt.Contexto);
    EXPECT_FALSE(fallos.isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath(FicheroLogActualizacion)));
    EXPECT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(ActualizacionPendiente(dt.Contexto));

    // Once the table is there, the rerun counts the statements already applied as done (no
    // failure, no box) and writes the marker.
    {
        // The program's history connection is dropped before the file is altered on a direct
        // connection.
        dt.Conexiones.ConectarBDHistorico(QString());
        fb::Database db;
        db.attach(ruta("roto.fdb"));
        // The table comes back with only its key column, which is enough for the rerun to pass.
        db.executeImmediate("CREATE TABLE TPV_HISTORICOVALES (IDVALE_VALE INTEGER NOT NULL PRIMARY KEY)");
        db.detach();
    }
    fallos = ActualizarBDHistorico(dt.Contexto);
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join('\n').toStdString();
    // Still one box in total: the rerun showed none.
    EXPECT_EQ(guion.mostrados().size(), 1u);
    EXPECT_FALSE(ActualizacionPendiente(dt.Contexto));
    QDir::setCurrent(anterior);
}

TEST_F(TicketsRoad, UniqueKeysComeOnAnUpgradedDatabaseOnceItsDoublesAreGone)
{
    // Upgraded by an older version: the marker is there, the keys are not, and the old way of
    // importing left one ticket and one cash movement doubled.
    crear("viejo.fdb", scriptbd::kScriptHistorico);
    {
        fb::Database db;
        db.attach(ruta("viejo.fdb"));
        // Applies the upgrade statements directly, before the doubled rows go in.
        ejecutar(db, SentenciasActualizacionHistorico);
        // Tickets 1 and 2 share store, till, series and number 7. Movements 1 and 2 share store,
        // till, instant, type, amount and concept, so neither unique key can be created.
        ejecutar(db,
                 {"INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                  "NUMEROTICKET) VALUES (1, 1, 1, 1, 7)",
                  "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                  "NUMEROTICKET) VALUES (2, 1, 1, 1, 7)",
                  "INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, "
                  "FECHAMOVIMIENTO, TIPOMOVIMIENTO, IMPORTEMOVIMIENTO, CONCEPTO) VALUES (1, 1, 1, "
                  "'2026-12-10 10:00', 'E', 5, 'Cambio')",
                  "INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, "
                  "FECHAMOVIMIENTO, TIPOMOVIMIENTO, IMPORTEMOVIMIENTO, CONCEPTO) VALUES (2, 1, 1, "
                  "'2026-12-10 10:00', 'E', 5, 'Cambio')"});
        db.detach();
    }
    parametros.RutaBDHistorico = ruta("viejo.fdb");
    const QString anterior = QDir::currentPath();
    QDir::setCurrent(dir.path());
    GuionDialogos guion;
    guion.siempre(mrOk);
    const QStringList fallos = ActualizarBDHistorico(dt.Contexto);
    // Two failures, one per key, with the ticket key first; both are shown in a single box.
    ASSERT_EQ(fallos.size(), 2) << fallos.join("\n").toStdString();
    EXPECT_TRUE(
        fallos[0].startsWith("No se pudo crear la clave única UNQHISTORICOCABECERASTICKET1 de los "
                             "tickets recibidos: la base de datos histórica tiene tickets repetidos."))
        << fallos[0].toStdString();
    EXPECT_TRUE(fallos[1].contains("UNQHISTORICOMOVIMIENTOSCAJA2 de los movimientos de caja"));
    EXPECT_EQ(guion.mostrados().size(), 1u);

    // Which copy goes is the user's call; once gone, the next start adds both keys, and they hold.
    dt.Conexiones.ConectarBDHistorico(QString());
    {
        fb::Database db;
        db.attach(ruta("viejo.fdb"));
        ejecutar(db,
                 {"DELETE FROM HISTORICOCABECERASTICKET WHERE IDTICKET = 2",
                  "DELETE FROM HISTORICOMOVIMIENTOSCAJA WHERE IDMOVIMIENTOSCAJA = 2"});
        db.detach();
    }
    // The first rerun creates both keys; the second finds nothing left to do.
    EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
    EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
    dt.Conexiones.ConectarBDHistorico(QString());
    fb::Database db;
    db.attach(ruta("viejo.fdb"));
    // A third copy of ticket 7 under a new id must be refused by the new key with a unique key
    // violation. Getting through is reported as a failure.
    try {
        db.executeImmediate("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                            "NUMEROTICKET) VALUES (3, 1, 1, 1, 7)");
        ADD_FAILURE() << "a second copy of the ticket went in";
    } catch (const fb::FbError& e) {
        EXPECT_TRUE(e.hasCode(fb::isc::unique_key_violation)) << e.message().toStdString();
    }
    QDir::setCurrent(anterior);
}

// Keys of the received rows belong where received rows land: a store drops those an older
// version gave it (its tills may record two equal movements in one instant), the head office
// gets the wider movement key in place of the old one.
TEST_F(TicketsRoad, UniqueKeysOnlyAtTheHeadOfficeAndTheOldMovementKeyGoes)
{
    const QString anterior = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Drops the program connection, then counts, on its own connection, the unique constraints
    // whose names start with UNQHISTORICO and whether the old movement key is still there. It
    // returns both counts as a pair.
    const auto claves = [this](const char* bd) {
        dt.Conexiones.ConectarBDHistorico(QString());
        fb::Database db;
        db.attach(ruta(QString::fromLatin1(bd)));
        fb::Transaction tr(db);
        const qint64 n = entero(tr,
                                "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                "RDB$CONSTRAINT_NAME STARTING WITH 'UNQHISTORICO'");
        const qint64 viejas = entero(tr,
                                     "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                     "RDB$CONSTRAINT_NAME = 'UNQHISTORICOMOVIMIENTOSCAJA1'");
        tr.commit();
        db.detach();
        return std::make_pair(n, viejas);
    };
    // The old movement key covers store, till, instant and type only, so it refuses two movements
    // of one till with the same type in the same instant.
    const char* const viejaClave = "ALTER TABLE HISTORICOMOVIMIENTOSCAJA ADD CONSTRAINT "
                                   "UNQHISTORICOMOVIMIENTOSCAJA1 UNIQUE (TIENDA, CAJA, FECHAMOVIMIENTO, "
                                   "TIPOMOVIMIENTO)";
    // Both history databases get the old key before the upgrade runs.
    for (const char* bd : {"tienda/historico.fdb", "central/historico.fdb"}) {
        dt.Conexiones.ConectarBDHistorico(QString());
        fb::Database db;
        db.attach(ruta(QString::fromLatin1(bd)));
        db.executeImmediate(viejaClave);
        db.detach();
    }
    GuionDialogos guion; // no box expected
    parametros.RutaBDHistorico = ruta("tienda/historico.fdb");
    // Central false makes the upgrade treat this database as a store's. It ends with no
    // UNQHISTORICO key and without the old one.
    dt.Contexto.Central = false;
    EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
    EXPECT_EQ(claves("tienda/historico.fdb"), std::make_pair(qint64(0), qint64(0)));
    {
        // The till's own two equal movements both go in.
        fb::Database h;
        h.attach(ruta("tienda/historico.fdb"));
        // Movements 10 and 11 differ only in id; the old key would have refused the second.
        for (int id : {10, 11})
            h.executeImmediate(
                QStringLiteral("INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, "
                               "CAJA, FECHAMOVIMIENTO, TIPOMOVIMIENTO, IMPORTEMOVIMIENTO, "
                               "CONCEPTO) VALUES (%1, 5, 7, '10.12.2026 11:00:00', 'E', 5, "
                               "'Cambio')")
                    .arg(id));
        h.detach();
    }
    parametros.RutaBDHistorico = ruta("central/historico.fdb");
    // At the head office the same upgrade leaves two keys under that prefix, none of them the old
    // movement key, and shows no box.
    dt.Contexto.Central = true;
    EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
    EXPECT_EQ(claves("central/historico.fdb"), std::make_pair(qint64(2), qint64(0)));
    EXPECT_TRUE(guion.mostrados().empty());
    QDir::setCurrent(anterior);
}

// A key that cannot be created because another program has the table open is no doubled
// rows: it says so, and the next start creates it.
TEST_F(TicketsRoad, AKeyOnATableInUseWaitsForTheNextStart)
{
    const QString anterior = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        fb::Database db;
        db.attach(ruta("central/historico.fdb"));
        db.executeImmediate(
            "ALTER TABLE HISTORICOCABECERASTICKET DROP CONSTRAINT UNQHISTORICOCABECERASTICKET1");
        db.detach();
    }
    parametros.RutaBDHistorico = ruta("central/historico.fdb");
    QStringList fallos;
    {
        // Another program writing a ticket, not committed yet.
        fb::Database otro;
        otro.attach(ruta("central/historico.fdb"));
        fb::Transaction tr(otro);
        tr.start();
        otro.executeImmediate(tr,
                              "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, "
                              "NUMEROTICKET) VALUES (77, 1, 20, 10, 77)");
        GuionDialogos guion;
        guion.siempre(mrOk);
        fallos = ActualizarBDHistorico(dt.Contexto);
        // The other transaction is rolled back and detached only after the upgrade returned, so
        // the table stays in use for the whole run.
        tr.rollback();
        otro.detach();
        // The user reads one Spanish sentence and the engine's words after it; the statement
        // stays in the log.
        ASSERT_EQ(guion.mostrados().size(), 1u);
        // The box text splits on CR LF into four lines: the Spanish sentence, the engine's
        // message, a blank line and a line naming the log file. The statement itself is not shown.
        const QStringList lineas = guion.ultimo().texto.split("\r\n");
        EXPECT_TRUE(
            lineas[0].startsWith("No se pudo crear la clave única UNQHISTORICOCABECERASTICKET1: otro"))
            << guion.ultimo().texto.toStdString();
        EXPECT_FALSE(guion.ultimo().texto.contains("ALTER TABLE")) << guion.ultimo().texto.toStdString();
        EXPECT_EQ(lineas.size(), 4) << guion.ultimo().texto.toStdString(); // sentence, engine, blank, log
        EXPECT_TRUE(lineas.last().contains(FicheroLogActualizacion));
    }
    // A single failure that says the table is in use and that the next start will try again. It
    // says nothing of repeated tickets, so it is not taken for the doubled-rows case.
    ASSERT_EQ(fallos.size(), 1) << fallos.join("\n").toStdString();
    EXPECT_TRUE(fallos[0].startsWith("No se pudo crear la clave única UNQHISTORICOCABECERASTICKET1: otro "
                                     "programa está usando la tabla HISTORICOCABECERASTICKET. Se intentará "
                                     "de nuevo en el próximo arranque."))
        << fallos[0].toStdString();
    EXPECT_FALSE(fallos[0].contains("repetidos"));
    // With the other connection gone, the next run creates the key and reports nothing.
    EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
    QDir::setCurrent(anterior);
}

TEST_F(TicketsRoad, HistoryMastersAndPendingDays)
{
    GuionDialogos guion;
    parametros.CodigoTienda = "0001";
    ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(ruta("tienda/historico.fdb")));
    fb::Database& h = dt.Conexiones.IBDBHistorico;
    // Till 8, coded "02", is added, and ticket 100's sent flag becomes null.
    ejecutar(h,
             {"INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO) "
              "VALUES (8, '02', 'Caja 2', 5, 3, 4)",
              "UPDATE HISTORICOCABECERASTICKET SET ENVIADO = NULL WHERE IDTICKET = 100"});
    ticket(h, 120, 20, 50, "C001", 1, 8);
    // Tickets 101 and 120 move to series 4. Ticket 130, on till 7 in series 3, is already marked
    // as sent.
    ejecutar(h,
             {"UPDATE HISTORICOCABECERASTICKET SET SERIETICKET = 4 WHERE IDTICKET IN (101, 120)",
              "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
              "FECHAALTA, TOTALTICKET, ENVIADO) VALUES (130, 5, 7, 3, 30, '10.12.2026 13:00:00', 99, 1)"});
    // Ticket 121 goes on till 8 and stays in series 3.
    ticket(h, 121, 21, 50, "C001", 1, 8);

    // Two tills and two series on one day: four rows, dates without time; the sent ticket
    // is not counted, the one whose ENVIADO is null is.
    dt.Historico.AbrirPendientesEnvio(QDateTime(kDia, QTime(0, 0)), QDateTime(kDia, QTime(23, 59, 59)));
    TqvIBQuery& q = dt.Historico.qPendientesEnvio;
    EXPECT_EQ(q.recordCount(), 4);
    int tickets = 0;
    for (q.first(); !q.eof(); q.next()) {
        // Times of day are dropped: every row's date equals the day at midnight UTC.
        EXPECT_EQ(q.fieldByName("FECHAALTA")->value().toDateTime(), QDateTime(kDia, QTime(0, 0), Qt::UTC));
        tickets += q.fieldByName("NUMEROTICKETS")->asInteger();
    }
    EXPECT_EQ(tickets, 5);

    // A new till takes the store being browsed and the defaults; id 0 leaves the tills open.
    dt.Historico.tTiendasHistorico.open();
    // Locating store "0001" makes it the current row of the store table.
    ASSERT_TRUE(dt.Historico.tTiendasHistorico.locate("CODIGOTIENDA", "0001"));
    // Store 5 has tills 7 and 8.
    dt.Historico.AbrirCajasTienda(5);
    EXPECT_EQ(dt.Historico.tCajasHistorico.recordCount(), 2);
    dt.Historico.AbrirCajasTienda(0);
    EXPECT_EQ(dt.Historico.tCajasHistorico.recordCount(), 2);
    // append fills the defaults: store 5 from the located store, series type "O", line-by-line
    // printing on and quick sale off.
    dt.Historico.tCajasHistorico.append();
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("TIENDA")->asInteger(), 5);
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("SERIEFACTURA")->value().toString(), "O");
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("IMPRIMIRLINEALINEA")->asInteger(), 1);
    EXPECT_EQ(dt.Historico.tCajasHistorico.fieldByName("VENTARAPIDA")->asInteger(), 0);
    dt.Historico.tCajasHistorico.fieldByName("CODIGOCAJA")->setAsString("03");
    // Posting assigns a positive IDCAJAS.
    dt.Historico.tCajasHistorico.post();
    EXPECT_GT(dt.Historico.tCajasHistorico.fieldByName("IDCAJAS")->asInteger(), 0);
    dt.Historico.tCajasHistorico.close();
    dt.Historico.tTiendasHistorico.close();
}

namespace {

// Rewrites a table file of the package without one of its columns.
void quitarColumna(const QString& fichero, const QString& columna)
{
    // Finds the column's index by name and removes that position from the field list and from
    // every row, so rows and fields stay aligned.
    data::Packet p = data::readPacketFile(fichero);
    size_t i = 0;
    while (i < p.fields.size() && p.fields[i].name != columna)
        ++i;
    // A fatal failure here returns only from this helper; the calling test carries on.
    ASSERT_LT(i, p.fields.size());
    p.fields.erase(p.fields.begin() + long(i));
    // writePacketFile takes rows by pointer. The pointers point into p.rows, which is not resized
    // after they are taken.
    std::vector<const data::Row*> filas;
    for (data::Row& r : p.rows) {
        r.erase(r.begin() + long(i));
        filas.push_back(&r);
    }
    data::writePacketFile(fichero, p.fields, filas);
}

} // namespace

// One line of ticket 2 breaks a head office rule. That ticket stays out with all its lines, and
// once the rule is lifted the same package brings it in alone.
TEST_F(TicketsRoad, ATicketGoesInWholeOrNotAtAllAndComesAgainWhenCorrected)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    // The head office refuses lines of more than 100 units; ticket 2 has one.
    conCentral([](fb::Database& db, fb::Transaction&) {
        db.executeImmediate(
            "ALTER TABLE HISTORICOLINEASTICKET ADD CONSTRAINT CKPRUEBA CHECK (CANTIDAD1 < 100)");
    });
    {
        fb::Database h;
        h.attach(ruta("tienda/historico.fdb"));
        ejecutar(h, {"UPDATE HISTORICOLINEASTICKET SET CANTIDAD1 = 500 WHERE IDLINEASTICKET = 1012"});
        h.detach();
    }
    const QString archivo = enviarDesdeTienda("0001", 1);
    TResultadoImportacion r = recibirEnCentral(archivo);
    // The refused ticket does not set the error flag: the other two are imported and its two lines
    // count as discarded.
    EXPECT_FALSE(r.Error);
    EXPECT_EQ(r.TicketsProcesados, 2);
    EXPECT_EQ(r.TicketsDescartados, 1);
    EXPECT_EQ(r.LineasProcesadas, 4);
    EXPECT_EQ(r.LineasDescartadas, 2);
    // Counts headers, lines and lines of ticket number 2 at the head office, read after the
    // program's connection is dropped.
    const auto cuentas = [&] {
        qint64 cabeceras = 0, lineas = 0, segundo = 0;
        conCentral([&](fb::Database&, fb::Transaction& tr) {
            cabeceras = entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
            lineas = entero(tr, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET");
            segundo = entero(tr,
                             "SELECT COUNT(*) FROM HISTORICOLINEASTICKET L JOIN HISTORICOCABECERASTICKET C "
                             "ON L.TICKET = C.IDTICKET WHERE C.NUMEROTICKET = 2");
        });
        return std::vector<qint64>{cabeceras, lineas, segundo};
    };
    dt.Conexiones.ConectarBDHistorico(QString());
    // Neither ticket 2's header nor any of its lines stayed.
    EXPECT_EQ(cuentas(), (std::vector<qint64>{2, 4, 0}));

    // The rule is lifted: the same package brings the missing ticket, the others are present.
    conCentral([](fb::Database& db, fb::Transaction&) {
        db.executeImmediate("ALTER TABLE HISTORICOLINEASTICKET DROP CONSTRAINT CKPRUEBA");
    });
    // Tickets 1 and 3 are recognised as present and discarded, but their lines are not counted as
    // discarded lines.
    r = recibirEnCentral(archivo);
    EXPECT_EQ(r.TicketsProcesados, 1);
    EXPECT_EQ(r.TicketsDescartados, 2);
    EXPECT_EQ(r.LineasProcesadas, 2);
    EXPECT_EQ(r.LineasDescartadas, 0);
    dt.Conexiones.ConectarBDHistorico(QString());
    // All three headers and six lines are now there, two of them ticket 2's.
    EXPECT_EQ(cuentas(), (std::vector<qint64>{3, 6, 2}));
}

TEST_F(TicketsRoad, ATicketWhoseCustomerCannotBeWrittenGoesOutWithItsLines)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    // The head office refuses the new customer C002 (C001 is there already).
    conCentral(
        [](fb::Database& db, fb::Transaction&) {
            // Any insert of customer C002 into the head office management database is refused.
            db.executeImmediate("ALTER TABLE CLIENTES ADD CONSTRAINT CKPRUEBA CHECK (CODIGO <> 'C002')");
        },
        "gestion");
    const TResultadoImportacion r = recibirEnCentral(enviarDesdeTienda("0001", 1));
    EXPECT_FALSE(r.Error);
    // Ticket 2 (customer C002) is discarded with its two lines, and that is not an error of the
    // whole import.
    EXPECT_EQ(r.TicketsProcesados, 2);
    EXPECT_EQ(r.TicketsDescartados, 1);
    EXPECT_EQ(r.LineasProcesadas, 4);
    EXPECT_EQ(r.LineasDescartadas, 2);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        // No header carries C002, and only the four lines of the two imported tickets are there.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE CODIGOCLIENTE = 'C002'"),
                  0);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET"), 4);
    });
}

TEST_F(TicketsRoad, ADamagedCustomerFileKeepsOutOnlyTheTicketsOfUnknownCustomers)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    TResultadoImportacion mov;
    const TResultadoImportacion r = recibirEnCentral(
        enviarDesdeTienda("0001", 1), &mov, [](const QString& c) {
            QFile f(QDir(c).filePath("Clientes.QV"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE");
        });
    // C001 is the head office's 900 by its code; C002 is nowhere, and its ticket waits.
    EXPECT_TRUE(r.ClientesFallidos);
    // The unreadable customer file is flagged, but not as an error of the whole import.
    EXPECT_FALSE(r.Error);
    EXPECT_EQ(r.TicketsProcesados, 2);
    EXPECT_EQ(r.TicketsDescartados, 1);
    // The held-back ticket is not counted as a repeat.
    EXPECT_EQ(r.TicketsRepetidos, 0);
    EXPECT_EQ(r.LineasProcesadas, 4);
    // The ticket left out is named by its number, till code and customer code.
    EXPECT_EQ(r.TicketsSinCliente, QStringList{"El ticket 2 de la caja \"01\" (cliente \"C002\")"});
    // Movements do not wait for customers, and both go in.
    EXPECT_EQ(mov.MovimientosProcesados, 2);
    bool nombrado = false;
    // The box names the damaged file in its title or its text.
    for (const auto& d : guion.mostrados())
        nombrado |= (d.titulo + d.texto).contains(QLatin1String("Clientes.QV"));
    EXPECT_TRUE(nombrado);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE CLIENTE = 900"), 2);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"), 2);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA"), 2);
    });
}

TEST_F(TicketsRoad, CashMovementsOfOneInstantAreTwoAndTakeTheHeadOfficeSeries)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    // A second opening movement of the same till and instant, another amount; one without series.
    {
        fb::Database h;
        h.attach(ruta("tienda/historico.fdb"));
        // Movement 3 repeats movement 1's till, instant and type with amount 30. Movement 4, at
        // the same instant, has no series.
        ejecutar(h,
                 {"INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, SERIETICKET, "
                  "FECHAMOVIMIENTO, TIPOMOVIMIENTO, CONCEPTO, IMPORTEMOVIMIENTO) VALUES (3, 5, 7, 3, "
                  "'10.12.2026 09:00:00', 'E', 'Apertura', 30)",
                  "INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, SERIETICKET, "
                  "FECHAMOVIMIENTO, TIPOMOVIMIENTO, CONCEPTO, IMPORTEMOVIMIENTO) VALUES (4, 5, 7, NULL, "
                  "'10.12.2026 09:00:00', 'E', 'Fondo', 30)"});
        h.detach();
    }
    const QString archivo = enviarDesdeTienda("0001", 1);
    TResultadoImportacion mov;
    recibirEnCentral(archivo, &mov);
    // All four land, so movements of one instant are told apart by more than till, instant and
    // type.
    EXPECT_EQ(mov.MovimientosProcesados, 4);
    EXPECT_EQ(mov.MovimientosDescartados, 0);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        // 100 + 50 + 30 + 30.
        EXPECT_EQ(entero(tr, "SELECT SUM(IMPORTEMOVIMIENTO) FROM HISTORICOMOVIMIENTOSCAJA"), 210);
        // The store's series 3 is the head office's official A (10); none keeps the store's id.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE SERIETICKET = 10"), 3);
        // The movement without a series lands without one.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE SERIETICKET IS NULL"), 1);
    });

    // The same package again: each is a true repeat.
    recibirEnCentral(archivo, &mov);
    EXPECT_EQ(mov.MovimientosProcesados, 0);
    EXPECT_EQ(mov.MovimientosDescartados, 4);
    // All four are discarded, each counted as a repeat.
    EXPECT_EQ(mov.MovimientosRepetidos, 4);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA"), 4);
    });
}

TEST_F(TicketsRoad, SeriesOfTheTicketsOwnTillAndVatByPercentage)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    // Store "0002" has series A and B of its own; the head office's VAT id 3 is 10 %.
    conCentral([](fb::Database& db, fb::Transaction&) {
        // Till 21 of store 2 now uses series 12 and 13, so series A and B each exist twice at the
        // head office.
        ejecutar(db,
                 {"INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, NOMBRESERIE, OFICIALSN, NUMERO) "
                  "VALUES (12, 'A', 'Oficial Norte', 1, 0)",
                  "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, NOMBRESERIE, OFICIALSN, NUMERO) "
                  "VALUES (13, 'B', 'Privada Norte', 0, 0)",
                  "UPDATE CAJAS SET SERIEOFICIAL = 12, SERIEPRIVADO = 13 WHERE IDCAJAS = 21"});
    });
    conCentral(
        [](fb::Database& db, fb::Transaction&) {
            // VAT id 3 at the head office is now 10 %, so keeping the store's id would carry the
            // wrong rate.
            db.executeImmediate("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) "
                                "VALUES (3, 'R', 10)");
        },
        "gestion");
    {
        // Tickets of series A, B and A again, sent by store "0002".
        fb::Database h;
        h.attach(ruta("tienda/historico.fdb"));
        // The store is renamed to "0002", and ticket 2 moves to series B (the store's id 4).
        ejecutar(h,
                 {"UPDATE TIENDAS SET CODIGOTIENDA = '0002'",
                  "UPDATE HISTORICOCABECERASTICKET SET SERIETICKET = 4 WHERE NUMEROTICKET = 2"});
        h.detach();
    }
    const QString archivo = enviarDesdeTienda("0002", 1);
    TResultadoImportacion r = recibirEnCentral(archivo);
    EXPECT_EQ(r.TicketsProcesados, 3);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        // Series A tickets take 12 and ticket 2 takes 13, the series of till 21, not 10 or 11.
        EXPECT_EQ(entero(tr,
                         "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE TIENDA = 2 AND "
                         "SERIETICKET = (CASE NUMEROTICKET WHEN 2 THEN 13 ELSE 12 END)"),
                  3);
        // The store's VAT id 3 is 21 % there: the head office's 21 % type, not its id 3.
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOLINEASTICKET WHERE IVA = 8"), 6);
    });
    // Received again: every ticket is recognised as present.
    r = recibirEnCentral(archivo);
    // Every ticket is discarded and none processed.
    EXPECT_EQ(r.TicketsProcesados, 0);
    EXPECT_EQ(r.TicketsDescartados, 3);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"), 3);
    });
}

TEST_F(TicketsRoad, HeaderFileWithoutTicketNumbersIsRefusedAndNothingOfTheLastPackageStays)
{
    GuionDialogos guion;
    guion.siempre(mrOk);
    // The package is made normally, then unzipped and loaded by hand so the load itself can be
    // checked.
    const QString archivo = enviarDesdeTienda("0001", 1);
    const QString carpeta = ruta("recibido");
    TUnZip unzip;
    unzip.setArcName(archivo);
    unzip.setExtrPath(carpeta);
    ASSERT_TRUE(unzip.Execute());
    dt.TicketsRecepcion.CargarPaqueteTickets(carpeta);
    // After a good load, both ticket datasets are set.
    ASSERT_TRUE(dt.TicketsRecepcion.IBCDSImportacionTickets &&
                dt.TicketsRecepcion.IBCDSImportacionLineasTicket);

    // The headers file loses its NUMEROTICKET column.
    quitarColumna(QDir(carpeta).filePath("Cabeceras_Ticket.QV"), QStringLiteral("NUMEROTICKET"));
    try {
        // The second load must throw, with a message naming the file and the missing column.
        dt.TicketsRecepcion.CargarPaqueteTickets(carpeta);
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        const QString texto = QString::fromUtf8(e.what());
        EXPECT_TRUE(texto.contains(QLatin1String("Cabeceras_Ticket.QV"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QLatin1String("NUMEROTICKET"))) << texto.toStdString();
    }
    // A failed load drops what the previous load held: headers, lines and movements are all unset.
    EXPECT_FALSE(dt.TicketsRecepcion.IBCDSImportacionTickets);
    EXPECT_FALSE(dt.TicketsRecepcion.IBCDSImportacionLineasTicket);
    EXPECT_FALSE(dt.TicketsRecepcion.IBCDSImportacionMovCaja);

    // Nothing loaded, nothing written.
    parametros.RutaBDV7 = ruta("central/gestion.fdb");
    ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(ruta("central/historico.fdb")));
    // With nothing loaded, both imports run on the head office and write nothing.
    const TResultadoImportacion r = dt.TicketsRecepcion.ImportarTickets();
    dt.TicketsRecepcion.ImportarMovimientosCaja();
    EXPECT_EQ(r.TicketsProcesados, 0);
    dt.Conexiones.ConectarBDHistorico(QString());
    conCentral([](fb::Database&, fb::Transaction& tr) {
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"), 0);
        EXPECT_EQ(entero(tr, "SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA"), 0);
    });
}
