#pragma once
// The always-on-top wait window with its busy bar, opened by MostrarEspera.
#include <QWidget>

class QFrame;
class QLabel;
class TDistractBar;

class TFormEspera : public QWidget {
    Q_OBJECT
public:
    // Shows itself with the bar stopped.
    explicit TFormEspera(QWidget* parent = nullptr);
    ~TFormEspera() override; // stops the bar first

    void IniciarAnimacion();

    QLabel* PanelInformacion; // second progress text
    QFrame* PanelBarra;
    TDistractBar* BarraDeProgreso;
};

// The open wait window, or null.
extern TFormEspera* FormEspera;
