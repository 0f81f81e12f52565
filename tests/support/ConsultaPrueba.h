#pragma once
// What a run left in a database, read by the test: in a transaction it holds, or through a
// connection of its own so that nothing of the run's connections is touched.
#include "platform/fb/Fb.h"
#include <QStringList>
#include <utility>

namespace testsupport {

// The rows of a query, columns joined by "|", a null shown as "<null>" (so it differs from an
// empty text).
inline QStringList filas(fb::Transaction& tr, const QString& sql)
{
    fb::Statement st(tr);
    st.prepare(sql);
    st.execute();
    QStringList r;
    while (st.fetch()) {
        QStringList v;
        for (int i = 0; i < st.columnCount(); ++i)
            v << (st.isNull(i) ? QStringLiteral("<null>") : st.value(i).toString());
        r << v.join(QLatin1Char('|'));
    }
    st.closeCursor();
    return r;
}

// The first column of the first row as a number; -1 when there is no row.
inline qint64 entero(fb::Transaction& tr, const QString& sql)
{
    fb::Statement st(tr);
    st.prepare(sql);
    st.execute();
    const qint64 v = st.fetch() ? st.value(0).toLongLong() : -1;
    st.closeCursor();
    return v;
}

// A query of the two above through a connection of the test's own to the database `bd`.
template <class Consulta>
inline auto enConexionPropia(const QString& bd, const QString& usuario, const QString& clave,
                             Consulta consulta)
{
    fb::Database db;
    db.attach(bd, usuario, clave);
    decltype(consulta(std::declval<fb::Transaction&>())) r{};
    {
        fb::Transaction tr(db);
        r = consulta(tr);
        tr.commit();
    }
    db.detach();
    return r;
}

inline QStringList filas(const QString& bd, const QString& sql,
                         const QString& usuario = QStringLiteral("SYSDBA"), const QString& clave = {})
{
    return enConexionPropia(bd, usuario, clave, [&](fb::Transaction& tr) { return filas(tr, sql); });
}

inline qint64 entero(const QString& bd, const QString& sql, const QString& usuario = QStringLiteral("SYSDBA"),
                     const QString& clave = {})
{
    return enConexionPropia(bd, usuario, clave, [&](fb::Transaction& tr) { return entero(tr, sql); });
}

} // namespace testsupport
