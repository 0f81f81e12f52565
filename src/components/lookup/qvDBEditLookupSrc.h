#pragma once
// The code edit: a single-line edit with a small search button inside, tied to a search
// statement on a database connection. A typed code is checked against the statement when the
// edit is left (lookup without window); F2, F4, F5 or the button open the search window.
// The taken row is published in DataSetResultado while OnConfirmarCambios runs.
#include "components/controls/qvControlEnlazado.h"
#include "components/datasets/qvRxMemoryData.h"
#include "components/search/qvScan.h"
#include "components/search/qvScanArticulos.h"
#include <QLineEdit>
#include <QSet>
#include <QPixmap>
#include <memory>

class TqvBoton;

enum TOpciones {
    Filtrar_por_Grupo_de_Empresas,
    Filtrar_por_Empresa,
    Incluir_Valores_Repetidos,
    Es_Compras,
    Es_Tabla_Articulos,
    Es_Tabla_Clientes,
    Usar_Datos_Auxiliares
};
using TConjuntoOpciones = QSet<TOpciones>;
enum TSide { sbLeft, sbRight };

struct TDatosAuxiliares {
    QString CodigoTarifaVentas, NombreTarifaVentas, CodigoTarifaCliente, NombreTarifaCliente, CodigoAlmacen,
        NombreAlmacen;
};

class TCustomQvDBEditLookup : public QLineEdit, public TqvControlEnlazado {
    Q_OBJECT
public:
    explicit TCustomQvDBEditLookup(QWidget* parent = nullptr);
    ~TCustomQvDBEditLookup() override;

    // --- properties ---------------------------------------------------------------------
    fb::Transaction* DataBase() const { return database_; }
    void setDataBase(fb::Transaction* tr) { database_ = tr; }
    QStringList SQL() const { return sql_; }
    void setSQL(const QStringList& sql);
    TqvParametros& ParametrosSQL() { return parametros_; }
    void setParametrosSQL(const TqvParametros& p) { parametros_ = p; }
    // The entry of that name; shows "Error en ParamByName" and returns nullptr when missing.
    TqvParametro* ParamByName(const QString& nombre);
    QStringList FormatoCampos() const { return formato_; }
    void setFormatoCampos(const QStringList& f)
    {
        if (f != formato_)
            formato_ = f;
    }
    QStringList OrigenFormatoCampos() const { return origenFormato_; }
    void setOrigenFormatoCampos(const QStringList& f)
    {
        if (f != origenFormato_)
            origenFormato_ = f;
    }
    TConjuntoOpciones OpcionesBusqueda() const { return opciones_; }
    void setOpcionesBusqueda(const TConjuntoOpciones& o);
    int ValorGrupoEmpresas = 0;
    bool AutoScan = false;
    bool Contar_Registros_Seleccion = true;
    TqvRxMemoryData* DataSetResultado() const { return resultado_.get(); }
    TDatosAuxiliares Datos_Auxiliares;
    QString Caption_Ventana;
    // Date-time columns of the search window in this format ("" for the date alone).
    QString Formato_Fechas_Ventana;
    // Every lookup of the module opens the small search window: it lists every row and the
    // typed text only positions the list.
    bool Ventana_Scan_Grande = false;
    bool Funcionamiento_Grande = false;
    bool Control_En_Rejilla = false;
    bool SuperBusqueda_Articulos = false;
    bool Es_FichaArticulo = false;
    int Caracteres_Ignorar_Busqueda_F2 = 0;
    TSide Side() const { return side_; }
    void setSide(TSide s)
    {
        side_ = s;
        colocarBoton();
    }
    int WidthButton() const { return anchoBoton_; }
    void setWidthButton(int w);
    bool VisibleButton() const { return visibleBoton_; }
    void setVisibleButton(bool v);
    QString TextButton() const;
    void setTextButton(const QString& t);
    void setImageButton(const QPixmap& p);
    void setFlatButton(bool f);
    void setTransparentButton(bool t);
    void setFontButton(const QFont& f);
    TqvBoton* Boton() const { return boton_; }
    void setEnabledLookup(bool e); // Enabled: glyph and button follow

    TOnF6BotonEventoScan OnBotonF6Click;

    // --- operations ---------------------------------------------------------------------
    void BuscarSinVentana(const QString& Texto, bool Confirmar, bool IrAlPrimero, bool IrAlUltimo);
    void AbrirBusqueda(int Modo);
    void ConfirmarCambios();
    void PulsarBoton();
    void Autocompletar();
    bool Encontrado() const { return encontrado_; }
    int PosicionAutocompletar() const { return posicionAutocompletar_; }
    // The search window of the running AbrirBusqueda (for tests driving it), or nullptr.
    TqvScan* ventanaBusqueda() const { return scan_; }
    // Runs instead of the modal loop of the search window (tests answer it with this).
    static std::function<int(TqvScan&)> ejecutarVentana;
    // The running article search window (for tests), and what runs instead of its modal loop.
    TqvVentanaArticulos* ventanaArticulos() const { return articulos_; }
    static std::function<int(TqvVentanaArticulos&)> ejecutarVentanaArticulos;

signals:
    void OnConfirmarCambios(TCustomQvDBEditLookup* Sender);
    void OnButtonClick(QObject* Sender);
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool listo() const;
    void TomarRegistro(const QStringList& nombres, const std::vector<data::FieldType>& tipos,
                       const std::vector<int>& tamanos, const std::vector<QVariant>& fila, bool deVentana);
    void tomarDeVentana(TqvIBQuery* q, const QString& valorSeleccionado);
    void abrirBusquedaArticulos(const TqvScanEntradas& e);
    void ponerTextoTomado(const QString& codigo);
    void leerCampo();
    void colocarBoton();
    void mensaje(const QString& texto);
    void cerrarResultado();

    fb::Transaction* database_ = nullptr;
    QStringList sql_, formato_, origenFormato_;
    TqvParametros parametros_;
    TConjuntoOpciones opciones_;
    std::unique_ptr<TqvRxMemoryData> resultado_;
    TSide side_ = sbRight;
    int anchoBoton_ = 16;
    bool visibleBoton_ = true;
    TqvBoton* boton_;
    bool encontrado_ = false;
    int posicionAutocompletar_ = 0;
    bool prefijo_ = false; // OpcionesLocalizar: prefix match during Autocompletar
    TqvScan* scan_ = nullptr;
    TqvVentanaArticulos* articulos_ = nullptr;
    bool modificado_ = false;
    bool escribiendo_ = false;
};

class TqvDBEditLookup : public TCustomQvDBEditLookup {
    Q_OBJECT
public:
    explicit TqvDBEditLookup(QWidget* parent = nullptr) : TCustomQvDBEditLookup(parent) {}
};
