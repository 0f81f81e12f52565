// main: core
// links: tramexa_transfer_engine tramexa_sitiodemo tramexa_services_zip
// The master-data road end to end: the head office's demo database exported table by table
// as the export windows do for a full export, packed, unpacked in the store's transfer
// folder and imported in package order into the store's demo database.
#include "ConsultaPrueba.h"
#include "ServidorQueSePara.h"
#include "ExportacionPrueba.h"
#include "MaestrosPrueba.h"
#include "platform/data/DataPacket.h"
#include "services/zip/UnZip.h"
#include "services/settings/VariosTablas.h"
#include "services/zip/Zip.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QFile>
#include <map>

using namespace exportacion_prueba;
using namespace maestros_prueba;

namespace {

// Code of the article that gets a photo at the head office in the first test, so that the photo's
// path through export, transfer folder and import can be checked.
const QString kFoto = QStringLiteral("100002");

// Unpacks the zip into the folder. Any error TUnZip reports through OnError is recorded as a
// non-fatal failure of the running test, and the result of Execute is returned for the caller to
// assert.
bool desempaquetar(const QString& zip, const QString& carpeta)
{
    TUnZip u;
    u.setArcName(zip);
    u.setExtrPath(carpeta);
    u.OnError = [](QObject*, const QString& e) { ADD_FAILURE() << e.toStdString(); };
    return u.Execute();
}

// Every row of the tables, all columns, in key order: what "no row changed" compares.
std::map<QString, QStringList> foto(fb::Transaction& tr, const QStringList& tablas)
{
    std::map<QString, QStringList> r;
    for (const QString& t : tablas) {
        fb::Statement st(tr);
        // Ordering by the first three columns makes two snapshots comparable whatever order the
        // database returns rows in. Each listed table therefore needs at least three columns.
        st.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(t));
        st.execute();
        while (st.fetch()) {
            QStringList valores;
            for (int i = 0; i < st.columnCount(); ++i)
                valores << (st.isNull(i) ? QStringLiteral("<null>") : st.value(i).toString());
            // A row becomes one string with its columns joined by '|' and nulls written "<null>",
            // so a null and an empty text never compare equal. Rows are grouped under their
            // table's name.
            r[t] << valores.join(QLatin1Char('|'));
        }
    }
    return r;
}

// Article code -> codes of its family, range, brand, maker and VAT type.
std::map<QString, QString> referenciasPorCodigo(fb::Transaction& tr)
{
    fb::Statement st(tr);
    // The comparison uses codes rather than ids because the two databases number their rows
    // separately. The LEFT JOINs keep articles that lack a family, range, brand, maker or VAT
    // type, and a missing one is written "<sin>". An article with family code F and nothing else
    // becomes "F/<sin>/<sin>/<sin>/<sin>".
    st.prepare(
        QStringLiteral("SELECT A.CODIGO, F.CODIGO, G.CODIGO, M.CODIGO, FB.CODIGO, I.CODIGO FROM ARTICULOS A "
                       "LEFT JOIN FAMILIASARTICULOS F ON F.IDFAMILIASARTICULOS = A.FAMILIA "
                       "LEFT JOIN GAMAS G ON G.IDGAMAS = A.GAMA LEFT JOIN MARCAS M ON M.IDMARCAS = A.MARCA "
                       "LEFT JOIN FABRICANTES FB ON FB.IDFABRICANTES = A.FABRICANTE "
                       "LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA"));
    st.execute();
    std::map<QString, QString> r;
    while (st.fetch()) {
        QStringList l;
        for (int i = 1; i < 6; ++i)
            l << (st.isNull(i) ? QStringLiteral("<sin>") : st.value(i).toString());
        r[st.value(0).toString()] = l.join(QLatin1Char('/'));
    }
    return r;
}

// (tariff code, article code) -> its intervals "desde-hasta:price:offer". A null amount of the
// file arrives as 0 (floating-point nulls are written as 0).
std::map<QString, QString> preciosPorCodigo(fb::Transaction& tr)
{
    fb::Statement st(tr);
    // Inner joins drop any interval whose tariff-article, tariff or article is missing, so only
    // intervals reachable by codes are compared.
    st.prepare(QStringLiteral(
        "SELECT T.CODIGO, A.CODIGO, I.DESDE, I.HASTA, I.IMPORTEVENTACONIVA, I.IMPORTEOFERTA "
        "FROM INTERVALOSTARIFASARTICULOS I "
        "JOIN TARIFASARTICULOS TA ON TA.IDTARIFASARTICULOS = I.TARIFAARTICULO "
        "JOIN TARIFAS T ON T.IDTARIFAS = TA.TARIFA JOIN ARTICULOS A ON A.IDARTICULOS = TA.ARTICULO "
        "ORDER BY 1, 2, 3"));
    st.execute();
    std::map<QString, QString> r;
    while (st.fetch())
        r[st.value(0).toString() + QLatin1Char('/') + st.value(1).toString()] +=
            QStringLiteral("%1-%2:%3:%4 ")
                .arg(st.value(2).toDouble())
                .arg(st.value(3).toDouble())
                .arg(st.value(4).toDouble())
                .arg(st.value(5).toDouble());
    return r;
}

// Counts user triggers left inactive; system triggers are excluded by RDB$SYSTEM_FLAG. After a
// finished import it must be 0, because the importer disables triggers while it writes a table.
qint64 inactivos(fb::Transaction& tr)
{
    return entero(tr,
                  QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 "
                                 "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
}

// Each test gets a fresh head-office site and a fresh store site in their own subfolders of a
// temporary folder. "salida" receives the exports and packages, and "traspaso" is the store's
// transfer folder the packages are unpacked into.
class RutaMaestros : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QDir d(dir.path());
        salida = d.filePath(QStringLiteral("salida"));
        traspaso = d.filePath(QStringLiteral("traspaso"));
        ASSERT_TRUE(QDir().mkpath(traspaso));
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        o.tipo = sitiodemo::TipoSitio::Central;
        // Only the management database path of each created site is kept; it is the one the site's
        // connections open.
        bdCentral = sitiodemo::crearBasesSitio(d.filePath(QStringLiteral("central")), o).gestion;
        o.tipo = sitiodemo::TipoSitio::Tienda;
        bdTienda = sitiodemo::crearBasesSitio(d.filePath(QStringLiteral("tienda")), o).gestion;
        // A failed connection stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(central.Conexiones.ConectarBDV7(bdCentral));
        ASSERT_TRUE(tienda.Conexiones.ConectarBDV7(bdTienda));
    }

    // The article export window's table loop, then the package.
    void exportarArticulos(bool fotos = false)
    {
        // One scripted acceptance is queued before the loop. The check of pendientes after the
        // loop proves that exactly that dialog was answered.
        guion.aceptar(); // the rows of ARTICULOS are previewed before they are written
        // The 12 article tables are exported in package order. TablaDeTipo gives the table name
        // and its title for each position, and filtroArticulos gives the position's where clause
        // and order.
        for (int p = 1; p <= 12; ++p) {
            const QString tabla = TablaDeTipo(TablasArticulos, p);
            const auto [where, orden] = filtroArticulos(p, tabla);
            central.Ficheros.ExportarTabla(tabla, TablaDeTipo(TitulosArticulos, p), salida, where, orden, {},
                                           fotos, central.Avisos);
            // Each exported table must leave a file named after the table with the .QV extension
            // in "salida".
            EXPECT_TRUE(QFile::exists(QDir(salida).filePath(tabla + QStringLiteral(".QV"))))
                << tabla.toStdString();
        }
        ASSERT_EQ(guion.pendientes(), 0);
        // Only the .QV files listed in TablasArticulos go into the package. Photos, when exported,
        // stay beside it under "Fotos".
        ASSERT_TRUE(empaquetar(salida, QDir(salida).filePath(QStringLiteral("Articulos_y_Precios.zip")),
                               lista(TablasArticulos)));
    }

    // Same loop as for articles over the six customer tables, never with photos.
    void exportarClientes()
    {
        guion.aceptar();
        for (int p = 1; p <= 6; ++p) {
            const QString tabla = TablaDeTipo(TablasClientes, p);
            const auto [where, orden] = filtroClientes(p, tabla);
            central.Ficheros.ExportarTabla(tabla, TablaDeTipo(TitulosClientes, p), salida, where, orden, {},
                                           false, central.Avisos);
        }
        ASSERT_EQ(guion.pendientes(), 0);
        ASSERT_TRUE(
            empaquetar(salida, QDir(salida).filePath(QStringLiteral("Clientes.zip")), lista(TablasClientes)));
    }

    // The store import window's table loop for articles and prices.
    void importarArticulos(bool soloNuevos, bool fotos = false)
    {
        // The package is unpacked into the transfer folder before the tables are imported from
        // there. Each position p is passed along, and MapasIds is indexed by that same position.
        ASSERT_TRUE(
            desempaquetar(QDir(salida).filePath(QStringLiteral("Articulos_y_Precios.zip")), traspaso));
        for (int p = 1; p <= 12; ++p)
            tienda.Maestros.ImportarTabla(p, TablaDeTipo(TablasArticulos, p),
                                          TablaDeTipo(TitulosArticulos, p), traspaso, fotos, soloNuevos,
                                          true);
        // Triggers come back only here, after the last table, as the import window does. A table
        // that ends early leaves them inactive until this call.
        tienda.Conexiones.ActivarTriggers(0);
    }

    void importarClientes()
    {
        // Unpacks the customer package into the same transfer folder.
        ASSERT_TRUE(desempaquetar(QDir(salida).filePath(QStringLiteral("Clientes.zip")), traspaso));
        for (int p = 1; p <= 6; ++p)
            tienda.Maestros.ImportarTabla(p, TablaDeTipo(TablasClientes, p), TablaDeTipo(TitulosClientes, p),
                                          traspaso, false, false, true);
    }

    // The transactions used for every check query on each side.
    fb::Transaction& trC() { return central.Conexiones.IBTransactionV7SQL; }
    fb::Transaction& trT() { return tienda.Conexiones.IBTransactionV7SQL; }

    // The temporary folder and every database in it are removed with the fixture.
    QTemporaryDir dir;
    QString salida, traspaso, bdCentral, bdTienda;
    dialogos_prueba::GuionDialogos guion;
    TSitioPrueba central;
    TSitioPrueba tienda;
};

} // namespace

TEST_F(RutaMaestros, ArticlesAndPricesReachTheStoreUnderItsOwnIds)
{
    // A price interval of the store's own that the package does not hold.
    const qint64 idArticulo = entero(
        trT(), QStringLiteral("SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = \"100001\""));
    // The first tariff-article of article 100001 at the store. The extra interval is hung from it.
    const qint64 ta = entero(
        trT(),
        QStringLiteral("SELECT MIN(IDTARIFASARTICULOS) FROM TARIFASARTICULOS WHERE ARTICULO = %1")
            .arg(idArticulo));
    // The interval runs from 3 to 5 at price 1. The package never holds it, so after import no
    // interval with DESDE 3 may remain.
    ejecutar(trT(),
             QStringLiteral(
                 "INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, IMPORTEVENTACONIVA) "
                 "VALUES (%1, 3, 5, 1)")
                 .arg(ta));
    // Ten bytes starting "BM". The size is given because the literal holds zero bytes that would
    // otherwise end it.
    const QByteArray bmp("BM\x10\x00\x00\x00"
                         "foto",
                         10);
    fb::Statement f(trC());
    f.prepare(QStringLiteral("UPDATE ARTICULOS SET FOTO = :F WHERE CODIGO = :C"));
    f.setBlob(QStringLiteral("F"), bmp);
    f.setString(QStringLiteral("C"), kFoto);
    f.execute();
    // The commit makes the photo visible to the export, which reads through the same transaction.
    trC().commit();

    // With photos the export also writes Fotos/<code>.bmp under "salida"; the assertion below
    // checks that file.
    exportarArticulos(true);
    ASSERT_TRUE(
        QFile::exists(QDir(salida).filePath(QStringLiteral("Fotos/") + kFoto + QStringLiteral(".bmp"))));
    // The photos travel beside the package, in the store's transfer folder.
    QDir().mkpath(QDir(traspaso).filePath(QStringLiteral("Fotos")));
    QFile::copy(QDir(salida).filePath(QStringLiteral("Fotos/") + kFoto + QStringLiteral(".bmp")),
                QDir(traspaso).filePath(QStringLiteral("Fotos/") + kFoto + QStringLiteral(".bmp")));
    // A full import (not only new rows) with photos, so existing articles are updated too.
    importarArticulos(false, true);
    // Exactly one dialog is expected. On failure the last dialog's text is printed.
    EXPECT_TRUE(guion.mostrados().size() == 1) << guion.ultimo().texto.toStdString();

    // Every head-office article is at the store, its masters those of the same codes there.
    const auto referenciasCentral = referenciasPorCodigo(trC());
    // Equal maps mean every article exists at the store with the same master codes.
    EXPECT_EQ(referenciasPorCodigo(trT()), referenciasCentral);
    // The demo head office holds 300 articles.
    EXPECT_EQ(referenciasCentral.size(), 300u);
    // No code may appear twice in any master table at the store. An import that inserted a row
    // instead of matching an existing code would show up here.
    for (const char* t : {"ACTIVIDADESARTICULOS", "GRUPOSFAMILIAS", "FAMILIASARTICULOS", "GAMAS", "MARCAS",
                          "FABRICANTES", "TABLAIVA", "TARIFAS", "ARTICULOS"})
        EXPECT_EQ(entero(trT(),
                         QStringLiteral("SELECT COUNT(*) FROM (SELECT CODIGO FROM %1 GROUP BY CODIGO "
                                        "HAVING COUNT(*) > 1)")
                             .arg(QLatin1String(t))),
                  0)
            << t;
    // Existing articles kept their ids; the prices are the head office's, the store's own
    // interval purged, the top intervals rewritten.
    EXPECT_EQ(entero(trT(), QStringLiteral("SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = \"100001\"")),
              idArticulo);
    EXPECT_EQ(preciosPorCodigo(trT()), preciosPorCodigo(trC()));
    EXPECT_EQ(
        entero(trT(), QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE DESDE = 3")), 0);
    // The photo arrives byte for byte, all ten bytes included.
    EXPECT_EQ(valor(trT(), QStringLiteral("SELECT FOTO FROM ARTICULOS WHERE CODIGO = \"%1\"").arg(kFoto))
                  .toByteArray(),
              bmp);
    // Formats hang from the store's articles.
    EXPECT_EQ(entero(trT(),
                     QStringLiteral(
                         "SELECT COUNT(*) FROM FORMATOS F JOIN ARTICULOS A ON A.IDARTICULOS = F.ARTICULO")),
              entero(trC(), QStringLiteral("SELECT COUNT(*) FROM FORMATOS")));
    // The import helper reactivated every trigger.
    EXPECT_EQ(inactivos(trT()), 0);
    EXPECT_EQ(tienda.Maestros.MapasIds[8].size(), 0u); // every article map freed at its point

    // The same package again changes no row.
    const QStringList tablas = lista(TablasArticulos);
    // Snapshot of every article table before a second import of the same package.
    const auto antes = foto(trT(), tablas);
    // Clears the dialogs shown so far, so the check below sees only the second run's.
    guion.limpiar();
    importarArticulos(false, true);
    // The second run shows no dialog at all, unlike the one shown by the first.
    EXPECT_TRUE(guion.mostrados().empty());
    EXPECT_EQ(foto(trT(), tablas), antes);
    EXPECT_EQ(inactivos(trT()), 0);
}

TEST_F(RutaMaestros, OnlyNewLeavesExistingArticlesAndTheirPrices)
{
    // The head office changes a name and a price of an article the store already has.
    ejecutar(trC(), QStringLiteral("UPDATE ARTICULOS SET NOMBRE = \"Cambiado\" WHERE CODIGO = \"100001\""));
    // Sets price 1234 on the intervals of the first tariff-article of 100001 at the head office.
    // In only-new mode this change must not reach the store.
    ejecutar(trC(),
             QStringLiteral(
                 "UPDATE INTERVALOSTARIFASARTICULOS SET IMPORTEVENTACONIVA = 1234 WHERE TARIFAARTICULO = "
                 "(SELECT MIN(IDTARIFASARTICULOS) FROM TARIFASARTICULOS TA JOIN ARTICULOS A "
                 "ON A.IDARTICULOS = TA.ARTICULO WHERE A.CODIGO = \"100001\")"));
    const auto preciosAntes = preciosPorCodigo(trT());
    const auto articulosAntes = foto(trT(), {QStringLiteral("ARTICULOS")});
    exportarArticulos();
    importarArticulos(true);

    const auto preciosDespues = preciosPorCodigo(trT());
    const auto preciosCentral = preciosPorCodigo(trC());
    int nuevos = 0;
    // A key the store already had keeps its old intervals. A key that is new at the store must
    // carry the head office's intervals whole. Keys still absent at the store are not checked.
    for (const auto& [clave, precio] : preciosCentral) {
        const auto antes = preciosAntes.find(clave);
        if (antes != preciosAntes.end()) {
            EXPECT_EQ(preciosDespues.at(clave), antes->second) << clave.toStdString();
        } else if (preciosDespues.count(clave)) {
            // A new article's prices arrive whole.
            EXPECT_EQ(preciosDespues.at(clave), precio) << clave.toStdString();
            ++nuevos;
        }
    }
    // More than 100 tariff-article pairs had to arrive new for the loop to prove anything.
    EXPECT_GT(nuevos, 100);
    EXPECT_NE(
        valor(trT(), QStringLiteral("SELECT NOMBRE FROM ARTICULOS WHERE CODIGO = \"100001\"")).toString(),
        "Cambiado");
    const QStringList viejas = articulosAntes.at(QStringLiteral("ARTICULOS"));
    const QStringList ahora = foto(trT(), {QStringLiteral("ARTICULOS")}).at(QStringLiteral("ARTICULOS"));
    // Every old article row is still present column for column, so existing articles were not
    // rewritten.
    for (const QString& fila : viejas)
        EXPECT_TRUE(ahora.contains(fila));
    EXPECT_EQ(entero(trT(), QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 300);
    EXPECT_EQ(inactivos(trT()), 0);
}

TEST_F(RutaMaestros, UntranslatableIntervalEndsItsTableKeepingTheRowsBefore)
{
    exportarArticulos();
    ASSERT_TRUE(desempaquetar(QDir(salida).filePath(QStringLiteral("Articulos_y_Precios.zip")), traspaso));
    // Take one tariff-article out of the package: its intervals cannot be translated.
    const QString fichero = QDir(traspaso).filePath(QStringLiteral("TARIFASARTICULOS.QV"));
    // Row 40 of the tariff-articles is removed and the file rewritten. Its first column, the
    // head-office id, is kept so its intervals can be found.
    data::Packet p = data::readPacketFile(fichero);
    const qint64 quitado = p.rows[40][0].toLongLong();
    p.rows.erase(p.rows.begin() + 40);
    // writePacketFile takes pointers to the rows it writes.
    std::vector<const data::Row*> filas;
    for (const data::Row& r : p.rows)
        filas.push_back(&r);
    data::writePacketFile(fichero, p.fields, filas);
    const data::Packet intervalos = data::readPacketFile(
        QDir(traspaso).filePath(QStringLiteral("INTERVALOSTARIFASARTICULOS.QV")));
    // Index of the first interval that points at the removed tariff-article. The intervals before
    // it can be translated; this one cannot.
    size_t antes = 0;
    while (antes < intervalos.rows.size() && intervalos.rows[antes][0].toLongLong() != quitado)
        ++antes;
    ASSERT_LT(antes, intervalos.rows.size());

    guion.limpiar();
    // Accepts the single preview shown for ARTICULOS.
    guion.aceptar();
    // Positions 1 to 11 only, and ActivarTriggers is not called, so the state right after the
    // failure is visible.
    for (int p2 = 1; p2 <= 11; ++p2)
        tienda.Maestros.ImportarTabla(p2, TablaDeTipo(TablasArticulos, p2), TablaDeTipo(TitulosArticulos, p2),
                                      traspaso, false, false, true);
    // One message titled "Excepción" that names the removed id.
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().titulo, "Excepción");
    EXPECT_TRUE(guion.ultimo().texto.contains(QString::number(quitado)))
        << guion.ultimo().texto.toStdString();
    EXPECT_GT(inactivos(trT()), 0); // the table ended before its triggers came back

    // The intervals before the failing one were written: the tariff-articles they belong to
    // hold exactly the received ones.
    EXPECT_EQ(tienda.Maestros.MapasIds[10].size(), p.rows.size());
    // BuscarNuevoId gives the store id that the map assigns to the tariff-article of the last
    // interval written before the failure.
    const std::optional<int> ultimoEscrito = BuscarNuevoId(tienda.Maestros.MapasIds[10],
                                                           int(intervalos.rows[antes - 1][0].toLongLong()));
    ASSERT_TRUE(ultimoEscrito.has_value());
    qint64 recibidos = 0;
    // Counts the intervals before the failing one that share that tariff-article's head-office id.
    // The store must hold exactly that many for it.
    for (size_t i = 0; i < antes; ++i)
        recibidos += intervalos.rows[i][0] == intervalos.rows[antes - 1][0];
    EXPECT_EQ(
        entero(trT(),
               QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS WHERE TARIFAARTICULO = %1")
                   .arg(*ultimoEscrito)),
        recibidos);
    tienda.Conexiones.ActivarTriggers(0); // as the import window does after its last table
    EXPECT_EQ(inactivos(trT()), 0);
}

TEST_F(RutaMaestros, CustomersTranslatedAndMappedForTheTicketImport)
{
    // Export and import of the six customer tables.
    exportarClientes();
    importarClientes();
    EXPECT_TRUE(guion.mostrados().size() == 1) << guion.ultimo().texto.toStdString();

    // Each customer's tariff, payment method, portfolio and VAT regime are the store's rows
    // of the head office's codes.
    const QString sql = QStringLiteral(
        "SELECT C.CODIGO, T.CODIGO, F.CODIGO, CA.CODIGO, R.CODIGO, C.NOMBRE FROM CLIENTES C "
        "LEFT JOIN TARIFAS T ON T.IDTARIFAS = C.TARIFA LEFT JOIN FORMASPAGO F ON F.IDFORMASPAGO = "
        "C.FORMAPAGO "
        "LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = C.CARTERA LEFT JOIN REGIMENESIVA R ON R.IDREGIMENESIVA = "
        "C.REGIMENIVA "
        "WHERE C.CODIGO <= \"0000040\" ORDER BY 1");
    // Compares codes and names of the first 40 customers together with the codes of their masters.
    // Ids differ between the sites, so codes are what must match.
    EXPECT_EQ(testsupport::filas(trT(), sql), testsupport::filas(trC(), sql));
    EXPECT_EQ(
        entero(trT(),
               QStringLiteral(
                   "SELECT COUNT(*) FROM (SELECT CODIGO FROM CLIENTES GROUP BY CODIGO HAVING COUNT(*) > 1)")),
        0);

    // The customer map holds the store's id of every received code.
    const TRegistroIDs& mapa = tienda.Maestros.MapasIds[6];
    // Exactly 40 customers were received.
    ASSERT_EQ(mapa.size(), 40u);
    for (const TRegistroID& e : mapa) {
        // The test takes a customer's code to be its head-office id padded to seven digits:
        // IdAnterior 7 gives "0000007". IdNuevo must be the store's id for that code.
        const QString codigo = QString::number(e.IdAnterior).rightJustified(7, QLatin1Char('0'));
        EXPECT_EQ(e.IdNuevo,
                  entero(trT(),
                         QStringLiteral("SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = \"%1\"").arg(codigo)))
            << codigo.toStdString();
    }
    EXPECT_TRUE(tienda.Maestros.MapasIds[2].empty()); // its masters' maps are freed

    // A second run changes nothing.
    const QStringList tablas = lista(TablasClientes);
    // Snapshot of the customer tables for the second run.
    const auto antes = foto(trT(), tablas);
    guion.limpiar();
    importarClientes();
    EXPECT_EQ(foto(trT(), tablas), antes);
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(RutaMaestros, MissingTableFileEmptiesItsMap)
{
    exportarArticulos();
    ASSERT_TRUE(desempaquetar(QDir(salida).filePath(QStringLiteral("Articulos_y_Precios.zip")), traspaso));
    // Importing MARCAS alone, at its position 5, fills map 5.
    tienda.Maestros.ImportarTabla(5, QStringLiteral("MARCAS"), QStringLiteral("Marcas"), traspaso, false,
                                  false, true);
    EXPECT_FALSE(tienda.Maestros.MapasIds[5].empty());
    // With its file gone, a new import of the table leaves map 5 empty rather than keeping the
    // earlier ids.
    QFile::remove(QDir(traspaso).filePath(QStringLiteral("MARCAS.QV")));
    tienda.Maestros.ImportarTabla(5, QStringLiteral("MARCAS"), QStringLiteral("Marcas"), traspaso, false,
                                  false, true);
    EXPECT_TRUE(tienda.Maestros.MapasIds[5].empty());
    // A table file is found whatever the case of its name.
    QFile::rename(QDir(traspaso).filePath(QStringLiteral("GAMAS.QV")),
                  QDir(traspaso).filePath(QStringLiteral("Gamas.qv")));
    // The file was renamed to mixed case and a lower-case extension. The import still finds it and
    // fills map 4.
    tienda.Maestros.ImportarTabla(4, QStringLiteral("GAMAS"), QStringLiteral("Gamas"), traspaso, false, false,
                                  true);
    EXPECT_FALSE(tienda.Maestros.MapasIds[4].empty());
    // One dialog over the three imports of this test.
    EXPECT_TRUE(guion.mostrados().size() == 1);
}

// The server stops in the middle of the articles: one message naming the database, no error
// per remaining row, and the tables after it are not tried.
TEST_F(RutaMaestros, AServerLostMidImportIsOneMessageNamingTheDatabase)
{
    exportarArticulos();
    ASSERT_TRUE(desempaquetar(QDir(salida).filePath(QStringLiteral("Articulos_y_Precios.zip")), traspaso));
    // An empty path closes the current connection, so the store can be reopened through a server
    // that the test can stop.
    tienda.Conexiones.ConectarBDV7(QString());
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    tienda.Conexiones.UsuarioBD = servidor.user();
    tienda.Conexiones.ClaveBD = servidor.password();
    // The same store database reached through the started server.
    const QString ruta = servidor.path(bdTienda);
    ASSERT_TRUE(tienda.Conexiones.ConectarBDV7(ruta));
    // Position of ARTICULOS in the package order, found by scanning the table names.
    int articulos = 1;
    while (TablaDeTipo(TablasArticulos, articulos) != QLatin1String("ARTICULOS"))
        ++articulos;
    // The server and the title of the ARTICULOS position are given to it, and it becomes the
    // store's message receiver, so it sees every message the import sends.
    testsupport::ServidorQueSePara avisos(servidor, 2, TablaDeTipo(TitulosArticulos, articulos));
    tienda.Avisos.Receptor = &avisos;
    int intentadas = 0;
    // The loop stops as soon as the connection is flagged lost. "intentadas" counts the tables
    // tried, including the one that was cut.
    for (int p = 1; p <= 12 && !tienda.Conexiones.ConexionPerdida; ++p, ++intentadas)
        tienda.Maestros.ImportarTabla(p, TablaDeTipo(TablasArticulos, p), TablaDeTipo(TitulosArticulos, p),
                                      traspaso, false, false, true);
    EXPECT_TRUE(tienda.Conexiones.ConexionPerdida);
    // The last table tried is ARTICULOS, so none after it was attempted.
    EXPECT_EQ(intentadas, articulos);
    // One failure message in all, with no error per remaining row.
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1) << avisos.Todo().toStdString();
    EXPECT_TRUE(avisos.Todo().contains("Se ha perdido la conexión con la base de datos " + ruta))
        << avisos.Todo().toStdString();
    // Closing against a stopped server may throw. The exception is swallowed so that the test ends
    // on the checks above.
    try {
        tienda.Conexiones.ConectarBDV7(QString());
    } catch (const std::exception&) {
    }
}
