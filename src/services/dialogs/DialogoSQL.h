#pragma once
// "Vista Previa" window of MostrarSQL: the rows of a dataset in a grid.
#include <QDialog>

class QAbstractItemModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QFrame;

class TFormSQL : public QDialog {
    Q_OBJECT
public:
    explicit TFormSQL(QWidget* parent = nullptr);

    // Binds the grid to the rows (DataSource1 of the dataset); null leaves it empty.
    void Preparar();

    QAbstractItemModel* DataSet = nullptr;

    QFrame* PanelSQL;
    QLabel* LabelSentencia;
    QPlainTextEdit* MemoSQL;
    QTableView* DBGrid1;
    QFrame* PanelBotones;
    QPushButton* BitBtnAceptar;
};

extern TFormSQL* FormSQL;
