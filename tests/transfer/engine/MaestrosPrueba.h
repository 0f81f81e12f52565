#pragma once
// Shared pieces of the master-data tests: a store database from the layout script, the data
// module connected to it, rows built by hand, one-value queries.
#include "FilaPrueba.h"
#include "services/dialogs/DialogosPrueba.h"
#include "SitioPrueba.h"
#include "transfer/engine/ScriptBD.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace maestros_prueba {

// A management database made from db/vorlan7.sql in a temporary folder (forced writes off).
inline QString crearBDGestion(const QTemporaryDir& dir, const QString& nombre = QStringLiteral("TIENDA.FDB"))
{
    const QString ruta = QDir(dir.path()).filePath(nombre);
    scriptbd::crearBaseDatos(ruta, scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion)),
                             false);
    return ruta;
}

inline QVariant valor(fb::Transaction& tr, const QString& sql)
{
    return fila_prueba::fila(tr, sql).value(0);
}

inline qint64 entero(fb::Transaction& tr, const QString& sql)
{
    return valor(tr, sql).toLongLong();
}

inline void ejecutar(fb::Transaction& tr, const QString& sql)
{
    fb::Statement st(tr);
    st.prepare(sql);
    st.execute();
    tr.commitRetaining();
}

// A row with these columns and values; doubles mark their columns as floating-point.
inline TFilaTraspaso fila(std::initializer_list<std::pair<const char*, QVariant>> columnas)
{
    auto c = std::make_shared<TColumnasFila>();
    TFilaTraspaso f;
    for (const auto& [nombre, v] : columnas) {
        c->nombres << QString::fromLatin1(nombre);
        c->flotante.push_back(v.typeId() == QMetaType::Double);
        f.valores.push_back(v);
    }
    f.columnas = c;
    return f;
}

inline TRegistroIDs mapa(std::initializer_list<std::pair<int, int>> pares)
{
    TRegistroIDs m;
    for (const auto& [anterior, nuevo] : pares)
        m.push_back({anterior, nuevo, int(pares.size())});
    return m;
}

// The data module on a fresh store database, connected in commit-retaining mode.
class BaseTienda : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ruta = crearBDGestion(dir);
        ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
    }
    fb::Transaction& tr() { return dt.Conexiones.IBTransactionV7SQL; }
    // Lists and statements of a table, as the driver prepares them before its rows.
    void prepararTabla(const QString& tabla, bool ofertas = true)
    {
        dt.Maestros.SentenciasConstruidas = 0;
        dt.Maestros.ListaCamposInsert = dt.Ficheros.ListaCamposTabla(tabla, false, ofertas, true, false);
        dt.Maestros.ListaValoresInsert = dt.Ficheros.ListaCamposTabla(tabla, true, ofertas, true, false);
        dt.Maestros.ListaAsignacionesUpdate = dt.Ficheros.ListaCamposTabla(tabla, false, ofertas, true, true);
    }

    QTemporaryDir dir;
    QString ruta;
    dialogos_prueba::GuionDialogos guion;
    TSitioPrueba dt;
};

} // namespace maestros_prueba
