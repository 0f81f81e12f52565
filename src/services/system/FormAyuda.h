#pragma once
// The help pages of the "Ayuda" folder in a window of the program: a machine without a desktop
// browser still shows them. Links between the pages are followed inside the window.
#include <QDialog>

class QPushButton;
class QTextBrowser;

class TFormAyuda : public QDialog {
    Q_OBJECT
public:
    explicit TFormAyuda(QWidget* parent = nullptr);

    // Shows that page (a file path), in the open help window when there is one; never waits.
    static TFormAyuda* Mostrar(const QString& fichero);

    QTextBrowser* VisorAyuda;
    QPushButton* BitBtnCerrar;
};
