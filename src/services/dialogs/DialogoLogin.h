#pragma once
// The database login asked for when a connection refuses the stored one (interactive runs
// only): the path on view, the user and the password, Aceptar or Cancelar.
#include <QDialog>

class QLineEdit;

class TDialogoLogin : public QDialog {
    Q_OBJECT
public:
    TDialogoLogin(const QString& ruta, const QString& usuario, QWidget* parent = nullptr);
    QLineEdit* EditUsuario = nullptr;
    QLineEdit* EditClave = nullptr;
};

// For TConexionesSitio::PedirLogin: false when the user cancels. The password typed is kept
// for the run only. Never opens in an unattended run or under a test script.
bool PedirLoginBD(const QString& ruta, QString& usuario, QString& clave);
