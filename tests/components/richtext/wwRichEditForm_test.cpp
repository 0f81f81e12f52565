// links: tramexa_components_richtext
#include "TestSupport.h"
#include "components/controls/qvBoton.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include "components/richtext/ColoresRTF.h"
#include "components/richtext/wwRichEditForm.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// Writes the given key-value pairs into one section of an INI file and saves it, so settings are
// in place before the form opens.
void escribir(const QString& ruta, const QString& seccion, const QList<std::pair<QString, QString>>& valores)
{
    ini::IniFile f(ruta);
    for (const auto& [k, v] : valores)
        f.writeString(seccion, k, v);
    f.save();
}

// Each test gets a program folder for the INI files the form reads and a script of answers for the
// dialogs it raises; f holds the form under test.
struct EditorRTF : ::testing::Test {
    testsupport::ProgramHome home;
    GuionDialogos guion;
    std::unique_ptr<TwwRichEditForm> f;

    // A new form is built on every call, so settings written since the last call are read again;
    // processing events lets the show finish before the checks.
    void abrir(const QString& html = QStringLiteral("<p>Texto de prueba</p>"))
    {
        f = std::make_unique<TwwRichEditForm>();
        f->setTextoRico(html);
        f->show();
        QApplication::processEvents();
    }
    // Selects the whole document, so format changes made next apply to all of its text.
    void seleccionarTodo()
    {
        QTextCursor c = f->Editor->textCursor();
        c.select(QTextCursor::Document);
        f->Editor->setTextCursor(c);
    }
    // Opens the settings file the form reports, to read back what it saved.
    ini::IniFile defectos() const { return ini::IniFile(f->FicheroDefectos()); }
};

} // namespace

TEST_F(EditorRTF, SinUsuarioRTFValenTahoma9NegroYElFicheroSinNombre)
{
    abrir();
    // With no UsuarioRTF.ini the user is empty, the defaults file has no name suffix, and Tahoma 9
    // in black reaches the default combos and the editor without any dialog.
    EXPECT_EQ(f->Usuario, "");
    EXPECT_EQ(QFileInfo(f->FicheroDefectos()).fileName(), "EscritorioV7SQL.ini");
    EXPECT_EQ(f->FontNameComboDefecto->currentText(), "Tahoma");
    EXPECT_EQ(f->FontSizeComboDefecto->currentText(), "9");
    EXPECT_EQ(f->FontName->currentText(), "Tahoma");
    EXPECT_EQ(f->Editor->document()->defaultFont().family(), "Tahoma");
    EXPECT_EQ(f->Editor->document()->defaultFont().pointSize(), 9);
    EXPECT_EQ(f->Editor->textColor(), QColor(Qt::black));
    EXPECT_EQ(f->ColorDefecto, "clBlack");
    EXPECT_TRUE(guion.mostrados().empty());

    // The picture goes under the build folder named by TRAMEXA_BUILD_DIR.
    const QString carpeta = QString::fromUtf8(qgetenv("TRAMEXA_BUILD_DIR")) + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(f->grab().save(carpeta + "/TwwRichEditForm.png"));
}

TEST_F(EditorRTF, UsuarioDelFicheroSoloComoNombreSimple)
{
    // A plain name is appended to the defaults file name; a value with a path separator, a parent
    // step or a drive falls back to the base file and raises a warning, which the script accepts,
    // and every case keeps the file in the program folder.
    const struct {
        const char* usuario;
        const char* fichero;
        bool aviso;
    } casos[] = {
        {"Ana", "EscritorioV7SQLAna.ini", false},
        {"../otro", "EscritorioV7SQL.ini", true},
        {"a/b", "EscritorioV7SQL.ini", true},
        {"c:\\x", "EscritorioV7SQL.ini", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.usuario);
        escribir(home.file("UsuarioRTF.ini"), "RTF", {{"Usuario", QString::fromUtf8(c.usuario)}});
        if (c.aviso)
            guion.aceptar();
        abrir();
        EXPECT_EQ(QFileInfo(f->FicheroDefectos()).fileName(), QString::fromUtf8(c.fichero));
        EXPECT_EQ(QFileInfo(f->FicheroDefectos()).path(), QDir(home.path()).path());
        // No scripted answer is left over, so the warning appeared in exactly the cases that
        // expect it.
        EXPECT_EQ(guion.pendientes(), 0);
        EXPECT_EQ(f->FontNameComboDefecto->currentText(), "Tahoma");
        guion.limpiar();
    }
}

TEST_F(EditorRTF, GuardarLetraPorDefectoSeEscribeYSeLeeAlAbrirOtraVez)
{
    // User Luis with a new article: the save below goes to Luis's file, and the next open applies
    // the stored font to the text.
    escribir(home.file("UsuarioRTF.ini"), "RTF", {{"Usuario", "Luis"}, {"ArticuloNuevo", "SI"}});
    abrir();
    seleccionarTodo();
    f->FontName->setCurrentText("Courier");
    f->FontSize->setCurrentText("14");
    f->Editor->setTextColor(QColor(255, 0, 0));
    f->BoldButton->setChecked(true);
    f->ItalicButton->setChecked(false);
    f->UnderlineButton->setChecked(false);
    // Saving writes the font, the size, the colour as a name and each style as 1 or 0 to
    // ConfiguracionRTF, and copies them into the default combos and flags.
    f->qvBotonGuardarConfRTFClick();

    const ini::IniFile d = defectos();
    EXPECT_EQ(QFileInfo(d.path()).fileName(), "EscritorioV7SQLLuis.ini");
    EXPECT_EQ(d.readString("ConfiguracionRTF", "Font"), "Courier");
    EXPECT_EQ(d.readString("ConfiguracionRTF", "Size"), "14");
    EXPECT_EQ(d.readString("ConfiguracionRTF", "Color"), "clRed");
    EXPECT_EQ(d.readString("ConfiguracionRTF", "fsBold"), "1");
    EXPECT_EQ(d.readString("ConfiguracionRTF", "fsItalic"), "0");
    EXPECT_EQ(d.readString("ConfiguracionRTF", "fsUnderline"), "0");
    EXPECT_EQ(f->FontNameComboDefecto->currentText(), "Courier");
    EXPECT_EQ(f->FontSizeComboDefecto->currentText(), "14");
    EXPECT_TRUE(f->NegritaDefecto);

    // A new article takes the stored font; an old one keeps its own but the bar shows it.
    abrir();
    EXPECT_EQ(f->Editor->document()->defaultFont().family(), "Courier");
    EXPECT_EQ(f->Editor->document()->defaultFont().pointSize(), 14);
    EXPECT_TRUE(f->Editor->document()->defaultFont().bold());
    EXPECT_EQ(f->Editor->textColor(), QColor(255, 0, 0));
    // Only ArticuloNuevo changes here; the user is still Luis, since the defaults still come from
    // his file.
    escribir(home.file("UsuarioRTF.ini"), "RTF", {{"ArticuloNuevo", "NO"}});
    abrir();
    EXPECT_NE(f->Editor->document()->defaultFont().family(), "Courier");
    EXPECT_EQ(f->FontNameComboDefecto->currentText(), "Courier");
}

TEST_F(EditorRTF, AplicarDaLaLetraPorDefectoALaSeleccion)
{
    // Colour, bold and underline come from the base file and the font and size from the combos;
    // italic is not written and reads as off.
    escribir(home.file("EscritorioV7SQL.ini"), "ConfiguracionRTF",
             {{"Color", "clBlue"}, {"fsBold", "1"}, {"fsUnderline", "1"}});
    abrir("<p>uno dos</p>");
    f->FontNameComboDefecto->setCurrentText("Serif");
    f->FontSizeComboDefecto->setCurrentText("20");
    seleccionarTodo();
    // Applying the defaults formats the current selection, here the whole text.
    f->qvBotonCambiarLetraDefectoClick();
    const QTextCharFormat c = f->Editor->textCursor().charFormat();
    EXPECT_EQ(c.fontFamilies().toStringList().value(0), "Serif");
    EXPECT_EQ(c.fontPointSize(), 20);
    EXPECT_EQ(c.foreground().color(), QColor(0, 0, 255));
    EXPECT_GE(c.fontWeight(), int(QFont::Bold));
    EXPECT_FALSE(c.fontItalic());
    EXPECT_TRUE(c.fontUnderline());
    // The text stays rich text through "Aceptar".
    f->btnAceptarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The accepted text carries the 20 point size as markup, while the plain form has none.
    EXPECT_TRUE(f->TextoRico().contains("font-size:20pt"));
    EXPECT_EQ(f->TextoPlano(), "uno dos");
}

TEST_F(EditorRTF, CerrarConCambiosPreguntaYSinCambiosNo)
{
    // Each answer to the question about changes: Cancel keeps the form open and its result is not
    // checked, No rejects, Yes accepts.
    const struct {
        TModalResult respuesta;
        bool abierta;
        int resultado;
    } casos[] = {{mrCancel, true, -1}, {mrNo, false, QDialog::Rejected}, {mrYes, false, QDialog::Accepted}};
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.respuesta));
        abrir();
        // Typing marks the text as changed, which is what makes closing ask.
        f->Editor->textCursor().insertText("más ");
        guion.responder(c.respuesta);
        f->btnCancelarClick();
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_EQ(guion.ultimo().texto, "¿Confirma los Cambios?");
        EXPECT_EQ(f->isVisible(), c.abierta);
        if (!c.abierta) {
            EXPECT_EQ(f->result(), c.resultado);
        }
        guion.limpiar();
    }
    abrir();
    f->btnCancelarClick(); // unchanged: no question
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);

    abrir();
    // SinConfirmacion accepts changed text without asking.
    f->SinConfirmacion = true;
    f->Editor->textCursor().insertText("x");
    f->btnCancelarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(EditorRTF, ParrafoDelDialogoSeAplicaAlTexto)
{
    abrir();
    // PedirParrafo is a replaceable static hook; the test answers with right alignment and a 12
    // point left indent, and puts the previous hook back right after the click so later tests see
    // the original.
    const auto previo = TwwRichEditForm::PedirParrafo;
    TwwRichEditForm::PedirParrafo = [](QWidget*, TParrafoRTF& p) {
        p.alineacion = Qt::AlignRight;
        p.sangriaIzquierda = 12;
        return true;
    };
    f->SpeedButton1->click();
    TwwRichEditForm::PedirParrafo = previo;
    // The dialog's values reach both the editor and the alignment buttons.
    EXPECT_EQ(f->Editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(f->Editor->textCursor().blockFormat().leftMargin(), 12);
    EXPECT_TRUE(f->RightAlign->isChecked());
}

TEST(ColoresRTF, NombresYNumerosDeLaPlataforma)
{
    // Colour text is read as names in any case, "$" numbers whose lowest byte is red, or plain
    // decimals such as "255" for red; the last three texts give no colour; back to text, a colour
    // with a name gives the name and any other the "$00" number, as 0x112233 written back shows.
    const struct {
        const char* texto;
        std::optional<QColor> color;
        const char* escrito; // ColorATexto of the colour
    } casos[] = {
        {"clBlack", QColor(0, 0, 0), "clBlack"},    {"CLRED", QColor(255, 0, 0), "clRed"},
        {"$00FF0000", QColor(0, 0, 255), "clBlue"}, {"$00332211", QColor(0x11, 0x22, 0x33), "$00332211"},
        {"255", QColor(255, 0, 0), "clRed"},        {"clBtnFace", std::nullopt, nullptr},
        {"$80000005", std::nullopt, nullptr},       {"rojo", std::nullopt, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto color = TextoAColor(QString::fromLatin1(c.texto));
        EXPECT_EQ(color, c.color);
        if (color) {
            EXPECT_EQ(ColorATexto(*color), QString::fromLatin1(c.escrito));
        }
    }
}
