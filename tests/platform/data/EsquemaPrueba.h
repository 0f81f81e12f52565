#pragma once
// The tables of the layouts in db/ on a test database: the domain, table and generator
// statements of a script (the part before its procedures), run one by one. Enough for tests
// of the data layer, which must not depend on the transfer code that loads whole scripts.
#include "FbTestDb.h"
#include "TestSupport.h"
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace esquemaprueba {

inline QStringList tablasDeScript(testsupport::TempDatabase& t, const QString& script)
{
    QFile f(testsupport::sourceDir() + "/db/" + script);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no se puede leer " + script.toStdString());
    QString text = QString::fromUtf8(f.readAll());
    const qsizetype term = text.indexOf(QStringLiteral("SET TERM"));
    if (term >= 0)
        text.truncate(term);
    text.remove(
        QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("--[^\\n]*")));
    QStringList tablas;
    for (QString s : text.split(u';')) {
        s = s.trimmed();
        const QString up = s.toUpper();
        if (up.startsWith(QLatin1String("CREATE TABLE")))
            tablas << up.section(QRegularExpression(QStringLiteral("\\s+")), 2, 2).section(u'(', 0, 0);
        if (up.startsWith(QLatin1String("CREATE DOMAIN")) || up.startsWith(QLatin1String("CREATE TABLE")) ||
            up.startsWith(QLatin1String("CREATE GENERATOR")))
            t.exec(s);
    }
    return tablas;
}

} // namespace esquemaprueba
