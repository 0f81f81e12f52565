// links: tramexa_sitiodemo
#include "EntornoAjustes.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/config/ConfiguracionEnvios.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTimer>
#include "MedidaPregunta.h"
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

// Section of the settings file that holds the connection keys.
const QString kConexion = QStringLiteral("Conexion");

// Each test gets a settings environment, scripted dialogs and a site built on parametros. f holds
// the window opened by abrir.
struct Configuracion : ::testing::Test {
    EntornoAjustes entorno;
    GuionDialogos guion;
    TParametrosEnvio parametros;
    TContextoSitio sitio{parametros};
    std::unique_ptr<TFormConfiguracionEnvios> f;
    QString bdV7, bdHistorico;

    Configuracion()
    {
        // Store mode, unless a test switches to head office.
        sitio.Central = false;
        // The paths are checked before saving: two files stand for the databases.
        bdV7 = entorno.programa("V7.fdb");
        bdHistorico = entorno.programa("HISTORICO.fdb");
        EntornoAjustes::escribir(bdV7, "x");
        EntornoAjustes::escribir(bdHistorico, "x");
    }

    QString fichero() const { return entorno.programa("Envio_TPV.ini"); }
    // Each call destroys any previous window and opens a new one loaded with the given paths and
    // store. Events are processed so that visibility checks see the shown window.
    void abrir(const QString& v7 = {}, const QString& historico = {}, const QString& codigo = "0001",
               const QString& nombre = "Tienda 0001")
    {
        f = std::make_unique<TFormConfiguracionEnvios>(sitio, nullptr, nullptr);
        f->CargarConfiguracion(v7, historico, codigo, nombre);
        f->show();
        QApplication::processEvents();
    }
    // Adds each folder through AnadirCarpetaFTP, without the name prompt.
    void carpetas(const QStringList& nombres)
    {
        for (const QString& n : nombres)
            f->AnadirCarpetaFTP(n);
    }
    // Lists each key beginning with Carpeta as key=value, in the order keys() gives them, reading
    // the file again for each value.
    QStringList clavesCarpeta() const
    {
        QStringList r;
        for (const QString& k : ini::IniFile(fichero()).keys(kConexion))
            if (k.startsWith("Carpeta"))
                r << k + "=" + ini::IniFile(fichero()).readString(kConexion, k);
        return r;
    }
};

} // namespace

TEST_F(Configuracion, PrimeraVezSinFicheroYCaptionPorModo)
{
    abrir();
    EXPECT_EQ(f->LabelTexto->text(),
              "Estas opciones se guardan en el fichero: " + FicheroConfiguracionEnvios());
    // The package folder proposed is the program's "XML" folder.
    EXPECT_EQ(f->DirectoryEditFicheroZIP->text(), sys::programFile("XML") + "/");
    // The package name ends with the store code given to abrir, 0001.
    EXPECT_EQ(f->EditNombreFicheroZIP->text(), "Envios_TPV0001");
    EXPECT_TRUE(f->CBSufijoFecha->isChecked()); // the send settings' default
    EXPECT_EQ(f->SpinEditTimerSegundos->value(), 1);
    EXPECT_EQ(f->LabelMinutos->text(), "minuto");
    EXPECT_EQ(f->windowTitle(), "Configuración de Envíos a la Central");
    EXPECT_TRUE(f->TiendaDesde->isVisible());
    // The store's own FTP folder, not the head office's poll.
    EXPECT_TRUE(f->lbledtCarpetaFTP->isVisible());
    EXPECT_FALSE(f->SpinEditTimerSegundos->isVisible());
    EXPECT_FALSE(f->JvTreeViewCarpetasFTP->isVisible());
    // The Dibal settings button follows the CSV checkbox.
    EXPECT_FALSE(f->SpeedButtonConfiguracionDibal->isEnabled());
    f->CheckBoxGenerarFicheroCSVDIBAL->setChecked(true);
    EXPECT_TRUE(f->SpeedButtonConfiguracionDibal->isEnabled());
    f->CheckBoxGenerarFicheroCSVDIBAL->setChecked(false);
    f->SpinEditTimerSegundos->setValue(5);
    EXPECT_EQ(f->LabelMinutos->text(), "minutos");

    f->FilenameEditBDV7->setText(bdV7);
    f->FilenameEditBDHistorico->setText(bdHistorico);
    // Two folders fill the tree before the screenshot, together with a reason text.
    carpetas({"TIENDA01", "TIENDA02"});
    f->MostrarMotivo("No se encuentra el fichero de configuración " + fichero() +
                     ": indique los datos de la tienda.");
    // The window is sized to its hint for the screenshot, and the hint must stay within 1024 by
    // 700.
    f->resize(f->sizeHint());
    // Whole on a 1024x768 screen, title bar and task bar aside.
    EXPECT_LE(f->sizeHint().width(), 1024);
    EXPECT_LE(f->sizeHint().height(), 700);
    const QString carpeta = QString::fromUtf8(qgetenv("TRAMEXA_BUILD_DIR")) + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(f->grab().save(carpeta + "/TFormConfiguracionEnvios.png"));

    // Head office mode takes effect in a new window, which abrir creates.
    sitio.Central = true;
    abrir();
    EXPECT_EQ(f->windowTitle(), "Configuración de Envíos a las tiendas");
    EXPECT_FALSE(f->TiendaDesde->isVisible());
    EXPECT_FALSE(f->LabelTienda->isVisible());
    EXPECT_FALSE(f->lbledtCarpetaFTP->isVisible());
    EXPECT_TRUE(f->SpinEditTimerSegundos->isVisible());
    EXPECT_TRUE(f->JvTreeViewCarpetasFTP->isVisible());
    EXPECT_TRUE(f->grab().save(carpeta + "/TFormConfiguracionEnvios_central.png"));
    // Nothing in this test shows a dialog.
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Configuracion, AceptarGrabaTodoYElCargadorDeAjustesLoLee)
{
    abrir();
    f->FilenameEditBDV7->setText(bdV7);
    f->FilenameEditBDHistorico->setText(bdHistorico);
    // The saved package path joins this folder and the name as /datos/envios/Envios_TPV01.
    f->DirectoryEditFicheroZIP->setText("/datos/envios"); // the separator is added
    f->EditNombreFicheroZIP->setText("Envios_TPV01");
    f->CBSufijoFecha->setChecked(false);
    f->EditEMail->setText("central@example.com");
    f->chkEnviarEmail->setChecked(true);
    f->chkEnviarFTP->setChecked(true);
    f->CheckBoxGenerarFicheroCSVDIBAL->setChecked(true);
    f->lbledtUsuarioFTP->setText("tienda");
    f->lbledtClaveFTP->setText("sécreta 1");
    f->lbledtDireccionFTP->setText("127.0.0.1");
    f->lbledtCarpetaFTP->setText("TIENDA0001");
    f->SpinEditTimerSegundos->setValue(7);
    carpetas({"A", "B"});
    f->BitBtnAceptar->click();
    // No warning is shown, and the dialog closes as accepted.
    EXPECT_TRUE(guion.mostrados().empty());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_FALSE(f->isVisible());

    const ini::IniFile i(fichero());
    // The password is saved, and not empty.
    EXPECT_NE(i.readString(kConexion, "FTP_Clave"), "");
    EXPECT_FALSE(i.readString(kConexion, "FTP_Clave").contains("creta")); // stored protected
    EXPECT_EQ(i.readString(kConexion, "TiempoComprobacion"), "7");
    // LeerTiempoComprobacion and LeerCarpetasFTP read the file back as numbers and a folder list.
    EXPECT_EQ(LeerTiempoComprobacion(i), 7);
    EXPECT_EQ(LeerCarpetasFTP(i), (QStringList{"A", "B"}));

    // The window reloaded the settings; a fresh read gives the same.
    const TParametrosEnvio p = parametros;
    parametros = TParametrosEnvio();
    LeerConfiguracionEnvios(parametros);
    for (const TParametrosEnvio* q : std::initializer_list<const TParametrosEnvio*>{&p, &parametros}) {
        EXPECT_EQ(q->RutaBDV7, bdV7);
        EXPECT_EQ(q->RutaBDHistorico, bdHistorico);
        EXPECT_EQ(q->CodigoTienda, "0001");
        EXPECT_EQ(q->NombreTienda, "Tienda 0001");
        EXPECT_EQ(q->NombreFicheroZIP, "/datos/envios/Envios_TPV01");
        EXPECT_EQ(q->EMail, "central@example.com");
        EXPECT_EQ(q->FTP_Usuario, "tienda");
        EXPECT_EQ(q->FTP_Clave, "sécreta 1");
        EXPECT_EQ(q->FTP_Direccion, "127.0.0.1");
        EXPECT_EQ(q->FTP_Carpeta, "TIENDA0001");
        EXPECT_FALSE(q->Sufijo_Fecha);
        EXPECT_TRUE(q->Enviar_Email);
        EXPECT_TRUE(q->Enviar_FTP);
        EXPECT_TRUE(q->Generar_Fichero_CSV_DIBAL);
    }

    // Opening again shows what was saved.
    abrir();
    EXPECT_EQ(f->DirectoryEditFicheroZIP->text(), "/datos/envios/");
    EXPECT_EQ(f->EditNombreFicheroZIP->text(), "Envios_TPV01");
    EXPECT_FALSE(f->CBSufijoFecha->isChecked());
    // The password saved in protected form shows as typed again.
    EXPECT_EQ(f->lbledtClaveFTP->text(), "sécreta 1");
    EXPECT_EQ(f->lbledtCarpetaFTP->text(), "TIENDA0001");
    EXPECT_EQ(f->TiendaDesde->text(), "0001");
    EXPECT_EQ(f->LabelNombreTienda->text(), "Tienda 0001");
    EXPECT_EQ(f->SpinEditTimerSegundos->value(), 7);
    EXPECT_EQ(f->CarpetasFTP(), (QStringList{"A", "B"}));
    EXPECT_TRUE(f->SpeedButtonConfiguracionDibal->isEnabled());
}

// The store's folder: a name that would leave the FTP account is refused, and the head
// office, which does not show it, leaves the key as it was.
TEST_F(Configuracion, CarpetaFtpDeLaTienda)
{
    // ../CENTRAL is refused with one warning, the window stays open, and no file is written.
    abrir(bdV7, bdHistorico);
    f->lbledtCarpetaFTP->setText("../CENTRAL");
    guion.aceptar();
    f->BitBtnAceptar->click();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.startsWith("El nombre de carpeta \"../CENTRAL\" no es válido"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(QFile::exists(fichero()));
    // The script is cleared, so the next save expects no dialog.
    guion.limpiar();
    f->lbledtCarpetaFTP->setText("TIENDA0001");
    f->BitBtnAceptar->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);

    // Head office hides the field, so the text put there is not saved and FTP_Carpeta keeps
    // TIENDA0001.
    sitio.Central = true;
    abrir();
    f->lbledtCarpetaFTP->setText("OTRA");
    f->BitBtnAceptar->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(ini::IniFile(fichero()).readString(kConexion, "FTP_Carpeta"), "TIENDA0001");
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Configuracion, SinClaveSufijoFechaSeGuardaComoLoLeenLosAjustes)
{
    // A file from before with only the two paths and no Sufijo_Fecha key.
    EntornoAjustes::escribir(fichero(),
                             "[Conexion]\r\nRutaBDV7=" + bdV7.toUtf8() +
                                 "\r\nRutaBDHistorico=" + bdHistorico.toUtf8() + "\r\n");
    abrir();
    // Saving writes Sufijo_Fecha as true, and parametros gets the same.
    f->BitBtnAceptarClick();
    EXPECT_TRUE(ini::IniFile(fichero()).readBool(kConexion, "Sufijo_Fecha", false));
    EXPECT_TRUE(parametros.Sufijo_Fecha);
}

TEST_F(Configuracion, CarpetasRenumeradasSinHuecos)
{
    const struct {
        const char* caso;
        QStringList antes;
        int borrar;      // top-level node to delete, -1 none
        bool procesados; // click its "PROCESADOS" child instead
        QStringList claves;
    } casos[] = {
        {"tres", {"A", "B", "C"}, -1, false, {"Carpeta0=A", "Carpeta1=B", "Carpeta2=C"}},
        {"sin la del medio", {"A", "B", "C"}, 1, false, {"Carpeta0=A", "Carpeta1=C"}},
        {"por su PROCESADOS", {"A", "B", "C"}, 0, true, {"Carpeta0=B", "Carpeta1=C"}},
        {"ninguna", {"A"}, 0, false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A file from before with more folders than now.
        EntornoAjustes::escribir(fichero(),
                                 "[Conexion]\r\nCarpeta0=X\r\nCarpeta1=Y\r\nCarpeta2=Z\r\nCarpeta3=W\r\n");
        abrir(bdV7, bdHistorico);
        // The tree is emptied so that it holds only the case's folders.
        f->JvTreeViewCarpetasFTP->clear();
        carpetas(c.antes);
        // Deleting through a PROCESADOS child removes its whole top-level folder, as in the third
        // case, where A goes.
        if (c.borrar >= 0) {
            QTreeWidgetItem* n = f->JvTreeViewCarpetasFTP->topLevelItem(c.borrar);
            f->JvTreeViewCarpetasFTP->setCurrentItem(c.procesados ? n->child(0) : n);
            f->btnBorrarCarpeta->click();
        }
        // The four old keys give way to Carpeta0 onward for the remaining folders. With none left,
        // no Carpeta key remains.
        f->BitBtnAceptarClick();
        EXPECT_EQ(clavesCarpeta(), c.claves);
    }
    f->JvTreeViewCarpetasFTP->setCurrentItem(nullptr);
    f->btnBorrarCarpeta->click(); // nothing selected: nothing happens
}

TEST_F(Configuracion, NombresDeCarpetaRechazados)
{
    abrir(bdV7, bdHistorico);
    // The window asks for names through a replaceable static function. The real one is kept here
    // and put back at the end.
    const auto previo = TFormConfiguracionEnvios::PedirNombreCarpeta;
    // The real question: wide enough for its title beside the title bar's icon and buttons.
    {
        // medirPregunta runs the real prompt, which must return no name, and measures its title
        // and window widths.
        const auto m = testsupport::medirPregunta([&] { EXPECT_EQ(previo(f.get()), std::nullopt); });
        EXPECT_GT(m.titulo, 0);
        // The window must be at least 112 pixels wider than its title text.
        EXPECT_GE(m.ancho, m.titulo + 4 * 28) << "title " << m.titulo << " in a window of " << m.ancho;
    }
    // Slashes of either kind, a double dot anywhere, a tab and a control character are refused.
    const struct {
        const char* nombre;
        bool valido;
    } casos[] = {{"TIENDA01", true}, {"Tienda 2", true}, {"a/b", false},  {"a\\b", false},
                 {"..", false},      {"x..y", false},    {"x\ty", false}, {"\x01", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(TFormConfiguracionEnvios::NombreCarpetaValido(QString::fromUtf8(c.nombre)), c.valido);
        const QString nombre = QString::fromUtf8(c.nombre);
        // The prompt is replaced by one that returns this name. An invalid name shows one warning,
        // scripted beforehand, and pendientes() of 0 confirms the warning was used.
        TFormConfiguracionEnvios::PedirNombreCarpeta = [nombre](QWidget*) { return std::optional(nombre); };
        if (!c.valido)
            guion.aceptar();
        const int antes = f->JvTreeViewCarpetasFTP->topLevelItemCount();
        f->btnNuevaCarpeta->click();
        EXPECT_EQ(f->JvTreeViewCarpetasFTP->topLevelItemCount(), antes + (c.valido ? 1 : 0));
        EXPECT_EQ(guion.pendientes(), 0);
    }
    EXPECT_EQ(f->CarpetasFTP(), (QStringList{"TIENDA01", "Tienda 2"}));
    // Each new folder gets a PROCESADOS child.
    EXPECT_EQ(f->JvTreeViewCarpetasFTP->topLevelItem(0)->child(0)->text(0), "PROCESADOS");

    // Cancelled or empty: nothing; the 22nd folder is refused (the readers stop at 20).
    TFormConfiguracionEnvios::PedirNombreCarpeta = [](QWidget*) { return std::optional<QString>(); };
    // No name is given, so no folder is added.
    f->btnNuevaCarpeta->click();
    // Adds T2 to T20, which brings the count to 21.
    for (int i = 2; i < 21; ++i)
        f->AnadirCarpetaFTP(QString("T%1").arg(i));
    TFormConfiguracionEnvios::PedirNombreCarpeta = [](QWidget*) { return std::optional<QString>("T21"); };
    guion.aceptar();
    // T21 would be the 22nd folder and is refused with a warning, so the count stays at 21.
    f->btnNuevaCarpeta->click();
    EXPECT_EQ(f->CarpetasFTP().size(), 21);
    EXPECT_EQ(guion.pendientes(), 0);
    // The real prompt is put back for the other tests.
    TFormConfiguracionEnvios::PedirNombreCarpeta = previo;
}

TEST_F(Configuracion, RutasVaciasOInexistentesNoGrabanNada)
{
    // For the missing history file only the start of the message is checked, since the path
    // follows it.
    const struct {
        const char* caso;
        QString v7, historico;
        const char* aviso;
    } casos[] = {
        {"sin V7", "", bdHistorico, "Debe especificar la ruta de la Base de Datos de Vorlan7 SQL"},
        {"sin histórico", bdV7, "", "Debe especificar la ruta de la Base de Datos de Histórico de TPV"},
        {"V7 no existe", "/no/existe/V7.fdb", bdHistorico,
         "No se encuentra la Base de Datos de Vorlan7 SQL:\r\n/no/existe/V7.fdb"},
        {"histórico no existe", bdV7, entorno.programa("otro.fdb"),
         "No se encuentra la Base de Datos de Histórico de TPV:\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case opens a new window with its own paths.
        abrir(c.v7, c.historico);
        guion.aceptar();
        f->BitBtnAceptar->click();
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_TRUE(guion.ultimo().texto.startsWith(QString::fromUtf8(c.aviso)));
        EXPECT_TRUE(f->isVisible());
        // A refused save writes no file.
        EXPECT_FALSE(QFileInfo::exists(fichero()));
        guion.limpiar();
    }
    // Closing with an empty path is refused too.
    guion.aceptar();
    // Cancel with an empty V7 path is refused with the same warning, and the window stays open.
    abrir("", bdHistorico);
    f->BitBtnCancelar->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(guion.ultimo().texto, "Debe especificar la ruta de la Base de Datos de Vorlan7 SQL");
}

TEST_F(Configuracion, ErrorAlGrabarDejaLaVentanaAbierta)
{
    abrir(bdV7, bdHistorico);
    // The file cannot be replaced: a folder stands where it goes.
    QDir().mkpath(fichero());
    guion.aceptar();
    // The write fails, so one message is shown, the window stays open without being accepted, and
    // parametros is not reloaded: RutaBDV7 stays empty.
    f->BitBtnAceptarClick();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(f->isVisible());
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(parametros.RutaBDV7, "");
}

TEST_F(Configuracion, NombreDelPaqueteSoloLetrasDigitosYGuionBajo)
{
    const struct {
        char32_t c;
        bool vale;
    } casos[] = {{'a', true},  {'Z', true},  {'0', true},  {'9', true},   {'_', true},  {'.', false},
                 {'-', false}, {' ', false}, {'/', false}, {U'ñ', false}, {U'é', false}};
    // Only ASCII letters, digits and underscore pass, so ñ and é are refused too.
    for (const auto& c : casos)
        EXPECT_EQ(TFormConfiguracionEnvios::CaracterNombreFichero(QChar(c.c)), c.vale) << char(c.c);
    abrir();
    f->EditNombreFicheroZIP->clear();
    f->EditNombreFicheroZIP->setFocus();
    // Typing "a.b-c /_1" keeps abc_1, and Backspace then removes the 1.
    QTest::keyClicks(f->EditNombreFicheroZIP, "a.b-c /_1");
    QTest::keyClick(f->EditNombreFicheroZIP, Qt::Key_Backspace);
    EXPECT_EQ(f->EditNombreFicheroZIP->text(), "abc_");
    // A pasted text obeys the same rule.
    f->EditNombreFicheroZIP->insert("Envío.zip 2");
    // Inserting "Envío.zip 2" keeps only Envozip2, appended to abc_.
    EXPECT_EQ(f->EditNombreFicheroZIP->text(), "abc_Envozip2");
}

TEST_F(Configuracion, ClaveVisibleSoloConVerClave)
{
    abrir();
    // The password is hidden until chkMostrarClave is checked, and hidden again when it is
    // cleared.
    EXPECT_EQ(f->lbledtClaveFTP->echoMode(), QLineEdit::Password);
    f->chkMostrarClave->setChecked(true);
    EXPECT_EQ(f->lbledtClaveFTP->echoMode(), QLineEdit::Normal);
    f->chkMostrarClave->setChecked(false);
    EXPECT_EQ(f->lbledtClaveFTP->echoMode(), QLineEdit::Password);
}

TEST_F(Configuracion, TiendaElegidaEnElHistorico)
{
    QTemporaryDir carpetaSitio;
    // A head office demo site. Its history database is opened, and a transaction on it is given to
    // the window for the store lookup.
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(
        carpetaSitio.path(), {sitiodemo::TipoSitio::Central, true, false, {}});
    fb::Database db;
    db.attach(rutas.historico);
    fb::Transaction tr(db);
    f = std::make_unique<TFormConfiguracionEnvios>(sitio, nullptr, &tr);
    f->CargarConfiguracion(bdV7, bdHistorico, "", "");
    f->show();
    f->TiendaDesde->setText("0001");
    // ConfirmarCambios looks the code up and fills in the store's name.
    f->TiendaDesde->ConfirmarCambios();
    EXPECT_EQ(f->CodigoTienda, "0001");
    EXPECT_EQ(f->NombreTienda, "Tienda 0001");
    EXPECT_EQ(f->LabelNombreTienda->text(), "Tienda 0001");
    // Saving copies the chosen store into parametros.
    f->BitBtnAceptarClick();
    EXPECT_EQ(parametros.CodigoTienda, "0001");
    EXPECT_EQ(parametros.NombreTienda, "Tienda 0001");
    // f is a fixture member and would outlive tr and db. Resetting it destroys the window while
    // the transaction it was given still exists.
    f.reset();
}

// A first start: both paths typed, the store lookup searches the history database just given;
// a typed store is taken only when that database holds it, and a package folder is required.
TEST_F(Configuracion, TiendaDelHistoricoRecienIndicado)
{
    QTemporaryDir carpetaSitio;
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(
        carpetaSitio.path(), {sitiodemo::TipoSitio::Central, true, false, {}});
    abrir({}, {}, "", "");
    EXPECT_TRUE(f->TiendaDesde->text().isEmpty());
    // Both path fields are typed into and then left with editingFinished, as a user would.
    for (TEditRuta* e : {f->FilenameEditBDV7, f->FilenameEditBDHistorico}) {
        const QString ruta = e == f->FilenameEditBDV7 ? rutas.gestion : rutas.historico;
        EXPECT_FALSE(e->Edit->isReadOnly());
        e->Edit->setFocus();
        QTest::keyClicks(e->Edit, ruta);
        emit e->Edit->editingFinished();
    }
    // The search window lists the stores of that database.
    int filas = -1;
    // The lookup's modal run is replaced: it shows the search, counts the rows found and cancels,
    // so no store is picked.
    TCustomQvDBEditLookup::ejecutarVentana = [&filas](TqvScan& scan) {
        scan.show(); // runs the first search
        filas = 0;
        for (scan.qvQueryScan->first(); !scan.qvQueryScan->eof(); scan.qvQueryScan->next())
            ++filas;
        return int(QDialog::Rejected);
    };
    f->TiendaDesde->AbrirBusqueda(0);
    // Restored, so that later lookups run normally.
    TCustomQvDBEditLookup::ejecutarVentana = nullptr;
    EXPECT_GT(filas, 0);

    const struct {
        const char* tienda;
        const char* carpeta;
        const char* aviso; // nullptr: saved
    } casos[] = {
        {"", "/datos/", "Debe indicar la tienda"},
        {"9999", "/datos/", "La tienda \"9999\" no existe en la Base de Datos de Histórico de TPV"},
        {"0001", "", "Debe especificar la ruta para los ficheros de Envíos"},
        {"0001", "/datos/", nullptr},
    };
    // Each case sets the store and folder and saves. A warning case leaves the window open with no
    // file written, and the last case saves.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tienda);
        f->TiendaDesde->setText(c.tienda);
        f->DirectoryEditFicheroZIP->setText(c.carpeta);
        if (c.aviso)
            guion.aceptar();
        f->BitBtnAceptarClick();
        if (c.aviso) {
            ASSERT_EQ(guion.mostrados().size(), 1u);
            EXPECT_EQ(guion.ultimo().texto, QString::fromUtf8(c.aviso));
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(QFileInfo::exists(fichero()));
            guion.limpiar();
        }
    }
    // Only the last case was accepted.
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(parametros.CodigoTienda, "0001");
    EXPECT_EQ(parametros.NombreTienda, "Tienda 0001");
    EXPECT_EQ(parametros.RutaBDHistorico, rutas.historico);
    // The window is destroyed before carpetaSitio, which holds the databases it was pointed at, is
    // removed.
    f.reset();
}

// A database on a server is typed: it has no file here to check, and it is saved as typed.
TEST_F(Configuracion, RutaEnServidorTecleada)
{
    abrir();
    // These paths point to a server and have no local file. Saving accepts them unchanged, with no
    // warning.
    for (TEditRuta* e : {f->FilenameEditBDV7, f->FilenameEditBDHistorico}) {
        e->Edit->setFocus();
        QTest::keyClicks(e->Edit,
                         e == f->FilenameEditBDV7 ? "127.0.0.1/1:/bd/VORLAN7.FDB"
                                                  : "127.0.0.1/1:/bd/HISTORICO.FDB");
    }
    f->BitBtnAceptarClick();
    EXPECT_TRUE(guion.mostrados().empty());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(parametros.RutaBDV7, "127.0.0.1/1:/bd/VORLAN7.FDB");
    EXPECT_EQ(parametros.RutaBDHistorico, "127.0.0.1/1:/bd/HISTORICO.FDB");
}
