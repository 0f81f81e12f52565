#pragma once
// The general search window of the lookup edit: lists the rows of the edit's statement
// filtered by the typed text on the code column (F2), the name column (F4) or anywhere in
// the name column (F5), counts them, positions while typing, re-sorts by a column title and
// accepts with Enter, a double click or "Aceptar".
#include "components/datasets/qvIBDataSet.h"
#include "components/lookup/qvSentenciasBusqueda.h"
#include <QDialog>
#include <QVariant>
#include <functional>

class QLabel;
class QLineEdit;
class QCheckBox;
class QListWidget;
class QMenu;
class QTimer;
class QPushButton;
class QFrame;
class TqvBoton;
class TqvDBGrid;
class TqvRadioGroup;
namespace data {
class DataSource;
}

// A parameter value of the lookup edit's statement, matched by name.
struct TqvParametro {
    QString Nombre;
    QVariant Valor;
};
using TqvParametros = QList<TqvParametro>;

using TOnF6BotonEventoScan = std::function<void(QObject* Sender, const QString& Codigo)>;

// The inputs of Inicializar, in their order.
struct TqvScanEntradas {
    bool Es_Compras = false;
    bool Es_Tabla_Articulos = false;
    bool Es_Tabla_Clientes = false;
    bool Incluir_Valores_Repetidos = false;
    bool Filtrar_por_Empresa = false;
    bool Filtrar_por_Grupo_de_Empresas = false;
    int ValorGrupoEmpresas = 0;
    int ModoBusqueda = 0;
    QStringList SQL;
    QStringList FormatoCampos;
    QStringList OrigenFormatoCampos;
    QString TextoInicial;
    QString Caption_Ventana;
    fb::Transaction* DataBase = nullptr; // the connection with its default transaction
    TqvParametros ParametrosSQL;
    bool Ventana_Scan_Grande = false;
    bool Funcionamiento_Grande = false;
    bool Control_En_Rejilla = false;
    bool Contar_Registros_Seleccion = true;
    bool Usar_Datos_Auxiliares = false;
    QString CodigoTarifaVentas, NombreTarifaVentas, CodigoTarifaCliente, NombreTarifaCliente, CodigoAlmacen,
        NombreAlmacen;
    int Caracteres_Ignorar_Busqueda_F2 = 0;
    // Display format of the date-time columns ("" for the date alone).
    QString Formato_Fechas;
};

class TqvScan : public QDialog {
    Q_OBJECT
public:
    explicit TqvScan(QWidget* parent = nullptr);
    ~TqvScan() override;

    void Inicializar(const TqvScanEntradas& e);
    TOnF6BotonEventoScan OnBotonF6Click;

    // The result: open and on the chosen row after acceptance.
    TqvIBQuery* qvQueryScan;
    QString ValorSeleccionado;

    // Also run by the keys and buttons.
    void CambiarModoBusqueda(int modo);
    void EjecutarBusqueda();
    void OrdenarPorCampo(bool descendente);
    void OtraBusqueda(int item);
    void AceptarOtraBusqueda();

    // State, readable by tests and the edit.
    QString TextoBuscar;
    QString UltimoTextoTecleado;
    QString CampoCodigo, CampoNombre, CampoBusqueda, CampoOrden, TablaFrom, AliasFrom;
    QStringList LineasSQL, FormatoColumnas, FormatoCamposOriginal, OrigenColumnas;
    QString LineaOrder, LineaGroup;
    bool HayOrigen = false;
    int AnchoTotal = 0;
    TqvParametros ParametrosScan;
    bool PrimeraBusqueda = false;
    bool BusquedaAlTeclear = false;
    int ModoBusqueda = 0;
    // Last statements run (result and count).
    QString sentenciaResultado() const { return sentencia_.Resultado; }
    QString sentenciaContar() const { return sentencia_.Contar; }

    // Controls by their names.
    QLineEdit* wwIncrementalSearchScan;
    TqvDBGrid* qvDBGridScan;
    QLabel* LabelNumReg;
    QCheckBox* CheckBoxDescatalogados;
    QCheckBox* CheckBoxAutoscan;
    TqvBoton *BotonF2, *BotonF4, *BotonF5;
    QLabel *LabelF2, *LabelF4, *LabelF5;
    TqvRadioGroup* RadioGroupTarifas;
    QLabel* LabelAlmacen;
    QListWidget* ListBoxOtrasBusquedas;
    QFrame* PanelOtras;
    QLabel* LabelComodin;
    QPushButton *BitBtnF6, *BitBtnAceptar, *BitBtnCancelar;
    QFrame* PanelOtraBusqueda;
    QLabel* LabelOtraBusqueda;
    QLineEdit* EditOtraBusqueda;
    QPushButton *BotonAceptarOtra, *BotonCancelarOtra;
    QMenu* PopupMenuTitulos;
    QTimer* Timer;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void ConstruirSQL();
    void FormatearCampos();
    void MostrarErrorScan(const QString& texto);
    void posicionar(const QString& texto);
    void ajustarBuscador();
    void ponerCaption();
    void darParametros(data::DbDataSet& q, bool conFiltro);
    QString primeraColumna() const;
    int columnasResultado();
    void tituloPulsado(int columna);

    TqvScanEntradas e_;
    TqvAnalisisScan analisis_;
    TqvSentenciaScan sentencia_;
    data::DataSource* dsqScan;
    int columnaBuscador_ = 0;
    bool otraVisible_ = false;
};
