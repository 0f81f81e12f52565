/*
 * Rich text editor dialog over a QTextEdit, with a menu, a bar for the user's default font and a
 * format bar. The format bar mirrors the format at the cursor through mostrarFormato and changes
 * the selection through aplicarFormato, which merges only the property that changed. On the first
 * show leerDefectos reads the user from UsuarioRTF.ini and then that user's defaults file,
 * applying them to the document only for a new article; the save button writes them back. Every
 * close passes through done(), which asks before discarding edits, and EditarTextoRico runs the
 * dialog and hands back the HTML.
 */
#include "components/richtext/wwRichEditForm.h"
#include "components/controls/qvBoton.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "components/richtext/ColoresRTF.h"
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the per-user defaults file; leerDefectos and qvBotonGuardarConfRTFClick must use the
// same keys in it (Font, Size, Color, fsBold, fsItalic, fsUnderline).
const QString kSeccion = QStringLiteral("ConfiguracionRTF");
const QString kDescripcionArticulo = QStringLiteral(
    "DESCRIPCIÓN del ARTÍCULO\r\n\r\n"
    "La descripción del artículo se guarda dos veces: como texto sin formato en la columna del "
    "nombre del artículo y como texto enriquecido en la columna \"NOMBREARTICULO_EXTENDIDO\".\r\n\r\n"
    "Un formulario imprime una u otra: el diseñador de informes tiene un botón para el texto sin "
    "formato y otro para el texto enriquecido.\r\n\r\n"
    "El estilo del texto enriquecido (tipo de letra, tamaño y color) se guarda en el fichero "
    "\"EscritorioV7SQL\" del usuario.");

// Checkable buttons keep a checked state that mostrarFormato sets from the text at the cursor;
// their clicked(bool) value is what the style toggles apply.
QToolButton* botonFormato(QWidget* padre, const char* nombre, const QString& texto, bool marcable)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setCheckable(marcable);
    b->setAutoRaise(true);
    return b;
}

// Typed text is never added to the list, which stays the sorted families given. A typed family
// reaches the text only through textActivated.
QComboBox* comboLetra(QWidget* padre, const char* nombre, const QStringList& familias)
{
    auto* c = new QComboBox(padre);
    c->setObjectName(QLatin1String(nombre));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(familias);
    c->setMaxVisibleItems(20);
    c->setMinimumWidth(150);
    return c;
}

// A typed size missing from this list is still applied when it parses as a positive integer (see
// the FontSize connection).
QComboBox* comboTamano(QWidget* padre, const char* nombre)
{
    auto* c = new QComboBox(padre);
    c->setObjectName(QLatin1String(nombre));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    for (int t : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        c->addItem(QString::number(t));
    c->setMinimumWidth(55);
    return c;
}

TqvBoton* botonPlano(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = new TqvBoton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setCaption(texto);
    b->setToolTip(ayuda);
    b->setFlat(true);
    // The minimum width fits the caption plus 16 pixels; the minimum height is 24.
    b->setMinimumSize(QFontMetrics(b->font()).horizontalAdvance(texto) + 16, 24);
    return b;
}

// Default paragraph prompt: fills `p` from the dialog and returns true only on OK; on Cancel `p`
// is left untouched.
bool dialogoParrafo(QWidget* padre, TParrafoRTF& p)
{
    QDialog d(padre);
    d.setObjectName(QStringLiteral("TParagraphForm"));
    d.setWindowTitle(QStringLiteral("Párrafo"));
    auto* f = new QFormLayout(&d);
    auto* alineacion = new QComboBox(&d);
    alineacion->addItems({QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha")});
    // HCenter is tested before Right, and any other alignment, justified included, shows as left;
    // after OK such a paragraph becomes left-aligned.
    alineacion->setCurrentIndex(p.alineacion & Qt::AlignHCenter ? 1 : p.alineacion & Qt::AlignRight ? 2 : 0);
    auto sangria = [&d](double v) {
        auto* s = new QDoubleSpinBox(&d);
        // Negative values are allowed, for example a first line hanging out to the left of the
        // paragraph.
        s->setRange(-500, 500);
        s->setValue(v);
        return s;
    };
    QDoubleSpinBox* izquierda = sangria(p.sangriaIzquierda);
    QDoubleSpinBox* derecha = sangria(p.sangriaDerecha);
    QDoubleSpinBox* primera = sangria(p.sangriaPrimeraLinea);
    f->addRow(QStringLiteral("Alineación"), alineacion);
    f->addRow(QStringLiteral("Sangría izquierda"), izquierda);
    f->addRow(QStringLiteral("Sangría derecha"), derecha);
    f->addRow(QStringLiteral("Primera línea"), primera);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    f->addRow(botones);
    if (d.exec() != QDialog::Accepted)
        return false;
    // Same order as the combo items, so the chosen index picks the flag directly.
    const Qt::Alignment a[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    p.alineacion = a[alineacion->currentIndex()];
    p.sangriaIzquierda = izquierda->value();
    p.sangriaDerecha = derecha->value();
    p.sangriaPrimeraLinea = primera->value();
    return true;
}

} // namespace

// Replaceable prompts, so code that must not open a dialog can assign its own function. A false
// result from the paragraph prompt leaves the text unchanged, and an invalid colour from the
// colour prompt means no choice.
std::function<bool(QWidget*, TParrafoRTF&)> TwwRichEditForm::PedirParrafo = dialogoParrafo;
std::function<QColor(QWidget*, const QColor&)> TwwRichEditForm::PedirColor =
    [](QWidget* padre, const QColor& actual) { return QColorDialog::getColor(actual, padre); };

// Builds, from top to bottom, the menu bar, the default-font bar, the format bar, the editor
// (which takes the spare height) and the Accept/Cancel row, then wires them.
TwwRichEditForm::TwwRichEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wwRichEditForm"));
    setWindowTitle(QStringLiteral("Editor de texto enriquecido"));
    resize(760, 480);
    auto* raiz = new QVBoxLayout(this);

    auto* menu = new QMenuBar(this);
    QMenu* fichero = menu->addMenu(QStringLiteral("&File"));
    SaveExit1 = fichero->addAction(QStringLiteral("&Save and Exit"));
    SaveExit1->setObjectName(QStringLiteral("SaveExit1"));
    QMenu* formato = menu->addMenu(QStringLiteral("F&ormat"));
    Paragraph1 = formato->addAction(QStringLiteral("&Paragraph"));
    Paragraph1->setObjectName(QStringLiteral("Paragraph1"));
    raiz->setMenuBar(menu);

    // Sorted once and shared by both font combos.
    QStringList familias = QFontDatabase::families();
    familias.sort(Qt::CaseInsensitive);

    // Tool bar: the default-font bar.
    auto* barra = new QHBoxLayout;
    FontNameComboDefecto = comboLetra(this, "FontNameComboDefecto", familias);
    FontSizeComboDefecto = comboTamano(this, "FontSizeComboDefecto");
    qvBoton1 = botonPlano(this, "qvBoton1", QStringLiteral("Aplicar"),
                          QStringLiteral("Cambia el Tipo de Letra por defecto al texto seleccionado."));
    qvBotonGuardarConfRTF = botonPlano(
        this, "qvBotonGuardarConfRTF", QStringLiteral("Guardar Letra por Defecto"),
        QStringLiteral("Guardar Tipo de Letra y Color del texto seleccionado, como valores por defecto."));
    qvBotonAydaFormaCobro = botonPlano(this, "qvBotonAydaFormaCobro", QStringLiteral("?"), QString());
    // Overrides the caption-based minimum, so the "?" button is a 24-pixel square.
    qvBotonAydaFormaCobro->setMinimumSize(24, 24);
    barra->addWidget(FontNameComboDefecto);
    barra->addWidget(FontSizeComboDefecto);
    barra->addWidget(qvBoton1);
    barra->addWidget(qvBotonGuardarConfRTF);
    barra->addStretch();
    barra->addWidget(qvBotonAydaFormaCobro);
    raiz->addLayout(barra);

    // Format bar.
    auto* formatoBarra = new QHBoxLayout;
    FontName = comboLetra(this, "FontName", familias);
    FontSize = comboTamano(this, "FontSize");
    BoldButton = botonFormato(this, "BoldButton", QStringLiteral("B"), true);
    ItalicButton = botonFormato(this, "ItalicButton", QStringLiteral("I"), true);
    UnderlineButton = botonFormato(this, "UnderlineButton", QStringLiteral("U"), true);
    QFont f = BoldButton->font();
    f.setBold(true);
    BoldButton->setFont(f);
    f = ItalicButton->font();
    f.setItalic(true);
    ItalicButton->setFont(f);
    f = UnderlineButton->font();
    f.setUnderline(true);
    UnderlineButton->setFont(f);
    ColorButton = botonFormato(this, "ColorButton", QStringLiteral("Color"), false);
    LeftAlign = botonFormato(this, "LeftAlign", QStringLiteral("Izq."), true);
    CenterAlign = botonFormato(this, "CenterAlign", QStringLiteral("Centro"), true);
    RightAlign = botonFormato(this, "RightAlign", QStringLiteral("Der."), true);
    SpeedButton1 = botonFormato(this, "SpeedButton1", QStringLiteral("¶"), false);
    SpeedButton1->setToolTip(QStringLiteral("Párrafo"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{FontName, FontSize, BoldButton, ItalicButton, UnderlineButton,
                                         ColorButton, LeftAlign, CenterAlign, RightAlign, SpeedButton1})
        formatoBarra->addWidget(w);
    formatoBarra->addStretch();
    raiz->addLayout(formatoBarra);

    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("RichEdit1"));
    Editor->setAcceptRichText(true);
    raiz->addWidget(Editor, 1);

    auto* pie = new QHBoxLayout;
    pie->addStretch();
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnAceptar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    pie->addWidget(btnAceptar);
    pie->addWidget(btnCancelar);
    raiz->addLayout(pie);

    // The menu entry and Accept both end in done(Accepted). Paragraph1 and the ¶ button share one
    // handler.
    connect(SaveExit1, &QAction::triggered, this, &TwwRichEditForm::SaveExit1Click);
    connect(Paragraph1, &QAction::triggered, this, &TwwRichEditForm::SpeedButton1Click);
    connect(qvBoton1, &TqvBoton::clicked, this, &TwwRichEditForm::qvBotonCambiarLetraDefectoClick);
    connect(qvBotonGuardarConfRTF, &TqvBoton::clicked, this, &TwwRichEditForm::qvBotonGuardarConfRTFClick);
    connect(qvBotonAydaFormaCobro, &TqvBoton::clicked, this, &TwwRichEditForm::qvBotonAydaFormaCobroClick);
    connect(btnAceptar, &QPushButton::clicked, this, &TwwRichEditForm::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TwwRichEditForm::btnCancelarClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TwwRichEditForm::SpeedButton1Click);

    // The format bar follows the text at the cursor and changes the selection.
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { mostrarFormato(); });
    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { mostrarFormato(); });
    // textActivated fires on a chosen item and on Enter in the editable field, not on each
    // keystroke.
    connect(FontName, &QComboBox::textActivated, this, [this](const QString& familia) {
        aplicarFormato([&](QTextCharFormat& c) { c.setFontFamilies({familia}); });
    });
    connect(FontSize, &QComboBox::textActivated, this, [this](const QString& t) {
        // Text such as "abc" or "0" gives 0 and applies nothing.
        if (const int p = t.toInt(); p > 0)
            aplicarFormato([&](QTextCharFormat& c) { c.setFontPointSize(p); });
    });
    // `on` is the button's checked state after the click, so each click toggles the style.
    connect(BoldButton, &QToolButton::clicked, this, [this](bool on) {
        aplicarFormato([&](QTextCharFormat& c) { c.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(ItalicButton, &QToolButton::clicked, this,
            [this](bool on) { aplicarFormato([&](QTextCharFormat& c) { c.setFontItalic(on); }); });
    connect(UnderlineButton, &QToolButton::clicked, this,
            [this](bool on) { aplicarFormato([&](QTextCharFormat& c) { c.setFontUnderline(on); }); });
    connect(ColorButton, &QToolButton::clicked, this, [this] {
        // Starts from the colour at the cursor; an invalid result, such as a cancelled dialog,
        // changes nothing.
        const QColor c = PedirColor(this, Editor->textColor());
        if (c.isValid())
            aplicarFormato([&](QTextCharFormat& fc) { fc.setForeground(c); });
    });
    connect(LeftAlign, &QToolButton::clicked, this, [this] { alinear(Qt::AlignLeft); });
    connect(CenterAlign, &QToolButton::clicked, this, [this] { alinear(Qt::AlignHCenter); });
    connect(RightAlign, &QToolButton::clicked, this, [this] { alinear(Qt::AlignRight); });
}

// Clears the modified flag, so loading the text alone never brings up the confirmation in done().
void TwwRichEditForm::setTextoRico(const QString& html)
{
    Editor->setHtml(html);
    Editor->document()->setModified(false);
}

QString TwwRichEditForm::TextoRico() const
{
    return Editor->toHtml();
}

QString TwwRichEditForm::TextoPlano() const
{
    return Editor->toPlainText();
}

void TwwRichEditForm::setSoloLectura(bool s)
{
    Editor->setReadOnly(s);
}

bool TwwRichEditForm::SoloLectura() const
{
    return Editor->isReadOnly();
}

// Rejects names that could lead the file name built by FicheroDefectos out of the program folder:
// slashes, "..", a drive colon, or control characters.
bool TwwRichEditForm::UsuarioValido(const QString& usuario)
{
    if (usuario.contains(QLatin1Char('/')) || usuario.contains(QLatin1Char('\\')) ||
        usuario.contains(QLatin1String("..")) || usuario.contains(QLatin1Char(':')))
        return false;
    for (QChar c : usuario)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString TwwRichEditForm::FicheroDefectos() const
{
    // Example: user "u1" gives "EscritorioV7SQL" + "u1" + ".ini", resolved by sys::programFile.
    return sys::programFile(QStringLiteral("EscritorioV7SQL") + Usuario + QStringLiteral(".ini"));
}

// FormShow runs only on the first show, after the base class has shown the dialog. Showing the
// dialog again does not reload the defaults over the edits.
void TwwRichEditForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

// A failure while reading the settings is reported, and the dialog still opens with whatever was
// set before the failure. The modified flag is then cleared, so the applied defaults never count
// as a change made by the user.
void TwwRichEditForm::FormShow()
{
    try {
        leerDefectos();
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    Editor->document()->setModified(false);
    Editor->setFocus();
}

void TwwRichEditForm::leerDefectos()
{
    // ArticuloNuevo counts as true only for exactly "SI", which is also its value when the key is
    // missing.
    const ini::IniFile usuarioRTF(sys::programFile(QStringLiteral("UsuarioRTF.ini")));
    const QString usuario = usuarioRTF.readString(QStringLiteral("RTF"), QStringLiteral("Usuario"));
    const bool articuloNuevo = usuarioRTF.readString(QStringLiteral("RTF"), QStringLiteral("ArticuloNuevo"),
                                                     QStringLiteral("SI")) == QLatin1String("SI");
    Usuario = usuario;
    if (!UsuarioValido(usuario)) {
        // The name would lead the settings file out of the program folder.
        Usuario.clear();
        MostrarMensajeDlg(QStringLiteral("El usuario \"%1\" de UsuarioRTF.ini no es válido como nombre de "
                                         "fichero: se usa el tipo de letra por defecto.")
                              .arg(usuario),
                          mtWarning, mbOK);
    }

    // Missing keys fall back to Tahoma, size 9, clBlack and no bold, italic or underline; only the
    // value 1 turns a style on.
    const ini::IniFile defectos(FicheroDefectos());
    const QString fuente = defectos.readString(kSeccion, QStringLiteral("Font"), QStringLiteral("Tahoma"));
    const QString tamano = defectos.readString(kSeccion, QStringLiteral("Size"), QStringLiteral("9"));
    ColorDefecto = defectos.readString(kSeccion, QStringLiteral("Color"), QStringLiteral("clBlack"));
    NegritaDefecto = defectos.readInteger(kSeccion, QStringLiteral("fsBold"), 0) == 1;
    CursivaDefecto = defectos.readInteger(kSeccion, QStringLiteral("fsItalic"), 0) == 1;
    SubrayadoDefecto = defectos.readInteger(kSeccion, QStringLiteral("fsUnderline"), 0) == 1;

    // Only a new article gets the defaults applied to its document. Otherwise the loaded text
    // keeps its own formatting, and only the combos show the defaults.
    if (articuloNuevo) {
        QFont letra(fuente);
        // A size text that is not a positive integer, such as "x" or "0", gives 9 points.
        letra.setPointSize(tamano.toInt() > 0 ? tamano.toInt() : 9);
        letra.setBold(NegritaDefecto);
        letra.setItalic(CursivaDefecto);
        letra.setUnderline(SubrayadoDefecto);
        Editor->document()->setDefaultFont(letra);
        Editor->setCurrentFont(letra);
        // An unreadable colour text falls back to black. The palette's Text colour and the current
        // text colour are both set, so unformatted text and newly typed text both use it.
        const QColor color = TextoAColor(ColorDefecto).value_or(Qt::black);
        QPalette p = Editor->palette();
        p.setColor(QPalette::Text, color);
        Editor->setPalette(p);
        Editor->setTextColor(color);
    }
    // The combos show the stored size text as it is, even a size the list lacks.
    FontName->setCurrentText(fuente);
    FontSize->setCurrentText(tamano);
    FontNameComboDefecto->setCurrentText(fuente);
    FontSizeComboDefecto->setCurrentText(tamano);
}

// Only displays: setCurrentText does not emit textActivated, so refreshing the bar never writes
// back into the text. A format with no explicit family or size leaves those combos as they were.
void TwwRichEditForm::mostrarFormato()
{
    const QTextCharFormat c = Editor->currentCharFormat();
    const QStringList familias = c.fontFamilies().toStringList();
    if (!familias.isEmpty())
        FontName->setCurrentText(familias.first());
    if (c.fontPointSize() > 0)
        FontSize->setCurrentText(QString::number(qRound(c.fontPointSize())));
    // Any weight from Bold upward counts as bold.
    BoldButton->setChecked(c.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(c.fontItalic());
    UnderlineButton->setChecked(c.fontUnderline());
    const Qt::Alignment a = Editor->alignment();
    // Each flag is tested on its own, so justified text leaves all three alignment buttons
    // unchecked.
    LeftAlign->setChecked(a & Qt::AlignLeft);
    CenterAlign->setChecked(a & Qt::AlignHCenter);
    RightAlign->setChecked(a & Qt::AlignRight);
}

void TwwRichEditForm::aplicarFormato(const std::function<void(QTextCharFormat&)>& cambio)
{
    // A fresh format holds only the property that `cambio` sets. Merging it changes that one
    // property of the selection, or of the text typed next, and keeps the rest.
    QTextCharFormat c;
    cambio(c);
    Editor->mergeCurrentCharFormat(c);
    // Focus goes back to the editor after a bar control took it.
    Editor->setFocus();
}

void TwwRichEditForm::alinear(Qt::Alignment a)
{
    Editor->setAlignment(a);
    mostrarFormato();
    Editor->setFocus();
}

// Applies the defaults bar's family and size and the saved default colour to the selection; a size
// that does not parse to a positive number is left out.
void TwwRichEditForm::qvBotonCambiarLetraDefectoClick()
{
    QTextCharFormat c;
    c.setFontFamilies({FontNameComboDefecto->currentText()});
    if (const int p = FontSizeComboDefecto->currentText().toInt(); p > 0)
        c.setFontPointSize(p);
    c.setForeground(TextoAColor(ColorDefecto).value_or(Qt::black));
    // A style the format bar already shows on stays as it is.
    if (NegritaDefecto && !BoldButton->isChecked())
        c.setFontWeight(QFont::Bold);
    if (CursivaDefecto && !ItalicButton->isChecked())
        c.setFontItalic(true);
    if (SubrayadoDefecto && !UnderlineButton->isChecked())
        c.setFontUnderline(true);
    // Styles are only ever added here: a default without bold does not remove bold from the
    // selection.
    Editor->mergeCurrentCharFormat(c);
    mostrarFormato();
    Editor->setFocus();
}

// Saves the format bar's values, not the defaults bar's, after copying them into the defaults bar.
// The defaults held in memory change only once save() has returned without throwing.
void TwwRichEditForm::qvBotonGuardarConfRTFClick()
{
    try {
        FontNameComboDefecto->setCurrentText(FontName->currentText());
        FontSizeComboDefecto->setCurrentText(FontSize->currentText());
        ini::IniFile f(FicheroDefectos());
        f.writeString(kSeccion, QStringLiteral("Font"), FontName->currentText());
        f.writeString(kSeccion, QStringLiteral("Size"), FontSize->currentText());
        // The colour at the cursor, written by name or as "$00BBGGRR".
        const QString color = ColorATexto(Editor->textColor());
        f.writeString(kSeccion, QStringLiteral("Color"), color);
        f.writeInteger(kSeccion, QStringLiteral("fsBold"), BoldButton->isChecked() ? 1 : 0);
        f.writeInteger(kSeccion, QStringLiteral("fsItalic"), ItalicButton->isChecked() ? 1 : 0);
        f.writeInteger(kSeccion, QStringLiteral("fsUnderline"), UnderlineButton->isChecked() ? 1 : 0);
        f.save();
        ColorDefecto = color;
        NegritaDefecto = BoldButton->isChecked();
        CursivaDefecto = ItalicButton->isChecked();
        SubrayadoDefecto = UnderlineButton->isChecked();
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TwwRichEditForm::qvBotonAydaFormaCobroClick()
{
    MostrarMensajeDlg(kDescripcionArticulo, mtInformation, mbOK);
}

// Goes through done(), which accepts without asking.
void TwwRichEditForm::SaveExit1Click()
{
    done(QDialog::Accepted);
}

// Takes the same path as the menu entry.
void TwwRichEditForm::btnAceptarClick()
{
    SaveExit1->trigger();
}

// done() may ask for confirmation and may keep the dialog open.
void TwwRichEditForm::btnCancelarClick()
{
    done(QDialog::Rejected);
}

// Reads the current block's alignment and indents, lets PedirParrafo edit them, and merges the
// result into every block that the cursor or the selection covers.
void TwwRichEditForm::SpeedButton1Click()
{
    const QTextBlockFormat b = Editor->textCursor().blockFormat();
    TParrafoRTF p;
    p.alineacion = b.alignment();
    p.sangriaIzquierda = b.leftMargin();
    p.sangriaDerecha = b.rightMargin();
    p.sangriaPrimeraLinea = b.textIndent();
    if (!PedirParrafo(this, p))
        return;
    QTextBlockFormat n;
    n.setAlignment(p.alineacion);
    n.setLeftMargin(p.sangriaIzquierda);
    n.setRightMargin(p.sangriaDerecha);
    n.setTextIndent(p.sangriaPrimeraLinea);
    Editor->textCursor().mergeBlockFormat(n);
    mostrarFormato();
}

// Every close ends here, including Escape and the window's close button, because QDialog routes
// reject through done. Accept closes as accepted, and so does any close while SinConfirmacion is
// set.
void TwwRichEditForm::done(int r)
{
    if (r == QDialog::Accepted || SinConfirmacion) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    // A cancel with unsaved edits in editable text asks first: Yes closes as accepted, No closes
    // as rejected, and Cancel or any other answer leaves the dialog open.
    if (Editor->document()->isModified() && !Editor->isReadOnly()) {
        switch (MensajeDlg(QStringLiteral("¿Confirma los Cambios?"), mtConfirmation, mbYesNoCancel)) {
        case mrYes:
            QDialog::done(QDialog::Accepted);
            return;
        case mrNo:
            QDialog::done(QDialog::Rejected);
            return;
        default:
            return; // stays open
        }
    }
    // Unchanged or read-only text closes as rejected without asking.
    QDialog::done(QDialog::Rejected);
}

// Shows the editor modally on `html`. `html` is replaced by the edited HTML only when the dialog
// ends accepted, and the return value says whether that happened.
bool EditarTextoRico(QWidget* padre, QString& html, bool soloLectura)
{
    TwwRichEditForm f(padre);
    f.setTextoRico(html);
    f.setSoloLectura(soloLectura);
    if (f.exec() != QDialog::Accepted)
        return false;
    html = f.TextoRico();
    return true;
}
