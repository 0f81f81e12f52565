#pragma once
// The first row of a query, read in the transaction given or in one of its own.
#include "platform/fb/Fb.h"
#include <QVariantList>
#include <map>

namespace fila_prueba {

inline QVariantList fila(fb::Transaction& tr, const QString& sql, const std::map<QString, QVariant>& p = {})
{
    fb::Statement st(tr);
    st.prepare(sql);
    for (const auto& [k, v] : p)
        st.setValue(k, v);
    st.execute();
    QVariantList out;
    if (st.fetch())
        for (int i = 0; i < st.columnCount(); ++i)
            out << st.value(i);
    st.closeCursor();
    return out;
}

inline QVariantList fila(fb::Database& db, const QString& sql)
{
    fb::Transaction tr(db);
    return fila(tr, sql);
}

} // namespace fila_prueba
