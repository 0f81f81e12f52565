#pragma once
// The article search window of the lookup edit (SuperBusqueda_Articulos): searches the
// caller's article statement by code (F2), name (F4), the seven main article columns (F5),
// one of fifteen further columns, a node of the activity or family-group tree or a family;
// counts, re-sorts by a column title, keeps its layout in "V7_BUSQUEDAS_SCAN.ini", lets the
// user choose the columns and store them as preferences, and returns the accepted row.
#include "components/search/qvScanBase.h"
#include "components/search/PrevColsScan.h"
#include "components/search/qvSentenciasArticulos.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TqvBoton;
class TqvDBGrid;
class TqvIBDataSet;

// What the lookup edit drives of the article search window it opens.
class TqvVentanaArticulos {
public:
    virtual ~TqvVentanaArticulos() = default;
    virtual QDialog* ventana() = 0;
    virtual void Inicializar(const TqvScanEntradas& e, bool Es_FichaArticulo) = 0;
    virtual void setOnBotonF6Click(const TOnF6BotonEventoScan& f) = 0;
    // The result, open and on the chosen row after acceptance, and the value taken with Enter.
    virtual TqvIBQuery* resultado() = 0;
    virtual QString valorSeleccionado() const = 0;
};

class TqvScanArticulo : public TqvScanBase, public TqvVentanaArticulos {
    Q_OBJECT
public:
    explicit TqvScanArticulo(QWidget* parent = nullptr);
    ~TqvScanArticulo() override;

    void Inicializar(const TqvScanEntradas& e, bool Es_FichaArticulo) override;

    // TqvVentanaArticulos
    QDialog* ventana() override { return this; }
    void setOnBotonF6Click(const TOnF6BotonEventoScan& f) override { OnBotonF6Click = f; }
    TqvIBQuery* resultado() override { return qvQueryScan; }
    QString valorSeleccionado() const override { return ValorSeleccionado; }

    // Operations, also run by the keys, buttons and selectors.
    void CambiarModoBusqueda(int modo) override;
    void OtraBusqueda(int entrada); // an entry of "Otras Búsquedas por Scan"
    void OrdenarPorCampo(bool descendente);
    void CargarPaneles();
    void ClickArbol(QTreeWidgetItem* nodo);
    void ElegirFamilia(int entrada);
    void ElegirAlmacen(int entrada);
    void ElegirTarifa(int entrada);
    void PulsarTarifaCliente();
    void CambiarPestana(int pestana);
    void AbrirColumnas();
    void AbrirAyuda();
    // "+ Opciones" → "Guardar En Preferencias de Usuario": all three kinds or the window's own.
    void GuardarPreferencias(bool todosLosTipos);
    void RestaurarAlturaFilas();

    TTipoDocumentoScan TipoDocumento() const { return tipo_; }
    int AlturaFilas() const { return alturaFilas_; } // percent of the font height
    void setAlturaFilas(int porcentaje);
    bool DisposicionCambiada() const;

    // State, readable by tests and the lookup edit (the shared part in the base).
    QStringList SQLBase, FormatoCamposEntrada;
    QString AliasArticulos;
    QString OrdenActual = kOrdenInicialArticulos, OrdenInicial = kOrdenInicialArticulos;
    bool AplicarFormato = true;
    bool LeeAlmacenes = false;
    QString NombreFiltro; // node or family name of kinds 3 and 4
    QString TarifaVentas, TarifaCliente;
    QStringList IdsAlmacenes, CodigosTarifas;
    QStringList ColumnasMostradas; // captions accepted in the column chooser during this show
    bool ColumnasElegidasAceptadas = false;
    int IdEmpresa = 1, IdGrupoEmpresa = 1, IdUsuario = 1;
    QString sentenciaResultado() const override { return sentencia_.Resultado; }
    QString sentenciaContar() const override { return sentencia_.Contar; }

    // Controls by their names (the shared ones in the base).
    QLabel* LabelOtrasBusquedas;
    QComboBox* ComboBoxOtrasBusquedas;
    QComboBox* ComboBoxFamilia;
    TqvBoton *BotonColumnas, *BotonAyuda;
    QPushButton* BotonOpciones;
    QMenu *PopupMenuOpciones, *MenuPreferencias;
    QAction *AccionTodosTipos, *AccionTipo;
    QSplitter *SplitterIzquierda, *SplitterActFamilia;
    QWidget *PanelFondoIzquierda, *PanelFondoActFamilia, *PanelAlmacenes, *PanelTarifas;
    QTabBar* TabControlaActGrp;
    QLabel *ImagePlegar, *ImageDesplegar;
    QTreeWidget* HTMLTreeListBalance;
    QComboBox *ComboBoxAlmacenes, *ComboBoxTarifas;
    QCheckBox* CheckBoxTarifaCliente;
    TqvIBQuery* qConsultas;
    TqvIBDataSet* tPreferenciasUsuarios;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void ConstruirSQL() override;
    void FormatearCampos() override;
    QList<QPair<QString, QVariant>> parametrosPropios() const override { return sentencia_.parametros; }
    void darParametrosResultado() override;
    void abrirResultado() override;
    QString campoPosicionar() const override { return campoIncremental_; }
    int modoAlTeclear() const override { return ModoBusqueda >= 3 ? 2 : ModoBusqueda; }
    void darParametros(TqvIBQuery& q, const TqvSentenciaArticulos& s, bool todos);
    QString campoDeColumna(int columna) const;
    void ponerModo(int modo);
    void construirArbol();
    void estiloBuscador();
    void estiloFamilia(bool dentro);
    TqvParametro* parametro(const QString& nombre);
    int columnasResultado();
    void leerAjustes();
    void guardarAjustes();
    void guardarRejilla();
    QString seccionRejilla() const;

    bool ficha_ = false;
    TTipoDocumentoScan tipo_ = TTipoDocumentoScan::Ventas;
    TqvAnalisisArticulos analisis_;
    TqvOpcionesArticulos ultimas_;
    TqvSentenciaArticulos sentencia_;
    QString campoIncremental_;
    int alturaFilas_ = 140, alturaRecordada_ = 140;
    bool separadorTocado_ = false;
    bool columnasSinGuardar_ = false; // chooser used, no preference saved after it
    bool mostrada_ = false;
    int columnas_ = -1;
};
