#pragma once
// The send window of a store: confirms folder, package name, reference and deliveries, writes
// the ticket table files of the prepared send, packs them and delivers the package by e-mail
// and FTP. The opener fills the six statements of the transfer data module beforehand.
#include "transfer/roads/EnvioVentas.h"
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The total gauge: each member of the archive an equal share; a member in progress counts
// its percentage until it is finished.
int ProgresoTotalZip(int terminados, int porcentaje, int miembros);

class TFormInformacionEnvio : public QDialog {
    Q_OBJECT
public:
    // The package holds what the statements of `tickets` select.
    explicit TFormInformacionEnvio(TDatosTicketsEnvio& tickets, QWidget* parent = nullptr);
    ~TFormInformacionEnvio() override;

    // Set by the opener before showing; after a good packing, five of them hold what the
    // user confirmed.
    QString RutaFichero;   // folder of the package, ending with a separator
    QString NombreFichero; // without ".zip"
    QString Referencia;
    QString Observaciones;
    QString EMail;
    QString FTPUsuario;
    QString FTPClave;
    QString FTPDireccion;
    QString FTPCarpeta;

    // Why the last send did not complete; empty after a good send or a cancel.
    QString Fallo;
    bool Rechazado = false; // the last "Aceptar" was refused before anything was written
    // The package actually written (folder, name, ".zip"), after a good packing.
    QString ArchivoEnviado;

    // Folder, package name (with the date suffix when set) and deliveries from the send
    // settings; the opener still sets the reference.
    void TomarParametrosEnvio(const TParametrosEnvio& parametros);

    // Shows the window modally; the result is Accepted only when the package was written and
    // every delivery chosen went through.
    int Ejecutar();
    // Runs instead of the modal loop (tests answer the window with it).
    static std::function<int(TFormInformacionEnvio&)> ejecutarVentana;

    void FormShow();
    void DirectoryEditRutaFicheroExit();
    void BitBtn1Click();
    void ZipProgress(int porcentaje);
    void ProgresoTotal(int total);

    // The six table files of a package, in archive order.
    static const QStringList& FicherosPaquete();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TDatosTicketsEnvio& tickets_;
    bool enviar();

    QFrame* PanelDatos;
    QLabel* LabelRutaFichero;
    QLineEdit* DirectoryEditRutaFichero;
    QLabel* LabelNombreFichero;
    QLineEdit* EditNombreFichero;
    QLabel* LabelZip;
    QLabel* LabelReferencia;
    QLineEdit* EditReferencia;
    QLabel* LabelObservaciones;
    QLineEdit* EditObservaciones;
    QCheckBox* CheckBoxEMail;
    QLineEdit* EditEmail;
    QCheckBox* CheckBoxFTP;
    QLineEdit* EditFTP;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QFrame* PanelProgreso;
    QLabel* LabelProgreso;
    QProgressBar* BarraProgresoTotal;
    QProgressBar* BarraProgresoParcial;

    int miembrosTerminados_ = 0;
    int ultimoPorcentaje_ = 0;
    int parcial_ = 0;
    int miembros_ = 6;
    bool enCurso_ = false;
};

// The send window over the prepared range, filled from the send settings and the reference:
// what the person confirmed and what the delivery did.
TEntregaVentas EntregarVentas(QWidget* parent, TContextoSitio& sitio, TDatosTicketsEnvio& tickets,
                              const QString& referencia);
