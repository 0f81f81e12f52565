#pragma once
// SMTP authentication window: kind of login, user and password.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class TformSMTPAuthentication : public QDialog {
    Q_OBJECT
public:
    explicit TformSMTPAuthentication(QWidget* owner = nullptr);
    void cboAuthTypeChange();
    void ActualizarControles();

private:
    QComboBox* cboAuthType_;
    QLabel *lbAccount_, *lbPassword_;
    QLineEdit *edtAccount_, *edtPassword_;
};
