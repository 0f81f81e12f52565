// links: tramexa_sitiodemo
// The delivery-note writer and building on the demo head office's real databases: the
// procedure parameters, the notes made from sets of tickets, the failures that must leave
// no half note, and a second run that writes nothing.
#include "HostPrueba.h"
#include "services/progress/HostPrincipal.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/engine/DatosInformes.h"
#include "transfer/roads/GeneracionAlbaranes.h"
#include "services/dialogs/DialogosPrueba.h"
#include "FbServer.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The rows an executed statement gives, every column against its expected value, and no more.
void filasSon(fb::Statement& st, const std::vector<std::vector<double>>& filas)
{
    for (const std::vector<double>& fila : filas) {
        ASSERT_TRUE(st.fetch());
        for (size_t i = 0; i < fila.size(); ++i)
            EXPECT_NEAR(st.value(int(i)).toDouble(), fila[i], 1e-9) << "columna " << i;
    }
    EXPECT_FALSE(st.fetch());
}

const QDate kDia(2026, 3, 10);

struct LineaPrueba {
    QString codigo;
    double precio = 0;
    double cantidad = 1;
    double descuento = 0;
    double iva = 21;
    QString serie;
    double coste = 0;
    double cantidad2 = 0;     // not 0: a double-stock line priced on it
    bool sinArticulo = false; // an article the store's import could not map
};

struct TicketPrueba {
    qint64 id = 0;
    int caja = 1;         // IDCAJAS
    int serie = 1;        // IDSERIESTICKET: 1 official, 2 private (till 1); 3, 4 (till 2)
    QVariant cliente = 1; // IDCLIENTES of the management database
    QVariant agente = 1;
    QVariant estado = QStringLiteral("C");
    double efectivo = 0, tarjeta = 0;
    std::vector<LineaPrueba> lineas;
    QDate dia = kDia;
    QString serieFactura;
    QVariant numeroFactura;
    std::optional<double> total; // TOTALTICKET, else cash plus card
};

class Albaranes : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.tipo = sitiodemo::TipoSitio::Central;
        o.escriturasForzadas = false;
        rutas = sitiodemo::crearBasesSitio(dir.path(), o);
        dt.Conexiones.Desatendido = true;
        ASSERT_TRUE(dt.Conexiones.ConectarBDV7(rutas.gestion));
        ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(rutas.historico));
        informes = std::make_unique<TDatosInformes>(dt.Contexto, dt.Historico);
        filtro.CodigoTiendaDesde = QStringLiteral("0000");
        filtro.CodigoTiendaHasta = QStringLiteral("9999");
        filtro.FechaDesde = kDia.addDays(-5);
        filtro.FechaHasta = kDia;
    }

    void TearDown() override
    {
        informes.reset();
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }

    // Values of a statement on one of the two databases (first column of every row).
    QVariantList columna(fb::Transaction& tr, const QString& sql)
    {
        fb::Statement st(tr);
        st.prepare(sql);
        st.execute();
        QVariantList out;
        while (st.fetch())
            out << st.value(0);
        return out;
    }
    QVariantList gestion(const QString& sql) { return columna(dt.Conexiones.IBTransactionV7SQL, sql); }
    QVariantList historico(const QString& sql) { return columna(dt.Conexiones.IBTransactionHistorico, sql); }
    QVariant unoGestion(const QString& sql)
    {
        const QVariantList v = gestion(sql);
        return v.isEmpty() ? QVariant() : v.front();
    }

    void ejecutarHistorico(const QString& sql)
    {
        fb::Statement st(dt.Conexiones.IBTransactionHistorico);
        st.prepare(sql);
        st.execute();
        dt.Conexiones.IBTransactionHistorico.commitRetaining();
    }

    // A line of 13 units the database refuses (the trigger stands for any failure of a line).
    void rechazarLineasDe13()
    {
        dt.Conexiones.IBDBVorlan7SQL.executeImmediate("CREATE EXCEPTION LINEA_MALA 'Línea rechazada'");
        dt.Conexiones.IBDBVorlan7SQL.executeImmediate(
            "CREATE TRIGGER TRPRUEBA FOR LINEASALBARANESVENTA BEFORE INSERT AS BEGIN "
            "IF (NEW.CANTIDADSTOCK1 = 13) THEN EXCEPTION LINEA_MALA; END");
    }
    bool aceptarLineas()
    {
        if (!dt.Conexiones.ConectarBDV7(rutas.gestion)) // no statement holds the table
            return false;
        dt.Conexiones.IBDBVorlan7SQL.executeImmediate("DROP TRIGGER TRPRUEBA");
        return true;
    }

    qint64 idArticulo(const QString& codigo)
    {
        const QVariant v = unoGestion("SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = '" + codigo + "'");
        return v.isValid() ? v.toLongLong() : 0;
    }

    QString codigoArticulo(int n) // the n-th article of the demo, from 0
    {
        return gestion("SELECT CODIGO FROM ARTICULOS ORDER BY IDARTICULOS").at(n).toString();
    }

    void anadir(const TicketPrueba& t)
    {
        fb::Transaction& tr = dt.Conexiones.IBTransactionHistorico;
        tr.ensureStarted();
        fb::Statement c(tr);
        c.prepare("INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
                  "CLIENTE, CODIGOCLIENTE, NOMBRECLIENTE, AGENTEVENTA, FECHAALTA, TOTALTICKET, TOTALCOBRADO, "
                  "TOTALCOBRADOTARJETA, TOTALCOBRADOCREDITO, TOTALDESCUENTOS, ESTADOTICKET, "
                  "SERIEFACTURADIRECTA, NUMEROFACTURADIRECTA) VALUES (:ID, :TIENDA, :CAJA, :SERIE, :NUM, "
                  ":CLI, :CODCLI, :NOMCLI, :AGE, :FECHA, :TOTAL, :EF, :TA, 0, 0, :ESTADO, :SFD, :NFD)");
        c.setInt("ID", t.id);
        c.setInt("TIENDA", t.caja == 3 ? 1 : 2);
        c.setInt("CAJA", t.caja);
        c.setInt("SERIE", t.serie);
        c.setInt("NUM", t.id);
        c.setValue("CLI", t.cliente);
        const QString codigo = t.cliente.isNull() ? QString()
                                                  : QString::number(t.cliente.toInt()).rightJustified(7, '0');
        c.setValue("CODCLI", codigo.isEmpty() ? QVariant() : QVariant(codigo));
        c.setString("NOMCLI", "Cliente " + codigo);
        c.setValue("AGE", t.agente);
        c.setDateTime("FECHA", QDateTime(t.dia, QTime(23, 59, 30)));
        c.setDouble("TOTAL", t.total.value_or(t.efectivo + t.tarjeta));
        c.setDouble("EF", t.efectivo);
        c.setDouble("TA", t.tarjeta);
        c.setValue("ESTADO", t.estado);
        c.setValue("SFD", t.serieFactura.isEmpty() ? QVariant() : QVariant(t.serieFactura));
        c.setValue("NFD", t.numeroFactura);
        c.execute();
        fb::Statement l(tr);
        l.prepare(
            "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, "
            "CODIGOARTICULO, NOMBREARTICULO, IVA, PORCENTAJEIVA, DOBLESTOCK, NUMEROSERIE, DESCUENTO, PRECIO, "
            "PRECIOCONIVA, CANTIDAD1, CANTIDAD2, PRECIOMEDIOCOSTE) VALUES (:ID, :T, :N, :A, :COD, :NOM, "
            ":IVA, :PCT, :DOBLE, :NS, :DTO, :P, :P, :C, :C2, :COSTE)");
        int n = 0;
        for (const LineaPrueba& x : t.lineas) {
            l.setInt("ID", t.id * 100 + ++n);
            l.setInt("T", t.id);
            l.setInt("N", n);
            l.setValue("A", x.sinArticulo ? QVariant() : QVariant(7000 + n));
            l.setString("COD", x.codigo);
            l.setString("NOM", "Artículo " + x.codigo);
            l.setInt("IVA", x.iva == 10 ? 2 : 1);
            l.setDouble("PCT", x.iva);
            l.setValue("NS", x.serie.isEmpty() ? QVariant() : QVariant(x.serie));
            l.setDouble("DTO", x.descuento);
            l.setDouble("P", x.precio);
            l.setDouble("C", x.cantidad);
            l.setInt("DOBLE", x.cantidad2 != 0 ? 1 : 0);
            l.setDouble("C2", x.cantidad2);
            l.setDouble("COSTE", x.coste);
            l.execute();
        }
        tr.commitRetaining();
    }

    QTemporaryDir dir;
    sitiodemo::RutasSitio rutas;
    TSitioPrueba dt;
    std::unique_ptr<TDatosInformes> informes;
    TFiltroAlbaranes filtro;
    traspasos::TAvisosRegistrados avisos; // the runs' receiver
};

// ---- writer ---------------------------------------------------------------------------------

TEST_F(Albaranes, HeaderTakesCustomerCompanyAndContextWithTheirFallbacks)
{
    // A customer whose tariff has no row: empty texts, payment form and regime 0.
    fb::Statement u(dt.Conexiones.IBTransactionV7SQL);
    u.prepare("UPDATE CLIENTES SET TARIFA = 999 WHERE IDCLIENTES = 2");
    u.execute();
    dt.Conexiones.IBTransactionV7SQL.commitRetaining();

    informes->CommitPorLlamada = true;
    TContextoAlbaran ctx;
    ctx.Empresa = 1;
    ctx.PreciosConIVA = 1;
    ctx.Almacen = 2;
    ctx.SerieAlbaranOficial = 1;
    ctx.SerieAlbaranPrivado = 2;
    ctx.CodigoCaja = QStringLiteral("02");
    informes->Contexto = ctx;

    const int id = informes->InsertarAlbaranVenta(2, 0, 100, 5, false, QStringLiteral("Ref"));
    ASSERT_GT(id, 0);
    fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
    st.prepare(
        "SELECT NOMBRECLIENTE, ENVIOA, FORMAPAGO, REGIMENIVA, ALMACEN, SERIEDOCUMENTO, USUARIOALTA, "
        "IMPORTEBRUTO, IMPORTESATISFECHO, IMPORTEDESCUENTOS, PRECIOSCONIVA, DIVISA, ESTADO, "
        "PORCENTAJEIVAPORTESGASTOS, REFERENCIAALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID");
    st.setInt("ID", id);
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toString(), "");
    EXPECT_EQ(st.value(1).toString(), "\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(st.value(2).toInt(), 0);
    EXPECT_EQ(st.value(3).toInt(), 0);
    EXPECT_EQ(st.value(4).toInt(), 2) << "warehouse 0 takes the till's";
    EXPECT_EQ(st.value(5).toInt(), 2) << "private series";
    EXPECT_EQ(st.value(6).toInt(), 3) << "the user named like the till";
    EXPECT_DOUBLE_EQ(st.value(7).toDouble(), 105);
    EXPECT_DOUBLE_EQ(st.value(8).toDouble(), 100);
    EXPECT_DOUBLE_EQ(st.value(9).toDouble(), 5);
    EXPECT_EQ(st.value(10).toInt(), 1);
    EXPECT_EQ(st.value(11).toInt(), 1);
    EXPECT_EQ(st.value(12).toString(), "C");
    EXPECT_TRUE(st.isNull(13)) << "a company without freight VAT leaves it unset";
    EXPECT_EQ(st.value(14).toString(), "Ref");
    st.closeCursor();

    // A real customer, official series and an explicit warehouse.
    const int id2 = informes->InsertarAlbaranVenta(3, 1, 10, 0, true, QStringLiteral("Ref"));
    const QString nombre = unoGestion("SELECT NOMBRE FROM CLIENTES WHERE IDCLIENTES = 3").toString();
    EXPECT_EQ(
        unoGestion(
            QStringLiteral("SELECT NOMBRECLIENTE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id2))
            .toString(),
        nombre);
    EXPECT_EQ(
        unoGestion(QStringLiteral("SELECT ALMACEN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id2))
            .toInt(),
        1);
    EXPECT_EQ(
        unoGestion(
            QStringLiteral("SELECT SERIEDOCUMENTO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id2))
            .toInt(),
        1);
    EXPECT_TRUE(
        unoGestion(QStringLiteral("SELECT ENVIOA FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id2))
            .toString()
            .startsWith(nombre + "\r\n"));

    // A customer without a row breaks the foreign key: 0 and nothing written.
    const QVariant antes = unoGestion("SELECT COUNT(*) FROM ALBARANESVENTA");
    EXPECT_EQ(informes->InsertarAlbaranVenta(99999, 0, 1, 0, true, QStringLiteral("X")), 0);
    EXPECT_EQ(unoGestion("SELECT COUNT(*) FROM ALBARANESVENTA"), antes);
}

TEST_F(Albaranes, UserFallsBackToSysdbaThenToTheLowestId)
{
    TContextoAlbaran ctx;
    ctx.CodigoCaja = QStringLiteral("01");
    informes->Contexto = ctx;
    EXPECT_EQ(informes->IdUsuarioActual(), 2);
    ctx.CodigoCaja = QStringLiteral("77");
    informes->Contexto = ctx;
    EXPECT_EQ(informes->IdUsuarioActual(), 1);

    fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
    st.prepare("UPDATE USUARIOS SET USUARIO = 'sysdba' WHERE USUARIO = 'SYSDBA'");
    st.execute();
    st.prepare("UPDATE USUARIOS SET IDUSUARIOS = 9 WHERE IDUSUARIOS = 1");
    st.execute();
    dt.Conexiones.IBTransactionV7SQL.commitRetaining();
    TDatosInformes otro(dt.Contexto, dt.Historico); // the lookups are read once per module and run
    otro.Contexto = ctx;
    EXPECT_EQ(otro.IdUsuarioActual(), 2) << "matches are case-sensitive; the lowest id is the fallback";
}

TEST_F(Albaranes, LineTakesItsArticleSerialAndPriceRules)
{
    informes->CommitPorLlamada = true;
    TContextoAlbaran ctx;
    ctx.Empresa = 1;
    ctx.SerieAlbaranOficial = 1;
    ctx.Almacen = 2;
    ctx.PreciosConIVA = 1; // lines as the till charged them
    informes->Contexto = ctx;
    const int id = informes->InsertarAlbaranVenta(3, 0, 0, 0, true, QStringLiteral("R"));
    const QString codigo = codigoArticulo(0);

    TLineaAlbaran l;
    l.ARTICULO = 7001;
    l.CODIGOARTICULO = codigo;
    l.NOMBREARTICULO = QStringLiteral("Artículo");
    l.UNIDADES = 0; // quantity 0: written with price 0
    l.PRECIO = 5;
    l.IMPORTE = 0;
    l.NUMEROSERIE = QStringLiteral("SN-1");
    l.ALMACEN = 2;
    const int linea = informes->InsertarLineaAlbaranVenta(id, l);
    ASSERT_GT(linea, 0);
    fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
    st.prepare(
        "SELECT PRECIO, ARTICULO, ESTADO FROM LINEASALBARANESVENTA WHERE IDLINEASALBARANESVENTA = :ID");
    st.setInt("ID", linea);
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_DOUBLE_EQ(st.value(0).toDouble(), 0);
    EXPECT_EQ(st.value(1).toLongLong(), idArticulo(codigo));
    EXPECT_EQ(st.value(2).toString(), "P");
    st.closeCursor();
    EXPECT_EQ(unoGestion(QStringLiteral("SELECT CODIGONUMEROSERIE FROM NUMEROSSERIELINEASVENTA WHERE "
                                        "LINEAALBARANVENTA = %1")
                             .arg(linea))
                  .toString(),
              "SN-1");

    // Unknown code: no article; empty serial: no serial row.
    l.CODIGOARTICULO = QStringLiteral("NO-EXISTE");
    l.NUMEROSERIE.clear();
    l.UNIDADES = 2;
    const int otra = informes->InsertarLineaAlbaranVenta(id, l);
    EXPECT_TRUE(unoGestion(QStringLiteral(
                               "SELECT ARTICULO FROM LINEASALBARANESVENTA WHERE IDLINEASALBARANESVENTA = %1")
                               .arg(otra))
                    .isNull());
    EXPECT_EQ(unoGestion("SELECT COUNT(*) FROM NUMEROSSERIELINEASVENTA").toInt(), 1);
    // A line without article keeps its money: written with its name and amount.
    l.ARTICULO = QVariant();
    l.IMPORTE = 7;
    const int sin = informes->InsertarLineaAlbaranVenta(id, l);
    ASSERT_GT(sin, 0);
    EXPECT_EQ(
        unoGestion(
            QStringLiteral("SELECT IMPORTELINEA FROM LINEASALBARANESVENTA WHERE IDLINEASALBARANESVENTA = %1")
                .arg(sin))
            .toDouble(),
        7.0);
}

TEST_F(Albaranes, PaymentTextIgnoresTheLocale)
{
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TDatosInformes::TextoCobro(12.5, 0), "Pagado Efectivo: 12,5 /Pagado Tarjeta: 0");
    EXPECT_EQ(TDatosInformes::TextoCobro(1234.56, 0.1), "Pagado Efectivo: 1234,56 /Pagado Tarjeta: 0,1");
    QLocale::setDefault(antes);
}

// ---- building -------------------------------------------------------------------------------

TEST_F(Albaranes, BuildsOneNotePerSeriesCustomerAndAgentWithMergedSums)
{
    const QString a = codigoArticulo(0), b = codigoArticulo(1);
    // Customer 3, agent 1, official series of till 1: two tickets, equal lines merge.
    anadir(
        {.id = 1, .cliente = 3, .efectivo = 20, .lineas = {{a, 121, 1, 10, 21, {}, 50}, {b, 11, 2, 0, 10}}});
    anadir({.id = 2, .cliente = 3, .tarjeta = 7.5, .lineas = {{a, 121, 2, 10, 21, {}, 50}}});
    // A serial number is never merged.
    anadir({.id = 3, .cliente = 3, .lineas = {{a, 121, 1, 10, 21, QStringLiteral("SN9")}}});
    // Private series of the same customer: a note of its own, after the official ones.
    anadir({.id = 4, .serie = 2, .cliente = 3, .lineas = {{b, 11, 1}}});
    // Credit only, another customer, null agent; till 2 of the same store.
    anadir({.id = 5, .caja = 2, .serie = 3, .cliente = 2, .agente = QVariant(), .lineas = {{b, 11, 1}}});
    // Not taken: null state, other dates, invoiced (second pass).
    anadir({.id = 6, .cliente = 3, .estado = QVariant(), .lineas = {{b, 11, 1}}});
    anadir({.id = 7, .cliente = 3, .lineas = {{b, 11, 1}}, .dia = kDia.addDays(-9)});
    anadir({.id = 8, .cliente = 3, .estado = QStringLiteral("F"), .lineas = {{b, 11, 1}}});

    const TResultadoAlbaranes r = informes->GenerarAlbaranes(filtro, avisos);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(r.AlbaranesEscritos, 3);
    EXPECT_EQ(r.TicketsMarcados, 5);

    // Notes in order: official (customer 0000002 before 0000003), then private.
    const QVariantList clientes = gestion("SELECT CLIENTE FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA");
    ASSERT_EQ(clientes.size(), 3);
    EXPECT_EQ(clientes[0].toInt(), 2);
    EXPECT_EQ(clientes[1].toInt(), 3);
    EXPECT_EQ(clientes[2].toInt(), 3);
    const QVariantList series = gestion(
        "SELECT SERIEDOCUMENTO FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA");
    EXPECT_EQ(series[1].toInt(), 1);
    EXPECT_EQ(series[2].toInt(), 2);

    // The official note of customer 3: a merged line (3 units, summed amounts), the serial
    // line apart, the 10 % line; taxable base with prices including VAT.
    const int nota =
        gestion("SELECT IDALBARANESVENTA FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA")[1].toInt();
    fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
    st.prepare("SELECT CANTIDADSTOCK1, IMPORTELINEA, BASEIMPONIBLE, IMPORTEDESCUENTOS, PRECIOMEDIOCOSTE, "
               "IMPORTEBRUTO FROM LINEASALBARANESVENTA WHERE ALBARANVENTA = :A ORDER BY NUMEROLINEA");
    st.setInt("A", nota);
    st.execute();
    filasSon(st, {{3, 326.7, 270, 36.3, 50, 363}, {1, 108.9, 90, 12.1, 0, 121}, {2, 22, 20, 0, 0, 22}});
    // The header: sums of the group; the payment of its own tickets; totals recalculated.
    st.prepare("SELECT IMPORTESATISFECHO, IMPORTEDESCUENTOS, IMPORTEALBARAN, REFERENCIAALBARAN FROM "
               "ALBARANESVENTA WHERE IDALBARANESVENTA = :A");
    st.setInt("A", nota);
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_NEAR(st.value(0).toDouble(), 326.7 + 108.9 + 22, 1e-9);
    EXPECT_NEAR(st.value(1).toDouble(), 48.4, 1e-9);
    EXPECT_NEAR(st.value(2).toDouble(), 326.7 + 108.9 + 22, 1e-9);
    EXPECT_EQ(st.value(3).toString(), "Acumulado Tickets TPV");
    st.closeCursor();
    EXPECT_EQ(unoGestion(QStringLiteral(
                             "SELECT OBSERVACIONESMOVIMIENTO FROM MOVIMIENTOSCOBRO WHERE ALBARANORIGEN = %1")
                             .arg(nota))
                  .toString(),
              "Pagado Efectivo: 20 /Pagado Tarjeta: 7,5");
    // The credit-only note gets a payment of 0 and 0.
    const int credito =
        gestion("SELECT IDALBARANESVENTA FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA")[0].toInt();
    EXPECT_EQ(
        unoGestion(QStringLiteral("SELECT IMPORTEMOVIMIENTO FROM MOVIMIENTOSCOBRO WHERE ALBARANORIGEN = %1")
                       .arg(credito))
            .toDouble(),
        0.0);

    // The tickets used are marked with their note; the others stay pending.
    const QVariantList marcados = historico(
        "SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NOT "
        "NULL ORDER BY IDTICKET");
    EXPECT_EQ(marcados, (QVariantList{1, 2, 3, 4, 5}));
    EXPECT_EQ(historico("SELECT NUMEROALBARAN FROM HISTORICOCABECERASTICKET WHERE IDTICKET = 1").front(),
              unoGestion(
                  QStringLiteral("SELECT NUMERO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(nota)));
    EXPECT_EQ(
        historico("SELECT SERIEALBARAN FROM HISTORICOCABECERASTICKET WHERE IDTICKET = 1").front().toString(),
        "A");

    // Results: the last note written first.
    ASSERT_EQ(informes->qvRxMDAlbaranesDeTickets.recordCount(), 3);
    informes->qvRxMDAlbaranesDeTickets.first();
    EXPECT_EQ(informes->qvRxMDAlbaranesDeTickets.fieldByName("CODIGOSERIE")->asString(), "B");

    // A second run writes nothing.
    const TResultadoAlbaranes otra = informes->GenerarAlbaranes(filtro, avisos);
    EXPECT_EQ(otra.AlbaranesEscritos, 0);
    EXPECT_EQ(unoGestion("SELECT COUNT(*) FROM ALBARANESVENTA").toInt(), 3);
}

// A double-stock line is priced on its second quantity (kilos, metres): the note must be worth
// what its tickets were, not the price times the count of pieces.
TEST_F(Albaranes, DoubleStockLinesAreWorthTheirSecondQuantity)
{
    const QString a = codigoArticulo(0), b = codigoArticulo(1);
    // 10 a kilo, 10 % off: 0.5 kg is 4.5 and 2.5 kg is 22.5; they merge into 3 kg worth 27.
    anadir({.id = 1, .cliente = 3, .efectivo = 4.5, .lineas = {{a, 10, 1, 10, 21, {}, 4, 0.5}}});
    anadir({.id = 2,
            .cliente = 3,
            .efectivo = 22.5 + 22,
            .lineas = {{a, 10, 1, 10, 21, {}, 4, 2.5}, {b, 11, 2, 0, 10}}});
    // Invoiced, alone: 0.25 kg at 10 is 2.5.
    anadir({.id = 3,
            .cliente = 3,
            .estado = QStringLiteral("F"),
            .tarjeta = 2.5,
            .lineas = {{a, 10, 1, 0, 21, {}, 4, 0.25}}});

    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    ASSERT_EQ(r.AlbaranesEscritos, 2);

    fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
    st.prepare("SELECT L.CANTIDADSTOCK2, L.IMPORTELINEA, L.BASEIMPONIBLE, L.IMPORTEIVA, L.IMPORTEDESCUENTOS, "
               "L.PRECIOMEDIOCOSTE, L.IMPORTEBRUTO FROM LINEASALBARANESVENTA L JOIN ALBARANESVENTA A ON "
               "(L.ALBARANVENTA = A.IDALBARANESVENTA) WHERE L.CANTIDADSTOCK2 <> 0 "
               "ORDER BY A.IDALBARANESVENTA");
    st.execute();
    // Base and VAT of each ticket line in cents, adding up to its amount; the cost is the
    // cost of one kilo.
    filasSon(st, {{3, 27, 3.72 + 18.60, 27 - 3.72 - 18.60, 3, 4, 30}, {0.25, 2.5, 2.07, 0.43, 0, 4, 2.5}});

    // Each note is worth the tickets it was made from.
    st.prepare("SELECT IMPORTEALBARAN, IMPORTESATISFECHO, IMPORTEBRUTO FROM ALBARANESVENTA "
               "ORDER BY IDALBARANESVENTA");
    st.execute();
    const double totales[][3] = {{49, 49, 52}, {2.5, 2.5, 2.5}};
    for (const auto& t : totales) {
        ASSERT_TRUE(st.fetch());
        EXPECT_NEAR(st.value(0).toDouble(), t[0], 1e-9);
        EXPECT_NEAR(st.value(1).toDouble(), t[1], 1e-9);
        EXPECT_NEAR(st.value(2).toDouble(), t[2], 1e-9);
    }
}

TEST_F(Albaranes, InvoicedPassTakesItsOwnTicketsPaymentsAndTheFirstInvoice)
{
    const QString a = codigoArticulo(0);
    anadir({.id = 11,
            .cliente = 3,
            .estado = QStringLiteral("F"),
            .efectivo = 10,
            .lineas = {{a, 10, 1}},
            .serieFactura = QStringLiteral("F1"),
            .numeroFactura = 7});
    anadir({.id = 12,
            .cliente = 3,
            .estado = QStringLiteral("F"),
            .tarjeta = 4,
            .lineas = {{a, 10, 1}},
            .serieFactura = QStringLiteral("F1"),
            .numeroFactura = 8});
    anadir({.id = 13, .cliente = 4, .estado = QStringLiteral("F"), .lineas = {{a, 10, 1}}});
    const TResultadoAlbaranes r = informes->GenerarAlbaranesFacturados(filtro, avisos);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(r.AlbaranesEscritos, 2);
    EXPECT_EQ(gestion("SELECT REFERENCIAALBARAN FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA"),
              (QVariantList{"Facturado: F1/7", "Facturado: /"}));
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM LINEASALBARANESVENTA").front().toInt(), 3)
        << "invoiced lines unmerged";
    EXPECT_EQ(gestion("SELECT IMPORTEMOVIMIENTO FROM MOVIMIENTOSCOBRO ORDER BY IDMOVIMIENTOSCOBRO")
                  .front()
                  .toDouble(),
              14.0);
    EXPECT_EQ(
        historico("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL").front().toInt(),
        0);
}

TEST_F(Albaranes, TwoTillsOfTwoStoresTakeTheirOwnContext)
{
    // A till of the head office's own store with other series, warehouse and no VAT in prices.
    ejecutarHistorico(
        "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO, "
        "ALMACEN, PRECIOSCONIVA, SERIEALBARANOFICIAL, SERIEALBARANPRIVADO) "
        "VALUES (3, '01', 'Caja central', 1, 1, 2, 1, 0, 2, 2)");
    const QString a = codigoArticulo(0);
    anadir({.id = 21, .caja = 1, .cliente = 3, .lineas = {{a, 121, 1, 0, 21}}});
    anadir({.id = 22, .caja = 3, .cliente = 3, .lineas = {{a, 121, 1, 0, 21}}});
    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    ASSERT_EQ(r.AlbaranesEscritos, 2);
    fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
    st.prepare(
        "SELECT AV.ALMACEN, AV.SERIEDOCUMENTO, AV.PRECIOSCONIVA, L.BASEIMPONIBLE FROM ALBARANESVENTA AV "
        "JOIN LINEASALBARANESVENTA L ON L.ALBARANVENTA = AV.IDALBARANESVENTA ORDER BY AV.IDALBARANESVENTA");
    st.execute();
    // Store 0000 (till 3) sorts first.
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 1);
    EXPECT_EQ(st.value(1).toInt(), 2);
    EXPECT_EQ(st.value(2).toInt(), 0);
    EXPECT_NEAR(st.value(3).toDouble(), 121, 1e-9);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 2);
    EXPECT_EQ(st.value(1).toInt(), 1);
    EXPECT_EQ(st.value(2).toInt(), 1);
    EXPECT_NEAR(st.value(3).toDouble(), 100, 1e-9);
    st.closeCursor();

    // A till range keeps the other till's tickets out.
    anadir({.id = 23, .caja = 2, .serie = 3, .cliente = 3, .lineas = {{a, 1, 1}}});
    anadir({.id = 24, .caja = 1, .cliente = 3, .lineas = {{a, 1, 1}}});
    filtro.CajasTodas = false;
    filtro.CodigoTiendaDesde = filtro.CodigoTiendaHasta = QStringLiteral("0001");
    filtro.CodigoCajaDesde = filtro.CodigoCajaHasta = QStringLiteral("02");
    EXPECT_EQ(informes->GenerarTodos(filtro, avisos).TicketsMarcados, 1);
    EXPECT_EQ(
        historico("SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL").front().toInt(),
        24);
}

TEST_F(Albaranes, AFailedNoteLeavesNothingMarksNothingAndTheRunGoesOn)
{
    rechazarLineasDe13();
    const QString a = codigoArticulo(0);
    anadir({.id = 31, .cliente = 2, .lineas = {{a, 1, 1}, {a, 2, 13}}});    // failed line
    anadir({.id = 32, .cliente = 99999, .lineas = {{a, 1, 1}}});            // customer unknown
    anadir({.id = 33, .cliente = QVariant(), .lineas = {{a, 1, 1}}});       // null customer
    anadir({.id = 34, .cliente = 3, .efectivo = 1, .lineas = {{a, 1, 1}}}); // fine
    for (int id = 80; id < 91; ++id) // the unknown customer's note has 12 tickets
        anadir({.id = id, .cliente = 99999, .lineas = {{a, 1, 1}}});

    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    EXPECT_EQ(r.AlbaranesEscritos, 1);
    ASSERT_EQ(r.Fallos.size(), 2u);
    // One notice for the run names both notes, each with its cause.
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1);
    for (const char* t : {"No se han generado 2 albaranes; sus tickets siguen pendientes", "cliente 0000002",
                          "cliente 0099999", "Error al traspasar el artículo"})
        EXPECT_TRUE(avisos.Todo().contains(QString::fromUtf8(t))) << t << "\n" << avisos.Todo().toStdString();
    // The ticket without customer is no failed note: one warning names it, it stays pending.
    EXPECT_EQ(r.TicketsSinCliente, QStringList{"A1/33"});
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tAdvertencia), 1);
    EXPECT_TRUE(avisos.Todo().contains("A1/33")) << avisos.Todo().toStdString();
    EXPECT_EQ(gestion("SELECT CLIENTE FROM ALBARANESVENTA"), (QVariantList{3}));
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM LINEASALBARANESVENTA").front().toInt(), 1);
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM MOVIMIENTOSCOBRO").front().toInt(), 1);
    EXPECT_EQ(historico("SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NOT NULL"),
              (QVariantList{34}));
    // The message names the customer and the tickets.
    const TFalloAlbaran* linea = nullptr;
    for (const TFalloAlbaran& f : r.Fallos)
        if (f.IdCliente == 2)
            linea = &f;
    ASSERT_NE(linea, nullptr);
    EXPECT_TRUE(linea->Mensaje.contains("0000002")) << linea->Mensaje.toStdString();
    EXPECT_TRUE(linea->Mensaje.contains("A1/31")) << linea->Mensaje.toStdString();
    EXPECT_TRUE(linea->Mensaje.contains("Error al traspasar el artículo")) << linea->Mensaje.toStdString();
    // A note of many tickets names its store, till and first ten, and counts the rest.
    const TFalloAlbaran& desconocido = r.Fallos[linea == &r.Fallos[0] ? 1 : 0];
    EXPECT_TRUE(desconocido.Mensaje.startsWith(
        "No se ha generado el albarán del cliente 0099999 Cliente 0099999 (tienda 0001, caja 01; tickets "
        "A1/32, A1/80, A1/81, A1/82, A1/83, A1/84, A1/85, A1/86, A1/87, A1/88 y 2 tickets más).\r\n"))
        << desconocido.Mensaje.toStdString();
    EXPECT_EQ(desconocido.IdsTickets.size(), 12u);
    EXPECT_EQ(informes->qvRxMDAlbaranesDeTickets.recordCount(), 1);

    // The cause removed, a second run writes the pending notes and nothing twice.
    ASSERT_TRUE(aceptarLineas());
    const TResultadoAlbaranes otra = informes->GenerarTodos(filtro, avisos);
    EXPECT_EQ(otra.AlbaranesEscritos, 1);
    EXPECT_EQ(gestion("SELECT CLIENTE FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA"), (QVariantList{3, 2}));
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tAdvertencia), 2) << "named once per run";
}

// The hand-made set a clerk would check: weighed articles, a return, a zero line, a line
// without article, a ticket without lines, and a till of another store that prices without
// VAT, with two rates. Every note is worth its tickets to the cent, and its base and VAT add
// up to it.
TEST_F(Albaranes, NotesAddUpToTheirTicketsToTheCent)
{
    ejecutarHistorico(
        "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO, "
        "ALMACEN, PRECIOSCONIVA, SERIEALBARANOFICIAL, SERIEALBARANPRIVADO) "
        "VALUES (3, '01', 'Caja central', 1, 1, 2, 1, 0, 2, 2)");
    const QString a = codigoArticulo(0), b = codigoArticulo(1), c = codigoArticulo(2);
    LineaPrueba sinArticulo{QStringLiteral("ZZ"), 5, 1};
    sinArticulo.sinArticulo = true;
    // Till 1 and till 2 of store 0001 (prices with VAT) share customer 3's note.
    anadir({.id = 51,
            .cliente = 3,
            .efectivo = 28.37,
            .lineas = {{a, 9.51, 1, 0, 21, {}, 4, 0.375}, // 3,56625: 3,57
                       {b, 11, 2, 10},                    // 19,80
                       sinArticulo,                       // 5,00
                       {c, 0, 1}},                        // zero
            .total = 28.37});
    anadir({.id = 52,
            .caja = 2,
            .serie = 3,
            .cliente = 3,
            .lineas = {{a, 9.51, 1, 0, 21, {}, 4, 0.615}, // 5,84865: 5,85
                       {b, 11, -1}},                      // a return
            .total = -5.15});
    anadir({.id = 53, .cliente = 4, .efectivo = 3.21, .lineas = {{a, 1.15, 3, 7}}, .total = 3.21}); // 3,2085
    anadir({.id = 54, .cliente = 4, .tarjeta = 2, .total = 0}); // no lines: its payment, its mark
    // Till 3 prices without VAT: 30 + 6,30 and 3,33 + 0,33; 3,57 + 0,75.
    anadir({.id = 55,
            .caja = 3,
            .cliente = 3,
            .lineas = {{b, 10, 3, 0, 21}, {c, 3.33, 1, 0, 10}},
            .total = 39.96});
    anadir({.id = 56, .caja = 3, .cliente = 4, .lineas = {{a, 9.51, 1, 0, 21, {}, 4, 0.375}}, .total = 4.32});

    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(r.AlbaranesEscritos, 4);
    EXPECT_EQ(r.TicketsMarcados, 6);

    struct Nota {
        int cliente, serie;
        double importe, iva;
    };
    const Nota notas[] = {{3, 1, 23.22, 23.22 - (2.95 + 4.83 + 16.36 + 4.13 - 9.09)},
                          {4, 1, 3.21, 3.21 - 2.65},
                          {3, 2, 39.96, 6.30 + 0.33},
                          {4, 2, 4.32, 0.75}};
    for (const Nota& n : notas) {
        fb::Statement st(dt.Conexiones.IBTransactionV7SQL);
        st.prepare("SELECT IDALBARANESVENTA, IMPORTEALBARAN, BASEIMPONIBLE, IMPORTEIVA, IMPORTESATISFECHO "
                   "FROM ALBARANESVENTA WHERE CLIENTE = :C AND SERIEDOCUMENTO = :S");
        st.setInt("C", n.cliente);
        st.setInt("S", n.serie);
        st.execute();
        ASSERT_TRUE(st.fetch()) << n.cliente << "/" << n.serie;
        const int id = st.value(0).toInt();
        const double importe = st.value(1).toDouble(), base = st.value(2).toDouble(),
                     iva = st.value(3).toDouble();
        EXPECT_NEAR(importe, n.importe, 1e-9) << n.cliente << "/" << n.serie;
        EXPECT_NEAR(iva, n.iva, 1e-9) << n.cliente << "/" << n.serie;
        EXPECT_NEAR(base + iva, importe, 1e-9);
        EXPECT_NEAR(st.value(4).toDouble(), importe, 1e-9);
        EXPECT_FALSE(st.fetch()) << "one note per customer and context";
        st.closeCursor();
        // Its lines add up to it: net lines on a note of the till without VAT (series 2),
        // whose VAT goes on top once; lines as charged on the others.
        const bool sinIva = n.serie == 2;
        const QString porId = QString::number(id);
        EXPECT_EQ(
            unoGestion("SELECT PRECIOSCONIVA FROM ALBARANESVENTA WHERE IDALBARANESVENTA = " + porId).toInt(),
            sinIva ? 0 : 1);
        const auto suma = [&](const char* columna) {
            return unoGestion(
                       QStringLiteral("SELECT SUM(%1) FROM LINEASALBARANESVENTA WHERE ALBARANVENTA = %2")
                           .arg(QLatin1String(columna), porId))
                .toDouble();
        };
        EXPECT_NEAR(suma("IMPORTELINEA"), sinIva ? base : importe, 1e-9) << n.cliente << "/" << n.serie;
        EXPECT_NEAR(suma("IMPORTEIVA"), iva, 1e-9) << n.cliente << "/" << n.serie;
        EXPECT_NEAR(unoGestion("SELECT IMPORTEBRUTO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = " + porId)
                        .toDouble(),
                    suma("IMPORTELINEA") + suma("IMPORTEDESCUENTOS"), 1e-9)
            << n.cliente << "/" << n.serie;
        // The listing (and the printed listing, made from it) shows the note's own figures.
        data::DataSet& listado = informes->qvRxMDAlbaranesDeTickets;
        ASSERT_TRUE(listado.locate("IDALBARANESVENTA", id));
        EXPECT_NEAR(listado.fieldByName("BASEIMPONIBLE")->asFloat(), base, 1e-9);
        EXPECT_NEAR(listado.fieldByName("IMPORTEIVA")->asFloat(), iva, 1e-9);
        EXPECT_NEAR(listado.fieldByName("IMPORTEALBARAN")->asFloat(), importe, 1e-9);
        // The same sum from the history side: the tickets marked with this note.
        const QVariant tickets =
            historico(
                QStringLiteral("SELECT SUM(TOTALTICKET) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN = %1")
                    .arg(id))
                .front();
        EXPECT_NEAR(tickets.toDouble(), importe, 1e-9) << n.cliente << "/" << n.serie;
    }
    // The till without VAT: each line carries its net amount (10 x 3 is 30, not 36,30).
    EXPECT_EQ(gestion("SELECT L.IMPORTELINEA FROM LINEASALBARANESVENTA L JOIN ALBARANESVENTA A ON "
                      "A.IDALBARANESVENTA = L.ALBARANVENTA WHERE A.SERIEDOCUMENTO = 2 ORDER BY 1"),
              (QVariantList{3.33, 3.57, 30.0}));
    // The weighed lines of customer 3 merged into 0,99 kg worth 3,57 + 5,85, not 0,99 x 9,51.
    EXPECT_NEAR(
        unoGestion("SELECT IMPORTELINEA FROM LINEASALBARANESVENTA WHERE CANTIDADSTOCK2 > 0.9").toDouble(),
        9.42, 1e-9);
    // The line without article is there with its name and amount.
    EXPECT_NEAR(unoGestion("SELECT IMPORTELINEA FROM LINEASALBARANESVENTA WHERE ARTICULO IS NULL AND "
                           "NOMBREARTICULO = 'Artículo ZZ'")
                    .toDouble(),
                5, 1e-9);
    // The ticket without lines paid by card: its payment went on customer 4's note.
    EXPECT_NEAR(unoGestion("SELECT SUM(IMPORTEMOVIMIENTO) FROM MOVIMIENTOSCOBRO M JOIN ALBARANESVENTA A "
                           "ON A.IDALBARANESVENTA = M.ALBARANORIGEN WHERE A.CLIENTE = 4 AND "
                           "A.SERIEDOCUMENTO = 1")
                    .toDouble(),
                5.21, 1e-9);
    EXPECT_EQ(
        historico("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL").front().toInt(),
        0);
}

// The note's two commits cut apart: the marks committed, the note did not. The list shows the
// tickets pending again and the next run writes each of them into exactly one note.
TEST_F(Albaranes, ANoteCutOffBetweenItsTwoCommitsIsWrittenOnceByTheNextRun)
{
    const QString a = codigoArticulo(0);
    anadir({.id = 61, .cliente = 2, .efectivo = 1, .lineas = {{a, 1, 1}}});
    anadir({.id = 62, .cliente = 3, .efectivo = 2, .lineas = {{a, 2, 1}}});
    anadir({.id = 63, .cliente = 3, .efectivo = 3, .lineas = {{a, 3, 1}}});
    int cortado = 0;
    informes->AntesDeConfirmarAlbaran = [&](int id) {
        if (cortado == 0) {
            cortado = id;
            throw std::runtime_error("Conexión perdida con Vorlan7 SQL");
        }
    };
    // The not-invoiced pass alone: the next pass would already clear the marks.
    const TResultadoAlbaranes r = informes->GenerarAlbaranes(filtro, avisos);
    EXPECT_EQ(r.AlbaranesEscritos, 1);
    ASSERT_EQ(r.Fallos.size(), 1u);
    ASSERT_NE(cortado, 0);
    EXPECT_EQ(
        gestion(
            QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(cortado))
            .front()
            .toInt(),
        0);
    EXPECT_EQ(historico(QStringLiteral("SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN = %1")
                            .arg(cortado)),
              (QVariantList{61}))
        << "the marks went first";

    informes->AntesDeConfirmarAlbaran = nullptr;
    informes->CargarTickets(filtro);
    EXPECT_EQ(informes->qTickets.recordCount(), 1) << "listed as pending again";

    const TResultadoAlbaranes otra = informes->GenerarTodos(filtro, avisos);
    EXPECT_TRUE(otra.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(otra.AlbaranesEscritos, 1);
    EXPECT_EQ(gestion("SELECT CLIENTE FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA"), (QVariantList{3, 2}));
    // Every ticket in exactly one note that exists.
    const QVariantList marcas = historico("SELECT IDALBARAN FROM HISTORICOCABECERASTICKET ORDER BY IDTICKET");
    ASSERT_EQ(marcas.size(), 3);
    for (const QVariant& m : marcas)
        EXPECT_EQ(unoGestion("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = " + m.toString())
                      .toInt(),
                  1)
            << m.toString().toStdString();
    EXPECT_EQ(informes->GenerarTodos(filtro, avisos).AlbaranesEscritos, 0);
}

// Notes go in batches of one, two, four... notes. In the second batch a note's line is refused
// after its header and first line went in; in the third the second note's commit is cut off
// after the marks of the batch committed. Only the refused note leaves the second batch; the
// third loses both notes, and the next run writes each pending ticket into exactly one new note.
TEST_F(Albaranes, FailuresInsideABatchLeaveNoHalfNoteAndTheNextRunWritesTheRest)
{
    rechazarLineasDe13();
    const QString a = codigoArticulo(0);
    for (int c = 1; c <= 5; ++c)
        anadir({.id = 80 + c,
                .cliente = c,
                .efectivo = double(c),
                .lineas = {{a, double(c), 1}, {a, 1, c == 3 ? 13.0 : 2.0}}});
    // A second clerk's reconcile meanwhile leaves the marks of the whole batch in progress.
    TSitioPrueba dt2;
    dt2.Conexiones.Desatendido = true;
    ASSERT_TRUE(dt2.Conexiones.ConectarBDV7(rutas.gestion));
    ASSERT_TRUE(dt2.Conexiones.ConectarBDHistorico(rutas.historico));
    TDatosInformes otro(dt2.Contexto, dt2.Historico);
    std::vector<int> vistos;
    int limpiadasPorOtro = -1;
    informes->AntesDeConfirmarAlbaran = [&](int id) {
        vistos.push_back(id);
        if (vistos.size() == 3)
            limpiadasPorOtro = otro.ReconciliarMarcas(filtro);
        if (vistos.size() == 4) // the second note of the third batch (customers 4 and 5)
            throw std::runtime_error("Conexión perdida con Vorlan7 SQL");
    };
    const TResultadoAlbaranes r = informes->GenerarAlbaranes(filtro, avisos);
    ASSERT_EQ(vistos.size(), 4u);
    EXPECT_EQ(limpiadasPorOtro, 0);
    EXPECT_EQ(r.AlbaranesEscritos, 2) << avisos.Todo().toStdString();
    EXPECT_EQ(r.TicketsMarcados, 2);
    ASSERT_EQ(r.Fallos.size(), 3u);
    EXPECT_EQ(gestion("SELECT CLIENTE FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA"), (QVariantList{1, 2}));
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM LINEASALBARANESVENTA").front().toInt(), 4)
        << "the two notes whole, nothing of the refused one";
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM MOVIMIENTOSCOBRO").front().toInt(), 2);
    // Customer 3 was never marked; 4 and 5 carry the marks of notes that do not exist.
    EXPECT_EQ(historico("SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL ORDER BY "
                        "IDTICKET"),
              (QVariantList{83}));
    EXPECT_EQ(historico(QStringLiteral("SELECT IDTICKET FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IN "
                                       "(%1, %2) ORDER BY IDTICKET")
                            .arg(vistos[2])
                            .arg(vistos[3])),
              (QVariantList{84, 85}));
    const int cortadoMayor = vistos[3];

    ASSERT_TRUE(aceptarLineas());
    informes->AntesDeConfirmarAlbaran = nullptr;
    const TResultadoAlbaranes otra = informes->GenerarAlbaranes(filtro, avisos);
    EXPECT_TRUE(otra.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(otra.MarcasHuerfanas, 2);
    EXPECT_EQ(otra.AlbaranesEscritos, 3);
    // Every ticket in exactly one note that exists, the new ones with ids never used before.
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM ALBARANESVENTA").front().toInt(), 5);
    EXPECT_EQ(gestion(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA <= %1 AND "
                                     "CLIENTE > 2")
                          .arg(cortadoMayor))
                  .front()
                  .toInt(),
              0);
    const QVariantList marcas = historico("SELECT IDALBARAN FROM HISTORICOCABECERASTICKET ORDER BY IDTICKET");
    ASSERT_EQ(marcas.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(unoGestion(QStringLiteral("SELECT CLIENTE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                                 .arg(marcas[i].toInt()))
                      .toInt(),
                  i + 1);
    EXPECT_EQ(informes->GenerarAlbaranes(filtro, avisos).AlbaranesEscritos, 0);
    dt2.Conexiones.ConectarBDV7(QString());
    dt2.Conexiones.ConectarBDHistorico(QString());
}

// A second clerk (own connections to the same files) loads the list and runs while the
// first is between its two commits: the first one's marks stay, no ticket gets two notes.
TEST_F(Albaranes, ASecondProcessBetweenTheTwoCommitsLeavesTheMarksOfTheNoteInProgress)
{
    const QString a = codigoArticulo(0);
    anadir({.id = 71, .cliente = 2, .efectivo = 1, .lineas = {{a, 1, 1}}});
    anadir({.id = 72, .cliente = 3, .efectivo = 2, .lineas = {{a, 2, 1}}});
    TSitioPrueba dt2;
    dt2.Conexiones.Desatendido = true;
    ASSERT_TRUE(dt2.Conexiones.ConectarBDV7(rutas.gestion));
    ASSERT_TRUE(dt2.Conexiones.ConectarBDHistorico(rutas.historico));
    TDatosInformes otro(dt2.Contexto, dt2.Historico);

    int enCurso = 0, listados = -1;
    TResultadoAlbaranes deOtro;
    informes->AntesDeConfirmarAlbaran = [&](int id) {
        if (enCurso != 0)
            return;
        enCurso = id;
        otro.CargarTickets(filtro);
        listados = otro.qTickets.recordCount();
        otro.qTickets.close();
        otro.qTotalesTickets.close();
        deOtro = otro.GenerarTodos(filtro, avisos);
    };
    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    informes->AntesDeConfirmarAlbaran = nullptr;
    ASSERT_NE(enCurso, 0);
    EXPECT_EQ(listados, 1) << "the note in progress keeps its ticket";
    EXPECT_EQ(deOtro.MarcasHuerfanas, 0);
    EXPECT_TRUE(deOtro.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(deOtro.AlbaranesEscritos, 1);
    // The first clerk's other note lost its ticket to the second one: no failure, said once.
    EXPECT_EQ(r.AlbaranesEscritos, 1);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(r.TicketsDeOtraGeneracion, 1);
    EXPECT_EQ(avisos.Todo().count("1 tickets ya estaban en albaranes de otra generación"), 1)
        << avisos.Todo().toStdString();

    EXPECT_EQ(gestion("SELECT COUNT(*) FROM ALBARANESVENTA").front().toInt(), 2);
    const QVariantList marcas = historico("SELECT IDALBARAN FROM HISTORICOCABECERASTICKET ORDER BY IDTICKET");
    ASSERT_EQ(marcas.size(), 2);
    EXPECT_EQ(marcas[0].toInt(), enCurso);
    EXPECT_NE(marcas[1], marcas[0]);
    EXPECT_EQ(
        unoGestion("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = " + marcas[1].toString())
            .toInt(),
        1);
    const TResultadoAlbaranes despues = otro.GenerarTodos(filtro, avisos);
    EXPECT_EQ(despues.MarcasHuerfanas, 0);
    EXPECT_EQ(despues.AlbaranesEscritos, 0);
    dt2.Conexiones.ConectarBDV7(QString());
    dt2.Conexiones.ConectarBDHistorico(QString());
}

// The status bar says what the run does and counts its notes, never past the last one.
TEST_F(Albaranes, StatusBarCountsTheNotesBeingGenerated)
{
    testsupport::HostBarraEstado host;
    const QString a = codigoArticulo(0);
    anadir({.id = 71, .cliente = 2, .lineas = {{a, 1, 1}}});
    anadir({.id = 72, .cliente = 3, .lineas = {{a, 1, 1}}});
    QStringList vistos;
    QObject::connect(informes.get(), &TDatosInformes::AlbaranTerminado,
                     [&] { vistos << host.paneles.primero->text() + " | " + host.paneles.segundo->text(); });
    EXPECT_EQ(informes->GenerarAlbaranes(filtro, avisos).AlbaranesEscritos, 2);
    vistos << host.paneles.primero->text() + " | " + host.paneles.segundo->text();
    EXPECT_EQ(vistos,
              (QStringList{"Generando albaranes de tickets | Nº Registro: 1 de 2",
                           "Generando albaranes de tickets | Nº Registro: 2 de 2",
                           "Albaranes generados: 2 de 2 | Nº Registro: 2 de 2"}));
    // A whole run of both passes (tickets not invoiced, then invoiced) counts the notes of both.
    anadir({.id = 73, .cliente = 2, .lineas = {{a, 1, 1}}});
    anadir({.id = 74, .cliente = 3, .estado = QStringLiteral("F"), .lineas = {{a, 1, 1}}});
    EXPECT_EQ(informes->GenerarTodos(filtro, avisos).AlbaranesEscritos, 2);
    EXPECT_EQ(host.paneles.primero->text(), "Albaranes generados: 2 de 2");
}

TEST_F(Albaranes, PendingListAndItsTotalsOverEveryGroup)
{
    const QString a = codigoArticulo(0);
    anadir({.id = 41, .caja = 1, .cliente = 3, .efectivo = 10, .lineas = {{a, 1, 1}}});
    anadir({.id = 42, .caja = 2, .serie = 3, .cliente = 3, .tarjeta = 5, .lineas = {{a, 1, 1}}});
    anadir({.id = 43, .cliente = 3, .estado = QStringLiteral("F"), .efectivo = 1, .lineas = {{a, 1, 1}}});
    informes->CargarTickets(filtro);
    EXPECT_EQ(informes->qTickets.recordCount(), 3);
    EXPECT_FALSE(informes->qTotalesTickets.active()) << "the totals come after the first rows";
    informes->AbrirTotalesTickets(filtro);
    EXPECT_EQ(informes->qTotalesTickets.recordCount(), 2) << "grouped by series and till";
    const TTotalesTickets t = informes->TotalesTickets(filtro);
    EXPECT_DOUBLE_EQ(t.TotalCobrado, 11);
    EXPECT_DOUBLE_EQ(t.TotalCobradoTarjeta, 5);
    EXPECT_EQ(t.NumeroTickets, 3);
}

} // namespace

// ---- the run as the window and the ticket import start it -------------------------------

TEST_F(Albaranes, ARunSaysOnceWhenNothingIsPendingWritesTheNotesOtherwiseAndShowsAFailureOutsideAnyNote)
{
    TOpcionesGeneracionAlbaranes opciones;
    opciones.Filtro = filtro;
    opciones.Avisos = &avisos;
    const TResultadoGeneracionAlbaranes vacio = TGeneracionAlbaranes(*informes, opciones).Ejecutar();
    EXPECT_TRUE(vacio.SinTickets);
    ASSERT_EQ(avisos.registros.size(), 1u);
    EXPECT_EQ(avisos.registros[0].texto,
              QStringLiteral("No hay tickets pendientes en las tiendas, cajas y fechas elegidas."));
    EXPECT_EQ(gestion("SELECT COUNT(*) FROM ALBARANESVENTA").front().toInt(), 0);

    anadir({.id = 41, .cliente = 3, .efectivo = 1, .lineas = {{codigoArticulo(0), 1, 1}}});
    const TResultadoGeneracionAlbaranes hecho = TGeneracionAlbaranes(*informes, opciones).Ejecutar();
    EXPECT_FALSE(hecho.SinTickets);
    EXPECT_EQ(hecho.Albaranes.AlbaranesEscritos, 1) << avisos.Todo().toStdString();
    EXPECT_TRUE(hecho.Albaranes.Correcto());

    // Without the history database the run stops before any note, and says why.
    dt.Conexiones.ConectarBDHistorico(QString());
    avisos.registros.clear();
    const TResultadoGeneracionAlbaranes fallo = TGeneracionAlbaranes(*informes, opciones).Ejecutar();
    EXPECT_FALSE(fallo.SinTickets);
    EXPECT_FALSE(fallo.Albaranes.ErrorPasada.isEmpty());
    ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
    EXPECT_EQ(avisos.registros[0].tipo, traspasos::TAvisosRegistrados::tFallo);
}

// ---- a fixed month against the notes it must give ------------------------------------------

namespace {

// Every field of what a run wrote, as text: the notes in the order written (ids as ordinals),
// their lines, serial numbers and payments, and the mark of every ticket. Date-times of the run
// itself are left out; a ticket's note date must be its note's.
QStringList VolcadoAlbaranes(fb::Transaction& v7, fb::Transaction& hist)
{
    QStringList out;
    QHash<qint64, int> ordinal;
    QHash<qint64, QDateTime> fechas;
    auto texto = [](const QVariant& v) -> QString {
        if (v.isNull() || !v.isValid())
            return QStringLiteral("<null>");
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString().replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
    };
    auto filas = [&](fb::Transaction& tr, const QString& sql, const QString& etiqueta, const QStringList& ids,
                     const std::function<void(fb::Statement&, QStringList&)>& extra) {
        fb::Statement st(tr);
        st.prepare(sql);
        st.execute();
        while (st.fetch()) {
            QStringList campos;
            for (int i = 0; i < st.columnCount(); ++i) {
                const fb::Column& c = st.column(i);
                const QString n = (c.alias.isEmpty() ? c.name : c.alias).trimmed();
                if (c.type == fb::FieldType::Timestamp || c.type == fb::FieldType::Date)
                    continue;
                if (ids.contains(n))
                    campos << n + u'=' + QString::number(ordinal.value(st.value(i).toLongLong(), -1));
                else if (n.startsWith(QLatin1String("ID")))
                    continue; // ids of the row itself come from generators
                else
                    campos << n + u'=' + texto(st.value(i));
            }
            if (extra)
                extra(st, campos);
            out << etiqueta + u' ' + campos.join(u'|');
        }
    };
    {
        fb::Statement st(v7);
        st.prepare("SELECT IDALBARANESVENTA, FECHAALBARAN FROM ALBARANESVENTA ORDER BY IDALBARANESVENTA");
        st.execute();
        while (st.fetch()) {
            ordinal.insert(st.value(0).toLongLong(), int(ordinal.size()) + 1);
            fechas.insert(st.value(0).toLongLong(), st.value(1).toDateTime());
        }
    }
    filas(v7, "SELECT IDALBARANESVENTA AS NOTA, AV.* FROM ALBARANESVENTA AV ORDER BY IDALBARANESVENTA",
          "NOTA", {"NOTA"}, nullptr);
    filas(v7,
          "SELECT L.ALBARANVENTA AS NOTA, L.* FROM LINEASALBARANESVENTA L "
          "ORDER BY L.ALBARANVENTA, L.IDLINEASALBARANESVENTA",
          "LINEA", {"NOTA"}, nullptr);
    filas(v7,
          "SELECT L.ALBARANVENTA AS NOTA, L.NUMEROLINEA, N.ARTICULO, N.CODIGONUMEROSERIE "
          "FROM NUMEROSSERIELINEASVENTA N JOIN LINEASALBARANESVENTA L "
          "ON (N.LINEAALBARANVENTA = L.IDLINEASALBARANESVENTA) ORDER BY L.ALBARANVENTA, N.CODIGONUMEROSERIE",
          "SERIE", {"NOTA"}, nullptr);
    filas(v7,
          "SELECT ALBARANORIGEN AS NOTA, M.* FROM MOVIMIENTOSCOBRO M ORDER BY ALBARANORIGEN, "
          "IDMOVIMIENTOSCOBRO",
          "COBRO", {"NOTA", "ALBARANORIGEN"}, nullptr);
    filas(hist,
          "SELECT IDTICKET AS TICKET, IDALBARAN AS NOTA, SERIEALBARAN, NUMEROALBARAN, FECHAALBARAN "
          "FROM HISTORICOCABECERASTICKET ORDER BY IDTICKET",
          "TICKET", {"NOTA"}, [&](fb::Statement& st, QStringList& campos) {
              if (!st.isNull(1))
                  campos << QStringLiteral("FECHA_DE_SU_NOTA=%1")
                                .arg(st.value(4).toDateTime() == fechas.value(st.value(1).toLongLong())
                                         ? "si"
                                         : "no");
          });
    return out;
}

} // namespace

// A month of three tills in two stores: a big note of the counter customer, named customers,
// agents, the private series, invoiced tickets, serial numbers, discounts, double stock, a line
// without article, a ticket without lines, one without customer and one whose customer is
// missing. Every field written must stay what the checked-in table says.
TEST_F(Albaranes, AFixedMonthGivesTheCheckedInNotesFieldByField)
{
    ejecutarHistorico(
        "INSERT INTO CAJAS (IDCAJAS, CODIGOCAJA, NOMBRECAJA, TIENDA, SERIEOFICIAL, SERIEPRIVADO, "
        "ALMACEN, PRECIOSCONIVA, SERIEALBARANOFICIAL, SERIEALBARANPRIVADO) "
        "VALUES (3, '01', 'Caja central', 1, 1, 2, 1, 0, 2, 2)");
    std::vector<QString> articulos;
    for (int i = 0; i < 6; ++i)
        articulos.push_back(codigoArticulo(i));
    quint32 semilla = 20260301;
    auto azar = [&](quint32 n) {
        semilla = semilla * 1103515245u + 12345u;
        return (semilla >> 16) % n;
    };
    const double precios[] = {1.5, 2.25, 9.51, 12.1, 0.99};
    const double cantidades[] = {1, 2, 1, 3, 0.375, -1};
    for (int k = 0; k < 160; ++k) {
        TicketPrueba t;
        t.id = 1000 + k;
        t.caja = 1 + int(azar(3));
        const bool privada = azar(7) == 0;
        t.serie = t.caja == 2 ? (privada ? 4 : 3) : (privada ? 2 : 1);
        const quint32 c = azar(20);
        t.cliente = c < 13 ? 1 : int(c - 11); // the counter customer, else 2..9
        t.agente = azar(9) == 0 ? QVariant() : QVariant(1 + int(azar(4) == 0));
        t.dia = kDia.addDays(-int(azar(3)));
        if (k == 17)
            t.cliente = 99999; // no such customer: a failed note
        if (k == 23)
            t.cliente = QVariant(); // no customer: left pending
        if (k % 37 == 5) {
            t.estado = QStringLiteral("F");
            t.serieFactura = QStringLiteral("F%1").arg(t.caja);
            t.numeroFactura = 100 + k;
        }
        const int nLineas = k == 41 ? 0 : 1 + int(azar(4));
        double total = 0;
        for (int n = 0; n < nLineas; ++n) {
            LineaPrueba l;
            l.codigo = articulos[azar(6)];
            l.precio = precios[azar(5)];
            l.cantidad = cantidades[azar(6)];
            l.descuento = azar(5) == 0 ? 10 : 0;
            l.iva = azar(4) == 0 ? 10 : 21;
            l.coste = l.precio / 2;
            if (azar(15) == 0)
                l.cantidad2 = 0.5 + azar(4) * 0.25;
            if (k == 60 && n == 0)
                l.serie = QStringLiteral("SN-60");
            if (k == 61)
                l.serie = QStringLiteral("SN-61-%1").arg(n);
            if (k == 70 && n == 0)
                l.sinArticulo = true;
            total += l.precio * (l.cantidad2 != 0 ? l.cantidad2 : l.cantidad) * (1 - l.descuento / 100);
            t.lineas.push_back(l);
        }
        total = std::round(total * 100) / 100;
        const quint32 pago = azar(4);
        t.efectivo = pago == 0 ? 0 : (pago == 1 ? total : std::round(total * 60) / 100);
        t.tarjeta = pago == 0 ? 0 : std::round((total - t.efectivo) * 100) / 100;
        anadir(t);
    }

    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    EXPECT_EQ(r.Fallos.size(), 1u) << avisos.Todo().toStdString();
    EXPECT_EQ(r.TicketsSinCliente.size(), 1);
    QStringList hecho = VolcadoAlbaranes(dt.Conexiones.IBTransactionV7SQL,
                                         dt.Conexiones.IBTransactionHistorico);
    hecho.prepend(QStringLiteral("ESCRITOS %1 LINEAS %2 MARCADOS %3 FALLOS %4")
                      .arg(r.AlbaranesEscritos)
                      .arg(r.LineasEscritas)
                      .arg(r.TicketsMarcados)
                      .arg(r.Fallos.size()));

    const QString ruta = QDir(testsupport::fixturesDir()).filePath("albaranes-mes/esperados.txt");
    if (qEnvironmentVariableIsSet("TRAMEXA_ESCRIBIR_ESPERADOS")) {
        QFile f(ruta);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ruta).path()) &&
                    f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((hecho.join(u'\n') + u'\n').toUtf8());
        return;
    }
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    int diferencias = 0;
    for (qsizetype i = 0; i < std::max(esperado.size(), hecho.size()) && diferencias < 10; ++i) {
        const QString e = i < esperado.size() ? esperado[i] : QString();
        const QString h = i < hecho.size() ? hecho[i] : QString();
        if (e != h) {
            ++diferencias;
            ADD_FAILURE() << "fila " << i + 1 << "\n  esperada: " << e.toStdString()
                          << "\n  escrita:  " << h.toStdString();
        }
    }
    EXPECT_EQ(hecho.size(), esperado.size());
}

// Two clerks generate at once (own connections to the same files): the second starts while the
// first is writing its third note, with the second note's marks not yet committed. The second
// writes what is still free, the first gives up what the second took meanwhile; every ticket
// ends in exactly one note and neither reports a failure.
TEST_F(Albaranes, TwoGenerationsAtOnceShareTheTicketsWithoutAFailure)
{
    const QString a = codigoArticulo(0);
    for (int c = 2; c <= 5; ++c)
        for (int k = 0; k < 2; ++k)
            anadir({.id = c * 10 + k, .cliente = c, .efectivo = 1, .lineas = {{a, double(c), 1}}});
    TSitioPrueba dt2;
    dt2.Conexiones.Desatendido = true;
    ASSERT_TRUE(dt2.Conexiones.ConectarBDV7(rutas.gestion));
    ASSERT_TRUE(dt2.Conexiones.ConectarBDHistorico(rutas.historico));
    TDatosInformes otro(dt2.Contexto, dt2.Historico);

    int notas = 0;
    TResultadoAlbaranes deOtro;
    informes->AntesDeMarcarAlbaran = [&](int) {
        if (++notas == 3)
            deOtro = otro.GenerarTodos(filtro, avisos);
    };
    const TResultadoAlbaranes r = informes->GenerarTodos(filtro, avisos);
    informes->AntesDeMarcarAlbaran = nullptr;
    ASSERT_GE(notas, 3);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    EXPECT_TRUE(deOtro.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 0) << avisos.Todo().toStdString();
    // The first wrote customers 2 and 3; the second 4 and 5, the first giving up 4 when it
    // found its tickets taken. The first counted what the second took; the second found
    // customer 3's tickets held by the first, uncommitted, and named them as held.
    EXPECT_EQ(r.AlbaranesEscritos, 2);
    EXPECT_EQ(deOtro.AlbaranesEscritos, 2);
    EXPECT_EQ(r.TicketsDeOtraGeneracion, 4);
    EXPECT_EQ(deOtro.TicketsDeOtraGeneracion, 0);
    EXPECT_EQ(deOtro.TicketsEnUso, (QStringList{"A1/30", "A1/31"}));
    EXPECT_TRUE(avisos.Todo().contains("Otro programa tiene en uso 2 tickets"))
        << avisos.Todo().toStdString();
    EXPECT_EQ(r.TicketsMarcados + deOtro.TicketsMarcados, 8);
    EXPECT_EQ(gestion("SELECT CLIENTE FROM ALBARANESVENTA ORDER BY CLIENTE"), (QVariantList{2, 3, 4, 5}));
    // Every ticket in the note of its own customer.
    EXPECT_EQ(
        historico("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL").front().toInt(),
        0);
    for (const QVariant& c : gestion("SELECT IDALBARANESVENTA || ':' || CLIENTE FROM ALBARANESVENTA")) {
        const QStringList par = c.toString().split(u':');
        EXPECT_EQ(historico("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN = " + par[0] +
                            " AND CLIENTE = " + par[1])
                      .front()
                      .toInt(),
                  2)
            << c.toString().toStdString();
    }
    EXPECT_EQ(otro.GenerarTodos(filtro, avisos).AlbaranesEscritos, 0);
    dt2.Conexiones.ConectarBDV7(QString());
    dt2.Conexiones.ConectarBDHistorico(QString());
}

// The databases on the tests' server, stopped while the generation is between two batches of
// notes: one Spanish notice and no failed note; what committed stays, and the next run (on the
// server started again) writes every other note once.
TEST_F(Albaranes, ALostServerStopsTheGenerationWithOneNoticeAndTheNextRunWritesTheRest)
{
    const QString a = codigoArticulo(0);
    for (int c = 2; c <= 9; ++c)
        anadir({.id = c, .cliente = c, .efectivo = 1, .lineas = {{a, double(c), 1}}});
    informes.reset();
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());

    auto conectar = [&](TSitioPrueba& sitio, testsupport::FbServer& servidor) {
        sitio.Conexiones.Desatendido = true;
        sitio.Conexiones.UsuarioBD = servidor.user();
        sitio.Conexiones.ClaveBD = servidor.password();
        return sitio.Conexiones.ConectarBDV7(servidor.path(rutas.gestion)) &&
            sitio.Conexiones.ConectarBDHistorico(servidor.path(rutas.historico));
    };
    {
        testsupport::FbServer servidor;
        ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
        TSitioPrueba sitio;
        ASSERT_TRUE(conectar(sitio, servidor));
        TDatosInformes notas(sitio.Contexto, sitio.Historico);
        // Batches of 1, 2 and 4 notes: the server goes once the first three notes committed.
        QObject::connect(&notas, &TDatosInformes::AlbaranTerminado, [&](int hechos) {
            if (hechos == 3)
                servidor.stop();
        });
        const TResultadoAlbaranes r = notas.GenerarTodos(filtro, avisos);
        EXPECT_TRUE(r.ConexionPerdida);
        EXPECT_EQ(r.AlbaranesEscritos, 3);
        EXPECT_TRUE(r.Fallos.empty()) << avisos.Todo().toStdString();
        ASSERT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1) << avisos.Todo().toStdString();
        EXPECT_TRUE(avisos.Todo().contains("Se ha perdido la conexión con la base de datos 127.0.0.1/"))
            << avisos.Todo().toStdString();
        EXPECT_FALSE(avisos.Todo().contains("No se ha generado")) << avisos.Todo().toStdString();
    }
    avisos.registros.clear();
    testsupport::FbServer otra;
    ASSERT_TRUE(otra.ok()) << otra.error().toStdString();
    TSitioPrueba sitio;
    ASSERT_TRUE(conectar(sitio, otra));
    TDatosInformes notas(sitio.Contexto, sitio.Historico);
    const TResultadoAlbaranes r = notas.GenerarTodos(filtro, avisos);
    EXPECT_TRUE(r.Correcto()) << avisos.Todo().toStdString();
    EXPECT_EQ(r.AlbaranesEscritos, 5);
    auto uno = [&](fb::Transaction& tr, const QString& sql) {
        fb::Statement st(tr);
        st.prepare(sql);
        st.execute();
        st.fetch();
        return st.value(0).toInt();
    };
    fb::Transaction& v7 = sitio.Conexiones.IBTransactionV7SQL;
    fb::Transaction& hist = sitio.Conexiones.IBTransactionHistorico;
    v7.ensureStarted();
    hist.ensureStarted();
    EXPECT_EQ(uno(v7, "SELECT COUNT(*) FROM ALBARANESVENTA"), 8);
    EXPECT_EQ(uno(v7, "SELECT COUNT(DISTINCT CLIENTE) FROM ALBARANESVENTA"), 8);
    EXPECT_EQ(uno(hist, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE IDALBARAN IS NULL"), 0);
    EXPECT_EQ(uno(hist, "SELECT COUNT(DISTINCT IDALBARAN) FROM HISTORICOCABECERASTICKET"), 8);
    sitio.Conexiones.ConectarBDV7(QString());
    sitio.Conexiones.ConectarBDHistorico(QString());
}

// Two head-office PCs on one server database generate at once. The first is held in the gap
// between its batch's marks committed and its notes committed; the second runs its whole
// generation then, both passes. The second leaves the first's marks alone (their notes are
// still being written), writes what is free; the first commits its notes and counts the rest
// as the second's. Every ticket ends in exactly one note of its own customer, with no failure.
TEST_F(Albaranes, TwoPCsOnAServerLeaveTheMarksOfANoteBeingCommittedAlone)
{
    const QString a = codigoArticulo(0);
    for (int c = 2; c <= 7; ++c)
        for (int k = 0; k < 2; ++k)
            anadir({.id = c * 10 + k, .cliente = c, .efectivo = 1, .lineas = {{a, double(c), 1}}});
    for (int c = 8; c <= 9; ++c) // invoiced at the till: the second pass
        anadir({.id = c * 10, .cliente = c, .estado = QStringLiteral("F"), .lineas = {{a, 1, 1}}});
    informes.reset();
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());

    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    auto conectar = [&](TSitioPrueba& sitio) {
        sitio.Conexiones.Desatendido = true;
        sitio.Conexiones.UsuarioBD = servidor.user();
        sitio.Conexiones.ClaveBD = servidor.password();
        return sitio.Conexiones.ConectarBDV7(servidor.path(rutas.gestion)) &&
            sitio.Conexiones.ConectarBDHistorico(servidor.path(rutas.historico));
    };
    TSitioPrueba pc1, pc2;
    ASSERT_TRUE(conectar(pc1));
    ASSERT_TRUE(conectar(pc2));
    TDatosInformes primero(pc1.Contexto, pc1.Historico), segundo(pc2.Contexto, pc2.Historico);
    traspasos::TAvisosRegistrados avisos1, avisos2;

    // Batches of 1, 2, 4 notes: held in the second batch's gap (customers 3 and 4).
    int enLaPausa = 0;
    TResultadoAlbaranes r2;
    primero.AntesDeConfirmarAlbaran = [&](int) {
        if (++enLaPausa == 2)
            r2 = segundo.GenerarTodos(filtro, avisos2);
    };
    const TResultadoAlbaranes r1 = primero.GenerarTodos(filtro, avisos1);
    ASSERT_GE(enLaPausa, 2);
    for (const auto* av : {&avisos1, &avisos2})
        EXPECT_EQ(av->Cuantos(traspasos::TAvisosRegistrados::tFallo), 0) << av->Todo().toStdString();
    EXPECT_TRUE(r1.Correcto() && r2.Correcto());
    EXPECT_EQ(r2.MarcasHuerfanas, 0) << "the marks of the notes being committed are not orphans";
    EXPECT_EQ(r1.AlbaranesEscritos, 3); // customers 2, 3, 4
    EXPECT_EQ(r2.AlbaranesEscritos, 5); // 5, 6, 7 and the invoiced 8, 9
    EXPECT_EQ(r1.TicketsDeOtraGeneracion, 8);
    EXPECT_TRUE(r1.TicketsEnUso.isEmpty() && r2.TicketsEnUso.isEmpty());
    EXPECT_TRUE(avisos1.Todo().contains("8 tickets ya estaban en albaranes de otra generación"))
        << avisos1.Todo().toStdString();

    auto filas = [](fb::Transaction& tr, const QString& sql) {
        tr.ensureStarted();
        fb::Statement st(tr);
        st.prepare(sql);
        st.execute();
        QStringList out;
        while (st.fetch())
            out << st.value(0).toString();
        return out;
    };
    fb::Transaction& v7 = pc1.Conexiones.IBTransactionV7SQL;
    fb::Transaction& hist = pc1.Conexiones.IBTransactionHistorico;
    v7.commitRetaining();
    hist.commitRetaining();
    const QStringList notas = filas(v7, "SELECT IDALBARANESVENTA || ':' || CLIENTE FROM ALBARANESVENTA");
    EXPECT_EQ(notas.size(), 8);
    // Every ticket marked with a note that exists, of its own customer: one note per customer.
    const QStringList marcas = filas(
        hist, "SELECT COALESCE(IDALBARAN, 0) || ':' || CLIENTE FROM HISTORICOCABECERASTICKET");
    ASSERT_EQ(marcas.size(), 14);
    for (const QString& m : marcas)
        EXPECT_TRUE(notas.contains(m)) << m.toStdString();
    pc1.Conexiones.ConectarBDV7(QString());
    pc1.Conexiones.ConectarBDHistorico(QString());
    pc2.Conexiones.ConectarBDV7(QString());
    pc2.Conexiones.ConectarBDHistorico(QString());
}
