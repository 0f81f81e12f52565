/*
 * Shows a local help page in a QTextBrowser dialog that stays open without blocking its caller.
 * Mostrar reuses a visible help window when there is one, else creates one over the active window,
 * then loads the page and brings the window forward. The title follows each page that is loaded.
 */
#include "services/system/FormAyuda.h"
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TFormAyuda::TFormAyuda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormAyuda"));
    setWindowTitle(QStringLiteral("Ayuda"));
    // Over the modal working window that asked for it, without holding up its caller.
    setWindowModality(Qt::ApplicationModal);
    // Freed when closed, so each help window lives only while it is shown.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    VisorAyuda = new QTextBrowser(this);
    VisorAyuda->setObjectName(QStringLiteral("VisorAyuda"));
    VisorAyuda->setOpenExternalLinks(false);
    raiz->addWidget(VisorAyuda, 1);
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    BitBtnCerrar->setDefault(true);
    pie->addWidget(BitBtnCerrar);
    raiz->addLayout(pie);
    connect(BitBtnCerrar, &QPushButton::clicked, this, &QDialog::close);
    // The title comes from the page's own title, e.g. a page titled Índice gives "Ayuda - Índice";
    // a page without one shows "Ayuda".
    connect(VisorAyuda, &QTextBrowser::sourceChanged, this, [this] {
        const QString titulo = VisorAyuda->documentTitle();
        setWindowTitle(titulo.isEmpty() ? QStringLiteral("Ayuda") : QStringLiteral("Ayuda - ") + titulo);
    });
    resize(760, 560);
}

TFormAyuda* TFormAyuda::Mostrar(const QString& fichero)
{
    TFormAyuda* ventana = nullptr;
    // With several visible, the last one listed is reused.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<TFormAyuda*>(w); a && a->isVisible())
            ventana = a;
    if (!ventana)
        ventana = new TFormAyuda(QApplication::activeWindow());
    ventana->VisorAyuda->setSource(QUrl::fromLocalFile(QFileInfo(fichero).absoluteFilePath()));
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
    return ventana;
}
