#pragma once
// The input question a step opens, measured as it shows: its width and its title's in bold,
// for a check that the title is not cut beside the title bar's icon and buttons.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTimer>
#include <functional>

namespace testsupport {

struct MedidaPregunta {
    int ancho = 0;
    int titulo = 0;
};

// Runs `abrir`, which opens the question; measures it, saves it as the screenshot `captura`
// (under the build folder) when one is named, and closes it unanswered.
inline MedidaPregunta medirPregunta(const std::function<void()>& abrir, const QString& captura = {})
{
    MedidaPregunta m;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QInputDialog*>(w); d && d->isVisible()) {
                QFont negrita = d->font();
                negrita.setBold(true);
                m.titulo = QFontMetrics(negrita).horizontalAdvance(d->windowTitle());
                m.ancho = d->width();
                if (!captura.isEmpty()) {
                    const QString png = qEnvironmentVariable("TRAMEXA_BUILD_DIR") +
                        QStringLiteral("/screenshots/") + captura;
                    QDir().mkpath(QFileInfo(png).path());
                    d->grab().save(png);
                }
                d->reject();
            }
    });
    abrir();
    return m;
}

} // namespace testsupport
