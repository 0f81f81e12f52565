/*
 * Writes store tickets into a history database with prepared inserts. prepararLinea and
 * asignarLinea define one line insert and must be used with the same `completas`, since the lean
 * statement has no :A, :NOMBRE or :EAN parameters. ticketsDeTienda first adds the store, series
 * and till rows, then headers and lines for each day, with one commit at the end.
 * insercionSimpleTickets times the same full line inserts with a commit every group of tickets.
 */
#include "TiendaBench.h"
#include "BenchCommon.h"
#include "SitioPrueba.h"

namespace bench {

void prepararLinea(fb::Statement& lin, bool completas)
{
    // In the full form prices, quantities and totals are constants. Only the ids, article, code,
    // name and bar code change from line to line.
    if (completas)
        lin.prepare("INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, "
                    "CODIGOARTICULO, NOMBREARTICULO, IVA, PORCENTAJEIVA, DOBLESTOCK, DESCUENTO, PRECIO, "
                    "PRECIOCONIVA, CANTIDAD1, CANTIDAD2, PRECIOMEDIOCOSTE, TOTALLINEA, PRECIOTARIFACONIVA, "
                    "PRECIOTARIFASINIVA, CODIGOEAN) VALUES (:ID, :T, :N, :A, :C, :NOMBRE, 1, 21, 0, 5, "
                    "12.396694214876034, 14.999999999999998, 1, 0, 6.2031, 14.249999999999998, "
                    "14.999999999999998, 12.396694214876034, :EAN)");
    else
        lin.prepare(
            "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, CODIGOARTICULO, "
            "IVA, PORCENTAJEIVA, CANTIDAD1, PRECIO, TOTALLINEA) VALUES (:ID, :T, :N, :C, 1, 21, 1, 1, 1)");
}

void asignarLinea(fb::Statement& lin, int id, int ticket, int n, bool completas)
{
    lin.setInt("ID", id);
    lin.setInt("T", ticket);
    lin.setInt("N", n);
    lin.setString("C", QStringLiteral("A%1").arg(n));
    // These parameters exist only in the full statement and would be unknown in the lean one.
    if (completas) {
        lin.setInt("A", n);
        lin.setString("NOMBRE", QStringLiteral("Camiseta algodón manga corta A%1").arg(n));
        // For example, n = 3 gives "8412345610003".
        lin.setString("EAN", QStringLiteral("84123456%1").arg(10000 + n));
    }
}

void ticketsDeTienda(TSitioPrueba& dt, const QDate& primerDia, int dias, int tickets, int lineas,
                     bool completas)
{
    // Store 5, series 3 and till 7 are the constants that the header insert below points to.
    dt.Conexiones.IBDBHistorico.executeImmediate(
        "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA, NOMBRETIENDA) VALUES (5, '0001', 'Tienda')");
    dt.Conexiones.IBDBHistorico.executeImmediate(
        "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, OFICIALSN) VALUES (3, 'A', 1)");
    dt.Conexiones.IBDBHistorico.executeImmediate(
        "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, TIENDA, SERIEOFICIAL, "
        "SERIEPRIVADO) VALUES (7, '01', 5, 3, 3)");
    fb::Statement cab(dt.Conexiones.IBTransactionHistorico), lin(dt.Conexiones.IBTransactionHistorico);
    cab.prepare("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
                "FECHAALTA, TOTALTICKET, TOTALCOBRADO) VALUES (:ID, 5, 7, 3, :ID, :F, 10, 10)");
    prepararLinea(lin, completas);
    for (int k = 0; k < dias; ++k)
        for (int i = 1; i <= tickets; ++i) {
            // Ticket ids run on across days: with 50 tickets a day, day k = 2 and ticket i = 1
            // give id 101.
            const int id = k * tickets + i;
            cab.setInt("ID", id);
            cab.setValue("F", fb::wallClock(primerDia.addDays(k), QTime(10, 0)));
            cab.execute();
            for (int l = 1; l <= lineas; ++l) {
                asignarLinea(lin, id * 100 + l, id, l, completas);
                lin.execute();
            }
        }
    dt.Conexiones.IBTransactionHistorico.commit();
}

double insercionSimpleTickets(fb::Database& db, int primerId, int tickets, int lineas, int porGrupo)
{
    fb::Transaction tr(db);
    fb::Statement cab(tr), lin(tr);
    cab.prepare("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
                "FECHAALTA, TOTALTICKET, TOTALCOBRADO) VALUES (:ID, 1, 20, 10, :ID, :F, 10, 10)");
    prepararLinea(lin, true);
    // Every header gets this same time stamp.
    const QDateTime fecha = fb::wallClock(QDate(2026, 12, 10), QTime(10, 0));
    Stopwatch sw;
    for (int i = 0; i < tickets; ++i) {
        const int id = primerId + i;
        cab.setInt("ID", id);
        cab.setValue("F", fecha);
        cab.execute();
        for (int l = 1; l <= lineas; ++l) {
            asignarLinea(lin, id * 100 + l, id, l, true);
            lin.execute();
        }
        // For example, 250 tickets with porGrupo 100 commit after tickets 100 and 200. The commit
        // after the loop covers the last 50.
        if ((i + 1) % porGrupo == 0)
            tr.commit();
    }
    tr.commit();
    // The time covers the inserts and every commit, but not the statement preparation.
    return sw.seconds();
}

} // namespace bench
