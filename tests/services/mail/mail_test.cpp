/*
 * Drives the mail windows end to end against local test servers: the e-mail manager, its set-up
 * and SMTP authentication windows, the message editor and the advanced options window. The fixture
 * points the user configuration at a temporary directory and sets the default network times to {3,
 * 5}. mailIni writes Mail.ini before a window reads it, and a shared TConfiguracionCorreo carries
 * the accounts between windows. GuionDialogos records message boxes: a test calls aceptar before
 * an action that should show one, then checks mostrados and ultimo. Child widgets are looked up by
 * object name through hijo.
 */
#include "NetServers.h"
#include "TestSupport.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/mail/EditorMsgEMail.h"
#include "services/mail/GestorEMail.h"
#include "services/mail/MsgEdtAdvEMail.h"
#include "services/mail/SetupEMail.h"
#include "services/mail/smtpauthEMail.h"
#include "platform/ini/IniFile.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace testsupport;
using dialogos_prueba::GuionDialogos;

namespace {

class Correo : public ::testing::Test {
protected:
    ProgramHome home;
    QTemporaryDir config;
    GuionDialogos guion;
    TConfiguracionCorreo correo; // the site's accounts the windows share

    void SetUp() override
    {
        // Each test reads and writes its user configuration in its own temporary directory. One
        // test later points it elsewhere to read with another user's key.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        net::tiemposRedPorDefecto() = {3, 5};
    }
    // Resetting to an empty value keeps the network times from carrying over into other tests.
    void TearDown() override { net::tiemposRedPorDefecto() = {}; }
    void mailIni(const QList<std::array<const char*, 3>>& valores)
    {
        // Each section, key and value triple is written in order, and the file is saved once at
        // the end.
        ini::IniFile f(home.file(QStringLiteral("Mail.ini")));
        for (const auto& v : valores)
            f.writeString(QLatin1String(v[0]), QLatin1String(v[1]), QString::fromUtf8(v[2]));
        f.save();
    }
    template <class T> static T* hijo(QWidget& w, const char* nombre)
    {
        // A missing child records a failure that names it, but the null pointer is still returned
        // to the caller.
        T* r = w.findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(r, nullptr) << nombre;
        return r;
    }
};

// Builds a multipart message with two text parts and two base64 attachments. Reading it checks
// that the last text part is shown and that both attachments are listed.
QByteArray conAdjuntos(const char* asunto)
{
    return QByteArray("From: central@example.com\nTo: tienda@example.com\nSubject: ") + asunto +
        "\nDate: Tue, 15 Dec 2026 10:20:30 +0100\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\n\n"
        "--XX\nContent-Type: text/plain; charset=utf-8\n\nprimer texto\n"
        "--XX\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"A.PDF\"\n"
        "Content-Transfer-Encoding: base64\n\nUERGIQ==\n"
        "--XX\nContent-Type: text/plain; charset=utf-8\n\nsegundo texto\n"
        "--XX\nContent-Type: application/zip\nContent-Disposition: attachment; filename=\"B.ZIP\"\n"
        "Content-Transfer-Encoding: base64\n\nUEsFBg==\n--XX--\n";
}

} // namespace

TEST_F(Correo, ManagerCreationReadsTheSettings)
{
    mailIni({{"Smtp", "ServerName", "smtp.tienda.es"},
             {"Email", "PieMensaje2", "Segundo pie"},
             {"Email", "DireccionReenvio", "reenvio@tienda.es"}});
    TFormEmail email(correo);
    EXPECT_EQ(email.objectName(), QStringLiteral("FrmEmail"));
    EXPECT_EQ(hijo<QPushButton>(email, "pnlServerName")->text(), QStringLiteral("smtp.tienda.es"));
    // The body memo starts as 32 lines: an empty first line, the second footer from PieMensaje2 at
    // index 3 and a single space at the end.
    const QStringList memo = hijo<QPlainTextEdit>(email, "Memo1")->toPlainText().split('\n');
    ASSERT_EQ(memo.size(), 32);
    EXPECT_EQ(memo[0], QString());
    EXPECT_EQ(memo[3], QStringLiteral("Segundo pie"));
    EXPECT_EQ(memo[31], QStringLiteral(" "));
    EXPECT_TRUE(QDir(email.CarpetaAdjuntos()).exists());
    // The forwarding address in the file is not loaded into the shared settings.
    EXPECT_TRUE(correo.DireccionReenvio.isEmpty());
    EXPECT_TRUE(email.FicheroAdjunto.isEmpty());
    EXPECT_FALSE(email.findChild<QAction*>(QStringLiteral("Retrieve"))->isEnabled());

    // A port that is no whole number: said, and the set-up window opens with the stored
    // texts; closed without mending it, there is no manager.
    mailIni({{"Pop3", "ServerPort", "abc"}, {"Pop3", "ServerName", "pop.tienda.es"}});
    // Readies the answer to the conversion error box that the constructor shows before it opens
    // the set-up window.
    guion.aceptar();
    QString visto;
    // The set-up window is modal and blocks inside the constructor. Its checks are therefore
    // queued on a zero timer, which runs once the window's event loop starts.
    QTimer::singleShot(0, [&] {
        auto* setup = qobject_cast<TformSetupEMail*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        visto = hijo<QLineEdit>(*setup, "POPPort")->text() + "|" +
            hijo<QLineEdit>(*setup, "POPServer")->text();
        // Rejecting leaves the bad port in place, so the constructor gives up with
        // ErrorConversion.
        setup->reject();
    });
    EXPECT_THROW(TFormEmail otro(correo), ErrorConversion);
    EXPECT_EQ(visto, QStringLiteral("abc|pop.tienda.es"));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains(QStringLiteral("\"abc\" no es un valor entero válido")));

    // Mended there: the manager is created and the file holds the new port.
    guion.aceptar();
    QTimer::singleShot(0, [&] {
        auto* setup = qobject_cast<TformSetupEMail*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        hijo<QLineEdit>(*setup, "POPPort")->setText(QStringLiteral("1110"));
        // Saving from the set-up window mends the port, and the blocked constructor then goes on
        // to finish.
        setup->BitBtn1Click();
    });
    TFormEmail mendado(correo);
    EXPECT_EQ(correo.Pop3ServerPort, 1110);
    EXPECT_EQ(correo.Pop3ServerName, QStringLiteral("pop.tienda.es"));
}

TEST_F(Correo, SetupWindowSavesAndShowsThePop3Host)
{
    mailIni({{"Pop3", "ServerName", "pop.viejo.es"}, {"Smtp", "ServerPassword", "clave-antigua"}});
    TFormEmail email(correo);
    EXPECT_EQ(correo.SmtpServerPassword, QStringLiteral("clave-antigua"));
    {
        // Scoped so the window is destroyed before the manager and the file are checked.
        TformSetupEMail setup(correo, &email);
        EXPECT_EQ(setup.windowTitle(), QStringLiteral("Configuración"));
        EXPECT_EQ(hijo<QLineEdit>(setup, "POPServer")->text(), QStringLiteral("pop.viejo.es"));
        EXPECT_EQ(hijo<QLineEdit>(setup, "edtPassword")->echoMode(), QLineEdit::Password);
        hijo<QLineEdit>(setup, "POPServer")->setText(QStringLiteral("pop.nuevo.es"));
        // Index 1 of cboAuthType is saved as SMTPAuthenticationType 1.
        hijo<QComboBox>(setup, "cboAuthType")->setCurrentIndex(1);
        // Ports outside 1-65535 are refused with a message and nothing is saved.
        for (const char* malo : {"abc", "0", "65536", ""}) {
            hijo<QLineEdit>(setup, "SMTPPort")->setText(QLatin1String(malo));
            guion.aceptar();
            // Each refused port shows one box and leaves the dialog result Rejected.
            setup.BitBtn1Click();
            EXPECT_EQ(
                guion.ultimo().texto,
                QString("El puerto SMTP «%1» no es válido: escriba un número del 1 al 65535.").arg(malo));
            EXPECT_EQ(setup.result(), QDialog::Rejected) << malo;
        }
        // Nothing was written: the file still holds the old POP3 host.
        EXPECT_EQ(ini::IniFile(home.file(QStringLiteral("Mail.ini"))).readString("Pop3", "ServerName"),
                  QStringLiteral("pop.viejo.es"));
        hijo<QLineEdit>(setup, "SMTPPort")->setText(QStringLiteral("2525"));
        setup.BitBtn1Click();
        EXPECT_EQ(setup.result(), QDialog::Accepted);
    }
    // Saving updates the manager's server button with the new POP3 host.
    EXPECT_EQ(hijo<QPushButton>(email, "pnlServerName")->text(), QStringLiteral("pop.nuevo.es"));
    EXPECT_EQ(correo.SmtpServerPort, 2525);
    EXPECT_EQ(correo.SMTPAuthenticationType, 1);
    ini::IniFile f(home.file(QStringLiteral("Mail.ini")));
    EXPECT_EQ(f.readString("Smtp", "ServerPort"), QStringLiteral("2525"));
    // Once the window saves, the stored password no longer contains the old text as written.
    EXPECT_FALSE(f.readString("Smtp", "ServerPassword").contains(QStringLiteral("clave-antigua")));
    // Four boxes in all, one for each refused port. The accepted save adds none.
    EXPECT_EQ(guion.mostrados().size(), 4u);
}

TEST_F(Correo, AuthenticationWindowEnablesLoginFields)
{
    TformSMTPAuthentication auth;
    auto* tipo = hijo<QComboBox>(auth, "cboAuthType");
    EXPECT_FALSE(hijo<QLineEdit>(auth, "edtAccount")->isEnabled());
    // Index 1 enables the account and password fields and their labels, and index 0 disables them
    // again.
    tipo->setCurrentIndex(1);
    EXPECT_TRUE(hijo<QLineEdit>(auth, "edtAccount")->isEnabled());
    EXPECT_TRUE(hijo<QLabel>(auth, "lbPassword")->isEnabled());
    tipo->setCurrentIndex(0);
    EXPECT_FALSE(hijo<QLineEdit>(auth, "edtPassword")->isEnabled());
}

TEST_F(Correo, EditorAttachmentsAndAdvancedOptions)
{
    TformMessageEditor editor(correo);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Editor de Mensajes Electrónicos"));
    EXPECT_EQ(hijo<QLineEdit>(editor, "edtSubject")->text(), QStringLiteral("Envío informe"));
    EXPECT_TRUE(hijo<QPlainTextEdit>(editor, "Memo1")->toPlainText().isEmpty());
    auto* lista = hijo<QTreeWidget>(editor, "lvFiles");

    QString elegido;
    // The file dialog is replaced by a lambda. While elegido is empty it acts as a cancelled
    // choice and nothing is attached.
    editor.OpenDialog1 = [&] { return elegido; };
    editor.btnAttachmentClick(); // cancelled
    EXPECT_EQ(lista->topLevelItemCount(), 0);
    const QString f = home.file(QStringLiteral("Informe.pdf"));
    // An empty file is created only so the chosen path exists.
    QFile(f).open(QIODevice::WriteOnly);
    elegido = f;
    editor.btnAttachmentClick();
    // Attaching the same file twice gives two rows, because duplicates are not merged.
    editor.btnAttachmentClick();
    ASSERT_EQ(lista->topLevelItemCount(), 2);
    EXPECT_EQ(lista->topLevelItem(0)->text(0), QStringLiteral("Informe.pdf"));
    EXPECT_EQ(lista->topLevelItem(0)->text(1), QStringLiteral("application/pdf"));
    lista->setCurrentItem(lista->topLevelItem(1));
    // Erasing the current row removes it from both the list and IdMsgSend.adjuntos, which stay the
    // same size.
    editor.BtnEraseAttachmentClick();
    EXPECT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_EQ(editor.IdMsgSend.adjuntos.size(), 1);

    TformAdvancedOptions opciones;
    EXPECT_EQ(opciones.windowTitle(), QStringLiteral("Opciones Avanzadas"));
    // Blank header lines are dropped, and the others keep their order.
    opciones.setCabeceras({QStringLiteral("X-Uno: 1"), QString(), QStringLiteral("X-Dos: 2")});
    EXPECT_EQ(opciones.cabeceras(), (QStringList{"X-Uno: 1", "X-Dos: 2"}));
}

TEST_F(Correo, ManualSendFailureKeepsTheEditorAndShowsTheError)
{
    mailIni({{"Smtp", "ServerName", "127.0.0.1"}, {"Smtp", "ServerPort", "1"}});
    TFormEmail email(correo);
    TformMessageEditor editor(correo, &email);
    hijo<QLineEdit>(editor, "edtTo")->setText(QStringLiteral("a@example.com"));
    editor.show();
    guion.aceptar();
    // Port 1 on the local host refuses the connection, so the error box names the host and port,
    // and the editor stays open.
    editor.btnEnviarCorreoClick();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(
        guion.ultimo().texto.contains(QStringLiteral("No se ha podido conectar con el servidor 127.0.0.1:1")))
        << guion.ultimo().texto.toStdString();
    EXPECT_TRUE(editor.isVisible());
}

// One refused send, one box: the editor a person sees says "ATENCION"; an automatic send
// shows nothing and hands the server's words to its caller, which says it once. The server's
// certificate is trusted through SSL_CERT_FILE, as a chain with its own CA sets it.
TEST_F(Correo, ARefusedSendGivesOneBoxWithTheServersWords)
{
    // The sink offers STARTTLS and a size limit of 3000. The small message gets through, and the
    // 20000-byte attachment is refused with a 552 reply.
    SmtpSink sink(SmtpSink::Tls::StartTls, {QStringLiteral("--size"), QStringLiteral("3000")});
    ASSERT_TRUE(sink.ok()) << sink.log().toStdString();
    EntornoCA entorno;
    entorno.poner("SSL_CERT_FILE", sink.caFile());
    const QByteArray puerto = QByteArray::number(sink.port());
    mailIni({{"Smtp", "ServerName", "127.0.0.1"},
             {"Smtp", "ServerPort", puerto.constData()},
             {"Email", "PersonalEmail", "tienda@example.com"}});
    const QString grande = home.file(QStringLiteral("Ventas.zip"));
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'v'));
    }
    ini::IniFile lista(home.file(QStringLiteral("ListaDireccionesEMail.ini")));
    lista.writeString(QStringLiteral("Configuracion"), QStringLiteral("DireccionEMail"),
                      QStringLiteral("central@example.com"));
    lista.save();

    // Trusted by the environment's file: a small message goes.
    {
        TFormEmail email(correo);
        TformMessageEditor editor(correo, &email);
        hijo<QLineEdit>(editor, "edtTo")->setText(QStringLiteral("central@example.com"));
        editor.show();
        editor.btnEnviarCorreoClick();
        // A successful send shows no box.
        EXPECT_TRUE(guion.mostrados().empty()) << guion.ultimo().texto.toStdString();
        EXPECT_EQ(sink.waitForMessages(1).size(), 1) << sink.log().toStdString();
    }
    // By hand, too big: one "ATENCION" with the reply.
    {
        TFormEmail email(correo);
        TformMessageEditor editor(correo, &email);
        hijo<QLineEdit>(editor, "edtTo")->setText(QStringLiteral("central@example.com"));
        // The large file is attached by setting AdjuntoPendiente before btnAttachmentClick.
        editor.AdjuntoPendiente = grande;
        editor.btnAttachmentClick();
        editor.show();
        guion.aceptar();
        editor.btnEnviarCorreoClick();
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_EQ(guion.ultimo().caption, QStringLiteral("ATENCION"));
        EXPECT_TRUE(guion.ultimo().texto.contains(QStringLiteral("552")))
            << guion.ultimo().texto.toStdString();
    }
    // Automatic: no box at all; the caller gets the reply.
    {
        TFormEmail email(correo);
        email.FicheroAdjunto = grande;
        // With FicheroAdjunto and TipoEnvio set, EnviarCorreo sends without the editor.
        email.TipoEnvio = QStringLiteral("XML");
        try {
            // The refusal arrives as net::ErrorRed carrying the server's reply rather than as a
            // box.
            email.EnviarCorreo();
            ADD_FAILURE() << "reported as sent";
        } catch (const net::ErrorRed& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("552"))) << e.message().toStdString();
        }
        EXPECT_EQ(guion.mostrados().size(), 1u); // still the one of the hand send
    }
}

TEST_F(Correo, MailboxListReadSaveDeleteAndPurge)
{
    Pop3Server srv;
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    srv.addMessage(conAdjuntos("primero"));
    srv.addMessage(conAdjuntos("segundo"));
    srv.addMessage(conAdjuntos("tercero"));
    mailIni({{"Pop3", "ServerName", "127.0.0.1"},
             {"Pop3", "ServerPort", QByteArray::number(srv.port()).constData()},
             {"Pop3", "ServerUser", "buzon"},
             {"Pop3", "ServerPassword", "secreto-pop"},
             {"Email", "PieMensaje1", "Pie"}});
    TFormEmail email(correo);
    email.show();
    auto* cabeceras = hijo<QTreeWidget>(email, "lvHeaders");
    auto* estado = hijo<QLabel>(email, "StatusBar1Panel1");
    // Connecting disables the CheckMail action while the session is open.
    email.CheckMailExecute();
    EXPECT_TRUE(email.Conectado());
    EXPECT_EQ(estado->text(), QStringLiteral("Conectado"));
    EXPECT_FALSE(email.findChild<QAction*>(QStringLiteral("CheckMail"))->isEnabled());

    // Fetches the headers into lvHeaders, one row per message in server order, with the subject in
    // column 0 and the date in column 2.
    email.ToolButton12Click();
    ASSERT_EQ(cabeceras->topLevelItemCount(), 3);
    EXPECT_EQ(cabeceras->topLevelItem(1)->text(0), QStringLiteral("segundo"));
    EXPECT_EQ(cabeceras->topLevelItem(1)->text(2), QStringLiteral("15/12/2026"));
    EXPECT_NE(cabeceras->topLevelItem(1)->text(4), QStringLiteral("n/a"));

    // Reading: the last text part wins, followed by two empty lines and the footers.
    cabeceras->setCurrentItem(cabeceras->topLevelItem(1));
    email.RetrieveExecute();
    EXPECT_EQ(hijo<QLabel>(email, "Subject")->text(), QStringLiteral("segundo"));
    const QStringList memo = hijo<QPlainTextEdit>(email, "Memo1")->toPlainText().split('\n');
    EXPECT_EQ(memo.value(0), QStringLiteral("segundo texto"));
    EXPECT_EQ(memo.value(3), QStringLiteral("Pie"));
    auto* partes = hijo<QListWidget>(email, "lvMessageParts");
    // Both attachments are listed, and the attachments panel is shown.
    ASSERT_EQ(partes->count(), 2);
    EXPECT_TRUE(hijo<QWidget>(email, "pnlAttachments")->isVisible());

    // Saving B.ZIP offers B.ZIP and writes its bytes.
    QString ofrecido;
    const QString destino = home.file(QStringLiteral("guardado.zip"));
    // The save dialog receives the suggested name and returns the destination path.
    email.SaveDialog1 = [&](const QString& s) {
        ofrecido = s;
        return destino;
    };
    partes->setCurrentRow(1);
    // Clicking row 1 saves the second attachment under the returned path.
    email.lvMessagePartsClick();
    EXPECT_EQ(ofrecido, QStringLiteral("B.ZIP"));
    QFile g(destino);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), QByteArray("PK\x05\x06"));

    // A mark undone by "Desconectar" deletes nothing.
    cabeceras->setCurrentItem(cabeceras->topLevelItem(0));
    email.DeleteExecute();
    // Disconnecting drops the delete mark, so the server still holds all three messages.
    email.DisconnectExecute();
    EXPECT_FALSE(email.Conectado());
    EXPECT_EQ(srv.storedMessages(), 3);

    // "Limpiar Borrados" removes the marked one and reconnects; the rows stay, and each still
    // reaches its own message although the server renumbered them.
    email.CheckMailExecute();
    cabeceras->setCurrentItem(cabeceras->topLevelItem(0));
    email.DeleteExecute();
    // Purging removes the marked message and reconnects, but the header rows are kept.
    email.PurgeExecute();
    EXPECT_TRUE(email.Conectado());
    EXPECT_EQ(srv.storedMessages(), 2);
    EXPECT_EQ(cabeceras->topLevelItemCount(), 3);
    cabeceras->setCurrentItem(cabeceras->topLevelItem(2));
    // Row 2 still reaches its own message after the server renumbered them.
    email.RetrieveExecute();
    EXPECT_EQ(hijo<QLabel>(email, "Subject")->text(), QStringLiteral("tercero"));
    cabeceras->setCurrentItem(cabeceras->topLevelItem(0));
    // Row 0's message is gone, so retrieving it throws net::ErrorRed without showing any box.
    EXPECT_THROW(email.RetrieveExecute(), net::ErrorRed);
    EXPECT_TRUE(guion.mostrados().empty());
    // Leaving with Esc undoes a mark as closing does.
    cabeceras->setCurrentItem(cabeceras->topLevelItem(2));
    email.DeleteExecute();
    // Rejecting the window disconnects, which drops the new mark, so two messages remain.
    email.reject();
    EXPECT_FALSE(email.Conectado());
    EXPECT_EQ(srv.storedMessages(), 2);
}

TEST_F(Correo, EmptyMailboxAndWrongPassword)
{
    Pop3Server srv;
    ASSERT_TRUE(srv.ok());
    mailIni({{"Pop3", "ServerName", "127.0.0.1"},
             {"Pop3", "ServerPort", QByteArray::number(srv.port()).constData()},
             {"Pop3", "ServerUser", "buzon"},
             {"Pop3", "ServerPassword", "secreto-pop"}});
    TFormEmail email(correo);
    email.CheckMailExecute();
    email.ToolButton12Click();
    // An empty mailbox is reported in the status panel and leaves no header rows.
    EXPECT_EQ(hijo<QLabel>(email, "StatusBar1Panel1")->text(),
              QStringLiteral("No hay mensajes en el servidor"));
    EXPECT_EQ(hijo<QTreeWidget>(email, "lvHeaders")->topLevelItemCount(), 0);

    correo.Pop3ServerPassword = QStringLiteral("otra");
    guion.aceptar();
    // CheckMail stays disabled while connected, so it is enabled by hand for trigger to run it.
    email.findChild<QAction*>(QStringLiteral("CheckMail"))->setEnabled(true);
    email.findChild<QAction*>(QStringLiteral("CheckMail"))->trigger(); // the window shows it
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains(QStringLiteral("rechazado el usuario o la clave")))
        << guion.ultimo().texto.toStdString();
    // The refused login leaves the manager disconnected.
    EXPECT_FALSE(email.Conectado());
}

TEST_F(Correo, UnreadablePasswordIsShownOnceWhenTheAccountIsUsed)
{
    Pop3Server srv;
    ASSERT_TRUE(srv.ok());
    mailIni({{"Pop3", "ServerName", "127.0.0.1"},
             {"Pop3", "ServerPort", QByteArray::number(srv.port()).constData()},
             {"Pop3", "ServerUser", "buzon"},
             {"Pop3", "ServerPassword", CodificarClave(QStringLiteral("secreto-pop")).toUtf8().constData()}});
    QTemporaryDir otroUsuario; // whose key cannot open the stored password
    qputenv("XDG_CONFIG_HOME", otroUsuario.path().toLocal8Bit());
    TFormEmail email(correo);
    EXPECT_TRUE(guion.mostrados().empty()); // not while the manager is only created
    guion.aceptar();
    EXPECT_ANY_THROW(email.CheckMailExecute()); // an empty password is refused
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.startsWith(QStringLiteral("No es posible leer la clave de Pop3")))
        << guion.ultimo().texto.toStdString();
    // A second use fails again but shows no second box, so the unreadable password is reported
    // only once.
    EXPECT_ANY_THROW(email.CheckMailExecute());
    EXPECT_EQ(guion.mostrados().size(), 1u);
}
