// Delivery notes of 2,000 tickets with 20,000 lines (one note per ticket: each ticket has a
// customer of its own) written by the building into the demo head office's databases with
// forced writes on, next to the bare rate of the same procedure calls with one commit per
// note, measured in the same run on a copy of the same databases.
//
// Then a chain's month in small: stores x days of tickets, most for the counter customer (one
// big note) and the rest for named ones, generated over the last 5 days and over the whole
// month on copies of the same databases, against the bare work of the same notes; with the
// peak memory of each run above the process, and the pending list opened over both ranges.
#include "BenchCommon.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/engine/DatosInformes.h"
#include "transfer/engine/SentenciasInformes.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

// Lines per ticket, shared by the ticket generators, the bare calls and the report, which
// multiplies notes by it to get lines.
constexpr int kLineas = 10;
// The one day every ticket of the first part carries; the building's filter later runs from this
// day to this same day.
const QDate kDia(2026, 12, 10);
// Customer ids of the first part are this base plus the ticket number, so ticket 7 belongs to
// customer 1007 with code B000007.
constexpr int kBaseClientes = 1000;

// Writes one customer per ticket into the management database in one transaction, then each ticket
// header with its kLineas lines into the history database in a second transaction committed once
// at the end.
void prepararDatos(const sitiodemo::RutasSitio& rutas, int tickets)
{
    fb::Database g, h;
    g.attach(rutas.gestion);
    h.attach(rutas.historico);
    {
        fb::Transaction tr(g);
        fb::Statement c(tr);
        c.prepare(
            "INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE, RAZONSOCIAL, DIRECCION, LOCALIDAD, PROVINCIA, "
            "CODIGOPOSTAL, NIF, FORMAPAGO, REGIMENIVA, TARIFA) VALUES (:ID, :COD, :NOM, :NOM, 'C/ Mayor 1', "
            "'Valencia', 'Valencia', '46001', '00000000T', 1, 1, 1)");
        for (int i = 1; i <= tickets; ++i) {
            c.setInt("ID", kBaseClientes + i);
            c.setString("COD", QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')));
            c.setString("NOM", QStringLiteral("Cliente de prueba %1").arg(i));
            c.execute();
        }
        tr.commit();
    }
    // The first 50 article codes by id; each ticket line takes one of them in turn, so the loop
    // below needs at least one code to exist.
    QStringList codigos;
    {
        fb::Transaction tr(g);
        fb::Statement a(tr);
        a.prepare("SELECT FIRST 50 CODIGO FROM ARTICULOS ORDER BY IDARTICULOS");
        a.execute();
        while (a.fetch())
            codigos << a.value(0).toString();
    }
    fb::Transaction tr(h);
    fb::Statement cab(tr), lin(tr);
    cab.prepare(
        "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, CLIENTE, "
        "CODIGOCLIENTE, NOMBRECLIENTE, AGENTEVENTA, FECHAALTA, TOTALTICKET, TOTALCOBRADO, "
        "TOTALCOBRADOTARJETA, TOTALDESCUENTOS, ESTADOTICKET) VALUES (:ID, 2, :CAJA, :SERIE, :ID, :CLI, "
        ":COD, 'Cliente', 1, :FECHA, 100, 60, 40, 0, 'C')");
    lin.prepare(
        "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, CODIGOARTICULO, "
        "NOMBREARTICULO, IVA, PORCENTAJEIVA, DOBLESTOCK, DESCUENTO, PRECIO, PRECIOCONIVA, CANTIDAD1, "
        "CANTIDAD2, PRECIOMEDIOCOSTE) VALUES (:ID, :T, :N, :N, :COD, 'Artículo de prueba', 1, 21, 0, 5, "
        "12.1, 12.1, 2, 0, 6)");
    for (int i = 1; i <= tickets; ++i) {
        // Tills alternate by ticket number: odd tickets go to till 2 with series 3, even ones to
        // till 1 with series 1.
        const int caja = 1 + i % 2;
        cab.setInt("ID", i);
        cab.setInt("CAJA", caja);
        cab.setInt("SERIE", caja == 1 ? 1 : 3);
        cab.setInt("CLI", kBaseClientes + i);
        cab.setString("COD", QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')));
        cab.setDateTime("FECHA", QDateTime(kDia, QTime(10, 0)));
        cab.execute();
        for (int n = 1; n <= kLineas; ++n) {
            lin.setInt("ID", i * 100 + n);
            lin.setInt("T", i);
            lin.setInt("N", n);
            lin.setString("COD", codigos.at((i + n) % codigos.size()));
            lin.execute();
        }
    }
    // Headers and lines are committed together, once, after all tickets.
    tr.commit();
}

// EXECUTE PROCEDURE with every input parameter by name, from the catalogue.
void prepararProcedimiento(fb::Transaction& tr, fb::Statement& st, const QString& nombre)
{
    // Reads the procedure's input parameters (type 0) in their declared order and turns each name
    // into a named placeholder; the names are trimmed because catalogue names come space-padded.
    fb::Statement cat(tr);
    cat.prepare("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = :P AND "
                "RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER");
    cat.setString("P", nombre);
    cat.execute();
    QStringList marcas;
    while (cat.fetch())
        marcas << u':' + cat.value(0).toString().trimmed();
    // A procedure with inputs A and B becomes "EXECUTE PROCEDURE X(:A, :B)", so callers bind each
    // parameter by its catalogue name.
    st.prepare("EXECUTE PROCEDURE " + nombre + "(" + marcas.join(", ") + ")");
}

// The same procedure calls the building makes, bare: prepared once, fixed values, no
// lookups, one commit per note.
double tasaDesnuda(const sitiodemo::RutasSitio& rutas, int tickets)
{
    // Only the management database is attached; the returned figure is notes per second.
    fb::Database g;
    g.attach(rutas.gestion);
    fb::Transaction tr(g);
    fb::Statement cab(tr), lin(tr), cobro(tr), calc(tr);
    prepararProcedimiento(tr, cab, "PRINSERTARALBARANVENTA");
    prepararProcedimiento(tr, lin, "PRINSERTARLINEAALBARANVENTA");
    prepararProcedimiento(tr, cobro, "PRINSERTARMOVIMIENTOSCOBRO");
    prepararProcedimiento(tr, calc, "PRCALCULOALBARANLINEASVENTA");
    const QString envio = QStringLiteral("Cliente\r\nCliente\r\nC/ Mayor 1\r\nValencia\r\n46001\r\nValencia");
    // The stopwatch starts after the four statements are prepared, so preparation is left out of
    // the rate.
    bench::Stopwatch reloj;
    for (int i = 1; i <= tickets; ++i) {
        // Opens the transaction again for each note, since each pass ends in a commit.
        tr.ensureStarted();
        const QDateTime ahora = QDateTime::currentDateTime();
        cab.setString("PARREFERENCIAALBARAN", "Acumulado Tickets TPV");
        cab.setDateTime("PARFECHAALBARAN", ahora);
        // These seven customer fields all get the same text.
        for (const char* p :
             {"PARNOMBRECLIENTE", "PARRAZONSOCIALCLIENTE", "PARDOMICILIOCLIENTE", "PARLOCALIDADCLIENTE",
              "PARPROVINCIACLIENTE", "PARCODIGOPOSTALCLIENTE", "PARNIFCLIENTE"})
            cab.setString(p, "Cliente");
        cab.setString("PARENVIOA", envio);
        cab.setString("PARESTADO", "C");
        cab.setDouble("PARIMPORTESATISFECHO", 230);
        cab.setDateTime("PARFECHAALTA", ahora);
        cab.setInt("PARUSUARIOALTA", 1);
        cab.setInt("PAREMPRESA", 1);
        cab.setInt("PARSERIEDOCUMENTO", 1);
        cab.setInt("PARFORMAPAGO", 1);
        cab.setInt("PARALMACEN", 2);
        cab.setInt("PARCLIENTE", kBaseClientes + i);
        cab.setInt("PARREGIMENIVA", 1);
        // The header procedure returns the new note's id as its first output, read here and bound
        // into every line, the payment and the recalculation.
        cab.execute();
        cab.fetch();
        const qint64 id = cab.value(0).toLongLong();
        for (int n = 1; n <= kLineas; ++n) {
            lin.setString("PARNOMBREARTICULO", "Artículo de prueba");
            lin.setDouble("PARCANTIDADSTOCK1", 2);
            lin.setDouble("PARPRECIO", 12.1);
            lin.setDouble("PARIMPORTELINEA", 22.99);
            lin.setDouble("PARBASEIMPONIBLE", 19);
            lin.setInt("PARALBARANVENTA", id);
            // Line n of each note names article n.
            lin.setInt("PARARTICULO", n);
            lin.setInt("PARALMACEN", 2);
            lin.execute();
            lin.fetch();
        }
        cobro.setDateTime("PARFECHAMOVIMIENTO", ahora);
        cobro.setDouble("PARIMPORTEMOVIMIENTO", 100);
        cobro.setString("PARESTADO", "AA");
        cobro.setString("PAROBSERVACIONESMOVIMIENTO", "Pagado Efectivo: 60 /Pagado Tarjeta: 40");
        cobro.setInt("PAREMPRESA", 1);
        cobro.setInt("PARALBARANORIGEN", id);
        cobro.setInt("PARCLIENTEORIGEN", kBaseClientes + i);
        cobro.execute();
        cobro.fetch();
        calc.setInt("PARALBARANVENTA", id);
        calc.execute();
        // Each note's work is committed on its own before the next starts, the one commit per note
        // the building is compared against.
        tr.commitRetaining();
    }
    // The last commit closes the transaction left open by the retaining commits.
    tr.commit();
    // Notes per second over the whole loop: 2,000 notes in 4 s gives 500.
    return tickets / reloj.seconds();
}

// ---- a chain's month -------------------------------------------------------------------------

struct Cadena {
    // With these defaults a month is 3 stores x 30 days x 40 tickets = 3,600 tickets and 36,000
    // lines; ticketsDia can be changed from the command line.
    int tiendas = 3, cajasPorTienda = 2, dias = 30, ticketsDia = 40, clientes = 200;
    double nombrados = 0.35; // share of tickets for a named customer
};
constexpr int kBaseCadena = 5000; // customer ids of the chain's named customers
// Store t gets id 100 + t and its till k gets 100 + t*10 + k, so store 1's first till is 110; till
// ids stay apart between stores only while cajasPorTienda is 10 or less.
constexpr int kIdTiendaCadena = 100;
// Last day of the generated month; the days are counted back from it.
const QDate kFinMes(2026, 11, 30);

struct MedidaCadena {
    // Tickets and lines read from the pending list, notes and note lines written by the program,
    // and the failures of the run.
    int tickets = 0, lineas = 0, notas = 0, lineasNotas = 0, fallos = 0;
    double programa = 0, desnuda = 0; // seconds
    double pico = 0;                  // peak above the process, bytes
    double listaSegundos = 0, listaMemoria = 0;
    double aperturaSegundos = 0; // the list's first rows and its totals
    // Seconds per note over the first and the last tenth of the run's notes.
    double porNotaInicio = 0, porNotaFinal = 0;
};

// The order of the ticket list served by an index, as the history's upgrade makes it; made
// here when the database has none on those columns.
void IndiceLista(const QString& historico)
{
    // Looks for any index on the ticket headers whose fields, joined in position order, are
    // exactly CODIGOCLIENTE,FECHAALTA; if one exists nothing is created.
    fb::Database h;
    h.attach(historico);
    {
        fb::Transaction tr(h);
        fb::Statement st(tr);
        st.prepare(
            "SELECT COUNT(*) FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = 'HISTORICOCABECERASTICKET' "
            "AND (SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM (SELECT S2.RDB$FIELD_NAME FROM "
            "RDB$INDEX_SEGMENTS S2 WHERE S2.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY "
            "S2.RDB$FIELD_POSITION) S) = 'CODIGOCLIENTE,FECHAALTA'");
        st.execute();
        st.fetch();
        if (st.value(0).toInt() > 0)
            return;
    }
    fb::Transaction tr(h);
    // The index is created by DDL in a transaction of its own and committed.
    h.executeImmediate(
        tr, "CREATE INDEX IDXHCTCLIENTEFECHA ON HISTORICOCABECERASTICKET (CODIGOCLIENTE, FECHAALTA)");
    tr.commit();
}

// Adds to `tickets` and `lineas` for each ticket and line written, so the caller passes them in at
// zero.
void prepararCadena(const sitiodemo::RutasSitio& rutas, const Cadena& c, int& tickets, int& lineas)
{
    fb::Database g, h;
    g.attach(rutas.gestion);
    h.attach(rutas.historico);
    QStringList codigos;
    {
        // Customers and the article codes share one transaction, committed after both.
        fb::Transaction tr(g);
        fb::Statement cl(tr);
        cl.prepare(
            "INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE, RAZONSOCIAL, DIRECCION, LOCALIDAD, "
            "PROVINCIA, CODIGOPOSTAL, NIF, FORMAPAGO, REGIMENIVA, TARIFA) VALUES (:ID, :COD, :NOM, :NOM, "
            "'C/ Mayor 1', 'Valencia', 'Valencia', '46001', '00000000T', 1, 1, 1)");
        // Chain customer i gets id 5000 + i and code C followed by i padded to six digits, as used
        // for the named tickets below.
        for (int i = 1; i <= c.clientes; ++i) {
            cl.setInt("ID", kBaseCadena + i);
            cl.setString("COD", QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
            cl.setString("NOM", QStringLiteral("Cliente de la cadena %1").arg(i));
            cl.execute();
        }
        fb::Statement a(tr);
        a.prepare("SELECT FIRST 50 CODIGO FROM ARTICULOS ORDER BY IDARTICULOS");
        a.execute();
        while (a.fetch())
            codigos << a.value(0).toString();
        tr.commit();
    }
    fb::Transaction tr(h);
    fb::Statement ti(tr), ca(tr), cab(tr), lin(tr);
    ti.prepare(
        "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA, NOMBRETIENDA, EMPRESA) VALUES (:ID, :COD, :NOM, 1)");
    ca.prepare(
        "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO, ALMACEN, "
        "PRECIOSCONIVA, SERIEALBARANOFICIAL, SERIEALBARANPRIVADO) VALUES (:ID, :COD, 'Caja', :T, 1, 2, 2, 1, "
        "1, 2)");
    // Each store is written with its tills before any ticket, since the tickets name both.
    for (int t = 0; t < c.tiendas; ++t) {
        ti.setInt("ID", kIdTiendaCadena + t);
        ti.setString("COD", QStringLiteral("C%1").arg(t, 3, 10, QLatin1Char('0')));
        ti.setString("NOM", QStringLiteral("Tienda %1 de la cadena").arg(t));
        ti.execute();
        for (int k = 0; k < c.cajasPorTienda; ++k) {
            ca.setInt("ID", kIdTiendaCadena + t * 10 + k);
            ca.setString("COD", QStringLiteral("0%1").arg(k + 1));
            ca.setInt("T", kIdTiendaCadena + t);
            ca.execute();
        }
    }
    cab.prepare(
        "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, CLIENTE, "
        "CODIGOCLIENTE, NOMBRECLIENTE, AGENTEVENTA, FECHAALTA, TOTALTICKET, TOTALCOBRADO, "
        "TOTALCOBRADOTARJETA, TOTALDESCUENTOS, ESTADOTICKET) VALUES (:ID, :TIENDA, :CAJA, 1, :ID, :CLI, "
        ":COD, 'Cliente', 1, :FECHA, 100, 60, 40, 0, 'C')");
    lin.prepare(
        "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, CODIGOARTICULO, "
        "NOMBREARTICULO, IVA, PORCENTAJEIVA, DOBLESTOCK, DESCUENTO, PRECIO, PRECIOCONIVA, CANTIDAD1, "
        "CANTIDAD2, PRECIOMEDIOCOSTE) VALUES (:ID, :T, :N, :A, :COD, 'Artículo de prueba', 1, 21, 0, :DTO, "
        ":P, :P, :C, 0, 6)");
    // A line's price is one of these eight values, chosen at random.
    const double precios[] = {1.25, 2.5, 3.99, 7.5, 9.95, 12.1, 15, 19.99};
    // A fixed seed gives every run the same sequence, so the generated month is the same each
    // time.
    quint32 semilla = 1;
    // Steps the seed by a multiply and an add and returns its upper bits reduced modulo n, a value
    // from 0 to n - 1; n must not be zero.
    auto azar = [&](quint32 n) {
        semilla = semilla * 1103515245u + 12345u;
        return (semilla >> 16) % n;
    };
    qint64 id = 0;
    for (int d = 0; d < c.dias; ++d)
        for (int t = 0; t < c.tiendas; ++t)
            for (int k = 0; k < c.ticketsDia; ++k) {
                ++id;
                // With nombrados 0.35 a ticket is named when a draw from 0 to 999 falls below 350,
                // about 35 % of tickets.
                const bool nombrado = azar(1000) < quint32(c.nombrados * 1000);
                // Named tickets go to one of the chain's customers at random; the rest go to
                // customer 1, whose code 0000001 is set below.
                const int cliente = nombrado ? kBaseCadena + 1 + int(azar(quint32(c.clientes))) : 1;
                cab.setInt("ID", id);
                cab.setInt("TIENDA", kIdTiendaCadena + t);
                // The till is drawn among the store's own tills.
                cab.setInt("CAJA", kIdTiendaCadena + t * 10 + int(azar(quint32(c.cajasPorTienda))));
                cab.setInt("CLI", cliente);
                cab.setString("COD",
                              nombrado
                                  ? QStringLiteral("C%1").arg(cliente - kBaseCadena, 6, 10, QLatin1Char('0'))
                                  : QStringLiteral("0000001"));
                // Day d is dated back from the month's end: with 30 days, d = 0 falls 29 days
                // before kFinMes and d = 29 on kFinMes itself.
                cab.setDateTime("FECHA", QDateTime(kFinMes.addDays(d - c.dias + 1), QTime(10, 0)));
                cab.execute();
                for (int n = 1; n <= kLineas; ++n) {
                    lin.setInt("ID", id * 100 + n);
                    lin.setInt("T", id);
                    lin.setInt("N", n);
                    // One draw picks both the article id (a + 1, from 1 to 50) and its code from
                    // the list.
                    const int a = int(azar(50));
                    lin.setInt("A", a + 1);
                    lin.setString("COD", codigos.at(a % codigos.size()));
                    // About one line in four gets a discount of 5.
                    lin.setDouble("DTO", azar(4) == 0 ? 5 : 0);
                    lin.setDouble("P", precios[azar(8)]);
                    // Quantities run from 1 to 3.
                    lin.setDouble("C", 1 + azar(3));
                    lin.execute();
                    ++lineas;
                }
                ++tickets;
            }
    // The whole month is committed at once.
    tr.commit();
}

sitiodemo::RutasSitio copiaCadena(const sitiodemo::RutasSitio& origen, const QDir& dir, const QString& nombre)
{
    // Makes the subfolder, takes its database paths and copies both databases there; the old copy
    // is removed first because QFile::copy does not overwrite an existing file.
    dir.mkpath(nombre);
    const sitiodemo::RutasSitio r = sitiodemo::rutasSitio(dir.filePath(nombre));
    for (const auto& [de, a] :
         {std::pair{origen.gestion, r.gestion}, std::pair{origen.historico, r.historico}}) {
        QFile::remove(a);
        QFile::copy(de, a);
    }
    return r;
}

// The bare work of the notes the program wrote into `hechas`: on `limpias` (the same databases
// before), a plain read of the range's pending lines, then per note the same procedure calls
// (its header, one call per line, payment, recalculation), the marking of its tickets and one
// commit per note in each database. Seconds.
double trabajoDesnudo(const sitiodemo::RutasSitio& hechas, const sitiodemo::RutasSitio& limpias,
                      const QDate& desde)
{
    // One note written by the program: its id, customer, line count and the tickets it marked.
    struct NotaHecha {
        qint64 id;
        int cliente, lineas;
        std::vector<qint64> tickets;
    };
    std::vector<NotaHecha> notas;
    {
        fb::Database g, h;
        g.attach(hechas.gestion);
        h.attach(hechas.historico);
        fb::Transaction tg(g), th(h);
        fb::Statement n(tg), t(th);
        // Collects the program's notes in id order together with each note's line count.
        n.prepare(
            "SELECT AV.IDALBARANESVENTA, AV.CLIENTE, (SELECT COUNT(*) FROM LINEASALBARANESVENTA L WHERE "
            "L.ALBARANVENTA = AV.IDALBARANESVENTA) FROM ALBARANESVENTA AV ORDER BY 1");
        n.execute();
        while (n.fetch())
            notas.push_back({n.value(0).toLongLong(), n.value(1).toInt(), n.value(2).toInt(), {}});
        // For each note, the tickets the program marked with it.
        t.prepare("SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN = :A");
        for (NotaHecha& x : notas) {
            t.setInt("A", x.id);
            t.execute();
            while (t.fetch())
                x.tickets.push_back(t.value(0).toLongLong());
        }
    }
    // The timed replay runs on the untouched copy, with one transaction per database.
    fb::Database g, h;
    g.attach(limpias.gestion);
    h.attach(limpias.historico);
    fb::Transaction tr(g), th(h);
    fb::Statement cab(tr), lin(tr), cobro(tr), calc(tr), leer(th), marcar(th);
    prepararProcedimiento(tr, cab, "PRINSERTARALBARANVENTA");
    prepararProcedimiento(tr, lin, "PRINSERTARLINEAALBARANVENTA");
    prepararProcedimiento(tr, cobro, "PRINSERTARMOVIMIENTOSCOBRO");
    prepararProcedimiento(tr, calc, "PRCALCULOALBARANLINEASVENTA");
    // Pending ticket headers from `desde` onward, each joined to its lines; the left join keeps
    // headers that have no lines.
    leer.prepare(
        "SELECT HCT.IDTICKET, HCT.CLIENTE, HCT.TOTALCOBRADO, HLT.ARTICULO, HLT.CODIGOARTICULO, "
        "HLT.NOMBREARTICULO, HLT.PRECIO, HLT.DESCUENTO, HLT.CANTIDAD1, HLT.CANTIDAD2 FROM "
        "HISTORICOCABECERASTICKET HCT LEFT JOIN HISTORICOLINEASTICKET HLT ON (HLT.TICKET = HCT.IDTICKET) "
        "WHERE HCT.IDALBARAN IS NULL AND HCT.FECHAALTA >= :D ORDER BY HCT.IDTICKET");
    // Marks a ticket only while it is still pending.
    marcar.prepare(
        "UPDATE HISTORICOCABECERASTICKET SET IDALBARAN = :A, SERIEALBARAN = 'A', NUMEROALBARAN = :N, "
        "FECHAALBARAN = :F WHERE IDTICKET = :T AND IDALBARAN IS NULL");
    // Timing covers the read of the pending lines and every note after it.
    bench::Stopwatch reloj;
    leer.setDateTime("D", QDateTime(desde, QTime(0, 0)));
    leer.execute();
    double suma = 0;
    // Field 8 is each line's first quantity; the sum comes back into the return.
    while (leer.fetch())
        suma += leer.value(8).toDouble();
    // Replays the program's notes one by one, with the same customers and line counts.
    for (const NotaHecha& x : notas) {
        tr.ensureStarted();
        th.ensureStarted();
        const QDateTime ahora = QDateTime::currentDateTime();
        cab.setString("PARREFERENCIAALBARAN", "Acumulado Tickets TPV");
        cab.setDateTime("PARFECHAALBARAN", ahora);
        cab.setString("PARNOMBRECLIENTE", "Cliente");
        cab.setString("PARESTADO", "C");
        cab.setDouble("PARIMPORTESATISFECHO", 230);
        cab.setDateTime("PARFECHAALTA", ahora);
        cab.setInt("PARUSUARIOALTA", 1);
        cab.setInt("PAREMPRESA", 1);
        cab.setInt("PARSERIEDOCUMENTO", 1);
        cab.setInt("PARFORMAPAGO", 1);
        cab.setInt("PARALMACEN", 2);
        cab.setInt("PARCLIENTE", x.cliente);
        cab.setInt("PARREGIMENIVA", 1);
        cab.execute();
        cab.fetch();
        const qint64 id = cab.value(0).toLongLong();
        for (int n = 1; n <= x.lineas; ++n) {
            lin.setString("PARNOMBREARTICULO", "Artículo de prueba");
            lin.setDouble("PARCANTIDADSTOCK1", 2);
            lin.setDouble("PARPRECIO", 12.1);
            lin.setDouble("PARIMPORTELINEA", 22.99);
            lin.setDouble("PARBASEIMPONIBLE", 19);
            lin.setInt("PARALBARANVENTA", id);
            // Line n names article 1 + n % 50, so articles stay between 1 and 50.
            lin.setInt("PARARTICULO", 1 + n % 50);
            lin.setInt("PARALMACEN", 2);
            lin.execute();
            lin.fetch();
        }
        cobro.setDateTime("PARFECHAMOVIMIENTO", ahora);
        cobro.setDouble("PARIMPORTEMOVIMIENTO", 100);
        cobro.setString("PARESTADO", "AA");
        cobro.setInt("PAREMPRESA", 1);
        cobro.setInt("PARALBARANORIGEN", id);
        cobro.setInt("PARCLIENTEORIGEN", x.cliente);
        cobro.execute();
        cobro.fetch();
        calc.setInt("PARALBARANVENTA", id);
        calc.execute();
        // Every ticket the program put into this note is marked with the new id and note number 1.
        for (qint64 t : x.tickets) {
            marcar.setInt("A", id);
            marcar.setInt("N", 1);
            marcar.setInt("T", t);
            marcar.setDateTime("F", ahora);
            marcar.execute();
        }
        // The history commit comes first, then the management one, for each note.
        th.commitRetaining();
        tr.commitRetaining();
    }
    tr.commit();
    th.commit();
    // The sum of quantities is never negative, so this returns the stopwatch's seconds, with the
    // read's values used in the result.
    return suma >= 0 ? reloj.seconds() : 0;
}

// Works on two fresh copies of the chain's databases: the program writes its notes into one, then
// the bare work replays those notes on the other.
MedidaCadena medirCadena(const sitiodemo::RutasSitio& base, const QDir& dir, const QString& nombre, int dias,
                         int tickets, int lineas)
{
    MedidaCadena m;
    const sitiodemo::RutasSitio programa = copiaCadena(base, dir, nombre + "p");
    const sitiodemo::RutasSitio desnuda = copiaCadena(base, dir, nombre + "d");
    TFiltroAlbaranes filtro;
    filtro.CodigoTiendaDesde = QStringLiteral("C000");
    filtro.CodigoTiendaHasta = QStringLiteral("C999");
    // The range ends on kFinMes and starts dias - 1 days before it: 5 days cover the month's last
    // five.
    filtro.FechaDesde = kFinMes.addDays(1 - dias);
    filtro.FechaHasta = kFinMes;
    {
        // The site, its connections and the report data live only in this block, so the program's
        // databases are let go before the bare work attaches.
        TSitioPrueba dt;
        dt.Conexiones.Desatendido = true;
        dt.Conexiones.ConectarBDV7(programa.gestion);
        dt.Conexiones.ConectarBDHistorico(programa.historico);
        TDatosInformes informes(dt.Contexto, dt.Historico);
        traspasos::TAvisosRegistrados avisos;
        {
            // The window's list: open with its first rows, and what it holds then; then what the
            // window does next (the marks of notes that never committed, the totals). The median
            // of a few openings: a few milliseconds each, easily shifted by a busy machine.
            std::vector<double> filas, aperturas;
            // Five openings; memory is trimmed before each, and only the first opening's growth is
            // kept.
            for (int vez = 0; vez < 5; ++vez) {
                bench::trimMemory();
                const double antes = bench::residentMemory();
                bench::Stopwatch reloj;
                // `filas` times the first rows only; `aperturas` keeps running on the same
                // stopwatch through the marks and the totals.
                informes.CargarTickets(filtro, false);
                filas.push_back(reloj.seconds());
                if (vez == 0)
                    m.listaMemoria = bench::residentMemory() - antes;
                informes.ReconciliarMarcas(filtro);
                // The ticket count comes from the totals over the filter.
                m.tickets = informes.TotalesTickets(filtro).NumeroTickets;
                aperturas.push_back(reloj.seconds());
                // Both queries are closed so the next opening starts anew.
                informes.qTickets.close();
                informes.qTotalesTickets.close();
            }
            // Sorts a copy and takes the middle: of five times, the third smallest.
            auto mediana = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            m.listaSegundos = mediana(filas);
            m.aperturaSegundos = mediana(aperturas);
        }
        bench::trimMemory();
        const double antes = bench::residentMemory();
        TResultadoAlbaranes r;
        std::vector<double> marcas; // seconds at the end of each note
        {
            bench::PeakMemory pico;
            bench::Stopwatch reloj;
            // Each note reported in progress adds the time elapsed so far.
            QObject::connect(&informes, &TDatosInformes::AlbaranEnCurso,
                             [&](int) { marcas.push_back(reloj.seconds()); });
            // The peak tracker's lifetime spans the generation only.
            r = informes.GenerarTodos(filtro, avisos);
            m.programa = reloj.seconds();
            m.pico = pico.peak() - antes;
        }
        // With 200 notes, decimo is 20: the start figure is the 20th note's time divided by 20,
        // and the end figure the time from mark 179 to the last, divided by 20.
        if (marcas.size() >= 10) {
            const size_t decimo = marcas.size() / 10;
            m.porNotaInicio = marcas[decimo - 1] / double(decimo);
            m.porNotaFinal = (marcas.back() - marcas[marcas.size() - 1 - decimo]) / double(decimo);
        }
        m.notas = r.AlbaranesEscritos;
        m.lineasNotas = r.LineasEscritas;
        // Every per-note failure counts, plus one if the pass itself reported an error.
        m.fallos = int(r.Fallos.size()) + (r.ErrorPasada.isEmpty() ? 0 : 1);
        // An empty path disconnects both databases.
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }
    // Lines are the pending tickets times kLineas.
    m.lineas = m.tickets * kLineas;
    (void)lineas;
    (void)tickets;
    // The bare work reads the program's notes from its copy and replays them on the other, from
    // the range's first day.
    m.desnuda = trabajoDesnudo(programa, desnuda, filtro.FechaDesde);
    return m;
}

} // namespace

// The first argument sets the first part's tickets (2,000 if absent); the second sets the chain's
// tickets per store and day.
int main(int argc, char** argv)
{
    // Runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 2000;
    const QDir dir(bench::benchFolder());
    sitiodemo::OpcionesSitio o;
    o.tipo = sitiodemo::TipoSitio::Central;
    // The central site's databases are created under the notes folder and filled before any copy
    // is taken.
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(dir.filePath("notas"), o);
    prepararDatos(rutas, tickets);
    // The bare calls run on copies taken before any note exists, once before the building and
    // once after it; the faster of the two is the reference, so a machine that is busy for
    // one of them does not flatter the ratio.
    sitiodemo::RutasSitio copias[2];
    // Only the management database is copied, as the bare calls attach nothing else.
    for (int i = 0; i < 2; ++i) {
        const QString carpeta = QStringLiteral("desnudo%1").arg(i + 1);
        QDir(dir.path()).mkpath(carpeta);
        copias[i] = sitiodemo::rutasSitio(dir.filePath(carpeta));
        QFile::remove(copias[i].gestion);
        QFile::copy(rutas.gestion, copias[i].gestion);
    }
    const double desnudaAntes = tasaDesnuda(copias[0], tickets);

    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    dt.Conexiones.ConectarBDV7(rutas.gestion);
    dt.Conexiones.ConectarBDHistorico(rutas.historico);
    TDatosInformes informes(dt.Contexto, dt.Historico);
    traspasos::TAvisosRegistrados avisos;
    TFiltroAlbaranes filtro;
    filtro.CodigoTiendaDesde = QStringLiteral("0000");
    filtro.CodigoTiendaHasta = QStringLiteral("9999");
    // A single day, the one every generated ticket carries.
    filtro.FechaDesde = filtro.FechaHasta = kDia;
    bench::Stopwatch reloj;
    const TResultadoAlbaranes r = informes.GenerarTodos(filtro, avisos);
    const double s = reloj.seconds();
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());
    const double desnudaDespues = tasaDesnuda(copias[1], tickets);
    // The higher rate of the two bare runs, taken as the reference.
    const double desnuda = std::max(desnudaAntes, desnudaDespues);

    std::printf("albaranes: %d notas, %d lineas, %d tickets marcados, %zu fallos en %.2f s\n",
                r.AlbaranesEscritos, r.LineasEscritas, r.TicketsMarcados, r.Fallos.size(), s);
    std::printf("  %.0f notas/s, %.0f lineas/s\n", r.AlbaranesEscritos / s, r.LineasEscritas / s);
    std::printf(
        "  llamadas desnudas (un commit por nota): %.0f notas/s, %.0f lineas/s (antes %.0f, despues %.0f)\n",
        desnuda, desnuda * kLineas, desnudaAntes, desnudaDespues);
    // The building's notes per second over the bare rate.
    std::printf("  proporcion: %.2f (objetivo 0,80 o mas)\n", (r.AlbaranesEscritos / s) / desnuda);
    // The run passes only if the result reports success and one note was written per ticket.
    bool bien = r.Correcto() && r.AlbaranesEscritos == tickets;

    // A chain's month in small.
    Cadena c;
    if (argc > 2)
        c.ticketsDia = std::atoi(argv[2]);
    // The chain gets its own databases, in a separate folder.
    const sitiodemo::RutasSitio cadena = sitiodemo::crearBasesSitio(dir.filePath("cadena"), o);
    int ticketsCadena = 0, lineasCadena = 0;
    prepararCadena(cadena, c, ticketsCadena, lineasCadena);
    // The index is made before the plan is printed and before the copies below are taken, so both
    // measured copies have it.
    IndiceLista(cadena.historico);
    {
        // How the engine reads the list: an ordered walk, not a sort of the range.
        fb::Database h;
        h.attach(cadena.historico);
        fb::Transaction tr(h);
        fb::Statement st(tr);
        // Prepares the engine's pending-list query and prints the plan the database chose for it.
        st.prepare(SentenciaTicketsPendientes(CondicionesAlbaranesPendientes(false)));
        std::printf("plan de la lista: %s\n", qPrintable(st.plan().simplified()));
    }
    // Both ranges start from the same generated month; each measure takes its own pair of copies.
    const MedidaCadena m5 = medirCadena(cadena, dir, "c5", 5, ticketsCadena, lineasCadena);
    const MedidaCadena m30 = medirCadena(cadena, dir, "c30", 30, ticketsCadena, lineasCadena);
    std::printf("cadena: %d tiendas x %d cajas, %d dias de %d tickets por tienda, %d lineas por ticket, "
                "%.0f %% para %d clientes con nombre\n",
                c.tiendas, c.cajasPorTienda, c.dias, c.ticketsDia, kLineas, c.nombrados * 100, c.clientes);
    for (const auto& [dias, m] : {std::pair{5, m5}, std::pair{30, m30}})
        std::printf("  %2d dias: %d tickets, %d lineas -> %d notas, %d lineas de nota, %d fallos; programa "
                    "%.2f s, trabajo desnudo %.2f s, proporcion %.2f (objetivo 0,80 o mas); pico %.1f MB; "
                    "lista: primeras filas en %.3f s (objetivo menos de 0,1), %.1f MB, apertura con los "
                    "totales %.3f s; por nota: %.1f ms al principio, %.1f ms al final\n",
                    dias, m.tickets, m.lineas, m.notas, m.lineasNotas, m.fallos, m.programa, m.desnuda,
                    m.desnuda / m.programa, m.pico / 1e6, m.listaSegundos, m.listaMemoria / 1e6,
                    m.aperturaSegundos, m.porNotaInicio * 1e3, m.porNotaFinal * 1e3);
    // What grows with the range, carried on to a chain's month of 1,89 million lines.
    const double porLinea = std::max(0.0, (m30.pico - m5.pico) / std::max(1, m30.lineas - m5.lineas));
    // With those figures, 30 MB plus 200 bytes for each of the 1,854,000 lines beyond 36,000 comes
    // to about 401 MB.
    const double mes = m30.pico + porLinea * std::max(0, 1890000 - m30.lineas);
    std::printf("  pico 30 dias / 5 dias: %.2f (objetivo 1,5 o menos); escalado a 1,89 millones de lineas: "
                "%.0f MB (objetivo menos de 150)\n",
                m30.pico / std::max(1.0, m5.pico), mes / 1e6);
    std::printf(
        "  lista 30 dias / 5 dias: primeras filas %.2f veces el tiempo (objetivo 1,5 o menos); apertura "
        "con los totales %.2f veces\n",
        m30.listaSegundos / std::max(1e-6, m5.listaSegundos),
        m30.aperturaSegundos / std::max(1e-6, m5.aperturaSegundos));
    // A failure in either chain run also makes the exit code 1.
    bien = bien && m5.fallos == 0 && m30.fallos == 0;
    return bien ? 0 : 1;
}
