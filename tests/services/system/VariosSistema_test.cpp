/*
 * Tests the assorted system helpers: the per-user settings file and its fallback to a machine
 * file, help pages shown in a window or an external program, and leaving a window through IrAtras.
 * Day-range date texts, decimal rounding, the "all" checkbox for a pair of edits, printer
 * selection, version texts and the package table lists are covered too. An EntornoAjustes sets up
 * the folders each test reads and writes, and GuionDialogos records the notices a call shows and
 * answers them as told. Escritorio takes over file URLs so no page opens outside the test, and
 * Host hands IrAtras a container through a HostPrincipal.
 */
#include "EntornoAjustes.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/HostPrincipal.h"
#include "services/system/FormAyuda.h"
#include "services/system/VariosSistema.h"
#include "services/settings/VariosTablas.h"
#include "services/formcontainer/qvFormContainer.h"
#include "platform/ini/IniFile.h"
#include "platform/fb/FbDatabase.h"
#include "platform/fb/FbStatement.h"
#include "platform/fb/FbTransaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// Takes the URLs the desktop would open, so nothing is launched.
class Escritorio : public QObject {
    Q_OBJECT
public:
    Escritorio() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir"); }
    // Removes the handler again so the file scheme is not left pointing at a destroyed object.
    ~Escritorio() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // URLs received, in the order opened. An empty list shows that help stayed inside its own
    // window.
    QList<QUrl> abiertas;
public slots:
    void abrir(const QUrl& url) { abiertas << url; }
};

// Section name used for the per-user settings throughout these tests.
const QString kTPV = QStringLiteral("ConfiguracionTPV");

// --- per-user settings ------------------------------------------------------------------

TEST(ConfiguracionUsuario, LivesInTheDocumentsFolderOrElseTheProgramFolder)
{
    EntornoAjustes entorno;
    // The file name carries the user name that NombreUsuarioWindows returns.
    const QString nombre = "CONFIG_V7SQL_" + NombreUsuarioWindows() + ".INI";
    // With no documents folder yet, the file sits in the program folder.
    EXPECT_EQ(FicheroConfiguracionUsuario(), entorno.programa(nombre));
    const QString documentos = entorno.crearDocumentos();
    EXPECT_EQ(CarpetaMisDocumentos(), documentos);
    // Once the documents folder exists, the same name resolves there instead.
    EXPECT_EQ(FicheroConfiguracionUsuario(), documentos + "/" + nombre);
    GrabarConfiguracion(kTPV, "VerCreditos", "0", false);
    // In a new file, GrabarConfiguracion writes just the section header and the key, each line
    // ended with CRLF.
    EXPECT_EQ(EntornoAjustes::leer(documentos + "/" + nombre), "[ConfiguracionTPV]\r\nVerCreditos=0\r\n");
}

TEST(ConfiguracionUsuario, EmptyOrMissingValuesFallBackToTheMachineFile)
{
    EntornoAjustes entorno;
    // With no value in either file, the result is a null QVariant.
    EXPECT_TRUE(LeerConfiguracion(kTPV, "Navegador", false).isNull()); // nothing anywhere

    // The machine file holds the settings under a section named after the program's registry key
    // path.
    EntornoAjustes::escribir(entorno.maquina(),
                             "[Software\\Quivra Inform\xc3\xa1tica\\Vorlan7 SQL]\r\n"
                             "Navegador=firefox\r\nVerCreditos=dword:00000001\r\n"
                             "Roto=dword:xyz\r\n");
    EXPECT_EQ(LeerConfiguracion(kTPV, "Navegador", false), QVariant(QString("firefox")));
    const QVariant numero = LeerConfiguracion(kTPV, "VerCreditos", false);
    // A dword: value comes back as an Int, here 1 from 00000001.
    EXPECT_EQ(numero.typeId(), QMetaType::Int);
    EXPECT_EQ(numero.toInt(), 1);
    // A dword: value that does not convert reads as null, and so does a key path the machine file
    // lacks.
    EXPECT_TRUE(LeerRegistro(ClaveRegistroV7, "Roto").isNull());
    EXPECT_TRUE(LeerRegistro("\\Software\\Otra", "Navegador").isNull());

    GrabarConfiguracion(kTPV, "Navegador", "", false); // empty: still the fallback
    EXPECT_EQ(LeerConfiguracion(kTPV, "Navegador", false).toString(), "firefox");
    GrabarConfiguracion(kTPV, "Navegador", "chromium", false); // own value wins
    EXPECT_EQ(LeerConfiguracion(kTPV, "Navegador", false).toString(), "chromium");
    // Another section has no value of its own, so it still gets the machine file's.
    EXPECT_EQ(LeerConfiguracion("OtraSeccion", "Navegador", false).toString(), "firefox");
    // The machine file is only read.
    EXPECT_FALSE(EntornoAjustes::leer(entorno.maquina()).contains("chromium"));
}

TEST(ConfiguracionUsuario, ProtectedValuesAreStoredProtected)
{
    EntornoAjustes entorno;
    // Passing true stores the value protected, so the plain text never appears in the file.
    GrabarConfiguracion(kTPV, "Clave", "secreta", true);
    EXPECT_FALSE(EntornoAjustes::leer(FicheroConfiguracionUsuario()).contains("secreta"));
    EXPECT_EQ(LeerConfiguracion(kTPV, "Clave", true).toString(), "secreta");
    // Read without protection, the stored form comes back as it is, not as the secret.
    EXPECT_NE(LeerConfiguracion(kTPV, "Clave", false).toString(), "secreta");
    // A value in the older digit form, stored as plain text, still opens when read as protected:
    // 03009700980099 gives abc.
    GrabarConfiguracion(kTPV, "Vieja", "03009700980099", false);
    EXPECT_EQ(LeerConfiguracion(kTPV, "Vieja", true).toString(), "abc");
}

// --- help -------------------------------------------------------------------------------

TEST(MostrarAyuda, WithoutBrowserSettingShowsThePageInItsWindowAndRecordsIExplore)
{
    EntornoAjustes entorno;
    // An empty browser setting means no external program, so the page is shown in TFormAyuda.
    GrabarConfiguracion(kTPV, "Navegador", "", false);
    QDir().mkpath(entorno.programa("Ayuda"));
    EntornoAjustes::escribir(entorno.programa("Ayuda/hh_start.htm"),
                             "<html><head><title>Inicio</title></head><body><h1>Tramexa</h1>"
                             "<a href=\"otra.htm\">Otra</a></body></html>");
    EntornoAjustes::escribir(entorno.programa("Ayuda/otra.htm"),
                             "<html><head><title>Otra</title></head><body>Segunda</body></html>");
    Escritorio escritorio;
    GuionDialogos guion;
    MostrarAyuda("hh_start.htm");
    // The help window is modal and is found as the active modal widget. The QPointer turns null
    // once the window is deleted.
    QPointer<TFormAyuda> ventana = qobject_cast<TFormAyuda*>(QApplication::activeModalWidget());
    ASSERT_TRUE(ventana);
    EXPECT_TRUE(ventana->isVisible());
    // The title is "Ayuda - " followed by the page's own <title>.
    EXPECT_EQ(ventana->windowTitle(), "Ayuda - Inicio");
    EXPECT_TRUE(ventana->VisorAyuda->toPlainText().contains("Tramexa"));
    // A second page goes to the same window; links stay inside it.
    MostrarAyuda("otra.htm");
    EXPECT_EQ(QApplication::activeModalWidget(), ventana.data());
    EXPECT_EQ(ventana->windowTitle(), "Ayuda - Otra");
    EXPECT_TRUE(escritorio.abiertas.isEmpty());
    // The empty setting is replaced with IExplore in the per-user file.
    EXPECT_EQ(ini::IniFile(FicheroConfiguracionUsuario()).readString(kTPV, "Navegador"), "IExplore");
    ventana->BitBtnCerrar->click();
    // Closing leaves the deletion to a deferred delete, so posted deletions are run before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ventana);
    EXPECT_TRUE(guion.mostrados().empty());
}

// A program folder set up by hand has no "Ayuda": the pages shipped beside the program are
// shown, also when the per-user settings file cannot be written.
TEST(MostrarAyuda, PagesShippedWithTheProgramServeAFolderWithoutThem)
{
    EntornoAjustes entorno;
    // The settings file is a folder: no value can be written there.
    QDir().mkpath(FicheroConfiguracionUsuario());
    const QString instalada = QCoreApplication::applicationDirPath() + "/Ayuda";
    const bool habia = QFileInfo::exists(instalada);
    QDir().mkpath(instalada);
    // The process id in the name keeps runs started at the same time from sharing one page.
    const QString nombre = QStringLiteral("prueba_instalada_%1.htm").arg(QCoreApplication::applicationPid());
    EntornoAjustes::escribir(
        instalada + "/" + nombre,
        "<html><head><title>Instalada</title></head><body>Pagina del programa</body></html>");
    // Removes the page on every exit, early ASSERT returns included, and removes the Ayuda folder
    // only when this test created it.
    struct Limpiar {
        QString carpeta, fichero;
        bool habia;
        ~Limpiar()
        {
            QFile::remove(fichero);
            if (!habia)
                QDir().rmdir(carpeta);
        }
    } limpiar{instalada, instalada + "/" + nombre, habia};
    Escritorio escritorio;
    GuionDialogos guion;
    MostrarAyuda(nombre);
    QPointer<TFormAyuda> ventana = qobject_cast<TFormAyuda*>(QApplication::activeModalWidget());
    ASSERT_TRUE(ventana);
    // The page is found beside the program although the program folder has no Ayuda, and no notice
    // is shown.
    EXPECT_EQ(ventana->windowTitle(), "Ayuda - Instalada");
    EXPECT_TRUE(guion.mostrados().empty());
    // For a page found in neither place, the path given is the one in the program folder.
    EXPECT_EQ(PaginaAyuda("no-existe.htm"), entorno.programa("Ayuda/no-existe.htm"));
    ventana->BitBtnCerrar->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MostrarAyuda, ANamedProgramGetsThePageAsItsOnlyArgument)
{
    EntornoAjustes entorno;
    QDir().mkpath(entorno.programa("Ayuda"));
    // The name holds ';', '$(' and ')', which a shell would split or expand.
    const QString pagina = entorno.programa("Ayuda/repetici.ndeenv.os;$(x).htm");
    EntornoAjustes::escribir(pagina, "<html></html>");
    // "rm" removes the file it is given: proof of the argument, untouched by a shell.
    EntornoAjustes::escribir(entorno.maquina(),
                             "[Software\\Quivra Inform\xc3\xa1tica\\Vorlan7 SQL]\r\n"
                             "Navegador=rm\r\n");
    Escritorio escritorio;
    MostrarAyuda("repetici.ndeenv.os;$(x).htm");
    // The program runs on its own, so the test polls up to 100 times at 50 ms, about 5 s, waiting
    // for the file to go.
    for (int i = 0; i < 100 && QFileInfo::exists(pagina); ++i)
        QThread::msleep(50);
    EXPECT_FALSE(QFileInfo::exists(pagina));
    EXPECT_TRUE(escritorio.abiertas.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FicheroConfiguracionUsuario())); // nothing written
}

TEST(MostrarAyuda, AMissingPageOrBrowserIsToldInANotice)
{
    EntornoAjustes entorno;
    GuionDialogos guion;
    // Answers the two notices this test expects, one per call.
    guion.aceptar(2);
    // Called before the Ayuda folder exists, so the page is missing.
    MostrarAyuda("no_existe.htm");
    QDir().mkpath(entorno.programa("Ayuda"));
    EntornoAjustes::escribir(entorno.programa("Ayuda/hh_start.htm"), "<html></html>");
    GrabarConfiguracion(kTPV, "Navegador", "/no/hay/navegador", false);
    MostrarAyuda("hh_start.htm");
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_EQ(guion.mostrados()[0].titulo, "Error");
    EXPECT_EQ(guion.mostrados()[0].texto,
              "No se encuentra la página de ayuda " + entorno.programa("Ayuda/no_existe.htm"));
    // A browser path that does not exist gives the display notice instead of a missing-page one.
    EXPECT_EQ(guion.mostrados()[1].texto, "No es posible visualizar el fichero de Ayuda ...");
}

TEST(MostrarAyuda, AFailureIsShownAsANotice)
{
    EntornoAjustes entorno;
    QDir().mkpath(entorno.programa("Ayuda"));
    EntornoAjustes::escribir(entorno.programa("Ayuda/hh_start.htm"), "<html></html>");
    // A browser that cannot be started.
    EntornoAjustes::escribir(entorno.maquina(),
                             "[Software\\Quivra Inform\xc3\xa1tica\\Vorlan7 SQL]\r\n"
                             "Navegador=" +
                                 QFile::encodeName(entorno.programa("no-existe/navegador")) + "\r\n");
    GuionDialogos guion;
    guion.aceptar();
    MostrarAyuda("hh_start.htm");
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().titulo, "Error");
    EXPECT_EQ(guion.ultimo().texto, "No es posible visualizar el fichero de Ayuda ...");
}

// --- leaving a window -------------------------------------------------------------------

class Host : public HostPrincipal {
public:
    // Registers itself as it is built. FormContainer then hands back the container it was given.
    explicit Host(TqvFormContainer* c) : contenedor(c) { Registrar(this); }
    TqvFormContainer* FormContainer() override { return contenedor; }
    TqvFormContainer* contenedor;
};

TEST(IrAtras, ClosesAWindowTheContainerDoesNotHold)
{
    QWidget ventana;
    ventana.show();
    // With no host registered, IrAtras just hides the window.
    IrAtras(&ventana);
    EXPECT_FALSE(ventana.isVisible());

    TqvFormContainer contenedor;
    Host host(&contenedor);
    QWidget otra;
    otra.show();
    // A host exists but this window is not in its container, so it is hidden the same way.
    IrAtras(&otra);
    EXPECT_FALSE(otra.isVisible());
}

TEST(IrAtras, TakesAHeldWindowOutAndShowsThePreviousOne)
{
    TqvFormContainer contenedor;
    Host host(&contenedor);
    auto* a = new QWidget;
    auto* b = new QWidget;
    // Gives a the ModoMostrar property, set to 0, before it enters the container.
    a->setProperty("ModoMostrar", 0);
    contenedor.MostrarFormulario(a);
    contenedor.MostrarFormulario(b);
    // Going back from b drops it and shows a, the only entry left in Historial.
    IrAtras(b);
    EXPECT_EQ(contenedor.Historial, QList<QWidget*>({a}));
    EXPECT_EQ(contenedor.FormularioActual(), a);
    EXPECT_EQ(contenedor.FormularioMostrado(), a);
    // Going back from the first window empties the history and leaves nothing shown.
    IrAtras(a);
    EXPECT_TRUE(contenedor.Historial.isEmpty());
    EXPECT_EQ(contenedor.FormularioMostrado(), nullptr);
}

// --- dates and numbers ------------------------------------------------------------------

TEST(FechasDia, MonthFirstWithTheWholeLastSecond)
{
    // Month first with no leading zeros, 3/5/2024 for 5 March. The end of the day adds
    // 23:59:59.999.
    EXPECT_EQ(FechaInicioDia(QDate(2024, 3, 5)), "3/5/2024 00:00:00");
    EXPECT_EQ(FechaFinDia(QDate(2024, 3, 5)), "3/5/2024 23:59:59.999");
    EXPECT_EQ(FechaInicioDia(QDate(2026, 12, 16)), "12/16/2026 00:00:00");
    EXPECT_EQ(FechaFinDia(QDate(2026, 12, 31)), "12/31/2026 23:59:59.999");
}

TEST(FechasDia, TheDayRangeHoldsATicketOfItsLastSecond)
{
    QTemporaryDir dir;
    fb::Database db;
    fb::CreateOptions opciones;
    opciones.forcedWrites = false;
    db.create(dir.filePath("dias.fdb"), opciones);
    db.executeImmediate("CREATE TABLE T (F DATE)");
    fb::Transaction tr(db);
    fb::Statement ins(tr);
    ins.prepare("INSERT INTO T (F) VALUES (:F)");
    // The rows fall just before, at the start, within the last second, and at the start of the
    // next day. Only the middle two belong to 5 March.
    for (const QDateTime& f :
         {QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59, 999)), QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)),
          QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 500)),
          QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0))}) {
        ins.setDateTime("F", f);
        ins.execute();
    }
    tr.commitRetaining();
    // The texts go into the statement as the ticket export writes them (dialect 1 literals).
    fb::Statement sel(tr);
    sel.prepare("SELECT COUNT(*) FROM T WHERE F BETWEEN \"" + FechaInicioDia(QDate(2024, 3, 5)) +
                "\" AND \"" + FechaFinDia(QDate(2024, 3, 5)) + "\"");
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    // Two rows: 00:00:00 and 23:59:59.500 fall in the range, while the rows on 4 and 6 March do
    // not.
    EXPECT_EQ(sel.value(0).toInt(), 2);
    // The cursor is closed before the commit ends the transaction.
    sel.closeCursor();
    tr.commit();
    db.detach();
}

TEST(Redondear, CorrectlyRoundedDecimalHalfAwayFromZero)
{
    // Each case is a value, a count of decimals and the text expected.
    struct Caso {
        double valor;
        int decimales;
        const char* texto;
    } casos[] = {
        {3.14159, 2, "3,14"},    {-1.26, 1, "-1,3"},    {1.2349, 2, "1,23"},
        {2.675, 2, "2,68"},      {1.005, 2, "1,01"},    {-2.5, 0, "-3"},
        {2.5, 0, "3"},           {0.125, 2, "0,13"},    {999.995, 2, "1000"},
        {0.004, 2, "0"},         {-0.004, 2, "0"},      {0.005, 2, "0,01"},
        {0.0, 2, "0"},           {10.0, 2, "10"},       {1234.5, -2, "1200"},
        {0.00012, 5, "0,00012"}, {3.10, 2, "3,1"},      {123456789.125, 2, "123456789,13"},
        {1e20, 2, "1E20"},       {0.1 + 0.2, 2, "0,3"},
    };
    // Rounding is half away from zero on the decimal value as written. 2.675 and 1.005 round up
    // although their doubles lie just below the half, -2.5 goes to -3, and 0.1 + 0.2 gives 0,3.
    // The text uses a decimal comma, drops trailing zeros (3.10 gives 3,1) and writes -0.004 as 0.
    // Negative decimals round to tens or hundreds, so 1234.5 with -2 gives 1200, and 1e20 comes
    // out as 1E20.
    for (const Caso& c : casos)
        EXPECT_EQ(Redondear(c.valor, c.decimales), c.texto) << c.valor << " " << c.decimales;
}

// --- controls ---------------------------------------------------------------------------

TEST(MarcarCheckTodos, TickedBoxGreysOutAndEmptiesItsEdits)
{
    QCheckBox caja("Todos");
    QLineEdit desde("0001"), hasta("0099");
    caja.setChecked(true);
    // Ticked: the box's text goes red, and each given edit is disabled, emptied and painted with
    // the palette's Button colour.
    MarcarCheckTodos(&caja, &desde, &hasta);
    EXPECT_EQ(caja.palette().color(caja.foregroundRole()), QColor(Qt::red));
    for (QLineEdit* e : {&desde, &hasta}) {
        EXPECT_FALSE(e->isEnabled());
        EXPECT_EQ(e->text(), "");
        EXPECT_EQ(e->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    }
    caja.setChecked(false);
    desde.setText("0005");
    // Unticked: the text goes black and the edit is enabled with its text kept and a ToolTipBase
    // background. A null edit is skipped.
    MarcarCheckTodos(&caja, &desde, nullptr);
    EXPECT_EQ(caja.palette().color(caja.foregroundRole()), QColor(Qt::black));
    EXPECT_TRUE(desde.isEnabled());
    EXPECT_EQ(desde.text(), "0005");
    EXPECT_EQ(desde.palette().color(QPalette::Base), QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_FALSE(hasta.isEnabled()); // not given: left alone

    QLineEdit noEsCaja("x");
    // A first argument that is no QCheckBox, or is null, leaves the edit as it was.
    MarcarCheckTodos(&noEsCaja, &desde);
    MarcarCheckTodos(nullptr, &desde);
    EXPECT_TRUE(desde.isEnabled());
}

// --- printers and version ---------------------------------------------------------------

TEST(Impresoras, ChoosingAPrinterNeverTouchesTheMachineDefault)
{
    const QString antes = ImpresoraSeleccionada();
    // Indices -1 and one past the end are out of range and leave the selection alone.
    FijarImpresoraPorDefecto(-1);
    FijarImpresoraPorDefecto(int(ListaImpresoras().size()));
    // The WinIni variant reports false for an index out of range.
    EXPECT_FALSE(FijarImpresoraPorDefectoWinIni(int(ListaImpresoras().size())));
    EXPECT_EQ(ImpresoraSeleccionada(), antes);
    if (!ListaImpresoras().isEmpty()) {
        // With at least one printer, index 0 is accepted and becomes the selected one.
        EXPECT_TRUE(FijarImpresoraPorDefectoWinIni(0));
        EXPECT_EQ(IndiceImpresoraSeleccionada(), 0);
    }
}

TEST(ObtenerInfoVersion, OnlyTheProgramItselfHasVersionTexts)
{
    const QString programa = QCoreApplication::applicationFilePath();
    GuionDialogos guion;
    // The program's FileVersion has four dotted parts.
    EXPECT_EQ(ObtenerInfoVersion(programa, "FileVersion").split('.').size(), 4);
    // Database layout 1.0, then the program's major and minor version.
    const QStringList propia = QString(TRAMEXA_VERSION).split('.');
    // For example, program version 2.3 gives 1.0.2.3.
    EXPECT_EQ(ObtenerInfoVersion(programa, "FileVersion"), "1.0." + propia.at(0) + "." + propia.at(1));
    EXPECT_EQ(ObtenerInfoVersion(programa, "ProductName"), "Tramexa");
    EXPECT_TRUE(guion.mostrados().empty());

    // Answers both notices that the two failing lookups below show.
    guion.aceptar(2);
    // A file with no version information returns empty text and shows a notice.
    EXPECT_EQ(ObtenerInfoVersion("/bin/sh", "FileVersion"), "");
    EXPECT_EQ(guion.ultimo().texto,
              "Lo siento, no hay Información disponible sobre la Versión en este ejecutable. ");
    EXPECT_EQ(ObtenerInfoVersion(programa, "NoExiste"), "");
    EXPECT_EQ(guion.ultimo().texto, "No existe esa información en este ejecutable ");
}

// --- package table lists ----------------------------------------------------------------

TEST(TablasPaquetes, ListsAndPositions)
{
    EXPECT_EQ(TablasArticulos.size(), 12u);
    EXPECT_EQ(TitulosArticulos.size(), 12u);
    EXPECT_EQ(TablasClientes.size(), 6u);
    // TipoTabla gives a 1-based position: TARIFAS is 9th among the article tables and 2nd among
    // the client tables, and a name that is absent gives 0. TablaDeTipo maps back and returns
    // empty past the end.
    EXPECT_EQ(TipoTabla(TablasArticulos, u"TARIFAS"), 9);
    EXPECT_EQ(TipoTabla(TablasClientes, u"TARIFAS"), 2);
    EXPECT_EQ(TablaDeTipo(TablasArticulos, 2), "GRUPOSFAMILIAS");
    EXPECT_EQ(TablaDeTipo(TablasClientes, 2), "TARIFAS");
    EXPECT_EQ(TablaDeTipo(TablasClientes, 7), "");
    EXPECT_EQ(TipoTabla(TablasArticulos, u"CLIENTES"), 0);
    // The 1-based position minus one indexes the titles list.
    EXPECT_EQ(TitulosArticulos[std::size_t(TipoTabla(TablasArticulos, u"ARTICULOS") - 1)],
              QString::fromUtf8("Artículos"));
    EXPECT_EQ(TitulosClientes[3], QStringLiteral("Carteras"));
    EXPECT_EQ(TitulosClientes[4], QStringLiteral("Formas de Pago"));
    EXPECT_EQ(TitulosClientes[0], QString::fromUtf8("Regímenes de IVA"));
    EXPECT_EQ(TablasClientes[5], u"CLIENTES");

    // The Dibal member is the 12th of 13; the rest are the article tables in their order.
    ASSERT_EQ(TablasArticulosZIP.size(), 13u);
    EXPECT_EQ(TipoTabla(TablasArticulosZIP, u"DATOSDIBAL"), 12);
    EXPECT_EQ(TablasArticulosZIP[12], u"FORMATOS");
    // The first 11 ZIP entries match the article tables one for one.
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(TablasArticulosZIP[i], TablasArticulos[i]);
}

} // namespace

#include "VariosSistema_test.moc"
