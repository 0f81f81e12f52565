// main: core
// links: tramexa_transfer_engine
// The master-data import with files that differ from the store's tables: columns the file
// lacks, a missing key column, price intervals that change shape, wall-clock date-times.
#include "MaestrosPrueba.h"
#include "platform/data/DataPacket.h"
#include "services/settings/VariosTablas.h"
#include <QFile>
#include <ctime>
#include <functional>

using namespace maestros_prueba;

namespace {

// One column of a test packet: a name and a field type.
struct Columna {
    const char* nombre;
    data::FieldType tipo;
};

// Writes carpeta/TABLA.QV with these columns and rows.
void escribirTabla(const QString& carpeta, const QString& tabla, std::initializer_list<Columna> columnas,
                   std::vector<data::Row> guardadas)
{
    std::vector<data::PacketField> campos;
    for (const Columna& c : columnas) {
        data::PacketField f;
        f.name = QString::fromLatin1(c.nombre);
        f.type = c.tipo;
        // Strings get a size of 40 so the codes and names used here fit; the other types carry no
        // size.
        f.size = c.tipo == data::FieldType::String ? 40 : 0;
        campos.push_back(f);
    }
    // writePacketFile takes row pointers, so they point into guardadas, which lives until the
    // function returns and so outlives the call.
    std::vector<const data::Row*> punteros;
    for (const data::Row& r : guardadas)
        punteros.push_back(&r);
    data::writePacketFile(QDir(carpeta).filePath(tabla + QStringLiteral(".QV")), campos, punteros);
}

// One-letter aliases keep the column lists in the tests short.
constexpr auto S = data::FieldType::String;
constexpr auto I = data::FieldType::Integer;
constexpr auto F = data::FieldType::Float;
constexpr auto DT = data::FieldType::DateTime;

class ImportacionTablas : public BaseTienda {
protected:
    void SetUp() override
    {
        BaseTienda::SetUp();
        // The table files are written straight into the temporary folder, with no subfolder.
        carpeta = dir.path();
    }
    // Reads a single value from the query as text.
    QString texto(const QString& sql) { return valor(tr(), sql).toString(); }
    QString carpeta;
};

} // namespace

TEST_F(ImportacionTablas, ColumnsTheFileLacksKeepTheStoreValues)
{
    // The store has a column of its own and names its brand; the file brings neither.
    tr().commit();
    // The ALTER statements run on the connection itself after the pending work is committed.
    // PROPIA and STOCKMINIMOTIENDA are columns that no packet carries.
    dt.Conexiones.IBDBVorlan7SQL.executeImmediate(
        QStringLiteral("ALTER TABLE MARCAS ADD PROPIA VARCHAR(10)"));
    // DEFAULT 7 is what a newly inserted article must receive for this column, unlike the explicit
    // 3 of A1.
    dt.Conexiones.IBDBVorlan7SQL.executeImmediate(
        QStringLiteral("ALTER TABLE ARTICULOS ADD STOCKMINIMOTIENDA INTEGER DEFAULT 7"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO MARCAS (IDMARCAS, CODIGO, NOMBRE, PROPIA) "
                            "VALUES (3, \"M1\", \"Marca uno\", \"mía\")"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO FAMILIASARTICULOS (IDFAMILIASARTICULOS, CODIGO, GRUPOFAMILIA) "
                            "VALUES (4, \"F1\", 1)"));
    // The article has name Pan, family 4 and its own value 3; the file carries none of these
    // columns.
    ejecutar(tr(),
             QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, FAMILIA, "
                            "STOCKMINIMOTIENDA) VALUES (12, \"A1\", \"Pan\", 4, 3)"));
    // The file ids 90 and 91 differ from the store's 3. M1 is already in the store, while M2 is
    // new.
    escribirTabla(carpeta, QStringLiteral("MARCAS"), {{"IDMARCAS", I}, {"CODIGO", S}},
                  {{90, QStringLiteral("M1")}, {91, QStringLiteral("M2")}});
    escribirTabla(carpeta, QStringLiteral("ARTICULOS"),
                  {{"IDARTICULOS", I}, {"CODIGO", S}, {"PRECIOULTIMACOMPRA", F}},
                  {{500, QStringLiteral("A1"), 2.5}, {501, QStringLiteral("A2"), 1.0}});

    // Brands are imported before articles, and each import must succeed without a message.
    EXPECT_TRUE(dt.Maestros.ImportarTabla(taMarcas, QStringLiteral("MARCAS"), QStringLiteral("Marcas"),
                                          carpeta, false, false, true));
    EXPECT_TRUE(dt.Maestros.ImportarTabla(taArticulos, QStringLiteral("ARTICULOS"),
                                          QStringLiteral("Artículos"), carpeta, false, false, true));
    dt.Conexiones.ActivarTriggers(0);
    EXPECT_TRUE(guion.mostrados().empty());

    // M1 keeps the name and the own column the file does not bring, and M2 appears once.
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM MARCAS WHERE CODIGO = \"M1\"")), "Marca uno");
    EXPECT_EQ(texto(QStringLiteral("SELECT PROPIA FROM MARCAS WHERE CODIGO = \"M1\"")), "mía");
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM MARCAS WHERE CODIGO = \"M2\"")), 1);
    // The article keeps its name, family and own column; the received price is written.
    const QVariantList a = fila_prueba::fila(
        tr(),
        QStringLiteral("SELECT NOMBRE, FAMILIA, STOCKMINIMOTIENDA, PRECIOULTIMACOMPRA FROM ARTICULOS "
                       "WHERE CODIGO = \"A1\""));
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0].toString(), "Pan");
    EXPECT_EQ(a[1].toInt(), 4);
    EXPECT_EQ(a[2].toInt(), 3);
    // The price is the only article column the file carries, so it is the only value of A1 that
    // changes.
    EXPECT_DOUBLE_EQ(a[3].toDouble(), 2.5);
    // A new article gets the table's default for what the file lacks, and the insert defaults.
    const QVariantList n = fila_prueba::fila(
        tr(), QStringLiteral("SELECT STOCKMINIMOTIENDA, AFECTASTOCK FROM ARTICULOS WHERE CODIGO = \"A2\""));
    ASSERT_EQ(n.size(), 2);
    // 7 is the DEFAULT added by the ALTER, because the file lacks the column.
    EXPECT_EQ(n[0].toInt(), 7);
    EXPECT_EQ(n[1].toInt(), 1);
}

TEST_F(ImportacionTablas, FileWithoutItsKeyColumnIsRefusedWithOneMessage)
{
    ejecutar(tr(),
             QStringLiteral("INSERT INTO MARCAS (IDMARCAS, CODIGO, NOMBRE) VALUES (3, \"M1\", \"Uno\")"));
    // Each case gives the table type, the table name and the key column that its file leaves out.
    struct Caso {
        int tipo;
        const char* tabla;
        const char* falta;
    };
    // Masters are keyed by CODIGO and tariff-articles by ARTICULO, so each file omits that column
    // while still carrying an id.
    const Caso casos[] = {{taMarcas, "MARCAS", "CODIGO"},
                          {taArticulos, "ARTICULOS", "CODIGO"},
                          {taTarifasArticulos, "TARIFASARTICULOS", "ARTICULO"}};
    for (const Caso& c : casos) {
        const QString tabla = QString::fromLatin1(c.tabla);
        // The tariff-article file carries TARIFA but lacks ARTICULO; the other two carry an id and
        // NOMBRE but lack CODIGO.
        if (tabla == QLatin1String("TARIFASARTICULOS"))
            escribirTabla(carpeta, tabla, {{"IDTARIFASARTICULOS", I}, {"TARIFA", I}}, {{1, 1}, {2, 1}});
        else
            escribirTabla(carpeta, tabla, {{qPrintable(QStringLiteral("ID") + tabla), I}, {"NOMBRE", S}},
                          {{1, QStringLiteral("Otro")}, {2, QStringLiteral("Más")}});
        // Clearing before each case lets the size check count only this table's message.
        guion.limpiar();
        guion.aceptar();
        const auto r = dt.Maestros.ImportarTabla(c.tipo, tabla, tabla, carpeta, false, false, true);
        EXPECT_FALSE(r.Importada) << c.tabla;
        ASSERT_EQ(guion.mostrados().size(), 1u) << c.tabla;
        // The result's Fallos holds exactly the text shown, no more and no less.
        EXPECT_EQ(r.Fallos, QStringList{guion.ultimo().texto}); // what was told comes back
        const QString aviso = guion.ultimo().titulo + guion.ultimo().texto;
        EXPECT_TRUE(aviso.contains(tabla + QStringLiteral(".QV"))) << aviso.toStdString();
        // The message names the file and the missing column, as "columna " followed by its name.
        EXPECT_TRUE(aviso.contains(QStringLiteral("columna ") + QLatin1String(c.falta)))
            << aviso.toStdString();
    }
    dt.Conexiones.ActivarTriggers(0);
    // The refused files changed nothing: the one brand keeps the name Uno and no article was
    // inserted.
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM MARCAS")), 1);
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM MARCAS")), "Uno");
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 0);
}

TEST_F(ImportacionTablas, ReceivedIntervalsReplaceTheStoreOnesAndASecondImportChangesNothing)
{
    // A store rule that makes a wrong interval fail.
    tr().commit();
    // With HASTA > DESDE enforced, a break whose HASTA is below its DESDE fails to insert, which
    // the last part of this test relies on.
    dt.Conexiones.IBDBVorlan7SQL.executeImmediate(QStringLiteral(
        "ALTER TABLE INTERVALOSTARIFASARTICULOS ADD CONSTRAINT CKPRUEBA CHECK (HASTA > DESDE)"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"G\", 0)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (2, \"T2\")"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (12, \"A1\", 1)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (13, \"A2\", 1)"));
    // Tariff-article 70 has one price (the trigger's top interval), 71 has two breaks.
    for (const char* ta : {"70, 2, 12", "71, 2, 13"})
        ejecutar(tr(),
                 QStringLiteral("INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) "
                                "VALUES (%1)")
                     .arg(QLatin1String(ta)));
    // Every interval, including the one each tariff-article got on insert, is priced 5.
    ejecutar(tr(), QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET IMPORTEVENTACONIVA = 5"));
    // 71's only interval now starts at 10, and the insert below adds 1-10, giving it two breaks.
    ejecutar(tr(),
             QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET DESDE = 10 WHERE TARIFAARTICULO = 71"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, "
                            "IMPORTEVENTACONIVA) VALUES (71, 1, 10, 6)"));

    // One price becomes two breaks, two breaks become one price.
    const auto conTarifaArticuloPrimero = [&] {
        // File ids 7 and 8 are mapped to 70 and 71. 7 receives two breaks and 8 receives one price
        // up to the top, the reverse of the store's shapes.
        escribirTabla(carpeta, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                      {{"TARIFAARTICULO", I}, {"DESDE", F}, {"HASTA", F}, {"IMPORTEVENTACONIVA", F}},
                      {{7, 1.0, 5.0, 3.0}, {7, 5.0, 999999999.0, 2.5}, {8, 1.0, 999999999.0, 4.0}});
    };
    // The same rows from a file whose first column is DESDE: ordered by it, 7 would come twice.
    const auto conDesdePrimero = [&] {
        // DESDE comes first here, and the rows interleave 7, 8, 7; the expected result is the
        // same, so the rows for one tariff-article must not be split by file order.
        escribirTabla(carpeta, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                      {{"DESDE", F}, {"TARIFAARTICULO", I}, {"HASTA", F}, {"IMPORTEVENTACONIVA", F}},
                      {{1.0, 7, 5.0, 3.0}, {1.0, 8, 999999999.0, 4.0}, {5.0, 7, 999999999.0, 2.5}});
    };
    // Lists every interval as "tariff-article:from-to=price", ordered by tariff-article then
    // DESDE, with 12 significant digits so 999999999 prints whole.
    const auto intervalos = [&] {
        fb::Statement st(tr());
        st.prepare(QStringLiteral("SELECT TARIFAARTICULO, DESDE, HASTA, IMPORTEVENTACONIVA "
                                  "FROM INTERVALOSTARIFASARTICULOS ORDER BY 1, 2"));
        st.execute();
        QStringList r;
        while (st.fetch())
            r << QStringLiteral("%1:%2-%3=%4")
                     .arg(st.value(0).toInt())
                     .arg(QString::number(st.value(1).toDouble(), 'g', 12),
                          QString::number(st.value(2).toDouble(), 'g', 12),
                          QString::number(st.value(3).toDouble(), 'g', 12));
        return r;
    };
    // After either file, and after importing it twice, the store must hold exactly these three
    // rows.
    const QStringList esperados = {QStringLiteral("70:1-5=3"), QStringLiteral("70:5-999999999=2.5"),
                                   QStringLiteral("71:1-999999999=4")};
    const std::pair<const char*, std::function<void()>> ficheros[] = {
        {"TARIFAARTICULO first", conTarifaArticuloPrimero}, {"DESDE first", conDesdePrimero}};
    for (const auto& [orden, escribir] : ficheros) {
        escribir();
        for (int vez = 0; vez < 2; ++vez) {
            // Set again before each run, so the second import starts from the same file-to-store
            // ids as the first.
            dt.Maestros.MapasIds[taTarifasArticulos] = mapa({{7, 70}, {8, 71}});
            EXPECT_TRUE(dt.Maestros.ImportarTabla(taIntervalos, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                                                  QStringLiteral("Intervalos"), carpeta, false, false, true));
            dt.Conexiones.ActivarTriggers(0);
            // The second import of the same file must leave the same three rows, not add copies or
            // drop any.
            EXPECT_EQ(intervalos(), esperados) << orden << ", import " << vez + 1;
        }
    }
    EXPECT_TRUE(guion.mostrados().empty());

    // A received interval that cannot be written leaves its tariff-article as it was.
    escribirTabla(carpeta, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                  {{"TARIFAARTICULO", I}, {"DESDE", F}, {"HASTA", F}, {"IMPORTEVENTACONIVA", F}},
                  {{7, 1.0, 999999999.0, 9.0}, {8, 1.0, 2.0, 1.0}, {8, 2.0, 1.5, 1.0}});
    // 8's second row runs from 2 to 1.5, which the check constraint rejects. 71 must keep its
    // single price 4 while 70 takes its new price 9.
    dt.Maestros.MapasIds[taTarifasArticulos] = mapa({{7, 70}, {8, 71}});
    guion.aceptar();
    dt.Maestros.ImportarTabla(taIntervalos, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                              QStringLiteral("Intervalos"), carpeta, false, false, true);
    dt.Conexiones.ActivarTriggers(0);
    // Exactly one message reports the rejected interval.
    EXPECT_EQ(guion.mostrados().size(), 1u);
    // 70 has its one new band at 9, and 71 still has 1-top at 4 from the earlier imports.
    EXPECT_EQ(intervalos(),
              QStringList({QStringLiteral("70:1-999999999=9"), QStringLiteral("71:1-999999999=4")}));
}

TEST_F(ImportacionTablas, AReferenceToAMasterThePackageDoesNotBringKeepsTheStoreValue)
{
    // Store brands 3 and 4 are M1 and M2. Article A1 has brand 3, family F1 has group 2, and
    // customer C1 has tariff 2 and payment method 5.
    for (const char* sql :
         {"INSERT INTO MARCAS (IDMARCAS, CODIGO) VALUES (3, \"M1\")",
          "INSERT INTO MARCAS (IDMARCAS, CODIGO) VALUES (4, \"M2\")",
          "INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, MARCA) VALUES (12, \"A1\", 3)",
          "INSERT INTO FAMILIASARTICULOS (IDFAMILIASARTICULOS, CODIGO, GRUPOFAMILIA) VALUES (4, \"F1\", 2)",
          "INSERT INTO CLIENTES (IDCLIENTES, CODIGO, TARIFA, FORMAPAGO) VALUES (30, \"C1\", 2, 5)"})
        ejecutar(tr(), QString::fromLatin1(sql));
    // Both articles refer to brand 90, and the package brings no brand file at all.
    const auto soloArticulos = [&] {
        escribirTabla(carpeta, QStringLiteral("ARTICULOS"), {{"IDARTICULOS", I}, {"CODIGO", S}, {"MARCA", I}},
                      {{500, QStringLiteral("A1"), 90}, {501, QStringLiteral("A2"), 90}});
    };
    // The brands come, with the code first: the map must still be in id order.
    const auto conMarcas = [&](int marca) {
        // The file lists M1 as 91 and M2 as 90, code first. A1 refers to the chosen brand id.
        escribirTabla(carpeta, QStringLiteral("MARCAS"), {{"CODIGO", S}, {"IDMARCAS", I}},
                      {{QStringLiteral("M1"), 91}, {QStringLiteral("M2"), 90}});
        escribirTabla(carpeta, QStringLiteral("ARTICULOS"), {{"IDARTICULOS", I}, {"CODIGO", S}, {"MARCA", I}},
                      {{500, QStringLiteral("A1"), marca}});
    };
    struct Caso {
        const char* que;
        std::function<void()> paquete;
        const char* consulta;
        const char* esperado; // "null" for none
    };
    // For brand 90 the file's M2 is matched to the store's M2, id 4, hence the expected 4. Brand
    // 95 is in no file, so A1 is left with no brand.
    const Caso casos[] = {
        {"no brands: the article keeps its brand", soloArticulos,
         "SELECT MARCA FROM ARTICULOS WHERE CODIGO = \"A1\"", "3"},
        {"no brands: a new article has none", soloArticulos,
         "SELECT MARCA FROM ARTICULOS WHERE CODIGO = \"A2\"", "null"},
        {"brands in another column order: translated", [&] { conMarcas(90); },
         "SELECT MARCA FROM ARTICULOS WHERE CODIGO = \"A1\"", "4"},
        {"a brand the package lacks: none", [&] { conMarcas(95); },
         "SELECT MARCA FROM ARTICULOS WHERE CODIGO = \"A1\"", "null"},
        {"no groups: the family keeps its group",
         [&] {
             // Group 9 appears in no file, and with no group file the family keeps group 2.
             escribirTabla(carpeta, QStringLiteral("FAMILIASARTICULOS"),
                           {{"IDFAMILIASARTICULOS", I}, {"CODIGO", S}, {"GRUPOFAMILIA", I}},
                           {{60, QStringLiteral("F1"), 9}});
         },
         "SELECT GRUPOFAMILIA FROM FAMILIASARTICULOS WHERE CODIGO = \"F1\"", "2"},
        {"no tariffs nor payment methods: the customer keeps both",
         [&] {
             // Tariff 8 and payment method 9 appear in no file. 25 is the kept tariff 2 times 10
             // plus the kept payment method 5.
             escribirTabla(carpeta, QStringLiteral("CLIENTES"),
                           {{"IDCLIENTES", I}, {"CODIGO", S}, {"TARIFA", I}, {"FORMAPAGO", I}},
                           {{70, QStringLiteral("C1"), 8, 9}});
         },
         "SELECT TARIFA * 10 + FORMAPAGO FROM CLIENTES WHERE CODIGO = \"C1\"", "25"},
    };
    for (const Caso& c : casos) {
        // Every .QV left by the previous case is removed, so each case imports only the files it
        // writes.
        for (const QString& f : QDir(carpeta).entryList({QStringLiteral("*.QV")}, QDir::Files))
            QFile::remove(QDir(carpeta).filePath(f));
        c.paquete();
        // Imports each table type from taActividades to taArticulos by its table name. Types whose
        // file is absent must still succeed without a message.
        for (int tipo = taActividades; tipo <= taArticulos; ++tipo)
            EXPECT_TRUE(dt.Maestros.ImportarTabla(tipo, TablaDeTipo(TablasArticulos, tipo), QString(),
                                                  carpeta, false, false, true))
                << c.que;
        EXPECT_TRUE(dt.Maestros.ImportarTabla(tcClientes, QStringLiteral("CLIENTES"), QString(), carpeta,
                                              false, false, true))
            << c.que;
        dt.Conexiones.ActivarTriggers(0);
        const QVariant v = valor(tr(), QString::fromLatin1(c.consulta));
        // A null result prints as "null" so it compares with the case's text.
        EXPECT_EQ(v.isNull() ? QStringLiteral("null") : QString::number(v.toInt()), QLatin1String(c.esperado))
            << c.que;
    }
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(ImportacionTablas, WallClockTimeInsideASummerTimeGapImportsAsWritten)
{
    // 29/03/2026 02:30 does not exist in Madrid: the clocks jump from 02:00 to 03:00.
    const QByteArray antes = qgetenv("TZ");
    // In Madrid the clocks jump from 02:00 to 03:00 on that date. TZ is set and tzset called so
    // that local-time conversions use that zone.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    // If this local time is valid, the zone data here has no gap and the test would show nothing,
    // so TZ is restored before skipping.
    if (QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid()) {
        qputenv("TZ", antes);
        tzset();
        GTEST_SKIP() << "no summer-time zone data here";
    }
    // The value is written as UTC, so the file holds 02:30 with no zone shift.
    escribirTabla(carpeta, QStringLiteral("MARCAS"), {{"IDMARCAS", I}, {"CODIGO", S}, {"FECHAALTA", DT}},
                  {{1, QStringLiteral("M1"), QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC)}});
    // Reading the file directly must give back a valid 02:30, not a time moved past the gap or an
    // invalid one.
    const std::optional<TTablaFichero> leido = TFicherosTabla::LeerFicheroTabla(carpeta,
                                                                                QStringLiteral("MARCAS"));
    ASSERT_TRUE(leido);
    const QDateTime valorLeido = leido->filas.at(0).valor(QStringLiteral("FECHAALTA")).toDateTime();
    EXPECT_TRUE(valorLeido.isValid());
    EXPECT_EQ(valorLeido.time(), QTime(2, 30));

    // The result is kept and TZ is restored before any check on it.
    const bool importado = dt.Maestros.ImportarTabla(taMarcas, QStringLiteral("MARCAS"),
                                                     QStringLiteral("Marcas"), carpeta, false, false, true);
    qputenv("TZ", antes);
    tzset();
    EXPECT_TRUE(importado);
    EXPECT_TRUE(guion.mostrados().empty());
    const QVariantList f = fila_prueba::fila(
        tr(),
        QStringLiteral("SELECT EXTRACT(DAY FROM FECHAALTA), EXTRACT(HOUR FROM FECHAALTA), "
                       "EXTRACT(MINUTE FROM FECHAALTA) FROM MARCAS"));
    ASSERT_EQ(f.size(), 3);
    // The stored day, hour and minute are 29, 2 and 30: the gap shifted nothing.
    EXPECT_EQ(f[0].toInt(), 29);
    EXPECT_EQ(f[1].toInt(), 2);
    EXPECT_EQ(f[2].toInt(), 30);
}

TEST_F(ImportacionTablas, NewRowsTakeDistinctGeneratorIdsWhileOthersTakeSomeToo)
{
    // Someone else takes a value of the same generator after each of our inserts; a row
    // already here keeps its id and uses none.
    ejecutar(tr(),
             QStringLiteral("INSERT INTO MARCAS (IDMARCAS, CODIGO, NOMBRE) VALUES (7, \"M5\", \"Vieja\")"));
    // The generator starts at 100, so the new brands must get ids above it.
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDMARCAS TO 100"));
    tr().commit();
    // After each brand insert, this trigger takes the next GENIDMARCAS value for a GAMAS row, the
    // way another writer of the same generator would.
    dt.Conexiones.IBDBVorlan7SQL.executeImmediate(QStringLiteral(
        "CREATE TRIGGER TRPRUEBAOTRO FOR MARCAS ACTIVE AFTER INSERT AS BEGIN "
        "INSERT INTO GAMAS (IDGAMAS, CODIGO) VALUES (GEN_ID(GENIDMARCAS, 1), NEW.CODIGO); END"));
    std::vector<data::Row> filas;
    // File ids run 1001 to 1300. M5 matches the store brand with id 7, so 299 brands are new.
    const int n = 300; // past several blocks of ids
    for (int i = 1; i <= n; ++i)
        filas.push_back({1000 + i, QStringLiteral("M%1").arg(i)});
    escribirTabla(carpeta, QStringLiteral("MARCAS"), {{"IDMARCAS", I}, {"CODIGO", S}}, filas);
    // The articles refer to file ids 1005, 1009 and 1300, which must be translated to the ids
    // those brands got in the store.
    escribirTabla(carpeta, QStringLiteral("ARTICULOS"), {{"IDARTICULOS", I}, {"CODIGO", S}, {"MARCA", I}},
                  {{1, QStringLiteral("A5"), 1005},
                   {2, QStringLiteral("A9"), 1009},
                   {3, QStringLiteral("A300"), 1300}});

    ASSERT_TRUE(dt.Maestros.ImportarTabla(taMarcas, QStringLiteral("MARCAS"), QStringLiteral("Marcas"),
                                          carpeta, false, false, true));
    ASSERT_TRUE(dt.Maestros.ImportarTabla(taArticulos, QStringLiteral("ARTICULOS"),
                                          QStringLiteral("Artículos"), carpeta, false, false, true));
    dt.Conexiones.ActivarTriggers(0);
    EXPECT_TRUE(guion.mostrados().empty());

    // 300 file rows give 300 brands: M5 is kept and 299 are inserted, so the trigger made 299
    // GAMAS rows.
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM MARCAS")), n);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT IDMARCAS FROM MARCAS WHERE CODIGO = \"M5\"")), 7);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS")), n - 1);
    // No id was handed out twice, to us or to the other, and none below the generator's start.
    EXPECT_EQ(
        entero(tr(), QStringLiteral("SELECT COUNT(*) FROM MARCAS M JOIN GAMAS G ON G.IDGAMAS = M.IDMARCAS")),
        0);
    // The smallest new id is 101, the first value after the generator was set to 100.
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT MIN(IDMARCAS) FROM MARCAS WHERE IDMARCAS <> 7")), 101);
    // A value taken after the import is new as well.
    const qint64 siguiente = entero(tr(), QStringLiteral("SELECT GEN_ID(GENIDMARCAS, 1) FROM RDB$DATABASE"));
    EXPECT_GT(siguiente, entero(tr(), QStringLiteral("SELECT MAX(IDMARCAS) FROM MARCAS")));
    EXPECT_GT(siguiente, entero(tr(), QStringLiteral("SELECT MAX(IDGAMAS) FROM GAMAS")));
    // The map learnt the id each brand got here.
    for (const char* codigo : {"A5", "A9", "A300"})
        EXPECT_EQ(entero(tr(),
                         QStringLiteral("SELECT COUNT(*) FROM ARTICULOS A JOIN MARCAS M ON M.IDMARCAS = "
                                        "A.MARCA WHERE A.CODIGO = \"%1\" AND M.CODIGO = \"M%2\"")
                             .arg(QLatin1String(codigo), QLatin1String(codigo + 1))),
                  1)
            << codigo;
}

// An export limited to a range of bands brings only those: the store keeps its other bands and
// its top price. With two and three bands, limited by the upper or the lower bound, or not at all.
TEST_F(ImportacionTablas, AReceivedRangeOfBandsReplacesOnlyThatRange)
{
    // The upper bound of a store's last band.
    const double tope = 999999999.0;
    // For example, in "two bands, up to 10" the store has 1-10=5 and 10-top=6 and receives 1-10=1.
    // Only 1-10 is replaced, and 10-top keeps price 6.
    struct Caso {
        const char* nombre;
        std::vector<std::pair<double, double>> tienda;    // the store's bands (prices 5, 6, 7...)
        std::vector<std::pair<double, double>> recibidas; // received (prices 1, 2, 3...)
        QStringList esperadas;
        int escritas = -1; // rows written, when more than those received: a store band cut at the span
    } casos[] = {
        {"two bands, up to 10", {{1, 10}, {10, tope}}, {{1, 10}}, {"1-10=1", "10-999999999=6"}},
        {"two bands, from 10", {{1, 10}, {10, tope}}, {{10, tope}}, {"1-10=5", "10-999999999=1"}},
        {"two bands, all", {{1, 10}, {10, tope}}, {{1, 10}, {10, tope}}, {"1-10=1", "10-999999999=2"}},
        {"three bands, up to 20",
         {{1, 10}, {10, 20}, {20, tope}},
         {{1, 10}, {10, 20}},
         {"1-10=1", "10-20=2", "20-999999999=7"}},
        {"three bands, from 10",
         {{1, 10}, {10, 20}, {20, tope}},
         {{10, 20}, {20, tope}},
         {"1-10=5", "10-20=1", "20-999999999=2"}},
        {"three bands become two",
         {{1, 10}, {10, 20}, {20, tope}},
         {{1, 5}, {5, tope}},
         {"1-5=1", "5-999999999=2"}},
        // The store's only price covered 1 to top: its top starts where the received bands end.
        {"one price, bands up to 10 arrive",
         {{1, tope}},
         {{1, 5}, {5, 10}},
         {"1-5=1", "5-10=2", "10-999999999=5"},
         3},
    };
    ejecutar(tr(),
             QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"G\", 0)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (2, \"T2\")"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (12, \"A1\", 1)"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) "
                            "VALUES (70, 2, 12)"));
    // Only tariff-article 70, in DESDE order, printed with 12 significant digits.
    const auto bandas = [&] {
        fb::Statement st(tr());
        st.prepare(QStringLiteral("SELECT DESDE, HASTA, IMPORTEVENTACONIVA FROM INTERVALOSTARIFASARTICULOS "
                                  "WHERE TARIFAARTICULO = 70 ORDER BY DESDE"));
        st.execute();
        QStringList r;
        while (st.fetch())
            r << QStringLiteral("%1-%2=%3")
                     .arg(QString::number(st.value(0).toDouble(), 'g', 12),
                          QString::number(st.value(1).toDouble(), 'g', 12),
                          QString::number(st.value(2).toDouble(), 'g', 12));
        return r;
    };
    for (const Caso& c : casos) {
        // The previous case's bands are deleted, so each case starts from its own store bands.
        ejecutar(tr(), QStringLiteral("DELETE FROM INTERVALOSTARIFASARTICULOS"));
        // Store prices run 5, 6, 7 and received prices run 1, 2, 3, so each expected band shows
        // where its price came from.
        double precio = 5;
        for (const auto& [desde, hasta] : c.tienda)
            ejecutar(tr(),
                     QStringLiteral("INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, "
                                    "IMPORTEVENTACONIVA) VALUES (70, %1, %2, %3)")
                         .arg(desde, 0, 'f', 0)
                         .arg(hasta, 0, 'f', 0)
                         .arg(precio++));
        std::vector<data::Row> recibidas;
        precio = 1;
        for (const auto& [desde, hasta] : c.recibidas)
            recibidas.push_back({7, desde, hasta, precio++});
        escribirTabla(carpeta, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                      {{"TARIFAARTICULO", I}, {"DESDE", F}, {"HASTA", F}, {"IMPORTEVENTACONIVA", F}},
                      recibidas);
        // File tariff-article 7 maps to store 70.
        dt.Maestros.MapasIds[taTarifasArticulos] = mapa({{7, 70}});
        EXPECT_TRUE(dt.Maestros.ImportarTabla(taIntervalos, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                                              QStringLiteral("Intervalos"), carpeta, false, false, true))
            << c.nombre;
        EXPECT_EQ(bandas(), c.esperadas) << c.nombre;
        // Rows written equal the rows received, except when a store band is cut. With one price
        // 1-top and 1-5, 5-10 received, the store band becomes 10-top, so three rows are counted.
        EXPECT_EQ(dt.Maestros.UltimoResumen.Insertados + dt.Maestros.UltimoResumen.Actualizados,
                  c.escritas < 0 ? int(c.recibidas.size()) : c.escritas)
            << c.nombre;
    }
    EXPECT_TRUE(guion.mostrados().empty());
}

// A tariff-article whose bands another connection holds keeps them, the failure names it, and
// the next tariff-article still gets its prices.
TEST_F(ImportacionTablas, APurgeThatFailsIsToldForItsTariffArticleAndTheNextOneGoesIn)
{
    ejecutar(tr(),
             QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"G\", 0)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (2, \"T2\")"));
    for (const char* a : {"12, \"A1\"", "13, \"A2\""})
        ejecutar(tr(),
                 QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (%1, 1)")
                     .arg(QLatin1String(a)));
    for (const char* ta : {"70, 2, 12", "71, 2, 13"})
        ejecutar(tr(),
                 QStringLiteral("INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) "
                                "VALUES (%1)")
                     .arg(QLatin1String(ta)));
    // Tariff-article 70 gets a 0-1 band in the store; this is the row the other connection locks.
    ejecutar(tr(),
             QStringLiteral("INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, "
                            "IMPORTEVENTACONIVA) VALUES (70, 0, 1, 9)"));
    // Both tariff-articles receive two bands: 7 maps to 70 and 8 maps to 71.
    escribirTabla(
        carpeta, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
        {{"TARIFAARTICULO", I}, {"DESDE", F}, {"HASTA", F}, {"IMPORTEVENTACONIVA", F}},
        {{7, 0.0, 10.0, 3.0}, {7, 10.0, 999999999.0, 2.0}, {8, 0.0, 10.0, 4.0}, {8, 10.0, 999999999.0, 1.0}});
    // Another connection holds a band of 70.
    fb::Database otra;
    // A second attachment to the same database, with its own transaction, so its lock conflicts
    // with the import's writes.
    otra.attach(ruta);
    fb::Transaction otraTr(otra);
    fb::Statement bloqueo(otraTr);
    // WITH LOCK locks the 0-1 band of 70 as it is fetched, and keeps it locked until the other
    // transaction ends.
    bloqueo.prepare(
        QStringLiteral("SELECT DESDE FROM INTERVALOSTARIFASARTICULOS WHERE TARIFAARTICULO = 70 AND "
                       "DESDE = 0 WITH LOCK"));
    bloqueo.execute();
    ASSERT_TRUE(bloqueo.fetch());
    dt.Maestros.MapasIds[taTarifasArticulos] = mapa({{7, 70}, {8, 71}});
    guion.aceptar();
    const auto r = dt.Maestros.ImportarTabla(taIntervalos, QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                                             QStringLiteral("Intervalos"), carpeta, false, false, true);
    // The table counts as imported even though one tariff-article failed.
    EXPECT_TRUE(r.Importada);
    // The lock is released only after the import, so it was held for the whole import.
    bloqueo.closeCursor();
    otraTr.rollback();
    otra.detach();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The message names both the store id 70 and the file's id 7.
    EXPECT_TRUE(
        guion.ultimo().texto.contains(QStringLiteral("tarifa-artículo 70 (TARIFAARTICULO 7 en el fichero)")))
        << guion.ultimo().texto.toStdString();
    // The table went on, yet it is not whole: the failure comes back with it.
    EXPECT_EQ(r.Fallos, QStringList{guion.ultimo().texto});
    EXPECT_FALSE(r.Correcta());
    // 70's two received bands are rejected, and 71's two are written.
    EXPECT_EQ(dt.Maestros.UltimoResumen.Rechazados, 2);
    EXPECT_EQ(dt.Maestros.UltimoResumen.Insertados + dt.Maestros.UltimoResumen.Actualizados, 2);
    // 70 keeps the rows it had in the store.
    EXPECT_EQ(
        entero(tr(),
               QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE TARIFAARTICULO = 70")),
        2);
    // 71 holds the received prices 4 and 1.
    EXPECT_EQ(
        entero(tr(),
               QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE TARIFAARTICULO = 71 "
                              "AND IMPORTEVENTACONIVA IN (4, 1)")),
        2);
}
