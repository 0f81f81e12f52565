#pragma once
// The head office's full master-data export as the export windows build it (every range box and
// " Todo" ticked), table by table, and the package of its table files: for the tests that need a
// real package without the windows.
#include "SitioPrueba.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/VariosTablas.h"
#include "services/zip/Zip.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <utility>

namespace exportacion_prueba {

// WHERE and ORDER BY texts of a full article export (every range box and " Todo" ticked).
inline std::pair<QString, QString> filtroArticulos(int posicion, const QString& tabla)
{
    const QString donde = QStringLiteral("WHERE (1=1) ");
    switch (posicion) {
    case 8:
        return {QString(), QStringLiteral("\r\nORDER BY Articulos.IDARTICULOS")};
    case 10:
        return {donde, QStringLiteral("\r\nORDER BY TarifasArticulos.IDTARIFASARTICULOS")};
    case 11:
        return {
            QStringLiteral(
                "LEFT OUTER JOIN TarifasArticulos\r\n"
                "ON (IntervalosTarifasArticulos.TarifaArticulo = TarifasArticulos.IdTarifasArticulos)\r\n") +
                donde,
            QStringLiteral("\r\nORDER BY IntervalosTarifasArticulos.TARIFAARTICULO,"
                           "IntervalosTarifasArticulos.DESDE, IntervalosTarifasArticulos.HASTA")};
    case 12:
        return {donde, QString()};
    default:
        return {donde, QStringLiteral("\r\nORDER BY %1.ID%1").arg(tabla)};
    }
}

// The same for a customer package.
inline std::pair<QString, QString> filtroClientes(int posicion, const QString& tabla)
{
    return {posicion == 6 ? QString() : QStringLiteral("WHERE (1=1) "),
            QStringLiteral("\r\nORDER BY %1.ID%1").arg(tabla)};
}

// The table files of the folder packed into the archive zip.
inline bool empaquetar(const QString& carpeta, const QString& zip, const QStringList& tablas)
{
    TZip z;
    z.setArcName(zip);
    for (const QString& t : tablas)
        z.Files() << QDir(carpeta).filePath(t + QStringLiteral(".QV"));
    z.OnError = [](QObject*, const QString& e) { ADD_FAILURE() << e.toStdString(); };
    return z.Execute();
}

template <std::size_t N> inline QStringList lista(const std::array<QStringView, N>& a)
{
    QStringList l;
    for (QStringView v : a)
        l << v.toString();
    return l;
}

// The whole package of articles and prices (or of customers) of the head office's management
// database `gestion`, packed into the folder `destino`; the table files are written in `salida`.
inline bool exportarPaquete(const QString& gestion, const QString& salida, const QString& destino,
                            bool articulos)
{
    TSitioPrueba datos;
    if (!datos.Conexiones.ConectarBDV7(gestion))
        return false;
    dialogos_prueba::GuionDialogos guion;
    guion.aceptar(); // the preview of the article rows
    const int ultima = articulos ? 12 : 6;
    for (int p = 1; p <= ultima; ++p) {
        const QString tabla = articulos ? TablaDeTipo(TablasArticulos, p) : TablaDeTipo(TablasClientes, p);
        const QString titulo = articulos ? TablaDeTipo(TitulosArticulos, p) : TablaDeTipo(TitulosClientes, p);
        const auto [donde, orden] = articulos ? filtroArticulos(p, tabla) : filtroClientes(p, tabla);
        datos.Ficheros.ExportarTabla(tabla, titulo, salida, donde, orden, {}, false, datos.Avisos);
    }
    datos.Conexiones.ConectarBDV7(QString());
    return empaquetar(salida,
                      QDir(destino).filePath(articulos ? QStringLiteral("Articulos_y_Precios.zip")
                                                       : QStringLiteral("Clientes.zip")),
                      articulos ? lista(TablasArticulos) : lista(TablasClientes));
}

// The demo head office and a store whose program folder `tienda` holds its settings and, under
// bd/, its databases, with the exchange folder between them.
class CentralYTienda : public ::testing::Test {
protected:
    void crearSitios()
    {
        tienda = dir.filePath(QStringLiteral("tienda"));
        intercambio = dir.filePath(QStringLiteral("intercambio"));
        ASSERT_TRUE(QDir().mkpath(intercambio));
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        o.tipo = sitiodemo::TipoSitio::Central;
        central = sitiodemo::crearBasesSitio(dir.filePath(QStringLiteral("central")), o);
        o.tipo = sitiodemo::TipoSitio::Tienda;
        rutasTienda = sitiodemo::crearBasesSitio(tienda + QStringLiteral("/bd"), o);
        sitiodemo::escribirEnvioTPV(tienda, rutasTienda, sitiodemo::TipoSitio::Tienda, intercambio);
    }
    // The store's program folder as the run's.
    void usarTienda() { qputenv("TRAMEXA_HOME", QFile::encodeName(tienda)); }
    void TearDown() override { qunsetenv("TRAMEXA_HOME"); }

    // The head office's package of articles and prices, or of customers, into the exchange folder.
    void exportar(bool articulos)
    {
        ASSERT_TRUE(
            exportarPaquete(central.gestion, dir.filePath(QStringLiteral("salida")), intercambio, articulos));
    }

    QTemporaryDir dir;
    QString tienda, intercambio;
    sitiodemo::RutasSitio central, rutasTienda;
};

} // namespace exportacion_prueba
