#pragma once
// A small read-only text window: the quick help of the article search window.
#include <QDialog>

class QLabel;
class QTextBrowser;

class TFormAyudaRapidaScan : public QDialog {
    Q_OBJECT
public:
    explicit TFormAyudaRapidaScan(QWidget* parent = nullptr);

    // What the article search window shows: its caption, title, width and the help text.
    void PrepararAyudaArticulos();

    QLabel* PanelTitulo;
    QTextBrowser* TextoAyuda;
};

// The 48 lines of the article search help, in order.
QStringList qvLineasAyudaArticulos();
