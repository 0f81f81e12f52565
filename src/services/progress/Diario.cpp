#include "services/progress/Diario.h"
#include "services/progress/VariosProgreso.h"
#include "platform/sys/Sistema.h"
#include <QDateTime>
#include <QFile>

QString FicheroDiario()
{
    return sys::programFile(QStringLiteral("Tramexa.log"));
}

void EscribirDiario(const QString& texto)
{
    QString linea = texto;
    linea.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    linea.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    linea.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    const QString sello = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QFile f(FicheroDiario());
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        f.write((sello + QStringLiteral("  ") + linea + QLatin1Char('\n')).toUtf8());
    MostrarEstado(linea, QString());
}
