// main: core
// links: tramexa_transfer_roads tramexa_sitiodemo
// The store's master-data import road handed a package it cannot take whole: each cause is one
// failure in Spanish (the reader's own words on a last line of their own, no statement), the
// result names what failed, and what the store holds is left as it was.
#include "../engine/ExportacionPrueba.h"
#include "ConsultaPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace exportacion_prueba;
using testsupport::filas;

namespace {

// What a refused article file must leave untouched at the store.
const char* const kTablasArticulo[] = {"ARTICULOS", "TARIFASARTICULOS", "INTERVALOSTARIFASARTICULOS",
                                       "FORMATOS"};

class ImportacionRechazada : public CentralYTienda {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(crearSitios());
        usarTienda();
        salida = dir.filePath(QStringLiteral("salida"));
        parametros.RutaBDV7 = rutasTienda.gestion;
        parametros.Generar_Fichero_CSV_DIBAL = false;
    }

    // The head office's article package, its table file `tabla` changed by `estropear` before
    // packing.
    void paquete(const std::function<void(const QString& fichero)>& estropear,
                 const QString& tabla = QStringLiteral("ARTICULOS"))
    {
        const QString zip = QDir(intercambio).filePath(QStringLiteral("Articulos_y_Precios.zip"));
        QFile::remove(zip);
        ASSERT_NO_FATAL_FAILURE(exportar(true));
        if (!estropear)
            return;
        estropear(QDir(salida).filePath(tabla + QStringLiteral(".QV")));
        ASSERT_TRUE(QFile::remove(zip));
        ASSERT_TRUE(empaquetar(salida, zip, lista(TablasArticulos)));
    }

    QStringList guardado()
    {
        QStringList r;
        for (const char* t : kTablasArticulo)
            r << QString::fromLatin1(t)
              << filas(rutasTienda.gestion,
                       QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)));
        return r;
    }

    TResultadoImportacionMaestros importar()
    {
        TSitioPrueba t{parametros};
        TOpcionesImportacionMaestros o;
        o.Carpeta = intercambio;
        o.Desatendido = true;
        o.Avisos = &avisos;
        const TResultadoImportacionMaestros r = TImportacionMaestros(t.Contexto, o).Ejecutar();
        t.Conexiones.ConectarBDV7(QString());
        return r;
    }

    QString salida;
    TParametrosEnvio parametros;
    traspasos::TAvisosRegistrados avisos;
};

void escribir(const QString& fichero, const QByteArray& contenido)
{
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
}

} // namespace

TEST_F(ImportacionRechazada, ARefusedArticleFileIsOneFailureAndChangesNothing)
{
    const auto cortar = [](const QString& f) {
        escribir(f, "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE");
    };
    struct Caso {
        const char* nombre;
        std::function<void(const QString&)> estropear;
        const char* dice;       // in the failure's text
        int tipo = taArticulos; // the table whose file is refused
    } casos[] = {
        {"cut short", cortar, "ARTICULOS.QV"},
        // The articles take their family from it: tried, they would lose it.
        {"families cut short", cortar, "FAMILIASARTICULOS.QV", taFamilias},
        {"not a table file", [](const QString& f) { escribir(f, "esto no es una tabla"); }, "ARTICULOS.QV"},
        {"a DOCTYPE among its rows",
         [](const QString& f) {
             QFile l(f);
             ASSERT_TRUE(l.open(QIODevice::ReadOnly));
             QByteArray texto = l.readAll();
             l.close();
             texto.replace("<ROWDATA>", "<ROWDATA><!DOCTYPE x [<!ENTITY a \"b\">]>");
             escribir(f, texto);
         },
         "ARTICULOS.QV"},
        {"without its key column",
         [](const QString& f) {
             QFile l(f);
             ASSERT_TRUE(l.open(QIODevice::ReadOnly));
             QByteArray texto = l.readAll();
             l.close();
             texto.replace("attrname=\"CODIGO\"", "attrname=\"CODIGOX\"")
                 .replace(" CODIGO=\"", " CODIGOX=\"");
             escribir(f, texto);
         },
         "no tiene la columna CODIGO"},
    };
    const auto maestros = [&] {
        return filas(rutasTienda.gestion, QStringLiteral("SELECT * FROM FAMILIASARTICULOS ORDER BY 1")) +
            filas(rutasTienda.gestion, QStringLiteral("SELECT * FROM MARCAS ORDER BY 1"));
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString titulo = TablaDeTipo(TitulosArticulos, c.tipo);
        ASSERT_NO_FATAL_FAILURE(paquete(c.estropear, TablaDeTipo(TablasArticulos, c.tipo)));
        // A master the package would change, so that a table imported before the refused one
        // would show.
        testsupport::enConexionPropia(rutasTienda.gestion, QStringLiteral("SYSDBA"), QString(),
                                      [](fb::Transaction& tr) {
                                          fb::Statement st(tr);
                                          st.prepare(QStringLiteral("UPDATE MARCAS SET NOMBRE = 'Tienda'"));
                                          st.execute();
                                          return 0;
                                      });
        const QStringList antes = guardado() + maestros();
        avisos.registros.clear();
        const TResultadoImportacionMaestros r = importar();
        EXPECT_FALSE(r.Completo);
        EXPECT_EQ(r.TablasFallidas, QStringList{titulo});
        // One text, the closing one: the window's one box, the job's one line.
        EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 0) << avisos.Todo().toStdString();
        const QString& fin = r.Fin;
        EXPECT_TRUE(fin.startsWith(
            QStringLiteral("No se ha importado el paquete Articulos_y_Precios.zip: su tabla ") + titulo +
            QStringLiteral(" (")))
            << fin.toStdString();
        EXPECT_TRUE(
            fin.contains(QStringLiteral("No se ha importado ningún dato. Pida a la central que envíe el "
                                        "paquete de nuevo.")))
            << fin.toStdString();
        EXPECT_TRUE(fin.contains(QString::fromUtf8(c.dice))) << fin.toStdString();
        EXPECT_FALSE(fin.contains(QStringLiteral(".importacion-"))) << fin.toStdString();
        EXPECT_FALSE(fin.contains(QStringLiteral("Tablas con errores"))) << fin.toStdString();
        for (const char* sql : {"SELECT ", "INSERT ", "UPDATE "})
            EXPECT_FALSE(fin.contains(QLatin1String(sql))) << fin.toStdString();
        EXPECT_EQ(guardado() + maestros(), antes);
        EXPECT_EQ(avisos.esperas, 0);
    }
}

// A package that is no archive at all: one failure, what it means first, the reader's words last.
TEST_F(ImportacionRechazada, ADamagedPackageIsOneFailure)
{
    ASSERT_NO_FATAL_FAILURE(paquete({}));
    escribir(QDir(intercambio).filePath(QStringLiteral("Articulos_y_Precios.zip")), "esto no es un zip");
    const QStringList antes = guardado();
    const TResultadoImportacionMaestros r = importar();
    EXPECT_FALSE(r.Completo);
    ASSERT_EQ(avisos.registros.size(), 1u) << avisos.Todo().toStdString();
    const QStringList lineas = avisos.registros[0].texto.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lineas.size(), 3) << avisos.Todo().toStdString();
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("No se ha podido descomprimir el fichero ")));
    EXPECT_EQ(lineas[1], QStringLiteral("No se ha importado ningún dato."));
    EXPECT_FALSE(lineas[2].isEmpty());
    EXPECT_EQ(guardado(), antes);
}

// The same package twice: the second import writes no row (the change dates stay) and counts
// none as updated; a value changed at the head office is one update, of that row alone.
TEST_F(ImportacionRechazada, ARowCountsAsUpdatedOnlyWhenAValueChanged)
{
    ASSERT_NO_FATAL_FAILURE(paquete({}));
    TResultadoImportacionMaestros r = importar();
    ASSERT_TRUE(r.Completo) << r.Fin.toStdString() << avisos.Todo().toStdString();
    QStringList tablas;
    for (const char* t : {"ACTIVIDADESARTICULOS", "FAMILIASARTICULOS", "MARCAS", "TABLAIVA", "TARIFAS"})
        tablas << QString::fromLatin1(t);
    const auto todo = [&] {
        QStringList l = guardado();
        for (const QString& t : tablas)
            l << t << filas(rutasTienda.gestion, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
        return l;
    };
    const QStringList antes = todo();
    r = importar();
    ASSERT_TRUE(r.Completo) << r.Fin.toStdString();
    ASSERT_FALSE(r.Resumen.isEmpty());
    for (const QString& l : r.Resumen)
        EXPECT_TRUE(l.contains(QStringLiteral(": 0 insertados, 0 actualizados, 0 rechazados")))
            << l.toStdString();
    EXPECT_EQ(todo(), antes);

    const QString codigo =
        filas(central.gestion, QStringLiteral("SELECT FIRST 1 CODIGO FROM ARTICULOS ORDER BY 1")).value(0);
    testsupport::enConexionPropia(
        central.gestion, QStringLiteral("SYSDBA"), QString(), [&](fb::Transaction& tr) {
            fb::Statement st(tr);
            st.prepare(QStringLiteral("UPDATE ARTICULOS SET NOMBRE = 'Nombre nuevo' WHERE CODIGO = :C"));
            st.setString(QStringLiteral("C"), codigo);
            st.execute();
            return 0;
        });
    ASSERT_NO_FATAL_FAILURE(paquete({}));
    r = importar();
    ASSERT_TRUE(r.Completo) << r.Fin.toStdString();
    const QString articulos = TablaDeTipo(TitulosArticulos, taArticulos) + QLatin1Char(':');
    for (const QString& l : r.Resumen)
        EXPECT_TRUE(l.contains(l.startsWith(articulos) ? QStringLiteral(": 0 insertados, 1 actualizados")
                                                       : QStringLiteral(": 0 insertados, 0 actualizados")))
            << l.toStdString();
    EXPECT_EQ(filas(rutasTienda.gestion,
                    QStringLiteral("SELECT NOMBRE FROM ARTICULOS WHERE CODIGO = '%1'").arg(codigo)),
              QStringList{QStringLiteral("Nombre nuevo")});
}
