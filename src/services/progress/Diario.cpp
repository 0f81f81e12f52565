/*
 * Appends timestamped one-line entries to the program's log file and also shows each entry in the
 * status panels through MostrarEstado. A per-process prefix set by FijarOrigenDiario lives in a
 * function-local static and goes before every line. When the open or the write fails, the line is
 * copied to standard error instead, and the cause is reported there only once per process.
 */
#include "services/progress/Diario.h"
#include "services/progress/VariosProgreso.h"
#include "platform/sys/Sistema.h"
#include <QDateTime>
#include <QFile>
#include <cstdio>

QString FicheroDiario()
{
    return sys::programFile(QStringLiteral("Tramexa.log"));
}

namespace {
QString& origen()
{
    static QString o;
    return o;
}
} // namespace

void FijarOrigenDiario(const QString& o)
{
    // An empty name clears the prefix; any other name gets ": " after it, so "Sondeo" becomes
    // "Sondeo: ".
    origen() = o.isEmpty() ? QString() : o + QStringLiteral(": ");
}

void EscribirDiario(const QString& texto)
{
    QString linea = origen() + texto;
    // "\r\n" is replaced first, so a Windows line break becomes one " / " rather than two.
    linea.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    linea.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    linea.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    const QString sello = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QFile f(FicheroDiario());
    const QByteArray escrita = (sello + QStringLiteral("  ") + linea + QLatin1Char('\n')).toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
        f.write(escrita) != escrita.size()) {
        // Nobody may be at the screen: what the log cannot keep goes to standard error.
        static bool avisado = false;
        // Only the first failure in the process prints the file name and the error; every failed
        // line is still copied to standard error below.
        if (!avisado) {
            avisado = true;
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("No se puede escribir en %1: %2")
                             .arg(f.fileName(), f.errorString())
                             .toLocal8Bit()
                             .constData());
        }
        std::fputs(escrita.constData(), stderr);
    }
    // The status panel gets the prefixed line without the timestamp, even when the file write
    // failed.
    MostrarEstado(linea, QString());
}
