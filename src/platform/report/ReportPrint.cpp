#include "platform/report/ReportPrint.h"
#include "platform/report/ReportDocument.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <dlfcn.h>

namespace report {

namespace {

// The platform's print plugin hands the job to the print system and drops its answer; that
// answer stays in the print library's last error of this thread. Only a library already
// loaded by the plugin is asked: without it no queue took part.
struct QueueAnswer {
    bool refused = false;
    QString text;
};

QueueAnswer lastQueueAnswer()
{
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return {};
    using LastError = int (*)();
    using LastErrorString = const char* (*)();
    auto lastError = reinterpret_cast<LastError>(dlsym(cups, "cupsLastError"));
    auto lastErrorString = reinterpret_cast<LastErrorString>(dlsym(cups, "cupsLastErrorString"));
    QueueAnswer a;
    // IPP status codes from 0x0400 on are refusals and failures.
    if (lastError && lastError() >= 0x0400) {
        a.refused = true;
        if (lastErrorString && lastErrorString())
            a.text = QString::fromUtf8(lastErrorString()).trimmed();
    }
    dlclose(cups);
    return a;
}

} // namespace

QString PrintOutcome::text() const
{
    return systemText.isEmpty() ? problem : problem + QStringLiteral("\r\n") + systemText;
}

bool noPrinter(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName().trimmed().isEmpty() &&
            QPrinterInfo::availablePrinterNames().isEmpty();
    return printer.printerName().trimmed().isEmpty();
}

PrintOutcome printDocument(const Document& document, QPrinter& printer)
{
    PrintOutcome o;
    o.toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString file = printer.outputFileName().trimmed();
    o.target = o.toFile ? QDir::toNativeSeparators(file) : printer.printerName();
    if (noPrinter(printer)) {
        o.problem = QStringLiteral("No hay ninguna impresora instalada en este equipo.\r\n"
                                   "Instale una impresora, o escriba el listado en un fichero.");
        return o;
    }
    if (o.toFile && file.isEmpty()) {
        o.problem = QStringLiteral("No se ha indicado el fichero PDF donde imprimir el listado.\r\n"
                                   "Indíquelo en las opciones de la impresora.");
        return o;
    }
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
    document.print(printer);
    // A job that ended is idle again; one that never opened its output stays active or in error.
    const bool ended = printer.printerState() == QPrinter::Idle;
    if (o.toFile) {
        const QFileInfo written(file);
        if (!ended || !written.isFile() || written.size() == 0 || written.lastModified() < start)
            o.problem = QStringLiteral("No se ha podido escribir el fichero %1.\r\n"
                                       "Compruebe que la carpeta existe y que puede escribir en ella, "
                                       "o elija otro fichero.")
                            .arg(o.target);
    } else if (!ended) {
        o.problem = QStringLiteral("La impresora %1 no ha podido empezar a imprimir.\r\n"
                                   "Compruebe que está encendida y conectada, y vuelva a imprimir.")
                        .arg(o.target);
    } else if (const QueueAnswer a = lastQueueAnswer(); a.refused) {
        o.problem = QStringLiteral("La impresora %1 no ha aceptado el trabajo: no se ha impreso nada.\r\n"
                                   "Compruebe en el sistema que la impresora acepta trabajos, "
                                   "o elija otra, y vuelva a imprimir.")
                        .arg(o.target);
        o.systemText = a.text;
    }
    o.printed = o.problem.isEmpty();
    return o;
}

} // namespace report
