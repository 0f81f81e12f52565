#pragma once
// The rich-text editor window: font, size, colour, bold, italic, underline, alignment and
// paragraph of the text, kept as rich text; a default-font bar whose font is stored per user in
// "EscritorioV7SQL" + user + ".ini" ("UsuarioRTF.ini" names the user) and, for a new article,
// applied to the text when the window opens; and a question before changes are dropped.
#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QTextEdit;
class QToolButton;
class QPushButton;
class TqvBoton;

// The paragraph settings of the paragraph dialog.
struct TParrafoRTF {
    Qt::Alignment alineacion = Qt::AlignLeft;
    double sangriaIzquierda = 0; // points
    double sangriaDerecha = 0;
    double sangriaPrimeraLinea = 0;
};

class TwwRichEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TwwRichEditForm(QWidget* parent = nullptr);

    // The text being edited, as rich text (HTML), and as plain text.
    void setTextoRico(const QString& html);
    QString TextoRico() const;
    QString TextoPlano() const;
    void setSoloLectura(bool s);
    bool SoloLectura() const;
    // The editor option "no confirmation": closing never asks and counts as OK.
    bool SinConfirmacion = false;

    // The per-user defaults in force (read when the window is shown).
    QString Usuario;                 // "" when UsuarioRTF.ini has none or a name unfit for a file
    QString FicheroDefectos() const; // program folder + "EscritorioV7SQL" + Usuario + ".ini"
    QString ColorDefecto = QStringLiteral("clBlack");
    bool NegritaDefecto = false, CursivaDefecto = false, SubrayadoDefecto = false;

    // Controls by their names.
    QTextEdit* Editor;
    QComboBox *FontName, *FontSize;
    QToolButton *BoldButton, *ItalicButton, *UnderlineButton, *ColorButton;
    QToolButton *LeftAlign, *CenterAlign, *RightAlign;
    QToolButton* SpeedButton1; // paragraph
    QComboBox *FontNameComboDefecto, *FontSizeComboDefecto;
    TqvBoton *qvBoton1, *qvBotonGuardarConfRTF, *qvBotonAydaFormaCobro;
    QPushButton *btnCancelar, *btnAceptar;
    QAction *SaveExit1, *Paragraph1;

    // Handlers.
    void qvBotonCambiarLetraDefectoClick(); // "Aplicar"
    void qvBotonGuardarConfRTFClick();
    void qvBotonAydaFormaCobroClick();
    void btnAceptarClick();
    void btnCancelarClick();
    void SpeedButton1Click();
    void SaveExit1Click();

    // The paragraph dialog (tests answer it): the current settings in, the chosen ones out;
    // false when cancelled.
    static std::function<bool(QWidget* padre, TParrafoRTF& parrafo)> PedirParrafo;
    // The colour dialog (tests answer it): an invalid colour when cancelled.
    static std::function<QColor(QWidget* padre, const QColor& actual)> PedirColor;

    // Whether a user name from "UsuarioRTF.ini" may become part of a file name.
    static bool UsuarioValido(const QString& usuario);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    void leerDefectos();
    void mostrarFormato();
    void aplicarFormato(const std::function<void(class QTextCharFormat&)>& cambio);
    void alinear(Qt::Alignment a);
    bool mostrado_ = false;
};

// Opens the editor on a rich text; on OK the edited text is returned in `html`.
bool EditarTextoRico(QWidget* padre, QString& html, bool soloLectura = false);
