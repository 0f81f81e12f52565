// main: core
// links: tramexa_transfer_roads tramexa_sitiodemo
// The price bands through the two roads as the windows and job "3" run them: the head office
// moves a break of an article and sends exports limited by the " Intervalos " range; at the
// store every quantity keeps exactly one price, the head office's inside what it sent, and the
// same package again changes no row.
#include "../engine/ExportacionPrueba.h"
#include "ConsultaPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "transfer/roads/ExportacionMaestros.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <QDir>
#include <map>
#include <gtest/gtest.h>

using namespace exportacion_prueba;
using testsupport::filas;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kBandas = QStringLiteral(
    "SELECT A.CODIGO, T.CODIGO, I.DESDE, I.HASTA, I.IMPORTEVENTACONIVA FROM INTERVALOSTARIFASARTICULOS I "
    "JOIN TARIFASARTICULOS TA ON TA.IDTARIFASARTICULOS = I.TARIFAARTICULO "
    "JOIN ARTICULOS A ON A.IDARTICULOS = TA.ARTICULO JOIN TARIFAS T ON T.IDTARIFAS = TA.TARIFA "
    "ORDER BY 1, 2, 3");

class BandasPrecios : public CentralYTienda {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(crearSitios());
        usarTienda();
        salida = dir.filePath(QStringLiteral("envio"));
        QDir().mkpath(salida);
        pc.Enviar_FTP = false;
        pc.Generar_Fichero_CSV_DIBAL = false;
        pt.RutaBDV7 = rutasTienda.gestion;
        pt.Generar_Fichero_CSV_DIBAL = false;
    }

    // The head office's article export, its bands limited to those from `desde` to `hasta`.
    void exportar(const QString& desde, const QString& hasta)
    {
        TSitioPrueba c{pc};
        ASSERT_TRUE(c.Conexiones.ConectarBDV7(central.gestion));
        TOpcionesExportacionMaestros o;
        o.Carpeta = salida;
        o.RangosArticulos.todo = true;
        o.RangosArticulos.intervalos = {desde.isEmpty() && hasta.isEmpty(), desde, hasta};
        o.Avisos = &avisos;
        const TResultadoExportacionMaestros r = TExportacionMaestros(c.Contexto, o).Ejecutar();
        c.Conexiones.ConectarBDV7(QString());
        ASSERT_TRUE(r.Completo) << avisos.Todo().toStdString();
    }

    // The store's import of it; the summary line of the price bands.
    QString importar()
    {
        TSitioPrueba t{pt};
        TOpcionesImportacionMaestros o;
        o.Carpeta = salida;
        o.Desatendido = true;
        o.Avisos = &avisos;
        const TResultadoImportacionMaestros r = TImportacionMaestros(t.Contexto, o).Ejecutar();
        t.Conexiones.ConectarBDV7(QString());
        EXPECT_TRUE(r.Completo) << r.Fin.toStdString() << avisos.Todo().toStdString();
        const QString titulo = TablaDeTipo(TitulosArticulos, 11);
        for (const QString& l : r.Resumen)
            if (l.startsWith(titulo + QLatin1Char(':')))
                return l.mid(titulo.size() + 2);
        return {};
    }

    // Bands per article and tariff, "desde-hasta:precio" in order.
    static std::map<QString, QStringList> bandas(const QString& bd)
    {
        std::map<QString, QStringList> r;
        for (const QString& f : filas(bd, kBandas)) {
            const QStringList c = f.split(QLatin1Char('|'));
            r[c[0] + QLatin1Char('/') + c[1]] << c[2] + QLatin1Char('-') + c[3] + QLatin1Char(':') + c[4];
        }
        return r;
    }

    // Every whole quantity from 1 to the top in exactly one band of each tariff-article.
    static void comprobarUnPrecioPorCantidad(const std::map<QString, QStringList>& b)
    {
        for (const auto& [clave, lista] : b) {
            double siguiente = 1;
            for (const QString& banda : lista) {
                const double desde = banda.section(QLatin1Char('-'), 0, 0).toDouble();
                const double hasta =
                    banda.section(QLatin1Char('-'), 1).section(QLatin1Char(':'), 0, 0).toDouble();
                EXPECT_EQ(desde, siguiente) << clave.toStdString() << ": " << lista.join(' ').toStdString();
                siguiente = hasta + 1;
            }
            EXPECT_EQ(siguiente, 999999999.0 + 1)
                << clave.toStdString() << ": " << lista.join(' ').toStdString();
        }
    }

    TParametrosEnvio pc, pt;
    QString salida;
    traspasos::TAvisosRegistrados avisos;
    dialogos_prueba::GuionDialogos guion;
};

} // namespace

TEST_F(BandasPrecios, AMovedBreakAndLimitedExportsLeaveOnePricePerQuantity)
{
    exportar({}, {});
    importar();
    ASSERT_EQ(bandas(rutasTienda.gestion), bandas(central.gestion));

    // An article of two bands, 1-9 and 10-top: the head office moves its break to 6.
    const QStringList art = filas(
        central.gestion,
        QStringLiteral("SELECT FIRST 1 TA.IDTARIFASARTICULOS, A.CODIGO, T.CODIGO "
                       "FROM INTERVALOSTARIFASARTICULOS I JOIN TARIFASARTICULOS TA ON "
                       "TA.IDTARIFASARTICULOS = I.TARIFAARTICULO JOIN ARTICULOS A ON "
                       "A.IDARTICULOS = TA.ARTICULO JOIN TARIFAS T ON T.IDTARIFAS = "
                       "TA.TARIFA WHERE I.DESDE = 10 ORDER BY A.CODIGO"));
    ASSERT_EQ(art.size(), 1);
    const QString ta = art[0].section(QLatin1Char('|'), 0, 0);
    const QString clave = art[0].section(QLatin1Char('|'), 1, 1) + QLatin1Char('/') +
        art[0].section(QLatin1Char('|'), 2, 2);
    const QStringList antes = bandas(rutasTienda.gestion).at(clave);
    ASSERT_EQ(antes.size(), 2);
    const QString precioBajo = antes[0].section(QLatin1Char(':'), 1);
    const QString precioAlto = antes[1].section(QLatin1Char(':'), 1);
    testsupport::enConexionPropia(
        central.gestion, QStringLiteral("SYSDBA"), QString(), [&](fb::Transaction& tr) {
            for (const QString& sql :
                 {QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET HASTA = 5, IMPORTEVENTACONIVA = 7.5 "
                                 "WHERE TARIFAARTICULO = %1 AND DESDE = 1"),
                  QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET DESDE = 6, IMPORTEVENTACONIVA = 6.5 "
                                 "WHERE TARIFAARTICULO = %1 AND DESDE = 10")}) {
                fb::Statement st(tr);
                st.prepare(sql.arg(ta));
                st.execute();
            }
            return 0;
        });

    // Limited by Hasta 100: only 1-5 of the moved ones comes; the store's 1-9 keeps its price
    // from 6 to 9 and its 10-top stays.
    exportar({}, QStringLiteral("100"));
    EXPECT_EQ(importar(), "1 insertados, 1 actualizados, 0 rechazados");
    auto tienda = bandas(rutasTienda.gestion);
    EXPECT_EQ(tienda.at(clave), (QStringList{"1-5:7.5", "6-9:" + precioBajo, "10-999999999:" + precioAlto}));
    comprobarUnPrecioPorCantidad(tienda);

    // The same package again: no row changes, the change dates of the bands neither.
    const QString fechas = QStringLiteral("SELECT TARIFAARTICULO, DESDE, HASTA, IMPORTEVENTACONIVA, "
                                          "IMPORTEOFERTA, FECHAMODIFICACION FROM INTERVALOSTARIFASARTICULOS "
                                          "ORDER BY 1, 2");
    const QStringList foto = filas(rutasTienda.gestion, fechas);
    EXPECT_EQ(importar(), "0 insertados, 0 actualizados, 0 rechazados");
    EXPECT_EQ(filas(rutasTienda.gestion, fechas), foto);

    // Limited by Desde 6: 6-top comes and takes over the store's 6-9; its 10-top goes, counted.
    exportar(QStringLiteral("6"), {});
    EXPECT_EQ(importar(), "0 insertados, 1 actualizados, 0 rechazados, 1 borrados");
    tienda = bandas(rutasTienda.gestion);
    EXPECT_EQ(tienda.at(clave), (QStringList{"1-5:7.5", "6-999999999:6.5"}));
    comprobarUnPrecioPorCantidad(tienda);
    EXPECT_EQ(tienda, bandas(central.gestion));
    EXPECT_TRUE(guion.mostrados().empty());
}

// A weighed article's bands a thousandth apart: the head office moves 9.999/10 to 4.999/5 and
// sends only the band below 5, then only the one from 5: at the store 5.5 kg keeps a price
// throughout, the old one until the head office sends its own.
TEST_F(BandasPrecios, ThousandthBreaksKeepAPriceForEveryWeight)
{
    const QString ta = filas(central.gestion,
                             QStringLiteral("SELECT FIRST 1 TARIFAARTICULO FROM "
                                            "INTERVALOSTARIFASARTICULOS WHERE DESDE = 10 "
                                            "ORDER BY TARIFAARTICULO"))
                           .value(0);
    ASSERT_FALSE(ta.isEmpty());
    const auto cambiar = [&](const QStringList& sql) {
        testsupport::enConexionPropia(central.gestion, QStringLiteral("SYSDBA"), QString(),
                                      [&](fb::Transaction& tr) {
                                          for (const QString& q : sql) {
                                              fb::Statement st(tr);
                                              st.prepare(q.arg(ta));
                                              st.execute();
                                          }
                                          return 0;
                                      });
    };
    cambiar({QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET HASTA = 9.999, IMPORTEVENTACONIVA = 9 "
                            "WHERE TARIFAARTICULO = %1 AND DESDE = 1"),
             QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET IMPORTEVENTACONIVA = 8 "
                            "WHERE TARIFAARTICULO = %1 AND DESDE = 10")});
    exportar({}, {});
    importar();
    ASSERT_EQ(bandas(rutasTienda.gestion), bandas(central.gestion));
    // At the store its tariff-article has another id: found by article and tariff code.
    const QString clave = filas(central.gestion,
                                QStringLiteral("SELECT A.CODIGO || '/' || T.CODIGO FROM "
                                               "TARIFASARTICULOS TA JOIN ARTICULOS A ON "
                                               "A.IDARTICULOS = TA.ARTICULO JOIN TARIFAS T ON "
                                               "T.IDTARIFAS = TA.TARIFA WHERE "
                                               "TA.IDTARIFASARTICULOS = %1")
                                    .arg(ta))
                              .value(0);
    const auto bandasArticulo = [&] { return bandas(rutasTienda.gestion)[clave]; };

    cambiar({QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET HASTA = 4.999, IMPORTEVENTACONIVA = 7 "
                            "WHERE TARIFAARTICULO = %1 AND DESDE = 1"),
             QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET DESDE = 5, IMPORTEVENTACONIVA = 6 "
                            "WHERE TARIFAARTICULO = %1 AND DESDE = 10")});
    exportar({}, QStringLiteral("5"));
    EXPECT_EQ(importar(), "1 insertados, 1 actualizados, 0 rechazados");
    EXPECT_EQ(bandasArticulo(), (QStringList{"1-4.999:7", "5-9.999:9", "10-999999999:8"}));

    exportar(QStringLiteral("5"), {});
    EXPECT_EQ(importar(), "0 insertados, 1 actualizados, 0 rechazados, 1 borrados");
    EXPECT_EQ(bandasArticulo(), (QStringList{"1-4.999:7", "5-999999999:6"}));
    EXPECT_EQ(bandas(rutasTienda.gestion), bandas(central.gestion));
    EXPECT_TRUE(guion.mostrados().empty());
}

// "Resúmen de la Importación" opens the summary of the transfer folder: a run refused because
// another import holds the database, or one that finds no package, leaves its own reason there,
// never the text of an earlier run.
TEST_F(BandasPrecios, ARefusedOrEmptyImportWritesItsOwnSummary)
{
    const QString resumen = FicheroResumenImportacion(salida);
    const auto escribirViejo = [&] {
        QFile f(resumen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("¡¡ Actualización completada !! (la de ayer)");
    };
    const auto leerResumen = [&] {
        QFile f(resumen);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    escribirViejo();
    TSitioPrueba t{pt};
    TOpcionesImportacionMaestros o;
    o.Carpeta = salida;
    o.Desatendido = true;
    o.Avisos = &avisos;
    TResultadoImportacionMaestros r = TImportacionMaestros(t.Contexto, o).Ejecutar();
    EXPECT_FALSE(r.Completo);
    EXPECT_TRUE(leerResumen().contains(QStringLiteral("No se encuentra el fichero de traspaso")))
        << leerResumen().toStdString();
    EXPECT_FALSE(leerResumen().contains(QStringLiteral("la de ayer")));

    exportar({}, {});
    escribirViejo();
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM ARTICULOS");
    const QStringList antes = filas(rutasTienda.gestion, cuenta);
    {
        const traspasos::TBloqueoImportacion otra(rutasTienda.gestion, QStringLiteral("SYSDBA"), QString());
        ASSERT_TRUE(otra.Obtenido()) << otra.Fallo().toStdString();
        r = TImportacionMaestros(t.Contexto, o).Ejecutar();
    }
    EXPECT_TRUE(r.Ocupada);
    EXPECT_TRUE(leerResumen().contains(traspasos::TextoImportacionEnCurso(rutasTienda.gestion)))
        << leerResumen().toStdString();
    EXPECT_FALSE(leerResumen().contains(QStringLiteral("la de ayer")));
    EXPECT_EQ(filas(rutasTienda.gestion, cuenta), antes); // nothing imported
    t.Conexiones.ConectarBDV7(QString());
}
