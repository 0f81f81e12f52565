// Delivery notes of 2,000 tickets with 20,000 lines (one note per ticket: each ticket has a
// customer of its own) written by the building into the demo head office's databases with
// forced writes on, next to the bare rate of the same procedure calls with one commit per
// note, measured in the same run on a copy of the same databases.
#include "BenchCommon.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/engine/DatosInformes.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLineas = 10;
const QDate kDia(2026, 12, 10);
constexpr int kBaseClientes = 1000;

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
    tr.commit();
}

// EXECUTE PROCEDURE with every input parameter by name, from the catalogue.
void prepararProcedimiento(fb::Transaction& tr, fb::Statement& st, const QString& nombre)
{
    fb::Statement cat(tr);
    cat.prepare("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = :P AND "
                "RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER");
    cat.setString("P", nombre);
    cat.execute();
    QStringList marcas;
    while (cat.fetch())
        marcas << u':' + cat.value(0).toString().trimmed();
    st.prepare("EXECUTE PROCEDURE " + nombre + "(" + marcas.join(", ") + ")");
}

// The same procedure calls the building makes, bare: prepared once, fixed values, no
// lookups, one commit per note.
double tasaDesnuda(const sitiodemo::RutasSitio& rutas, int tickets)
{
    fb::Database g;
    g.attach(rutas.gestion);
    fb::Transaction tr(g);
    fb::Statement cab(tr), lin(tr), cobro(tr), calc(tr);
    prepararProcedimiento(tr, cab, "PRINSERTARALBARANVENTA");
    prepararProcedimiento(tr, lin, "PRINSERTARLINEAALBARANVENTA");
    prepararProcedimiento(tr, cobro, "PRINSERTARMOVIMIENTOSCOBRO");
    prepararProcedimiento(tr, calc, "PRCALCULOALBARANLINEASVENTA");
    const QString envio = QStringLiteral("Cliente\r\nCliente\r\nC/ Mayor 1\r\nValencia\r\n46001\r\nValencia");
    bench::Stopwatch reloj;
    for (int i = 1; i <= tickets; ++i) {
        tr.ensureStarted();
        const QDateTime ahora = QDateTime::currentDateTime();
        cab.setString("PARREFERENCIAALBARAN", "Acumulado Tickets TPV");
        cab.setDateTime("PARFECHAALBARAN", ahora);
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
        tr.commitRetaining();
    }
    tr.commit();
    return tickets / reloj.seconds();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 2000;
    const QDir dir(bench::benchFolder());
    sitiodemo::OpcionesSitio o;
    o.tipo = sitiodemo::TipoSitio::Central;
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(dir.filePath("notas"), o);
    prepararDatos(rutas, tickets);
    // The bare calls run on copies taken before any note exists, once before the building and
    // once after it; the faster of the two is the reference, so a machine that is busy for
    // one of them does not flatter the ratio.
    sitiodemo::RutasSitio copias[2];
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
    dt.Conexiones.ConectarBDV7(rutas.gestion, false);
    dt.Conexiones.ConectarBDHistorico(rutas.historico);
    TDatosInformes informes(dt.Contexto, dt.Historico);
    traspasos::TAvisosRegistrados avisos;
    traspasos::TAvisosInstalados instalado(avisos);
    TFiltroAlbaranes filtro;
    filtro.CodigoTiendaDesde = QStringLiteral("0000");
    filtro.CodigoTiendaHasta = QStringLiteral("9999");
    filtro.FechaDesde = filtro.FechaHasta = kDia;
    bench::Stopwatch reloj;
    const TResultadoAlbaranes r = informes.GenerarTodos(filtro);
    const double s = reloj.seconds();
    dt.Conexiones.ConectarBDV7(QString(), false);
    dt.Conexiones.ConectarBDHistorico(QString());
    const double desnudaDespues = tasaDesnuda(copias[1], tickets);
    const double desnuda = std::max(desnudaAntes, desnudaDespues);

    std::printf("albaranes: %d notas, %d lineas, %d tickets marcados, %zu fallos en %.2f s\n",
                r.AlbaranesEscritos, r.LineasEscritas, r.TicketsMarcados, r.Fallos.size(), s);
    std::printf("  %.0f notas/s, %.0f lineas/s\n", r.AlbaranesEscritos / s, r.LineasEscritas / s);
    std::printf(
        "  llamadas desnudas (un commit por nota): %.0f notas/s, %.0f lineas/s (antes %.0f, despues %.0f)\n",
        desnuda, desnuda * kLineas, desnudaAntes, desnudaDespues);
    std::printf("  proporcion: %.2f (objetivo 0,80 o mas)\n", (r.AlbaranesEscritos / s) / desnuda);
    return r.Correcto() && r.AlbaranesEscritos == tickets ? 0 : 1;
}
