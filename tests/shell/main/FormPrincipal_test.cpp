// links: tramexa_sitiodemo
// The main window on a head office made for the test: modes and pages, the poll timer around
// failing commands, the countdown, label hover, start-up errors and the windows menu.
#include "EntornoAjustes.h"
#include "services/formcontainer/qvFormContainer.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Espera.h"
#include "services/progress/PantallaProgreso.h"
#include "services/progress/HostPrincipal.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/main/Comandos.h"
#include "shell/main/FormPrincipal.h"
#include "shell/main/ManejadorErrores.h"
#include "services/zip/Zip.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace dialogos_prueba;

namespace {

// Fixture for every TFormPrincipal test. The demo site databases are built once per suite. Each
// test gets a fresh head-office send configuration and a new TSitioPrueba built from its own
// parametros. Tests write settings with ajustar before constructing the window, so the window
// starts from those settings.
class FormPrincipalTest : public ::testing::Test {
protected:
    // entorno_ and rutas_ are raw static pointers shared by every test in the suite and freed in
    // TearDownTestSuite; the site is built with conDatos and escriturasForzadas both off.
    static void SetUpTestSuite()
    {
        entorno_ = new EntornoAjustes;
        sitiodemo::OpcionesSitio o;
        o.conDatos = false;
        o.escriturasForzadas = false;
        rutas_ = new sitiodemo::RutasSitio(
            sitiodemo::crearBasesSitio(entorno_->programa(QStringLiteral("bd")), o));
    }
    static void TearDownTestSuite()
    {
        // Freed in the reverse order of creation.
        delete rutas_;
        delete entorno_;
    }

    void SetUp() override
    {
        // Removing the file first means each test starts from what escribirEnvioTPV writes as a
        // Central site, not from keys an earlier test added with ajustar.
        QFile::remove(FicheroConfiguracionEnvios());
        sitiodemo::escribirEnvioTPV(entorno_->carpetaPrograma(), *rutas_, sitiodemo::TipoSitio::Central,
                                    entorno_->programa(QStringLiteral("intercambio")));
        // Built after the configuration file exists. Tests later change fields of parametros
        // directly and expect the site's commands to see the new values.
        datos_ = std::make_unique<TSitioPrueba>(parametros);
    }
    void TearDown() override
    {
        // The site goes before the configuration file is removed, so the next SetUp finds no file
        // at all.
        datos_.reset();
        QFile::remove(FicheroConfiguracionEnvios());
    }

    // Writes one key under the "Conexion" section and saves at once; each call opens and saves the
    // file again. Values are strings, e.g. "1" for Enviar_FTP or "5" for TiempoComprobacion.
    static void ajustar(const QString& clave, const QString& valor)
    {
        ini::IniFile f(FicheroConfiguracionEnvios());
        f.writeString(QStringLiteral("Conexion"), clave, valor);
        f.save();
    }

    // Resizes to a fixed 1024x768 and shows the widget before grabbing, so the image has a known
    // size and laid-out contents. A failed save is only an EXPECT and does not stop the test.
    static void captura(QWidget& w, const QString& nombre)
    {
        const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(carpeta);
        w.resize(1024, 768);
        w.show();
        EXPECT_TRUE(w.grab().save(carpeta + QLatin1Char('/') + nombre));
    }

    // Arguments holding the single entry "x"; a window built with them runs in store mode, as the
    // first test checks through Contexto.Central.
    static TArgumentosInicio tienda() { return LeerArgumentos({QStringLiteral("x")}); }

    static EntornoAjustes* entorno_;
    static sitiodemo::RutasSitio* rutas_;
    // Default-constructed anew for each test, since gtest builds a new fixture per test.
    TParametrosEnvio parametros;
    std::unique_ptr<TSitioPrueba> datos_;
};

EntornoAjustes* FormPrincipalTest::entorno_ = nullptr;
sitiodemo::RutasSitio* FormPrincipalTest::rutas_ = nullptr;

// Checks both modes. The head-office window lives in its own block so its destruction can be
// checked against HostPrincipal.
TEST_F(FormPrincipalTest, ModesShowTheirPagesAndRegisterTheHost)
{
    {
        GuionDialogos guion;
        // Without start-up arguments the window takes head-office mode and registers itself as the
        // current host.
        TFormPrincipal w(datos_->Contexto);
        EXPECT_EQ(HostPrincipal::Actual(), &w);
        EXPECT_TRUE(datos_->Contexto.Central);
        EXPECT_EQ(w.windowTitle(), "Vorlan7 SQL - Tramexa TPV");
        auto* paginas = w.findChild<QTabWidget*>("PageControlBotones");
        ASSERT_NE(paginas, nullptr);
        EXPECT_EQ(paginas->currentWidget()->objectName(), "TabSheetCENTRAL");
        EXPECT_TRUE(paginas->isTabVisible(0));
        EXPECT_TRUE(paginas->isTabVisible(1));
        EXPECT_EQ(paginas->tabText(0), "   DELEGACION   ");
        EXPECT_EQ(paginas->tabText(1), "   CENTRAL ");
        EXPECT_EQ(w.findChild<QLabel*>("fcLabelModo")->text(), "Central        ");
        EXPECT_EQ(w.findChild<QLabel*>("fcLabelTramexa")->text(), "        Tramexa");
        // The window starts maximized, and a clean start shows no dialog and sets no start-up
        // error.
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(w.ErrorInicio());
        EXPECT_TRUE(guion.mostrados().empty());
        captura(w, "TFormPrincipal_central.png");
    }
    // Destroying the window unregisters it, so no host is left behind.
    EXPECT_EQ(HostPrincipal::Actual(), nullptr);

    GuionDialogos guion;
    // With the store arguments only the first tab stays visible and the TIENDA page is current.
    TFormPrincipal w(datos_->Contexto, tienda());
    EXPECT_FALSE(datos_->Contexto.Central);
    auto* paginas = w.findChild<QTabWidget*>("PageControlBotones");
    EXPECT_EQ(paginas->currentWidget()->objectName(), "TabSheetTIENDA");
    EXPECT_TRUE(paginas->isTabVisible(0));
    EXPECT_FALSE(paginas->isTabVisible(1));
    EXPECT_EQ(w.findChild<QLabel*>("fcLabelModo")->text(), "Delegación        ");
    // The store never polls, whatever its settings say.
    parametros.Enviar_FTP = true;
    EXPECT_FALSE(w.RestaurarComprobacionFTP());
    // RestaurarComprobacionFTP refusing leaves the poll timer stopped.
    EXPECT_FALSE(w.tmrComprobarFTP->isActive());
    captura(w, "TFormPrincipal_tienda.png");
}

TEST_F(FormPrincipalTest, PollTimerComesBackAfterAFailingCommand)
{
    // TiempoComprobacion is in minutes: "5" gives an interval of 5 * 60000 = 300000 ms.
    ajustar("Enviar_FTP", "1");
    ajustar("TiempoComprobacion", "5");
    GuionDialogos guion;
    TFormPrincipal w(datos_->Contexto);
    ASSERT_TRUE(w.tmrComprobarFTP->isActive());
    EXPECT_EQ(w.tmrComprobarFTP->interval(), 5 * 60000);
    // The countdown label is shown whenever polling is on.
    EXPECT_TRUE(w.findChild<QLabel*>("LabelCuentaAtras")->isVisibleTo(&w));

    // Whatever the command, the timer is off while it runs and on again after it failed.
    for (const char* texto : {"fallo de una ventana protegida", "fallo de una orden simple"}) {
        // Queues one acceptance for the error box this pass raises. pendientes() being 0 after the
        // loop proves each failure showed exactly one box.
        guion.aceptar();
        bool activoDurante = true;
        // The command records the timer state from inside, then throws. EjecutarComando catches
        // the exception, shows TFormDialogoAvisoError with its text, and restarts the timer.
        w.EjecutarComando([&] {
            activoDurante = w.tmrComprobarFTP->isActive();
            throw std::runtime_error(texto);
        });
        EXPECT_FALSE(activoDurante);
        EXPECT_TRUE(w.tmrComprobarFTP->isActive()) << texto;
        ASSERT_FALSE(guion.mostrados().empty());
        EXPECT_EQ(guion.ultimo().ventana, "TFormDialogoAvisoError");
        EXPECT_TRUE(guion.ultimo().texto.contains(texto)) << guion.ultimo().texto.toStdString();
    }
    EXPECT_EQ(guion.pendientes(), 0);
}

TEST_F(FormPrincipalTest, CountdownStartsFromTheIntervalAndStopsAtZero)
{
    ajustar("Enviar_FTP", "1");
    ajustar("TiempoComprobacion", "5");
    GuionDialogos guion;
    TFormPrincipal w(datos_->Contexto);
    auto* cuenta = w.findChild<QLabel*>("LabelCuentaAtras");
    // The label shows the full interval as hh:mm:ss: 5 minutes is "00:05:00".
    EXPECT_EQ(cuenta->text(), "00:05:00");
    EXPECT_TRUE(w.TimerCuentaAtras->isActive());
    // Each tick takes one second off: 300 becomes 299, shown as "00:04:59".
    w.TimerCuentaAtrasTimer();
    EXPECT_EQ(cuenta->text(), "00:04:59");
    EXPECT_EQ(w.TiempoRestante(), 299);
    // 300 more ticks take 299 down to -1. The label stops at "00:00:00" while TiempoRestante goes
    // below zero.
    for (int i = 0; i < 300; ++i)
        w.TimerCuentaAtrasTimer();
    EXPECT_EQ(w.TiempoRestante(), -1);
    EXPECT_EQ(cuenta->text(), "00:00:00");
    // Restarting puts the count back to the full 300 seconds.
    w.ReiniciarCuentaAtras();
    EXPECT_EQ(cuenta->text(), "00:05:00");
    EXPECT_EQ(cuenta->toolTip(),
              "La próxima comprobación de ficheros en el FTP \r\nse realizará en el tiempo que indique el "
              "contador.");

    // Hiding the countdown hides both labels and stops its timer too.
    w.MostrarCuentaAtras(false);
    EXPECT_FALSE(cuenta->isVisibleTo(&w));
    EXPECT_FALSE(w.findChild<QLabel*>("LabelInfoCuentaAtras")->isVisibleTo(&w));
    EXPECT_FALSE(w.TimerCuentaAtras->isActive());
}

// Enter turns a label blue (0,128,255) with a pointing-hand cursor. Leave restores a colour that
// depends on the label: grey for two of these, black for LabelImportar.
TEST_F(FormPrincipalTest, LabelsLightUpUnderTheMouse)
{
    GuionDialogos guion;
    TFormPrincipal w(datos_->Contexto);
    struct Caso {
        const char* nombre;
        QColor despues;
    } casos[] = {{"LabelImportarArticulos", QColor(128, 128, 128)},
                 {"LabelImportar", QColor(Qt::black)},
                 {"LabelExportarClientes", QColor(128, 128, 128)}};
    for (const Caso& c : casos) {
        auto* l = w.findChild<QLabel*>(c.nombre);
        ASSERT_NE(l, nullptr) << c.nombre;
        // sendEvent delivers synchronously, so the palette can be read straight after.
        QEvent entrar(QEvent::Enter);
        QApplication::sendEvent(l, &entrar);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 128, 255)) << c.nombre;
        EXPECT_EQ(l->cursor().shape(), Qt::PointingHandCursor);
        QEvent salir(QEvent::Leave);
        QApplication::sendEvent(l, &salir);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), c.despues) << c.nombre;
    }
    EXPECT_EQ(
        w.findChild<QLabel*>("LabelImportar")->toolTip(),
        "Importación de datos de la Central a Vorlan7 SQL:\r\n        - Artículos y Precios\r\n        - "
        "Clientes");
}

// A history database path that does not exist, with polling on, makes construction fail softly:
// one error box, a start-up error flag, and no poll.
TEST_F(FormPrincipalTest, StartUpErrorLeavesThePollOffAndSaysWhy)
{
    ajustar("Enviar_FTP", "1");
    ajustar("RutaBDHistorico", entorno_->programa("no-existe/HISTORICO.FDB"));
    GuionDialogos guion;
    // One acceptance, for the single error box the constructor shows.
    guion.aceptar();
    // The application's error counter must rise by exactly one.
    const int antes = ErroresAplicacion();
    TFormPrincipal w(datos_->Contexto);
    EXPECT_TRUE(w.ErrorInicio());
    EXPECT_EQ(ErroresAplicacion(), antes + 1);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().ventana, "TFormDialogoAvisoError");
    EXPECT_EQ(guion.ultimo().titulo,
              "No existe el fichero de la base de datos " + entorno_->programa("no-existe/HISTORICO.FDB"));
    // With the start-up error the poll timer is never started and the countdown stays hidden.
    EXPECT_FALSE(w.tmrComprobarFTP->isActive());
    EXPECT_FALSE(w.findChild<QLabel*>("LabelCuentaAtras")->isVisibleTo(&w));
    const QLabel* panel = w.PanelEstado(0);
    // The panel text may be cut to fit, so the full reason is read from the tooltip when it has
    // one.
    const QString entero = panel->toolTip().isEmpty() ? panel->text() : panel->toolTip();
    EXPECT_TRUE(entero.startsWith("La comprobación de tickets en el FTP está desactivada: "))
        << entero.toStdString();
    // The engine's English text comes after the Spanish one, in parentheses.
    const QString motivo = entero.mid(entero.indexOf(": ") + 2);
    // motivo is everything after the first ": ". It must open with the Spanish text and end with
    // the parenthesised part.
    EXPECT_FALSE(motivo.startsWith('(')) << entero.toStdString();
    EXPECT_TRUE(motivo.contains(" (") && motivo.endsWith(')')) << entero.toStdString();
    // Cut to the panel's width, not to the width a label has before the window is laid out.
    EXPECT_GT(panel->fontMetrics().horizontalAdvance(panel->text()), 400) << panel->text().toStdString();
    captura(w, "TFormPrincipal_error_inicio.png");
}

// The timer's poll against an unreachable server is silent. The button's poll shows a wait window
// and busy state, and ends with one notice.
TEST_F(FormPrincipalTest, ThePollsButtonEndsWithANoticeAndTheTimersPollStaysSilent)
{
    // A server that cannot be reached: the poll fails at once.
    ajustar("Enviar_FTP", "1");
    // An empty server address makes the poll fail at once.
    ajustar("FTP_Direccion", "");
    GuionDialogos guion;
    TFormPrincipal w(datos_->Contexto);
    // Queued before the timer's poll. Since that poll shows nothing, the acceptance is still left
    // for the button's notice.
    guion.aceptar();
    w.ComprobarFTP(); // the timer's
    EXPECT_TRUE(guion.mostrados().empty());
    auto* boton = w.findChild<QPushButton*>("Button1");
    ASSERT_NE(boton, nullptr);
    // The button's poll shows it works (wait window, busy cursor, button off) and ends it
    // before its notice; the timer's opened nothing.
    struct Grabadora : TPantallaProgreso {
        // The progress screen installed before this one. Calls are forwarded to it, and it is put
        // back after the click.
        TPantallaProgreso* real = TPantallaProgreso::Instalada();
        QPushButton* boton = nullptr;
        GuionDialogos* guion = nullptr;
        QStringList pasos;
        void Estado(const QString& a, const QString& b) override
        {
            if (real)
                real->Estado(a, b);
        }
        void TextosEspera(const QString& t, const QString& x) override
        {
            if (real)
                real->TextosEspera(t, x);
        }
        // Records whether the wait cursor is overridden and the button disabled at the moment the
        // wait window opens; the booleans print as 1 or 0.
        void AbrirEspera() override
        {
            const QCursor* c = QApplication::overrideCursor();
            pasos << QString("abre cursor=%1 boton=%2")
                         .arg(c && c->shape() == Qt::WaitCursor)
                         .arg(boton->isEnabled());
            if (real)
                real->AbrirEspera();
        }
        void CerrarEspera() override
        {
            // Records how many notices were shown when the wait window closes; 0 proves it closes
            // before the final notice.
            pasos << QString("cierra avisos=%1").arg(guion->mostrados().size());
            // Title, text and image are taken before the close is passed on, while the window
            // still exists.
            if (FormEspera) {
                titulo = FormEspera->windowTitle() + " / " + FormEspera->PanelInformacion->text();
                espera = FormEspera->grab();
            }
            if (real)
                real->CerrarEspera();
        }
        QString titulo;
        QPixmap espera;
    } grabadora;
    grabadora.boton = boton;
    grabadora.guion = &guion;
    // Installed only around the click, so nothing else sees the recorder.
    TPantallaProgreso::Instalar(&grabadora);
    boton->click();
    TPantallaProgreso::Instalar(grabadora.real);
    EXPECT_EQ(grabadora.pasos, (QStringList{"abre cursor=1 boton=0", "cierra avisos=0"}));
    EXPECT_EQ(grabadora.titulo,
              "Comprobar Tickets FTP / Comprobando los tickets de las tiendas en el FTP ...");
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(carpeta);
    EXPECT_TRUE(grabadora.espera.save(carpeta + QStringLiteral("/TFormEspera_comprobacion_ftp.png")));
    // After the poll the cursor override is gone and the button is enabled again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boton->isEnabled());
    ASSERT_EQ(guion.mostrados().size(), 1u);
    const QString texto = guion.ultimo().titulo + '\n' + guion.ultimo().texto;
    EXPECT_TRUE(texto.contains("Comprobación FTP terminada sin conexión con el servidor"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("No se ha indicado el servidor FTP.")) << texto.toStdString();
}

// Clearing RutaBDV7 makes the history masters command ask about the missing path. Cancelling
// declines the settings and leaves the history database unconnected.
TEST_F(FormPrincipalTest, HistoryMastersWithoutAPathSayWhichIsMissing)
{
    parametros.RutaBDHistorico = rutas_->historico;
    parametros.RutaBDV7.clear();
    GuionDialogos guion;
    guion.cancelar();
    comandos::MantenimientoHistorico(datos_->Contexto, nullptr);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().texto,
              "No se puede abrir los Maestros de Histórico.\r\nFalta la ruta de la base de "
              "datos de gestión (Vorlan7 SQL).\r\nIndíquela en la configuración de envíos.\r\n\r\n¿Desea "
              "abrir ahora la configuración de envíos?");
    EXPECT_FALSE(datos_->Conexiones.IBDBHistorico.connected());
}

// A command whose database cannot be opened says so in one box and opens no window, empty
// with its start button enabled; "Aceptar" opens the configuration instead.
TEST_F(FormPrincipalTest, ACommandWithoutItsDatabaseSaysSoOnceAndOffersTheSettings)
{
    const QString falta = entorno_->programa("no-existe/VORLAN7.FDB");
    ajustar("RutaBDV7", falta);
    GuionDialogos guion;
    TFormPrincipal w(datos_->Contexto);
    // Drops any boxes the constructor recorded, so each count below starts from zero.
    guion.limpiar();
    // Any window that opens is noted and closed at once.
    QStringList abiertas;
    // Every 20 ms, notes and rejects whatever modal dialog is active, so a window opened by a
    // command cannot block the test.
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            abiertas << d->objectName();
            d->reject();
        }
    });
    vigia.start();
    struct Caso {
        const char* nombre;
        // Pointer to the slot under test, called with (w.*c.orden)().
        void (TFormPrincipal::*orden)();
        const char* ventana;
    } casos[] = {
        {"Exportar Artículos y Precios", &TFormPrincipal::ExportarArticulosyPreciosClick,
         "la exportación de artículos y precios"},
        {"Exportar Clientes", &TFormPrincipal::ExportarClientesClick, "la exportación de clientes"},
        {"Actualizar Artículos y Precios", &TFormPrincipal::ActualizarArticulosyPreciosClick,
         "la importación de artículos y precios"},
        {"Actualizar Clientes", &TFormPrincipal::LabelImportarClientesClick, "la importación de clientes"},
        {"Exportar Cierre de Tienda", &TFormPrincipal::ExportarCierredeTienda1Click,
         "la exportación de ventas"},
        {"Generar Albaranes", &TFormPrincipal::GenerarAlbaranes1Click, "la generación de albaranes"},
        {"Maestros de Histórico", &TFormPrincipal::Historico1Click, "los Maestros de Histórico"},
    };
    // For each command, cancelling the question must give exactly one TFormConfirmarProceso naming
    // the command's window and the missing file. No window may open and no Vorlan7 connection may
    // be made.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        guion.limpiar();
        guion.cancelar();
        (w.*c.orden)();
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_EQ(guion.ultimo().ventana, "TFormConfirmarProceso");
        EXPECT_EQ(
            guion.ultimo().texto,
            QString("No se puede abrir %1.\r\nNo existe el fichero de la base de datos %2.\r\nCompruebe "
                    "la ruta de la base de datos en la configuración de envíos.\r\n\r\n¿Desea abrir "
                    "ahora la configuración de envíos?")
                .arg(c.ventana, falta));
        EXPECT_TRUE(abiertas.isEmpty()) << abiertas.join(' ').toStdString();
        EXPECT_FALSE(datos_->Conexiones.IBDBVorlan7SQL.connected());
    }
    // "Aceptar": the configuration window opens, where the path is mended.
    guion.limpiar();
    // Accepting opens the send configuration; vigia records and closes it.
    guion.aceptar();
    w.ExportarClientesClick();
    EXPECT_EQ(abiertas, QStringList{"FormConfiguracionEnvios"});
    EXPECT_EQ(guion.pendientes(), 0);
    // The history database missing too: the question, then the window, no second box.
    parametros.RutaBDHistorico = entorno_->programa("no-existe/HISTORICO.FDB");
    abiertas.clear();
    guion.limpiar();
    guion.aceptar();
    w.ExportarClientesClick();
    // With both paths missing there is still only one box before the configuration opens.
    EXPECT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(abiertas, QStringList{"FormConfiguracionEnvios"});
}

TEST_F(FormPrincipalTest, WindowsMenuListsHeldWindowsAndClosesThem)
{
    GuionDialogos guion;
    TFormPrincipal w(datos_->Contexto);
    TqvFormContainer* c = w.FormContainer();
    // Rebuilds the windows menu with RxVentanasPopup, then lists each action's text, with
    // separators as "-".
    auto entradas = [&] {
        w.RxVentanasPopup();
        QStringList t;
        for (QAction* a : w.RxVentanas->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    // With no held windows the menu has only a separator and the close-all entry.
    EXPECT_EQ(entradas(), QStringList({"-", "Cerrar Ventanas Abiertas"}));
    // Close-all with nothing held must show nothing and change nothing.
    w.VentanaMenuClick(w.RxVentanas->actions().last()); // nothing held: nothing happens

    auto* a = new QWidget;
    a->setWindowTitle("Primera");
    auto* b = new QWidget;
    b->setWindowTitle("Segunda");
    c->MostrarFormulario(a);
    c->MostrarFormulario(b);
    // Held windows are listed in the order shown, numbered from 0 with an & mnemonic.
    EXPECT_EQ(entradas(), QStringList({"&0 Primera", "&1 Segunda", "-", "Cerrar Ventanas Abiertas"}));
    // Choosing a window's entry makes that window current.
    w.VentanaMenuClick(w.RxVentanas->actions().at(0));
    EXPECT_EQ(c->FormularioActual(), a);
    // The last entry closes every held window and clears the history, without asking.
    w.VentanaMenuClick(w.RxVentanas->actions().last());
    EXPECT_EQ(c->NumeroFormularios(), 0);
    EXPECT_TRUE(c->Historial.isEmpty());
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST(ManejadorErrores, ZipErrorsWithoutTheirOwnHandlerGoToTheWarningBox)
{
    // InstalarAvisosAplicacion sets AvisoZipSinManejador. Calling it shows a warning box captioned
    // "Aviso" with only an OK button.
    InstalarAvisosAplicacion();
    GuionDialogos guion;
    guion.aceptar();
    ASSERT_TRUE(AvisoZipSinManejador);
    AvisoZipSinManejador("No se puede abrir el fichero ZIP");
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().caption, "Aviso");
    EXPECT_EQ(guion.ultimo().texto, "No se puede abrir el fichero ZIP");
    EXPECT_EQ(guion.ultimo().tipo, int(mtWarning));
    EXPECT_EQ(guion.ultimo().botones, unsigned(mbOK));
}

} // namespace
