// main: core
// links: tramexa_transfer_engine tramexa_sitiodemo
// The delivery-note procedures of the management database, called the way the note writer
// calls them: parameters by name, in their declared order, outputs read after EXECUTE.
#include "FbTestDb.h"
#include "FilaPrueba.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using Valores = std::map<QString, QVariant>;

// Reads a procedure's parameter names from the catalogue in declared order. tipo 0 gives the
// inputs and 1 the outputs. Names are trimmed because the catalogue pads them, and an unknown
// procedure yields an empty list.
QStringList parametros(fb::Transaction& tr, const QString& proc, int tipo)
{
    fb::Statement st(tr);
    st.prepare("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = :P "
               "AND RDB$PARAMETER_TYPE = :T ORDER BY RDB$PARAMETER_NUMBER");
    st.setString("P", proc);
    st.setInt("T", tipo);
    st.execute();
    QStringList out;
    while (st.fetch())
        out << st.value(0).toString().trimmed();
    return out;
}

// EXECUTE PROCEDURE with every input by name (the ones not given are null); the first output.
QVariant llamar(fb::Transaction& tr, const QString& proc, const Valores& valores)
{
    // Placeholders come from every declared input in declared order. Because of this, the call
    // text always matches the signature, whichever keys the caller passes.
    QStringList marcas;
    const QStringList entradas = parametros(tr, proc, 0);
    for (const QString& p : entradas)
        marcas << ":" + p;
    fb::Statement st(tr);
    st.prepare("EXECUTE PROCEDURE " + proc + "(" + marcas.join(", ") + ")");
    // Each given key must be a declared input; a misspelt name fails the test with that name
    // instead of going unnoticed.
    for (const auto& [k, v] : valores) {
        EXPECT_TRUE(entradas.contains(k)) << k.toStdString();
        st.setValue(k, v);
    }
    st.execute();
    QVariant salida;
    // Only a procedure with output columns is fetched. Those without outputs return an invalid
    // QVariant.
    if (st.columnCount() > 0 && st.fetch())
        salida = st.value(0);
    // The commit runs after every call. A failing procedure throws at execute and never reaches
    // it, which is what the unknown-customer test relies on.
    tr.commit();
    return salida;
}

using fila_prueba::fila;

// The header of a note as the writer fills it for the demo head office (store company 1,
// till with prices including VAT, official series 1, till warehouse 2, user SYSDBA).
Valores cabecera(qint64 cliente, const QString& nombre, qint64 serie, double importe, double descuentos)
{
    // One timestamp serves as both the note date and the creation date. PARNUMERO is null, so the
    // procedure assigns the number per series. The gross is importe + descuentos, for example
    // 108.9 + 12.1 = 121. Base, VAT and total go in as 0, left for the recalculation procedure to
    // fill. Customer 999999 gets payment method and VAT regime 0, and any other customer gets 1.
    const QDateTime ahora = QDateTime::currentDateTime();
    return {{"PARNUMERO", QVariant()},
            {"PARREFERENCIAALBARAN", QString("Acumulado Tickets TPV")},
            {"PARFECHAALBARAN", ahora},
            {"PARNOMBRECLIENTE", nombre},
            {"PARRAZONSOCIALCLIENTE", nombre},
            {"PARDOMICILIOCLIENTE", QString("C/ Mayor, 7")},
            {"PARLOCALIDADCLIENTE", QString("Valencia")},
            {"PARPROVINCIACLIENTE", QString("Valencia")},
            {"PARCODIGOPOSTALCLIENTE", QString("46001")},
            {"PARNIFCLIENTE", QString("12345678Z")},
            {"PARENVIOA", nombre + "\r\n" + nombre + "\r\nC/ Mayor, 7\r\nValencia\r\n46001\r\nValencia"},
            {"PARESTADO", QString("C")},
            {"PARCAMBIODIVISA", 1.0},
            {"PARPORTES", 0.0},
            {"PARGASTOS", 0.0},
            {"PARIMPORTESATISFECHO", importe},
            {"PARTIPODESCUENTOPP", QString("P")},
            {"PARTIPODESCUENTOCOMERCIAL", QString("P")},
            {"PARIMPORTEDESCUENTOLINEAS", descuentos},
            {"PARIMPORTEDESCUENTOS", descuentos},
            {"PARIMPORTEBRUTO", importe + descuentos},
            {"PARBASEIMPONIBLE", 0.0},
            {"PARIMPORTEIVA", 0.0},
            {"PARIMPORTERECARGO", 0.0},
            {"PARIMPORTEALBARAN", 0.0},
            {"PARPRECIOSCONIVA", 1},
            {"PARAPLICARIVASN", 1},
            {"PARAPLICARRECARGOSN", 0},
            {"PARAPLICARDTOSOBREIVA", 0},
            {"PARAPLICARFINCSOBREIVA", 0},
            {"PARFECHAALTA", ahora},
            {"PARUSUARIOALTA", 1},
            {"PAREMPRESA", 1},
            {"PARSERIEDOCUMENTO", serie},
            {"PARFORMAPAGO", cliente == 999999 ? 0 : 1},
            {"PARALMACEN", 2},
            {"PARCLIENTE", cliente},
            {"PARDIVISA", 1},
            {"PARMONEDAEMPRESA", 1},
            {"PARREGIMENIVA", cliente == 999999 ? 0 : 1},
            {"PARTIPORETENCIONIRPF", QString("A")},
            {"PARPORCENTAJERETENCIONIRPF", 0.0},
            {"PARIMPORTERETENCIONIRPF", 0.0}};
}

class Procedimientos : public ::testing::Test {
protected:
    // Each test builds the demo site's databases in its own temporary directory and attaches the
    // management one, so no test sees rows written by another.
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        rutas_ = sitiodemo::crearBasesSitio(dir_.path(), o);
        db_.attach(rutas_.gestion);
    }
    // dir_ is declared first, so it is destroyed last, after db_ and rutas_.
    QTemporaryDir dir_;
    sitiodemo::RutasSitio rutas_;
    fb::Database db_;
};

} // namespace

// The exact declared order matters because llamar builds its placeholder list from it. These lists
// pin the signatures that the note writer fills by name.
TEST_F(Procedimientos, DeclareTheParametersTheNoteWriterSets)
{
    fb::Transaction tr(db_);
    EXPECT_EQ(parametros(tr, "PRINSERTARALBARANVENTA", 0).join(","),
              "PARNUMERO,PARREFERENCIAALBARAN,PARFECHAALBARAN,PARNOMBRECLIENTE,PARRAZONSOCIALCLIENTE,"
              "PARDOMICILIOCLIENTE,PARLOCALIDADCLIENTE,PARPROVINCIACLIENTE,PARCODIGOPOSTALCLIENTE,"
              "PARNIFCLIENTE,PARENVIOA,PARESTADO,PARCAMBIODIVISA,PARPORTES,PARGASTOS,PARFORMAENVIO,"
              "PARNOTASALBARAN,PARNOTASINTERNAS,PARIMPORTESATISFECHO,PARIMPORTEENTREGADOINICIAL,"
              "PARPORCENTAJEFINANCIACION,PARIMPORTEFINANCIACION,PARPORCENTAJEIVAPORTESGASTOS,"
              "PARPORCENTAJERECPORTESGASTOS,PARTIPODESCUENTOPP,PARTIPODESCUENTOCOMERCIAL,"
              "PARIMPORTEDESCUENTOPP,PARPORCENTAJEDESCUENTOPP,PARIMPORTEDESCUENTOCOMERCIAL,"
              "PARPORCENTAJEDESCUENTOCOMER,PARIMPORTEDESCUENTOLINEAS,PARIMPORTEDESCUENTOS,"
              "PARIMPORTEGASTOS,PARIMPORTECOMISIONES,PARIMPORTEBRUTO,PARBASEIMPONIBLE,PARIMPORTEIVA,"
              "PARIMPORTERECARGO,PARIMPORTEALBARAN,PARPRECIOSCONIVA,PARAPLICARIVASN,PARAPLICARRECARGOSN,"
              "PARAPLICARDTOSOBREIVA,PARAPLICARFINCSOBREIVA,PARFECHAALTA,PARFECHAMODIFICACION,"
              "PARUSUARIOALTA,PARUSUARIOMODIFICACION,PAREMPRESA,PARSERIEDOCUMENTO,PARFORMAPAGO,"
              "PARALMACEN,PARCLIENTE,PARDIVISA,PARMONEDAEMPRESA,PARREGIMENIVA,PARASUNTO,PARRUTA,"
              "PARDIRECCIONENVIO,PARCARTERA,PARTIPORETENCIONIRPF,PARPORCENTAJERETENCIONIRPF,"
              "PARIMPORTERETENCIONIRPF");
    EXPECT_EQ(parametros(tr, "PRINSERTARLINEAALBARANVENTA", 0).join(","),
              "PARNUMEROLINEA,PARNOMBREARTICULO,PARCANTIDADSTOCK1,PARCANTIDADSTOCK2,PARPRECIO,"
              "PARPRECIODIVISA,PARPORCENTAJEIVA,PARPORCENTAJERECARGO,PARDESCUENTO1,PARDESCUENTO2,"
              "PARDESCUENTO3,PARPORCENTAJEDESCUENTOS,PARIMPORTEDESCUENTOS,PARIMPORTEIVA,"
              "PARIMPORTERECARGO,PARIMPORTEBRUTO,PARBASEIMPONIBLE,PARIMPORTELINEA,PARBASECOMISION,"
              "PARIMPORTECOMISIONES,PARCANTIDADFORMATO,PARUNIDADESFORMATOSTOCK1,"
              "PARUNIDADESFORMATOSTOCK2,PARNUMEROBULTOS,PARUNIDADESSUELTAS,PARESTADO,PAROBSERVACIONES,"
              "PARTIPODEVOLUCION,PARPRECIOMEDIOCOSTE,PARPORCENTAJEMINMARGEN,PARALBARANVENTA,"
              "PARARTICULO,PARIVA,PARALMACEN,PARCAUSADEVOLUCION,PARMOVIMIENTOALMACEN,PARFORMATO,"
              "PARCANTIDADCAJAS,PARUNIDADESCAJA,PARLARGO,PARANCHO,PARALTO,PARUNIDADES,"
              "PARTIPODIMENSIONARTICULO,INSERTAR_ARTICULO_ASOCIADO");
    EXPECT_EQ(parametros(tr, "PRINSERTARMOVIMIENTOSCOBRO", 0).join(","),
              "PARFECHAMOVIMIENTO,PARNUMEROMOVIMIENTO,PARIMPORTEMOVIMIENTO,PARIMPORTEDEVOLUCION,"
              "PARGASTOSDEVOLUCION,PARIMPORTETOTALNUEVADEVOLUCI,PARESTADO,PAROBSERVACIONESMOVIMIENTO,"
              "PAROBSERVACIONESDOCUMENTO,PAROBSERVACIONESDEVOLUCION,PARFECHAALTA,PARFECHAMODIFICACION,"
              "PARUSUARIOALTA,PARUSUARIOMODIFICACION,PAREMPRESA,PARFACTURALIQUIDACION,PARPEDIDOORIGEN,"
              "PARALBARANORIGEN,PARCLIENTEORIGEN,PARMOVIMIENTOORIGENDEVOLUCIO,PARDOCUMENTOORIGENCOBRO");
    EXPECT_EQ(parametros(tr, "PRCALCULOALBARANLINEASVENTA", 0).join(","), "PARALBARANVENTA");
    EXPECT_EQ(parametros(tr, "PR_INSERTAR_NUMEROSERIE_TPV", 0).join(","),
              "PARCODIGONUMEROSERIE,PARLINEAALBARANVENTA");
    // Each insert procedure has a single output, the new row's id, which llamar returns as its
    // first output.
    EXPECT_EQ(parametros(tr, "PRINSERTARALBARANVENTA", 1).join(","), "PARIDALBARANVENTA");
    EXPECT_EQ(parametros(tr, "PRINSERTARLINEAALBARANVENTA", 1).join(","), "PARIDLINEAALBARANVENTA");
    EXPECT_EQ(parametros(tr, "PRINSERTARMOVIMIENTOSCOBRO", 1).join(","), "PARIDMOVIMIENTOSCOBRO");
}

TEST_F(Procedimientos, OneNoteWithLineSerialPaymentAndTotals)
{
    fb::Transaction tr(db_);
    const qint64 nota =
        llamar(tr, "PRINSERTARALBARANVENTA", cabecera(2, "María López Muñoz", 1, 108.9, 12.1)).toLongLong();
    // ASSERT stops the test here, so the line insert never runs with a missing note id.
    ASSERT_GT(nota, 0);
    // Price 121 with VAT, one unit, 10 % off, VAT 21 %: amount 108.9, taxable base 90.
    const qint64 linea = llamar(tr, "PRINSERTARLINEAALBARANVENTA",
                                {{"PARNUMEROLINEA", 0},
                                 {"PARNOMBREARTICULO", QString("Tostadora Fénix")},
                                 {"PARCANTIDADSTOCK1", 1.0},
                                 {"PARCANTIDADSTOCK2", 0.0},
                                 {"PARPRECIO", 121.0},
                                 {"PARPRECIODIVISA", 121.0},
                                 {"PARPORCENTAJEIVA", 21.0},
                                 {"PARDESCUENTO1", 10.0},
                                 {"PARIMPORTEDESCUENTOS", 12.1},
                                 {"PARIMPORTEIVA", 108.9 - 90.0},
                                 {"PARIMPORTEBRUTO", 121.0},
                                 {"PARBASEIMPONIBLE", 90.0},
                                 {"PARIMPORTELINEA", 108.9},
                                 {"PARBASECOMISION", 90.0},
                                 {"PARESTADO", QString("P")},
                                 {"PARPRECIOMEDIOCOSTE", 40.0},
                                 {"PARALBARANVENTA", nota},
                                 {"PARARTICULO", 11},
                                 {"PARIVA", 1},
                                 {"PARALMACEN", 2},
                                 {"PARTIPODIMENSIONARTICULO", QString("A")},
                                 {"INSERTAR_ARTICULO_ASOCIADO", 1}})
                             .toLongLong();
    ASSERT_GT(linea, 0);
    // This procedure declares no output, so the result is ignored; only the code and the line are
    // passed.
    llamar(tr, "PR_INSERTAR_NUMEROSERIE_TPV",
           {{"PARCODIGONUMEROSERIE", QString("SN70000001")}, {"PARLINEAALBARANVENTA", linea}});
    // The same text goes into all three observation fields of the collection movement.
    const QString texto = "Pagado Efectivo: 100 /Pagado Tarjeta: 8,9";
    const qint64 cobro = llamar(tr, "PRINSERTARMOVIMIENTOSCOBRO",
                                {{"PARFECHAMOVIMIENTO", QDateTime::currentDateTime()},
                                 {"PARIMPORTEMOVIMIENTO", 108.9},
                                 {"PARIMPORTEDEVOLUCION", 0.0},
                                 {"PARGASTOSDEVOLUCION", 0.0},
                                 {"PARIMPORTETOTALNUEVADEVOLUCI", 0.0},
                                 {"PARESTADO", QString("AA")},
                                 {"PAROBSERVACIONESMOVIMIENTO", texto},
                                 {"PAROBSERVACIONESDOCUMENTO", texto},
                                 {"PAROBSERVACIONESDEVOLUCION", texto},
                                 {"PARFECHAALTA", QDateTime::currentDateTime()},
                                 {"PARUSUARIOALTA", 1},
                                 {"PAREMPRESA", 1},
                                 {"PARALBARANORIGEN", nota},
                                 {"PARCLIENTEORIGEN", 2}})
                             .toLongLong();
    // Only a positive new id is checked here; the movement's stored fields are read back further
    // down.
    EXPECT_GT(cobro, 0);
    // The header was written with base, VAT and total at 0; this call must fill them from the
    // line.
    llamar(tr, "PRCALCULOALBARANLINEASVENTA", {{"PARALBARANVENTA", nota}});

    // The note as the writer reads it back after the recalculation.
    const QVariantList av = fila(tr,
                                 "Select AV.*, SD.Codigo as CodigoSerie\r\n  FROM ALBARANESVENTA AV\r\n"
                                 "  LEFT OUTER JOIN SeriesDocumentos SD\r\n"
                                 "  ON (AV.SERIEDOCUMENTO = SD.IdSeriesDocumentos)\r\nwhere\r\n"
                                 "  AV.IDALBARANESVENTA = :IDALBARANESVENTA",
                                 {{"IDALBARANESVENTA", nota}});
    ASSERT_FALSE(av.isEmpty());
    fb::Statement st(tr);
    st.prepare("SELECT AV.NUMERO, AV.BASEIMPONIBLE, AV.IMPORTEIVA, AV.IMPORTEALBARAN, AV.ENVIOA, "
               "AV.NOMBRECLIENTE, SD.CODIGO FROM ALBARANESVENTA AV JOIN SERIESDOCUMENTOS SD "
               "ON SD.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO WHERE AV.IDALBARANESVENTA = :ID");
    st.setInt("ID", nota);
    st.execute();
    ASSERT_TRUE(st.fetch());
    // NUMERO is 1 because this is the first note in series 1. Base 90, VAT 18.9 and total 108.9
    // come from the recalculation, not from the header values. EXPECT_NEAR absorbs floating-point
    // error in the sums.
    EXPECT_EQ(st.value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(st.value(1).toDouble(), 90.0);
    EXPECT_NEAR(st.value(2).toDouble(), 18.9, 1e-9);
    EXPECT_NEAR(st.value(3).toDouble(), 108.9, 1e-9);
    EXPECT_EQ(st.value(4).toString(),
              "María López Muñoz\r\nMaría López Muñoz\r\nC/ Mayor, 7\r\nValencia\r\n46001\r\nValencia");
    EXPECT_EQ(st.value(5).toString(), "María López Muñoz");
    // Series 1 must carry the code A.
    EXPECT_EQ(st.value(6).toString(), "A");
    st.closeCursor();

    const QVariantList l = fila(tr,
                                "SELECT NUMEROLINEA, NOMBREARTICULO, IMPORTELINEA, ARTICULO FROM "
                                "LINEASALBARANESVENTA WHERE IDLINEASALBARANESVENTA = :ID",
                                {{"ID", linea}});
    ASSERT_EQ(l.size(), 4);
    // The line went in with PARNUMEROLINEA 0 and is stored as 1, so the procedure assigns line
    // numbers itself.
    EXPECT_EQ(l[0].toInt(), 1);
    EXPECT_EQ(l[1].toString(), "Tostadora Fénix");
    const QVariantList ns = fila(tr,
                                 "SELECT CODIGONUMEROSERIE, ARTICULO FROM NUMEROSSERIELINEASVENTA "
                                 "WHERE LINEAALBARANVENTA = :ID",
                                 {{"ID", linea}});
    ASSERT_EQ(ns.size(), 2);
    EXPECT_EQ(ns[0].toString(), "SN70000001");
    // Article 11 was never passed to the serial-number procedure; it is taken from the line the
    // serial number belongs to.
    EXPECT_EQ(ns[1].toInt(), 11);
    const QVariantList mc = fila(
        tr,
        "SELECT IMPORTEMOVIMIENTO, ALBARANORIGEN, CLIENTEORIGEN, NUMEROMOVIMIENTO, "
        "OBSERVACIONESMOVIMIENTO FROM MOVIMIENTOSCOBRO WHERE IDMOVIMIENTOSCOBRO = :ID",
        {{"ID", cobro}});
    ASSERT_EQ(mc.size(), 5);
    EXPECT_DOUBLE_EQ(mc[0].toDouble(), 108.9);
    EXPECT_EQ(mc[1].toLongLong(), nota);
    EXPECT_EQ(mc[2].toInt(), 2);
    // NUMEROMOVIMIENTO was not passed yet is stored as 1, assigned by the procedure.
    EXPECT_EQ(mc[3].toInt(), 1);
    EXPECT_EQ(mc[4].toString(), texto);

    // Numbers run per series: the next official note is 2, the first private one 1.
    const qint64 otra = llamar(tr, "PRINSERTARALBARANVENTA", cabecera(3, "Otro", 1, 1, 0)).toLongLong();
    // Series 1 continues at 2 after the first note, while series 2 starts at 1: numbering is kept
    // separately per series.
    const qint64 privada = llamar(tr, "PRINSERTARALBARANVENTA", cabecera(3, "Otro", 2, 1, 0)).toLongLong();
    EXPECT_EQ(fila(tr, "SELECT NUMERO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID", {{"ID", otra}})
                  .value(0)
                  .toInt(),
              2);
    EXPECT_EQ(fila(tr, "SELECT NUMERO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID", {{"ID", privada}})
                  .value(0)
                  .toInt(),
              1);
}

TEST_F(Procedimientos, UnknownCustomerFailsWithTheNamedForeignKey)
{
    fb::Transaction tr(db_);
    // What the writer passes for an id without a CLIENTES row: empty texts, method and regime 0.
    Valores v = cabecera(999999, QString(), 1, 10, 0);
    for (const char* k : {"PARRAZONSOCIALCLIENTE", "PARDOMICILIOCLIENTE", "PARLOCALIDADCLIENTE",
                          "PARPROVINCIACLIENTE", "PARCODIGOPOSTALCLIENTE", "PARNIFCLIENTE"})
        v[k] = QString();
    // Five CRLF pairs keep the six-line layout of the ship-to text with every line empty.
    v["PARENVIOA"] = QString("\r\n\r\n\r\n\r\n\r\n");
    try {
        llamar(tr, "PRINSERTARALBARANVENTA", v);
        FAIL() << "the note was written";
    } catch (const fb::FbError& e) {
        // The failure must carry the foreign-key code and name the constraint FKALBARANESVENTA7 in
        // its message.
        EXPECT_TRUE(e.hasCode(fb::isc::foreign_key)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("FKALBARANESVENTA7")) << e.message().toStdString();
    }
    // After the rollback, a fresh transaction must find no note: the demo site starts with none,
    // and the failed call left none.
    tr.rollback();
    fb::Transaction tr2(db_);
    EXPECT_EQ(fila(tr2, "SELECT COUNT(*) FROM ALBARANESVENTA").value(0).toInt(), 0);
}
