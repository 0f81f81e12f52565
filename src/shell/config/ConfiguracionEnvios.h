#pragma once
// The send configuration window: edits "Envio_TPV.ini" (database paths, store, package folder
// and name, date suffix, e-mail, FTP account, poll interval, the stores' FTP folders and the
// switches) and reloads the send settings when accepted.
#include "transfer/engine/ContextoSitio.h"
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomQvDBEditLookup;
class TqvBoton;
class TqvDBEditLookup;
class TqvGroupBox;
namespace fb {
class Database;
class Transaction;
} // namespace fb

// A path edit with a button that opens a file or folder dialog; a path can also be dropped or
// typed (a database on a server has no file to choose).
class TEditRuta : public QWidget {
    Q_OBJECT
public:
    TEditRuta(bool carpeta, QWidget* parent = nullptr);
    QLineEdit* Edit;
    QToolButton* Boton;
    QString DialogTitle;
    QString Filter; // "Name (*.x)|*.x|..." pairs
    QString text() const;
    void setText(const QString& t);

signals:
    void salida();   // the edit lost the focus
    void cambiada(); // the user chose, dropped or typed a path

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void elegir();
    bool carpeta_;
};

class TFormConfiguracionEnvios : public QDialog {
    Q_OBJECT
public:
    // The store lookup searches the history database of this transaction (the transfer data
    // module's when null).
    // historico: where the store search looks; the site's history connection when none.
    explicit TFormConfiguracionEnvios(TContextoSitio& sitio, QWidget* parent = nullptr,
                                      fb::Transaction* historico = nullptr);
    ~TFormConfiguracionEnvios() override;

    void CargarConfiguracion(const QString& rutaBDV7, const QString& rutaBDHistorico,
                             const QString& codigoTienda, const QString& nombreTienda);
    // Why the window opens on its own (a first start), shown above the settings.
    void MostrarMotivo(const QString& texto);
    void AnadirCarpetaFTP(const QString& nombre);
    // The folders of the tree, in order (without the "PROCESADOS" children).
    QStringList CarpetasFTP() const;

    // Kept values, saved by "Aceptar".
    QString CodigoTienda, NombreTienda;

    // Controls by their names.
    QLabel* LabelTexto;
    QLabel* LabelMotivo;
    TqvGroupBox *GroupBoxOrigenes, *GroupBoxFicheroEnvio, *GroupBoxEMail, *GroupBoxFTP, *GroupBoxDibal;
    TEditRuta *FilenameEditBDV7, *FilenameEditBDHistorico, *DirectoryEditFicheroZIP;
    TqvDBEditLookup* TiendaDesde;
    QLabel *LabelTienda, *LabelNombreTienda;
    QLineEdit* EditNombreFicheroZIP;
    QCheckBox* CBSufijoFecha;
    QLineEdit* EditEMail;
    QCheckBox* chkEnviarEmail;
    QPushButton* SpeedButtonConfiguracionMail;
    QLineEdit *lbledtUsuarioFTP, *lbledtClaveFTP, *lbledtDireccionFTP;
    // Store mode: the store's own FTP folder (FTP_Carpeta). Head-office mode: the poll's
    // interval and the stores' folders.
    QWidget *PanelCarpetaTienda, *PanelComprobacionFTP;
    QLineEdit* lbledtCarpetaFTP;
    QCheckBox* chkMostrarClave;
    QSpinBox* SpinEditTimerSegundos;
    QLabel* LabelMinutos;
    QTreeWidget* JvTreeViewCarpetasFTP;
    QPushButton *btnNuevaCarpeta, *btnBorrarCarpeta;
    QCheckBox* chkEnviarFTP;
    QCheckBox* CheckBoxGenerarFicheroCSVDIBAL;
    QPushButton* SpeedButtonConfiguracionDibal;
    TqvBoton* qvBotonAyuda;
    QPushButton *BitBtnAceptar, *BitBtnCancelar;

    // Handlers.
    void BitBtnAceptarClick();
    bool FormCloseQuery();
    void FormShow();
    void qvBotonAyudaClick();
    void TiendaDesdeConfirmarCambios(TCustomQvDBEditLookup* sender);
    void DirectoryEditFicheroZIPExit();
    void chkMostrarClaveClick();
    void btnNuevaCarpetaClick();
    void btnBorrarCarpetaClick();
    void SpinEditTimerSegundosChange();
    void SpeedButtonConfiguracionMailClick();
    void SpeedButtonConfiguracionDibalClick();
    void CheckBoxGenerarFicheroCSVDIBALClick();

    // The keys the package name edit accepts: letters A-Z and a-z, digits and "_".
    static bool CaracterNombreFichero(QChar c);
    // A store folder name: not empty, no "/", "\", ".." nor control characters.
    static bool NombreCarpetaValido(const QString& nombre);
    // Folder and name parts of a package path ("" folder when it has none).
    static QString CarpetaDe(const QString& ruta);
    static QString NombreDe(const QString& ruta);

    // The input box of a new folder (tests answer it): nothing when cancelled.
    static std::function<std::optional<QString>(QWidget* padre)> PedirNombreCarpeta;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    TContextoSitio& sitio_;
    bool comprobarRuta(const QString& ruta, const QString& nombreBD);
    bool comprobarTienda();
    // Points the store lookup at the history database of the path edit; false when it is
    // not open (falloTiendas_ says why).
    bool conectarTiendas();
    void grabar();
    bool mostrado_ = false;

    fb::Transaction* historicoDado_ = nullptr;
    QString rutaCargada_;  // the history path the given connection belongs to
    QString rutaTiendas_;  // the path the lookup searches
    QString falloTiendas_; // why that path did not open
    std::unique_ptr<fb::Database> bdTiendas_;
    std::unique_ptr<fb::Transaction> trTiendas_;
};
