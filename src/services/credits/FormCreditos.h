#pragma once
// "Créditos de Vorlan7 SQL": the program's and the database's versions from the program's
// version information, links to the product's pages and remote support (targets from
// [ConfiguracionTPV] WebProducto, WebBoletines, WebSoporteOnline, WebAsistenciaRemota; a link
// without one is hidden), and whether the user wants the window at start ([ConfiguracionTPV]
// VerCreditos of the per-user settings).
#include <QDialog>

class QCheckBox;
class QLabel;

class TFormCreditos : public QDialog {
    Q_OBJECT
public:
    explicit TFormCreditos(QWidget* parent = nullptr);

    QLabel* LabelVersionPrograma2 = nullptr;
    QLabel* LabelVersionBD2 = nullptr;
    QCheckBox* CheckBoxVerCreditos = nullptr;

    void FormShow();
    void FormClose();
    // Opens the label's target (kept in its "HelpKeyword" property) with the desktop.
    static void LabelWebClick(QLabel* etiqueta);

    // "FileVersion" p0.p1.p2.p3 and "Comments": the program as "p2.p3 de Comments", the
    // database as "p0.p1"; missing parts count as 0.
    static QString VersionPrograma(const QString& versionFichero, const QString& comentarios);
    static QString VersionBD(const QString& versionFichero);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLabel* enlace(const QString& nombre, const QString& texto, const QString& destino);
    bool cerrado_ = false;
};
