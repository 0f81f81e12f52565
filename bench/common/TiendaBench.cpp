#include "TiendaBench.h"
#include "SitioPrueba.h"

namespace bench {

void ticketsDeTienda(TSitioPrueba& dt, const QDate& primerDia, int dias, int tickets, int lineas)
{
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
    lin.prepare(
        "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, CODIGOARTICULO, "
        "IVA, PORCENTAJEIVA, CANTIDAD1, PRECIO, TOTALLINEA) VALUES (:ID, :T, :N, :C, 1, 21, 1, 1, 1)");
    for (int k = 0; k < dias; ++k)
        for (int i = 1; i <= tickets; ++i) {
            const int id = k * tickets + i;
            cab.setInt("ID", id);
            cab.setValue("F", fb::wallClock(primerDia.addDays(k), QTime(10, 0)));
            cab.execute();
            for (int l = 1; l <= lineas; ++l) {
                lin.setInt("ID", id * 100 + l);
                lin.setInt("T", id);
                lin.setInt("N", l);
                lin.setString("C", QStringLiteral("A%1").arg(l));
                lin.execute();
            }
        }
    dt.Conexiones.IBTransactionHistorico.commit();
}

} // namespace bench
