// A store's send of one day (300 tickets of 10 lines, its cash movements and a voucher) with
// 2,000 and with 160,000 tickets in the store's history, the older ones sent already: the
// pending list, the package's table files and the marks of its rows (rolled back, so each run
// sends the same day). The history is the store's after its start-up upgrade. The cost of the
// day must not grow with the history: the larger against the smaller, goal 1.2 at most.
//
//   build/bench/bench_envio [tickets in the larger history=160000] [tickets in the smaller=2000]
#include "BenchCommon.h"
#include "platform/fb/Fb.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTicketsDia = 300;
constexpr int kLineas = 10;
const QDate kDia(2026, 12, 10);

// Writes the history's tickets from `desde` to `hasta` (1-based, the newest first): each day
// holds kTicketsDia of them, ticket 1 to kTicketsDia the day sent, the others the days
// before it and sent already. Each day has an opening and a closing movement and a voucher.
void escribir(fb::Database& db, int desde, int hasta)
{
    fb::Transaction tr(db);
    fb::Statement cab(tr), lin(tr), mov(tr), val(tr);
    cab.prepare("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
                "FECHAALTA, TOTALTICKET, TOTALCOBRADO, ENVIADO, NUMERO_ENVIO) "
                "VALUES (:ID, 5, 7, 3, :ID, :F, 10, 10, :ENVIADO, :ENVIO)");
    lin.prepare("INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, CODIGOARTICULO, "
                "NOMBREARTICULO, IVA, PORCENTAJEIVA, CANTIDAD1, PRECIO, PRECIOCONIVA, TOTALLINEA) "
                "VALUES (:ID, :T, :N, :C, 'Camiseta algodón manga corta', 1, 21, 1, 12.4, 15, 15)");
    mov.prepare("INSERT INTO HISTORICOMOVIMIENTOSCAJA (IDMOVIMIENTOSCAJA, TIENDA, CAJA, SERIETICKET, "
                "FECHAMOVIMIENTO, TIPOMOVIMIENTO, CONCEPTO, IMPORTEMOVIMIENTO, ENVIADO, NUMERO_ENVIO) "
                "VALUES (:ID, 5, 7, 3, :F, :TIPO, 'Caja', 150, :ENVIADO, :ENVIO)");
    val.prepare("INSERT INTO TPV_HISTORICOVALES (IDVALE_VALE, FECHAALTA_VALE, CAJA_VALE, TIENDA_VALE, "
                "SERIEVALE_VALE, NUMERO_VALE, IMPORTE_VALE, ENVIADO, NUMERO_ENVIO) "
                "VALUES (:ID, :F, 7, 5, 3, :ID, 12.5, :ENVIADO, :ENVIO)");
    const auto enviado = [](fb::Statement& st, bool dia) {
        st.setInt("ENVIADO", dia ? 0 : 1);
        if (dia)
            st.setNull("ENVIO");
        else
            st.setInt("ENVIO", 1);
    };
    for (int id = desde; id <= hasta; ++id) {
        const int n = (id - 1) % kTicketsDia; // its place in its day
        const int diasAntes = (id - 1) / kTicketsDia;
        const QDate fecha = kDia.addDays(-diasAntes);
        const bool delDia = diasAntes == 0;
        cab.setInt("ID", id);
        // The day from 09:00 to 21:30; the last ticket at its last instant.
        cab.setValue("F",
                     n == kTicketsDia - 1 ? fb::wallClock(fecha, QTime(23, 59, 59, 999))
                                          : fb::wallClock(fecha, QTime(9, 0).addSecs(n * 150)));
        enviado(cab, delDia);
        cab.execute();
        for (int l = 1; l <= kLineas; ++l) {
            lin.setInt("ID", id * 100 + l);
            lin.setInt("T", id);
            lin.setInt("N", l);
            lin.setString("C", QStringLiteral("A%1").arg(l));
            lin.execute();
        }
        if (n == 0) {
            for (int k = 0; k < 2; ++k) {
                mov.setInt("ID", diasAntes * 2 + k + 1);
                mov.setValue("F", fb::wallClock(fecha, k == 0 ? QTime(8, 55) : QTime(21, 45)));
                mov.setString("TIPO", k == 0 ? QStringLiteral("AP") : QStringLiteral("CI"));
                enviado(mov, delDia);
                mov.execute();
            }
            val.setInt("ID", diasAntes + 1);
            val.setValue("F", fb::wallClock(fecha, QTime(18, 40)));
            enviado(val, delDia);
            val.execute();
        }
        if (id % 5000 == 0)
            tr.commitRetaining();
    }
    tr.commit();
}

struct Envio {
    double segundos = 0;
    size_t tickets = 0, movimientos = 0, vales = 0;
    int pendientes = 0;
};

// One send of the day, all of it but the delivery: what the send window lists, the table
// files of the package, and the marks of its rows, rolled back.
Envio enviarDia(TSitioPrueba& dt, const QString& carpeta)
{
    Envio e;
    bench::Stopwatch sw;
    dt.Historico.AbrirPendientesEnvio(fb::wallClock(kDia, QTime(0, 0)), fb::wallClock(kDia, QTime(0, 0)));
    data::DataSet& q = dt.Historico.qPendientesEnvio;
    for (q.first(); !q.eof(); q.next())
        e.pendientes += int(q.fieldByName(QStringLiteral("NUMEROTICKETS"))->asInteger());
    q.close();
    dt.TicketsEnvio.RellenarSentenciasEnvio(kDia, kDia);
    if (!dt.TicketsEnvio.GenerarFicherosEnvio(carpeta, dt.Avisos))
        std::exit(1);
    {
        fb::Transaction tr(dt.Conexiones.IBDBHistorico);
        tr.start();
        dt.TicketsEnvio.MarcarEnviadosPaquete(1, &tr);
        tr.rollback();
    }
    e.segundos = sw.seconds();
    e.tickets = dt.TicketsEnvio.IdsTicketsPaquete.size();
    e.movimientos = dt.TicketsEnvio.IdsMovimientosPaquete.size();
    e.vales = dt.TicketsEnvio.IdsValesPaquete.size();
    return e;
}

// The median of several sends of the day, after one that warms the cache.
Envio medir(TSitioPrueba& dt, const QString& carpeta, int tickets)
{
    enviarDia(dt, carpeta);
    std::vector<Envio> v;
    for (int i = 0; i < 7; ++i)
        v.push_back(enviarDia(dt, carpeta));
    std::sort(v.begin(), v.end(), [](const Envio& a, const Envio& b) { return a.segundos < b.segundos; });
    const Envio m = v[v.size() / 2];
    std::printf(
        "  %7d tickets en el histórico: envío del día %.3f s (%zu tickets, %zu movimientos, %zu vales; "
        "lista %d tickets); mínimo %.3f s, máximo %.3f s de %zu\n",
        tickets, m.segundos, m.tickets, m.movimientos, m.vales, m.pendientes, v.front().segundos,
        v.back().segundos, v.size());
    std::fflush(stdout);
    if (m.tickets != size_t(kTicketsDia) || m.pendientes != kTicketsDia || m.movimientos != 2 || m.vales != 1)
        std::printf("  AVISO: el envío no lleva el día entero\n");
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int grande = argc > 1 ? std::atoi(argv[1]) : 160000;
    const int pequeno = argc > 2 ? std::atoi(argv[2]) : 2000;
    const QDir dir(bench::benchFolder());
    const QString gestion = dir.filePath(QStringLiteral("gestion.fdb"));
    const QString historico = dir.filePath(QStringLiteral("historico.fdb"));
    const QString carpeta = dir.filePath(QStringLiteral("paquete"));
    QDir().mkpath(carpeta);
    // The sends only read the history: forced writes make no difference to them, and off they
    // let the history of the larger size be written in seconds.
    scriptbd::crearBaseDatos(gestion, scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion)),
                             false);
    scriptbd::crearBaseDatos(historico, scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptHistorico)),
                             false);

    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    dt.Contexto.Central = false;
    dt.Contexto.Parametros.CodigoTienda = QStringLiteral("0001");
    dt.Contexto.Parametros.RutaBDV7 = gestion;
    dt.Contexto.Parametros.RutaBDHistorico = historico;
    const QStringList fallos = ActualizarBDHistorico(dt.Contexto);
    if (!fallos.isEmpty()) {
        std::printf("%s\n", qPrintable(fallos.join(QLatin1Char('\n'))));
        return 1;
    }
    {
        fb::Database db;
        db.attach(historico);
        db.executeImmediate(
            "INSERT INTO TIENDAS (IDTIENDAS, CODIGOTIENDA, NOMBRETIENDA) VALUES (5, '0001', 'Tienda')");
        db.executeImmediate(
            "INSERT INTO SERIESTICKET (IDSERIESTICKET, CODIGOSERIE, OFICIALSN) VALUES (3, 'A', 1)");
        db.executeImmediate("INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO) "
                            "VALUES (7, '01', 5, 3, 3)");
        db.executeImmediate("INSERT INTO ENVIOS_CENTRAL (IDENVIOS, REFERENCIA) VALUES (1, 'Anteriores')");
        escribir(db, 1, pequeno);
        db.detach();
    }
    std::printf("Envío de un día de una tienda (%d tickets de %d líneas) según los tickets de su histórico\n",
                kTicketsDia, kLineas);
    dt.Conexiones.ConectarBDHistorico(historico);
    const Envio a = medir(dt, carpeta, pequeno);
    dt.Conexiones.ConectarBDHistorico(QString());
    {
        bench::Stopwatch sw;
        fb::Database db;
        db.attach(historico);
        escribir(db, pequeno + 1, grande);
        db.detach();
        std::printf("  (%d tickets más escritos en %.0f s)\n", grande - pequeno, sw.seconds());
    }
    dt.Conexiones.ConectarBDHistorico(historico);
    const Envio b = medir(dt, carpeta, grande);
    dt.Conexiones.ConectarBDHistorico(QString());
    dt.Conexiones.ConectarBDV7(QString());
    std::printf(
        "Coste del envío del día con %d tickets en el histórico frente a %d: %.2f (objetivo <= 1,20)\n",
        grande, pequeno, b.segundos / a.segundos);
    return 0;
}
