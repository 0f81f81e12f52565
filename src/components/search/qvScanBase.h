#pragma once
// What the general and the article search windows share: the lookup edit's inputs, the result
// and its state, the search run with its count and errors, the keys F2/F4/F5/F6, the title menu
// and the wiring of the controls both have. Each window builds its own controls and statements.
#include "components/datasets/qvIBDataSet.h"
#include <QDialog>
#include <QList>
#include <QPair>
#include <QVariant>
#include <functional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QStyleOptionViewItem;
class TqvBoton;
class TqvDBGrid;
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

class TqvScanBase : public QDialog {
    Q_OBJECT
public:
    ~TqvScanBase() override;

    TOnF6BotonEventoScan OnBotonF6Click;

    // Also run by the keys and buttons.
    virtual void CambiarModoBusqueda(int modo) = 0;
    void EjecutarBusqueda();

    // The result: open and on the chosen row after acceptance.
    TqvIBQuery* qvQueryScan;
    QString ValorSeleccionado;

    // State, readable by tests and the edit.
    QString TextoBuscar;
    QString UltimoTextoTecleado;
    QString CampoCodigo, CampoNombre, CampoBusqueda, CampoOrden, AliasFrom;
    QStringList LineasSQL, FormatoColumnas;
    QString LineaGroup;
    int ModoBusqueda = 0;
    TqvParametros ParametrosScan;
    bool PrimeraBusqueda = false;
    bool BusquedaAlTeclear = false;
    // Last statements built (result and count).
    virtual QString sentenciaResultado() const = 0;
    virtual QString sentenciaContar() const = 0;

    // Controls by their names; each window builds them.
    QLineEdit* wwIncrementalSearchScan = nullptr;
    TqvDBGrid* qvDBGridScan = nullptr;
    QLabel* LabelNumReg = nullptr;
    QCheckBox* CheckBoxDescatalogados = nullptr;
    QCheckBox* CheckBoxAutoscan = nullptr;
    TqvBoton *BotonF2 = nullptr, *BotonF4 = nullptr, *BotonF5 = nullptr;
    QLabel *LabelF2 = nullptr, *LabelF4 = nullptr, *LabelF5 = nullptr;
    QPushButton *BitBtnF6 = nullptr, *BitBtnAceptar = nullptr;
    QMenu* PopupMenuTitulos = nullptr;

protected:
    explicit TqvScanBase(QWidget* parent);

    // The window's part of a search run.
    virtual void ConstruirSQL() = 0;
    virtual void FormatearCampos() = 0;
    // The window's own parameters the count uses beside the caller's.
    virtual QList<QPair<QString, QVariant>> parametrosPropios() const = 0;
    // Gives the result statement its parameters; throws where one of the caller's is unused.
    virtual void darParametrosResultado() = 0;
    virtual void abrirResultado() = 0;
    // The field positioned on while typing.
    virtual QString campoPosicionar() const = 0;
    // The search kind a typed text runs.
    virtual int modoAlTeclear() const { return ModoBusqueda; }

    // After the window has built its controls: F2/F4/F5 and F6 buttons, autoscan, typing,
    // double click and the column titles.
    void conectarControles();
    // The first search of a show, and the typed text back in its box.
    void primeraBusqueda();
    // The options every statement builder takes, from the inputs and the controls.
    template <class Opciones> void opcionesComunes(Opciones& o) const;
    // The caller's columns on the grid; a failure is told and the grid keeps what it has.
    void aplicarFormatoColumnas();
    // The current row and the search column of the grid; true for the current row.
    bool pintarCeldaComun(QStyleOptionViewItem& o, const QModelIndex& i, bool campoBusqueda) const;
    // Keys on the controls: Down from the box to the grid, Backspace stops the search while
    // typing, the window's keys go to the window. True where the key is taken.
    bool teclaEnControl(QObject* o, QKeyEvent* k);
    void tituloPulsado(int columna);
    void centrarEnPantalla(bool comoTpv);
    void mostrarErrorScan(const QString& texto);
    void posicionar(const QString& texto);
    QString primeraColumna() const;

    // F2, F4, F5, F6; anything else to the dialog.
    void keyPressEvent(QKeyEvent* e) override;

    TqvScanEntradas e_;
    data::DataSource* dsqScan;
    // Errors of the data layer are shown without "Error NO base datos: ".
    bool datosSinPrefijo_ = false;
    // A title click applies the grid's formats before the menu.
    bool formatearAlPulsarTitulo_ = false;
};

template <class Opciones> void TqvScanBase::opcionesComunes(Opciones& o) const
{
    o.ModoBusqueda = ModoBusqueda;
    o.TextoBuscar = TextoBuscar;
    o.CampoCodigo = CampoCodigo;
    o.CampoNombre = CampoNombre;
    o.Incluir_Valores_Repetidos = e_.Incluir_Valores_Repetidos;
    o.Es_Compras = e_.Es_Compras;
    o.Es_Tabla_Articulos = e_.Es_Tabla_Articulos;
    o.Filtrar_por_Empresa = e_.Filtrar_por_Empresa;
    o.Filtrar_por_Grupo_de_Empresas = e_.Filtrar_por_Grupo_de_Empresas;
    o.ValorGrupoEmpresas = e_.ValorGrupoEmpresas;
}
