#pragma once
// Maintenance of the history database's own masters: stores, their tills and each till's
// ticket series, browsed as a tree and edited on three pages with a navigator. A till's
// warehouse, currency, sales rate and customers are picked from the Vorlan7 SQL database.
#include "platform/data/DataSource.h"
#include "transfer/engine/DatosHistorico.h"
#include <QDialog>

class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomQvDBEditLookup;
class TNavegadorDatos;
class TqvBoton;
class TqvDBEdit;
class TqvDBEditLookup;
class TqvDBRadioGroup;
class QPushButton;

class TFormMantenimientoHistorico : public QDialog {
    Q_OBJECT
public:
    // Works on the datasets of this data module (the program's when null), which the caller
    // has connected and opened.
    // The masters of the site's history database, on the datasets of `historico` as the caller
    // opened them.
    TFormMantenimientoHistorico(TContextoSitio& sitio, TDatosHistorico& historico, QWidget* parent = nullptr);
    ~TFormMantenimientoHistorico() override;

    // Shows the codes and names of a till's masters (ids as texts; an empty id shows nothing).
    void MostrarNombresCaja(const QString& idAlmacen, const QString& idMoneda,
                            const QString& idClienteOcasional, const QString& idClienteDefecto,
                            const QString& idTarifa);

    // Controls by their names.
    TqvBoton* qvBotonAyuda;
    TNavegadorDatos* Navegador;
    QTreeWidget* fcDBTreeViewDatos;
    QTabWidget* PageControlDatos;
    TqvDBEdit *qvDBEditCodigoTienda, *qvDBEditNombreTienda;
    TqvDBEdit *qvDBEditCodigoCaja, *qvDBEditNombreCaja;
    TqvDBEditLookup *qvDBEditLookupAlmacenCajas, *qvDBEditLookupMonedaCajas, *qvDBEditLookupTarifaCajas,
        *qvDBEditLookupClienteDefectoCajas, *qvDBEditLookupClienteOcasionalCajas;
    QLabel *LabelNombreAlmacenCajas, *LabelNombreMonedaCajas, *LabelNombreTarifaCajas,
        *LabelNombreClienteDefectoCajas, *LabelNombreClienteOcasionalCajas;
    TqvDBRadioGroup* RadioGroupTipo;
    TqvDBEdit *qvDBEditCodigoSerie, *qvDBEditNombreSerie, *qvDBEditNumeroSerie;
    QPushButton *BitBtnSalir, *BitBtnAceptar;
    data::DataSource dsCajasOculto;

    // Handlers.
    void FormShow();
    void qvBotonAyudaClick();
    void fcDBTreeViewDatosMouseDown(QTreeWidgetItem* nodo);
    void fcDBTreeViewDatosDblClick(QTreeWidgetItem* nodo);
    void PageControlDatosChange(int pagina);
    void dsCajasOcultoStateChange();
    void qvDBEditCodigoCajaChange();
    void LookupConfirmarCambios(TCustomQvDBEditLookup* sender);

    // The tree again from the datasets (after they changed).
    void RellenarArbol();

    // A store, till or series being edited or inserted: "¿Guardar los cambios?" posts it (Sí),
    // cancels it (No) or keeps the window open (Cancelar, or a post that failed). False when
    // the window stays.
    bool GuardarCambiosPendientes();
    // Every way out (Aceptar, Salir, Esc, the close box) asks first.
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Maestro;
    bool editandoCaja() const;
    void lookupsSoloLectura(bool soloLectura);
    void programarArbol();
    QTreeWidgetItem* nodoDe(int nivel, int fila) const;

    TContextoSitio& sitio_;
    TDatosHistorico& dt_;
    bool mostrado_ = false;
    bool arbolPendiente_ = false;
    bool rellenando_ = false;
    qint64 tiendaCajas_ = 0; // the store whose tills are open
    qint64 cajaSeries_ = 0;  // the till whose series are open
};
