#pragma once
// Advanced options of the message editor: the sender and extra header lines.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

class TformAdvancedOptions : public QDialog {
    Q_OBJECT
public:
    explicit TformAdvancedOptions(QWidget* owner = nullptr);
    QString remitente() const;
    void setRemitente(const QString& s);
    QStringList cabeceras() const; // non-empty lines
    void setCabeceras(const QStringList& l);

private:
    QLineEdit* edtSender_;
    QPlainTextEdit* mmoExtraHeaders_;
};
