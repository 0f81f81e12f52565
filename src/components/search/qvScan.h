#pragma once
// The general search window of the lookup edit: lists the rows of the edit's statement
// filtered by the typed text on the code column (F2), the name column (F4) or anywhere in
// the name column (F5), counts them, positions while typing, re-sorts by a column title and
// accepts with Enter, a double click or "Aceptar".
#include "components/search/qvScanBase.h"
#include "components/lookup/qvSentenciasBusqueda.h"

class QListWidget;
class QTimer;
class QFrame;
class TqvRadioGroup;

class TqvScan : public TqvScanBase {
    Q_OBJECT
public:
    explicit TqvScan(QWidget* parent = nullptr);
    ~TqvScan() override;

    void Inicializar(const TqvScanEntradas& e);

    // Also run by the keys and buttons.
    void CambiarModoBusqueda(int modo) override;
    void OrdenarPorCampo(bool descendente);
    void OtraBusqueda(int item);
    void AceptarOtraBusqueda();

    // State, readable by tests and the edit.
    QString TablaFrom;
    QStringList FormatoCamposOriginal, OrigenColumnas;
    QString LineaOrder;
    bool HayOrigen = false;
    int AnchoTotal = 0;
    QString sentenciaResultado() const override { return sentencia_.Resultado; }
    QString sentenciaContar() const override { return sentencia_.Contar; }

    // Controls by their names (the shared ones in the base).
    TqvRadioGroup* RadioGroupTarifas;
    QLabel* LabelAlmacen;
    QListWidget* ListBoxOtrasBusquedas;
    QFrame* PanelOtras;
    QLabel* LabelComodin;
    QPushButton* BitBtnCancelar;
    QFrame* PanelOtraBusqueda;
    QLabel* LabelOtraBusqueda;
    QLineEdit* EditOtraBusqueda;
    QPushButton *BotonAceptarOtra, *BotonCancelarOtra;
    QTimer* Timer;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void ConstruirSQL() override;
    void FormatearCampos() override;
    QList<QPair<QString, QVariant>> parametrosPropios() const override;
    void darParametrosResultado() override;
    void abrirResultado() override;
    QString campoPosicionar() const override;
    void ponerCaption();
    void darParametros(data::DbDataSet& q, bool conFiltro);
    int columnasResultado();

    TqvAnalisisScan analisis_;
    TqvSentenciaScan sentencia_;
    int columnaBuscador_ = 0;
    bool otraVisible_ = false;
};
