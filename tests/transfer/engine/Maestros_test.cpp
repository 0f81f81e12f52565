// main: core
// links: tramexa_transfer_engine
// The upserts of each master table, row by row, on a store database.
#include "MaestrosPrueba.h"
#include "ConsultaPrueba.h"
#include <QFile>
#include <functional>

using namespace maestros_prueba;

namespace {

class Maestros : public BaseTienda {
protected:
    QString texto(const QString& sql) { return valor(tr(), sql).toString(); }
    bool nulo(const QString& sql) { return valor(tr(), sql).isNull(); }
    // Each failed row shows one "Excepción" notice naming the problem.
    void esperarAviso(const char* contiene)
    {
        ASSERT_FALSE(guion.mostrados().empty());
        EXPECT_EQ(guion.ultimo().titulo, "Excepción");
        EXPECT_TRUE(guion.ultimo().texto.contains(QString::fromUtf8(contiene)))
            << guion.ultimo().texto.toStdString();
    }
};

} // namespace

TEST_F(Maestros, GenericRowMatchedByCodeUpdatedInPlaceOrInsertedWithTheNextId)
{
    ejecutar(tr(),
             QStringLiteral("INSERT INTO GAMAS (IDGAMAS, CODIGO, NOMBRE) VALUES (3, \"G3\", \"Vieja\")"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO GAMAS (IDGAMAS, CODIGO, NOMBRE) VALUES (40, \"L40\", \"Local\")"));
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDGAMAS TO 100"));
    prepararTabla(QStringLiteral("GAMAS"));
    const QString t = QStringLiteral("GAMAS");
    // The store's row of the same code, whatever its id at the sender.
    EXPECT_EQ(
        dt.Maestros.ActualizarRegistroPorId(t, fila({{"IDGAMAS", 8}, {"CODIGO", "G3"}, {"NOMBRE", "Nueva"}})),
        3);
    // A sender's id that names another row here does not touch it.
    EXPECT_EQ(dt.Maestros.ActualizarRegistroPorId(
                  t, fila({{"IDGAMAS", 40}, {"CODIGO", "G40"}, {"NOMBRE", "Otra"}})),
              101);
    // Someone else taking generator values in between changes nothing of the ids we learn.
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT GEN_ID(GENIDGAMAS, 5) FROM GRUPOSEMPRESAS")), 106);
    EXPECT_EQ(
        dt.Maestros.ActualizarRegistroPorId(t, fila({{"IDGAMAS", 41}, {"CODIGO", "G41"}, {"NOMBRE", "Más"}})),
        107);
    EXPECT_EQ(dt.Maestros.ActualizarRegistroPorId(
                  t, fila({{"IDGAMAS", 40}, {"CODIGO", "G40"}, {"NOMBRE", "Otra bis"}})),
              101);
    EXPECT_EQ(dt.Maestros.SentenciasConstruidas, 1);
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM GAMAS WHERE IDGAMAS = 3")), "Nueva");
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM GAMAS WHERE IDGAMAS = 40")), "Local");
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM GAMAS WHERE IDGAMAS = 101")), "Otra bis");
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM GAMAS WHERE IDGAMAS = 107")), "Más");
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS")), 4);
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Maestros, FamilyGroupAndActivityRules)
{
    dt.Maestros.MapasIds[1] = mapa({{20, 2}});
    dt.Maestros.MapasIds[2] = mapa({{10, 4}});
    ejecutar(
        tr(),
        QStringLiteral("INSERT INTO FAMILIASARTICULOS (IDFAMILIASARTICULOS, CODIGO, GRUPOFAMILIA, ACTIVIDAD) "
                       "VALUES (5, \"F5\", 9, 9)"));
    ejecutar(
        tr(),
        QStringLiteral("INSERT INTO FAMILIASARTICULOS (IDFAMILIASARTICULOS, CODIGO) VALUES (6, \"F6\")"));
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDFAMILIASARTICULOS TO 50"));
    prepararTabla(QStringLiteral("FAMILIASARTICULOS"));
    const QString t = QStringLiteral("FAMILIASARTICULOS");
    guion.aceptar(3);

    // Update: no translation gives group 1, a null activity stays null.
    EXPECT_EQ(dt.Maestros.ActualizarRegistroPorId(t,
                                                  fila({{"IDFAMILIASARTICULOS", 5},
                                                        {"CODIGO", "F5"},
                                                        {"GRUPOFAMILIA", 99},
                                                        {"ACTIVIDAD", QVariant()}})),
              5);
    EXPECT_EQ(
        entero(tr(),
               QStringLiteral("SELECT GRUPOFAMILIA FROM FAMILIASARTICULOS WHERE IDFAMILIASARTICULOS = 5")),
        1);
    EXPECT_TRUE(
        nulo(QStringLiteral("SELECT ACTIVIDAD FROM FAMILIASARTICULOS WHERE IDFAMILIASARTICULOS = 5")));

    // Insert: both translated.
    EXPECT_EQ(
        dt.Maestros.ActualizarRegistroPorId(
            t, fila({{"IDFAMILIASARTICULOS", 7}, {"CODIGO", "F7"}, {"GRUPOFAMILIA", 10}, {"ACTIVIDAD", 20}})),
        51);
    EXPECT_EQ(entero(tr(),
                     QStringLiteral("SELECT GRUPOFAMILIA * 10 + ACTIVIDAD FROM FAMILIASARTICULOS WHERE "
                                    "IDFAMILIASARTICULOS = 51")),
              42);

    // Insert without a group translation, or with an unknown activity, fails and writes nothing.
    EXPECT_EQ(dt.Maestros.ActualizarRegistroPorId(t,
                                                  fila({{"IDFAMILIASARTICULOS", 8},
                                                        {"CODIGO", "F8"},
                                                        {"GRUPOFAMILIA", 99},
                                                        {"ACTIVIDAD", QVariant()}})),
              0);
    esperarAviso("GRUPOFAMILIA");
    EXPECT_EQ(
        dt.Maestros.ActualizarRegistroPorId(
            t, fila({{"IDFAMILIASARTICULOS", 9}, {"CODIGO", "F9"}, {"GRUPOFAMILIA", 10}, {"ACTIVIDAD", 21}})),
        0);
    esperarAviso("ACTIVIDAD");
    // And an update with an unknown activity as well.
    EXPECT_EQ(dt.Maestros.ActualizarRegistroPorId(t,
                                                  fila({{"IDFAMILIASARTICULOS", 5},
                                                        {"CODIGO", "F6"},
                                                        {"NOMBRE", "X"},
                                                        {"GRUPOFAMILIA", 10},
                                                        {"ACTIVIDAD", 21}})),
              0);
    esperarAviso("ACTIVIDAD");
    EXPECT_TRUE(nulo(QStringLiteral("SELECT NOMBRE FROM FAMILIASARTICULOS WHERE IDFAMILIASARTICULOS = 6")));
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM FAMILIASARTICULOS")), 3);
    EXPECT_EQ(guion.pendientes(), 0);
}

TEST_F(Maestros, PaymentMethodWithoutItsPortfolioIsNotWritten)
{
    dt.Maestros.MapasIds[4] = mapa({{3, 30}});
    prepararTabla(QStringLiteral("FORMASPAGO"));
    guion.aceptar();
    EXPECT_EQ(
        dt.Maestros.ActualizarRegistroPorId(QStringLiteral("FORMASPAGO"),
                                            fila({{"IDFORMASPAGO", 1}, {"CODIGO", "CON"}, {"CARTERA", 4}})),
        0);
    esperarAviso("CARTERA");
    EXPECT_EQ(
        dt.Maestros.ActualizarRegistroPorId(QStringLiteral("FORMASPAGO"),
                                            fila({{"IDFORMASPAGO", 1}, {"CODIGO", "REC"}, {"CARTERA", 3}})),
        1);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT CARTERA FROM FORMASPAGO")), 30);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM FORMASPAGO")), 1);
}

TEST_F(Maestros, CustomerDefaultsOnInsertNullsOnUpdateAndItsId)
{
    dt.Maestros.MapasIds[1] = mapa({{1, 11}});
    dt.Maestros.MapasIds[2] = mapa({{2, 22}});
    dt.Maestros.MapasIds[3] = mapa({{3, 33}});
    dt.Maestros.MapasIds[4] = mapa({{4, 44}});
    dt.Maestros.MapasIds[5] = mapa({{5, 55}});
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDCLIENTES TO 200"));
    prepararTabla(QStringLiteral("CLIENTES"));
    const QString t = QStringLiteral("CLIENTES");
    const auto cliente = [](const char* nombre, int tarifa) {
        return fila({{"IDCLIENTES", 9},
                     {"CODIGO", "C0009"},
                     {"NOMBRE", nombre},
                     {"REGIMENIVA", 0},
                     {"TARIFA", tarifa},
                     {"BANCOREMESA", 8},
                     {"CARTERA", 4},
                     {"FORMAPAGO", 5},
                     {"FORMAPAGOVACACIONES", 5},
                     {"FACTURAAGRUPADA", QVariant()},
                     {"DESCUENTO1", QVariant(QMetaType(QMetaType::Double))},
                     {"ACCESO_WEB", QVariant()},
                     {"CLIENTEX", 1}});
    };
    EXPECT_EQ(dt.Maestros.ActualizarCliente(t, false, cliente("Nuevo", 7)), 201);
    const QString campos = QStringLiteral(
        "SELECT REGIMENIVA, TARIFA, BANCOREMESA, CARTERA, FORMAPAGO, FORMAPAGOVACACIONES, "
        "FACTURAAGRUPADA, DESCUENTO1, ACCESO_WEB, CLIENTEX, ALBARANVALORADO, COMISION, NOMBRE FROM CLIENTES");
    fb::Statement st(tr());
    const auto leer = [&] {
        st.prepare(campos);
        st.execute();
        EXPECT_TRUE(st.fetch());
        QVariantList l;
        for (int i = 0; i < st.columnCount(); ++i)
            l << st.value(i);
        st.closeCursor();
        return l;
    };
    QVariantList l = leer();
    EXPECT_EQ(l[0].toInt(), 1); // 0: no translation, 1 on insert
    EXPECT_EQ(l[1].toInt(), 1); // untranslatable tariff
    EXPECT_TRUE(l[2].isNull()); // bank: null
    EXPECT_EQ(l[3].toInt(), 44);
    EXPECT_EQ(l[4].toInt(), 55);
    EXPECT_EQ(l[5].toInt(), 55);
    EXPECT_EQ(l[6].toInt(), 1);
    EXPECT_EQ(l[7].toDouble(), 0.0);
    EXPECT_EQ(l[8].toInt(), 1);
    EXPECT_EQ(l[9].toInt(), 1);  // received values stay
    EXPECT_EQ(l[10].toInt(), 0); // a column the file lacks gets its default too
    EXPECT_EQ(l[11].toDouble(), 0.0);

    // The same code again: updated in place, untranslatable references become null.
    EXPECT_EQ(dt.Maestros.ActualizarCliente(t, false, cliente("Cambiado", 7)), 201);
    l = leer();
    EXPECT_TRUE(l[0].isNull());
    EXPECT_TRUE(l[1].isNull());
    EXPECT_EQ(l[12].toString(), "Cambiado");
    // Only new: left as it is, still mapped to its id here.
    EXPECT_EQ(dt.Maestros.ActualizarCliente(t, true, cliente("Otra vez", 2)), 201);
    l = leer();
    EXPECT_EQ(l[12].toString(), "Cambiado");
    EXPECT_TRUE(l[1].isNull());
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 1);
    EXPECT_TRUE(guion.mostrados().empty());
}

// What did not come is left as it is: a null portfolio stays null (and its customers keep their
// payment method), and a photo whose file did not come keeps the store's photo on update.
TEST_F(Maestros, NullPortfolioAndMissingPhotoFileLeaveTheStoreValues)
{
    prepararTabla(QStringLiteral("FORMASPAGO"));
    dt.Maestros.MapasIds[4] = mapa({{3, 30}});
    for (int vez = 0; vez < 2; ++vez) // insert, then update
        EXPECT_EQ(dt.Maestros.ActualizarRegistroPorId(
                      QStringLiteral("FORMASPAGO"),
                      fila({{"IDFORMASPAGO", 6}, {"CODIGO", "EFE"}, {"CARTERA", QVariant()}})),
                  1)
            << vez;
    EXPECT_TRUE(nulo(QStringLiteral("SELECT CARTERA FROM FORMASPAGO WHERE CODIGO = 'EFE'")));

    ejecutar(
        tr(),
        QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE) VALUES (12, \"A1\", \"Viejo\")"));
    {
        fb::Statement st(tr());
        st.prepare(QStringLiteral("UPDATE ARTICULOS SET FOTO = :FOTO WHERE IDARTICULOS = 12"));
        st.setBlob(QStringLiteral("FOTO"), QByteArray("BMfoto"));
        st.execute();
        tr().commitRetaining();
    }
    prepararTabla(QStringLiteral("ARTICULOS"), false);
    const QString carpeta = dir.path() + QLatin1Char('/'); // no Fotos folder at all
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(
                  QStringLiteral("ARTICULOS"), false, true,
                  fila({{"IDARTICULOS", 900}, {"CODIGO", "A1"}, {"NOMBRE", "Nuevo"}}), carpeta),
              12);
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM ARTICULOS WHERE IDARTICULOS = 12")), "Nuevo");
    EXPECT_EQ(valor(tr(), QStringLiteral("SELECT FOTO FROM ARTICULOS WHERE IDARTICULOS = 12")).toByteArray(),
              QByteArray("BMfoto"));
    EXPECT_TRUE(guion.mostrados().empty());
}

// A row the database refuses is told in Spanish with its table, its code and the column, and
// the engine's own words after; the next row goes in.
TEST_F(Maestros, ARefusedRowNamesItsTableCodeAndColumn)
{
    prepararTabla(QStringLiteral("ARTICULOS"), false);
    const QString carpeta = dir.path() + QLatin1Char('/');
    guion.aceptar();
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(
                  QStringLiteral("ARTICULOS"), false, false,
                  fila({{"IDARTICULOS", 1}, {"CODIGO", "LARGO"}, {"NOMBRE", QString(60, QLatin1Char('x'))}}),
                  carpeta),
              0);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    const QString t = guion.ultimo().texto;
    EXPECT_TRUE(
        t.contains(QStringLiteral("No se ha importado la fila de código \"LARGO\" de la tabla ARTICULOS")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Columna NOMBRE: admite 50 caracteres y el valor tiene 60")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Mensaje de la base de datos: "))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("contacte"))) << t.toStdString();
    EXPECT_FALSE(t.startsWith(QStringLiteral("arithmetic"))) << t.toStdString();
    EXPECT_EQ(dt.Maestros.UltimoResumen.Rechazados, 1);
    EXPECT_NE(dt.Maestros.ActualizarArticulo(
                  QStringLiteral("ARTICULOS"), false, false,
                  fila({{"IDARTICULOS", 2}, {"CODIGO", "CORTO"}, {"NOMBRE", "bien"}}), carpeta),
              0);
}

TEST_F(Maestros, ArticleByCodeWithReferencesDefaultsAndPhotos)
{
    ejecutar(tr(),
             QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, FAMILIA, "
                            "PROVEEDORHABITUAL, FECHAULTIMACOMPRA) VALUES (12, \"A1\", \"Viejo\", 9, 4, "
                            "\"01.02.2020 10:00:00\")"));
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDARTICULOS TO 300"));
    dt.Maestros.MapasIds[3] = mapa({{1, 31}});
    dt.Maestros.MapasIds[4] = mapa({{1, 41}});
    dt.Maestros.MapasIds[5] = mapa({{1, 51}});
    dt.Maestros.MapasIds[6] = mapa({{1, 0}}); // a maker that was not written
    dt.Maestros.MapasIds[7] = mapa({{1, 71}});
    QDir(dir.path()).mkdir(QStringLiteral("Fotos"));
    QFile foto(QDir(dir.path()).filePath(QStringLiteral("Fotos/A2.bmp")));
    ASSERT_TRUE(foto.open(QIODevice::WriteOnly));
    foto.write(QByteArray("BM\0\1\2foto", 9));
    foto.close();
    QFile::copy(foto.fileName(), QDir(dir.path()).filePath(QStringLiteral("Fotos/*.bmp")));
    prepararTabla(QStringLiteral("ARTICULOS"), false);
    const QString carpeta = dir.path() + QLatin1Char('/');
    const auto articulo = [](int id, const char* codigo, int ref) {
        return fila({{"IDARTICULOS", id},
                     {"CODIGO", codigo},
                     {"NOMBRE", "Recibido"},
                     {"FAMILIA", ref},
                     {"GAMA", ref},
                     {"MARCA", ref},
                     {"FABRICANTE", ref},
                     {"IVA", ref},
                     {"IVA_INTRACOMUNITARIO", 3},
                     {"AFECTASTOCK", QVariant()},
                     {"PROVEEDORHABITUAL", 6},
                     {"CARACTERISTICAARTICULO3", 5},
                     {"FECHAULTIMACOMPRA", QVariant()},
                     {"PRECIOULTIMACOMPRA", QVariant(QMetaType(QMetaType::Double))}});
    };
    const QString t = QStringLiteral("ARTICULOS");

    // Only new: the existing code is left alone.
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(t, true, true, articulo(900, "A1", 1), carpeta), 0);
    EXPECT_EQ(texto(QStringLiteral("SELECT NOMBRE FROM ARTICULOS WHERE IDARTICULOS = 12")), "Viejo");
    // Otherwise it keeps its id and takes the received values, translated.
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(t, false, true, articulo(900, "A1", 1), carpeta), 12);
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(t, false, true, articulo(901, "A2", 1), carpeta), 301);
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(t, false, true, articulo(902, "*", 2), carpeta), 302);
    EXPECT_TRUE(guion.mostrados().empty());

    fb::Statement st(tr());
    st.prepare(QStringLiteral("SELECT IDARTICULOS, NOMBRE, FAMILIA, GAMA, MARCA, FABRICANTE, IVA, "
                              "IVA_INTRACOMUNITARIO, AFECTASTOCK, USOVENTA, TIPODIMENSIONARTICULO, "
                              "PROVEEDORHABITUAL, CARACTERISTICAARTICULO3, FECHAULTIMACOMPRA, FOTO, "
                              "PRECIOULTIMACOMPRA FROM ARTICULOS ORDER BY IDARTICULOS"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 12);
    EXPECT_EQ(st.value(1).toString(), "Recibido");
    EXPECT_EQ(st.value(2).toInt(), 31);
    EXPECT_EQ(st.value(3).toInt(), 41);
    EXPECT_EQ(st.value(4).toInt(), 51);
    EXPECT_EQ(st.value(5).toInt(), 0);
    EXPECT_EQ(st.value(6).toInt(), 71);
    EXPECT_TRUE(st.isNull(7));
    EXPECT_EQ(st.value(8).toInt(), 1);
    EXPECT_EQ(st.value(9).toInt(), 1);
    EXPECT_EQ(st.value(10).toString(), "A");
    EXPECT_TRUE(st.isNull(11));
    EXPECT_TRUE(st.isNull(12));
    EXPECT_FALSE(st.isNull(13));
    EXPECT_TRUE(st.isNull(14)); // no photo file for A1
    EXPECT_EQ(st.value(15).toDouble(), 0.0);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(14).toByteArray(), QByteArray("BM\0\1\2foto", 9));
    ASSERT_TRUE(st.fetch());
    for (int i = 2; i <= 6; ++i)
        EXPECT_TRUE(st.isNull(i)) << i; // no translation: null
    EXPECT_TRUE(st.isNull(14));         // "*" never has a photo
}

TEST_F(Maestros, TariffArticleTranslatesOrEndsTheTable)
{
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (2, \"T2\")"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO) VALUES (12, \"A1\")"));
    ejecutar(tr(),
             QStringLiteral(
                 "INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (70, 2, 12)"));
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDTARIFASARTICULOS TO 80"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO) VALUES (13, \"A2\")"));
    dt.Maestros.MapasIds[8] = mapa({{100, 12}, {101, 13}, {102, 0}});
    dt.Maestros.MapasIds[9] = mapa({{1, 2}});
    prepararTabla(QStringLiteral("TARIFASARTICULOS"));
    const QString t = QStringLiteral("TARIFASARTICULOS");
    const auto ta = [](int id, int tarifa, int articulo) {
        return fila({{"IDTARIFASARTICULOS", id}, {"TARIFA", tarifa}, {"ARTICULO", articulo}});
    };
    EXPECT_EQ(dt.Maestros.ActualizarTarifaArticulo(t, ta(5, 1, 100)), 70);
    EXPECT_EQ(dt.Maestros.ActualizarTarifaArticulo(t, ta(6, 1, 101)), 81);
    EXPECT_EQ(dt.Maestros.ActualizarTarifaArticulo(t, ta(7, 1, 102)), 0); // article kept by only new
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM TARIFASARTICULOS")), 2);
    EXPECT_EQ(
        entero(tr(), QStringLiteral("SELECT ARTICULO FROM TARIFASARTICULOS WHERE IDTARIFASARTICULOS = 81")),
        13);
    EXPECT_THROW(dt.Maestros.ActualizarTarifaArticulo(t, ta(8, 3, 100)), std::runtime_error);
    EXPECT_THROW(dt.Maestros.ActualizarTarifaArticulo(t, ta(8, 1, 103)), std::runtime_error);
    EXPECT_TRUE(guion.mostrados().empty());
}

// The bands of a tariff-article written as the difference between what is there and what the
// band rule gives: cut, copied past the span, deleted, inserted; a band equal to its new self
// untouched, its FECHAMODIFICACION too (the import has the price triggers off).
TEST_F(Maestros, PriceBandsAreWrittenAsTheirDifference)
{
    ejecutar(
        tr(),
        QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"G\", 25)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (2, \"T2\")"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (12, \"A1\", 1)"));
    ejecutar(tr(),
             QStringLiteral(
                 "INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (70, 2, 12)"));
    dt.Conexiones.ActivarTriggers(1);
    // The store: 1-9 at 3 and 10-top at 2, both last changed on 1 March 2020.
    ejecutar(tr(),
             QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET HASTA = 9, IMPORTEVENTACONIVA = 3, "
                            "FECHAMODIFICACION = \"01.03.2020\" WHERE TARIFAARTICULO = 70"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, "
                            "IMPORTEVENTACONIVA, FECHAMODIFICACION) VALUES (70, 10, 999999999, 2, "
                            "\"01.03.2020\")"));
    dt.Maestros.MapasIds[10] = mapa({{7, 70}});
    prepararTabla(QStringLiteral("INTERVALOSTARIFASARTICULOS"));
    const QString t = QStringLiteral("INTERVALOSTARIFASARTICULOS");
    const auto intervalo = [](double desde, double hasta, double precio) {
        return fila({{"TARIFAARTICULO", 7},
                     {"DESDE", desde},
                     {"HASTA", hasta},
                     {"IMPORTEVENTACONIVA", precio},
                     {"IMPORTEOFERTA", QVariant(QMetaType(QMetaType::Double))}});
    };
    const auto escribir = [&](const std::vector<TFilaTraspaso>& filas) {
        std::vector<const TFilaTraspaso*> p;
        for (const TFilaTraspaso& f : filas)
            p.push_back(&f);
        const auto c = dt.Maestros.ActualizarIntervalosTarifaArticulo(t, 70, p);
        dt.Conexiones.IBTransactionV7SQL.commitRetaining();
        return QStringLiteral("%1 %2 %3").arg(c.Insertados).arg(c.Actualizados).arg(c.Borrados);
    };
    const auto bandas = [&] {
        return testsupport::filas(
            tr(),
            QStringLiteral("SELECT DESDE, HASTA, IMPORTEVENTACONIVA, IMPORTEOFERTA, "
                           "EXTRACT(YEAR FROM FECHAMODIFICACION) FROM INTERVALOSTARIFASARTICULOS "
                           "ORDER BY DESDE"));
    };

    // An export limited to 5-9 after the head office made it one price, 4: the store's 1-9 is cut
    // at 4, its part past 9 kept with the store's price, its 10-top as it was.
    const std::vector<TFilaTraspaso> limitado = {intervalo(5, 9, 4)};
    EXPECT_EQ(escribir(limitado), "1 1 0"); // 5-9 inserted, 1-9 cut to 1-4
    EXPECT_EQ(bandas(), (QStringList{"1|4|3|<null>|2020", "5|9|4|0|<null>", "10|999999999|2|<null>|2020"}));
    EXPECT_EQ(escribir(limitado), "0 0 0"); // the same again changes no row
    EXPECT_EQ(bandas(), (QStringList{"1|4|3|<null>|2020", "5|9|4|0|<null>", "10|999999999|2|<null>|2020"}));

    // Limited by Desde 3 with the break moved to 7: the store's 1-4 cut at 2, its 5-9 and 10-top
    // deleted, one store band across the end copied.
    const std::vector<TFilaTraspaso> desde = {intervalo(3, 6, 5), intervalo(7, 999999999, 1)};
    EXPECT_EQ(escribir(desde), "2 1 2");
    EXPECT_EQ(bandas(), (QStringList{"1|2|3|<null>|2020", "3|6|5|0|<null>", "7|999999999|1|0|<null>"}));

    // A store band across both ends of the span: its part past the span is a copy of it.
    const std::vector<TFilaTraspaso> medio = {intervalo(4, 5, 9)};
    EXPECT_EQ(escribir(medio), "2 1 0"); // 4-5 and 6-6 inserted, 3-6 cut to 3-3
    EXPECT_EQ(bandas(),
              (QStringList{"1|2|3|<null>|2020", "3|3|5|0|<null>", "4|5|9|0|<null>", "6|6|5|0|<null>",
                           "7|999999999|1|0|<null>"}));
    EXPECT_TRUE(guion.mostrados().empty());
    dt.Conexiones.ActivarTriggers(0);
}

TEST_F(Maestros, FormatBelongsToItsTranslatedArticle)
{
    ejecutar(tr(),
             QStringLiteral(
                 "INSERT INTO FORMATOS (IDFORMATOS, ARTICULO, CODIGO, UNIDADES) VALUES (1, 7, \"CJ6\", 6)"));
    ejecutar(tr(), QStringLiteral("SET GENERATOR GENIDFORMATOS TO 20"));
    dt.Maestros.MapasIds[8] = mapa({{1, 12}, {7, 0}});
    prepararTabla(QStringLiteral("FORMATOS"));
    const QString t = QStringLiteral("FORMATOS");
    const auto formato = [](int id, int articulo, double unidades) {
        return fila({{"IDFORMATOS", id}, {"ARTICULO", articulo}, {"CODIGO", "CJ6"}, {"UNIDADES", unidades}});
    };
    EXPECT_EQ(dt.Maestros.ActualizarFormato(t, formato(1, 1, 6)), 21); // id 1 here is another article's
    EXPECT_EQ(dt.Maestros.ActualizarFormato(t, formato(1, 1, 12)), 21);
    EXPECT_EQ(dt.Maestros.ActualizarFormato(t, formato(2, 7, 3)), 0); // its article was kept
    EXPECT_EQ(dt.Maestros.ActualizarFormato(t, formato(3, 9, 3)), 0); // its article did not come
    EXPECT_EQ(
        entero(tr(), QStringLiteral("SELECT ARTICULO * 100 + UNIDADES FROM FORMATOS WHERE IDFORMATOS = 21")),
        1212);
    EXPECT_EQ(
        entero(tr(), QStringLiteral("SELECT ARTICULO * 100 + UNIDADES FROM FORMATOS WHERE IDFORMATOS = 1")),
        706);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM FORMATOS")), 2);
    EXPECT_TRUE(guion.mostrados().empty());
}

// Each upsert finds the store's row through an index of its key, whatever the table holds: a
// GROUP BY or ORDER BY on the id made the engine walk the primary key of the whole table. Rows
// of the same code (a master without a unique code) still come as the lowest id.
TEST_F(Maestros, LookupsGoThroughTheKeyIndexAndTakeTheLowestIdOfSeveral)
{
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (2, \"T2\")"));
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO) VALUES (12, \"A1\")"));
    ejecutar(tr(),
             QStringLiteral("INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) "
                            "VALUES (70, 2, 12)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO CLIENTES (IDCLIENTES, CODIGO) VALUES (5, \"C5\")"));
    ejecutar(tr(), QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO) VALUES (4, \"G\")"));
    for (int id : {9, 7, 8})
        ejecutar(
            tr(),
            QStringLiteral("INSERT INTO GAMAS (IDGAMAS, CODIGO, NOMBRE) VALUES (%1, \"G\", \"x\")").arg(id));
    dt.Maestros.MapasIds[8] = mapa({{100, 12}});
    dt.Maestros.MapasIds[9] = mapa({{1, 2}});

    const struct {
        const char* tabla;
        std::function<int(const QString&)> upsert;
        int id;           // the store's row it finds
        const char* plan; // the index that serves its look-up
    } casos[] = {
        {"ARTICULOS",
         [&](const QString& t) {
             return dt.Maestros.ActualizarArticulo(t, false, false,
                                                   fila({{"IDARTICULOS", 1}, {"CODIGO", "A1"}}), dir.path());
         },
         12, "INDEX (IDXARTICULOS1)"},
        {"TARIFASARTICULOS",
         [&](const QString& t) {
             return dt.Maestros.ActualizarTarifaArticulo(
                 t, fila({{"IDTARIFASARTICULOS", 5}, {"TARIFA", 1}, {"ARTICULO", 100}}));
         },
         70, "INDEX (IDXTARIFASARTICULOS1)"},
        {"CLIENTES",
         [&](const QString& t) {
             return dt.Maestros.ActualizarCliente(t, false, fila({{"IDCLIENTES", 1}, {"CODIGO", "C5"}}));
         },
         5, "INDEX (IDXCLIENTES"},
        {"TABLAIVA", // no code column in the file: by its id
         [&](const QString& t) {
             return dt.Maestros.ActualizarRegistroPorId(t, fila({{"IDTABLAIVA", 4}}));
         },
         4, "INDEX (PKTABLAIVA)"},
        {"GAMAS", // three of one code, no index on it
         [&](const QString& t) {
             return dt.Maestros.ActualizarRegistroPorId(t, fila({{"IDGAMAS", 1}, {"CODIGO", "G"}}));
         },
         7, "GAMAS"},
    };
    for (const auto& c : casos) {
        const QString t = QString::fromLatin1(c.tabla);
        SCOPED_TRACE(c.tabla);
        prepararTabla(t);
        EXPECT_EQ(c.upsert(t), c.id);
        ASSERT_NE(dt.Maestros.SentenciaBusqueda(), nullptr);
        const QString plan = dt.Maestros.SentenciaBusqueda()->plan();
        EXPECT_TRUE(plan.contains(QLatin1String(c.plan))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("ORDER"))) << plan.toStdString();
    }
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS")), 3);
    EXPECT_TRUE(guion.mostrados().empty()) << guion.ultimo().texto.toStdString();
}

// The articles are found by a list of codes read when their table starts: an article another
// connection makes afterwards is refused by the insert and then updated as found, not refused
// nor doubled; an unchanged one is neither written nor counted.
TEST_F(Maestros, AnArticleMadeMeanwhileIsUpdatedNotDoubled)
{
    prepararTabla(QStringLiteral("ARTICULOS"), false);
    const auto articulo = [](const char* codigo, const char* nombre) {
        return fila({{"IDARTICULOS", 1}, {"CODIGO", codigo}, {"NOMBRE", nombre}});
    };
    const int primero = dt.Maestros.ActualizarArticulo(QStringLiteral("ARTICULOS"), false, false,
                                                       articulo("A1", "Uno"), dir.path());
    EXPECT_GT(primero, 0);
    testsupport::enConexionPropia(ruta, QStringLiteral("SYSDBA"), QString(), [](fb::Transaction& t) {
        fb::Statement st(t);
        st.prepare(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE) VALUES (900, 'A2', 'Otra')"));
        st.execute();
        return 0;
    });
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(QStringLiteral("ARTICULOS"), false, false, articulo("A2", "Dos"),
                                             dir.path()),
              900);
    EXPECT_EQ(dt.Maestros.ActualizarArticulo(QStringLiteral("ARTICULOS"), false, false, articulo("A1", "Uno"),
                                             dir.path()),
              primero);
    EXPECT_EQ(dt.Maestros.UltimoResumen.Rechazados, 0);
    EXPECT_TRUE(guion.mostrados().empty());
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO = 'A2' AND NOMBRE = 'Dos'")), 1);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 2);
}
