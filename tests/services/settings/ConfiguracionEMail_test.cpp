/*
 * Checks how LeerMailIni and GrabarMailIni move a TConfiguracionCorreo to and from the program
 * folder's "Mail.ini". The cases cover defaults when the file is missing, thirty footer lines,
 * ports typed as text, and passwords that are stored protected and open only for the user who
 * saved them. Each test gets a fresh EntornoAjustes and TConfiguracionCorreo from the fixture.
 * When a test needs a given starting content, it writes the file's raw bytes itself.
 */
#include "EntornoAjustes.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/settings/ParametrosEnvio.h"
#include "platform/ini/IniFile.h"
#include "platform/secure/Proteccion.h"

#include <gtest/gtest.h>

namespace {

class ConfiguracionEMailTest : public ::testing::Test {
protected:
    // Writes these exact bytes, CRLF line ends included, as the whole of "Mail.ini" in the test's
    // program folder.
    void escribirMail(const QByteArray& texto)
    {
        EntornoAjustes::escribir(entorno.programa("Mail.ini"), texto);
    }
    EntornoAjustes entorno;
    TConfiguracionCorreo correo;
};

TEST_F(ConfiguracionEMailTest, MissingFileReadsAsDefaults)
{
    const QStringList pies = LeerMailIni(correo);
    EXPECT_EQ(correo.Pop3ServerName, ServidorPop3PorDefecto);
    EXPECT_EQ(correo.Pop3ServerPort, 110);
    EXPECT_EQ(correo.Pop3ServerUser, "Su_login");
    EXPECT_EQ(correo.Pop3ServerPassword, ClaveCorreoPorDefecto);
    EXPECT_EQ(correo.SmtpServerName, ServidorSmtpPorDefecto);
    EXPECT_EQ(correo.SmtpServerPort, 25);
    EXPECT_EQ(correo.SMTPAuthenticationType, 0);
    EXPECT_EQ(correo.PersonalEmail, EMailPorDefecto);
    EXPECT_EQ(correo.NamePersonalEmail, "Su_Nombre");
    EXPECT_EQ(correo.DireccionReenvio, EMailPorDefecto);
    // With no file, every one of the 30 footer lines reads as a single space, not as an empty
    // string.
    EXPECT_EQ(pies, QStringList(30, " "));
    EXPECT_FALSE(QFile::exists(FicheroMail())); // reading never creates it
}

TEST_F(ConfiguracionEMailTest, ReadsAccountsFooterLinesAndKeepsAForwardingAddressInMemory)
{
    escribirMail("[Pop3]\r\nServerName=pop.tienda.es\r\nServerPort=1110\r\nServerUser=ana\r\n"
                 "ServerPassword=plana\r\n"
                 "[Smtp]\r\nServerName=smtp.tienda.es\r\nServerPort=2525\r\n"
                 "SMTPAuthenticationType=x\r\n"
                 "[Email]\r\nNamePersonalEmail=Ana\r\nDireccionReenvio=otra@tienda.es\r\n"
                 "PieMensaje1=Un saludo\r\nPieMensaje2=\r\nPieMensaje3=Tienda 01\r\n"
                 "PieMensaje31=sobra\r\n");
    // Set before reading: the DireccionReenvio key in the file is not loaded, so the value held in
    // memory survives the read.
    correo.DireccionReenvio = "memoria@tienda.es";
    const QStringList pies = LeerMailIni(correo);
    EXPECT_EQ(correo.Pop3ServerName, "pop.tienda.es");
    EXPECT_EQ(correo.Pop3ServerPort, 1110);
    EXPECT_EQ(correo.Pop3ServerUser, "ana");
    EXPECT_EQ(correo.Pop3ServerPassword, "plana"); // an older file's plain password
    EXPECT_EQ(correo.SmtpServerPort, 2525);
    // The unparsable "x" reads as 0 without any error, unlike a port that is no number.
    EXPECT_EQ(correo.SMTPAuthenticationType, 0);
    EXPECT_EQ(correo.NamePersonalEmail, "Ana");
    EXPECT_EQ(correo.DireccionReenvio, "memoria@tienda.es");
    ASSERT_EQ(pies.size(), 30);
    EXPECT_EQ(pies[0], "Un saludo");
    // PieMensaje2 is empty in the file and comes back as " ", the same filler as an absent line.
    // PieMensaje31 lies past the 30 lines and is dropped.
    EXPECT_EQ(pies[1], " ");
    EXPECT_EQ(pies[2], "Tienda 01");
    EXPECT_EQ(pies.mid(3), QStringList(27, " "));
    EXPECT_EQ(correo.ErrorClaves, "");
}

TEST_F(ConfiguracionEMailTest, TypedPortThatIsNoNumberIsStoredAndFailsTheNextRead)
{
    correo.Pop3ServerName = "pop.tienda.es";
    correo.SmtpServerName = "smtp.tienda.es";
    correo.SmtpServerPassword = "secreta";
    correo.SMTPAuthenticationType = 1;
    // Ports come in as the typed text. "995" parses into Pop3ServerPort, while "abc" leaves
    // SmtpServerPort at its default 25, yet the text "abc" is what gets written.
    GrabarMailIni(correo, "995", "abc");
    EXPECT_EQ(correo.Pop3ServerPort, 995);
    EXPECT_EQ(correo.SmtpServerPort, 25);
    const ini::IniFile f(FicheroMail());
    EXPECT_EQ(f.readString("Smtp", "ServerPort"), "abc");
    EXPECT_EQ(f.readString("Smtp", "SMTPAuthenticationType"), "1");

    TConfiguracionCorreo otro;
    otro.SmtpServerName = "sin tocar";
    try {
        // The stored "abc" makes this read throw ErrorConversion.
        LeerMailIni(otro);
        FAIL() << "a port that is no number fails the read";
    } catch (const ErrorConversion& e) {
        EXPECT_TRUE(e.message().startsWith("\"abc\" no es un valor entero válido"));
    }
    // After the throw, SmtpServerName still holds the caller's value.
    EXPECT_EQ(otro.SmtpServerName, "sin tocar");
}

TEST_F(ConfiguracionEMailTest, SavingProtectsPasswordsAndKeepsTheKeysItDoesNotWrite)
{
    escribirMail("[Pop3]\r\nServerPassword=plana\r\n"
                 "[Email]\r\nNamePersonalEmail=Ana\r\nPieMensaje1=Un saludo\r\n");
    LeerMailIni(correo);
    correo.SmtpServerPassword = QString::fromUtf8("contraseña");
    // Saved empty so the reread below shows that an empty user stays empty instead of turning back
    // into the default.
    correo.Pop3ServerUser = "";
    GrabarMailIni(correo, "110", "25");

    const ini::IniFile f(FicheroMail());
    const QString pop3 = f.readString("Pop3", "ServerPassword");
    EXPECT_TRUE(secure::isProtectedForm(pop3.toLatin1()));
    EXPECT_FALSE(EntornoAjustes::leer(FicheroMail()).contains("plana"));
    EXPECT_EQ(f.readString("Email", "NamePersonalEmail"), "Ana");
    EXPECT_EQ(f.readString("Email", "PieMensaje1"), "Un saludo");
    // ServerPassword keeps its place as the key already in the file, and the keys the save adds
    // follow it.
    EXPECT_EQ(f.keys("Pop3"), QStringList({"ServerPassword", "ServerName", "ServerPort", "ServerUser"}));

    TConfiguracionCorreo leido;
    LeerMailIni(leido);
    EXPECT_EQ(leido.Pop3ServerPassword, "plana");
    EXPECT_EQ(leido.SmtpServerPassword, QString::fromUtf8("contraseña"));
    EXPECT_EQ(leido.Pop3ServerUser, "");

    // Another user cannot open them: empty, with the reason, never the stored text.
    entorno.cambiarUsuario();
    TConfiguracionCorreo ajeno;
    LeerMailIni(ajeno);
    EXPECT_EQ(ajeno.Pop3ServerPassword, "");
    EXPECT_EQ(ajeno.SmtpServerPassword, "");
    // ErrorClaves names each section whose password could not be opened.
    EXPECT_TRUE(ajeno.ErrorClaves.contains("Pop3"));
    EXPECT_TRUE(ajeno.ErrorClaves.contains("Smtp"));
}

TEST_F(ConfiguracionEMailTest, AnEmptyPasswordStaysEmpty)
{
    correo.Pop3ServerPassword = "";
    correo.SmtpServerPassword = "";
    GrabarMailIni(correo, "110", "25");
    const ini::IniFile f(FicheroMail());
    // An empty password is written as an empty value, not in protected form. The "x" default below
    // would only show through if the key were absent.
    EXPECT_TRUE(f.valueExists("Pop3", "ServerPassword"));
    EXPECT_EQ(f.readString("Pop3", "ServerPassword", "x"), "");
    TConfiguracionCorreo leido;
    LeerMailIni(leido);
    EXPECT_EQ(leido.Pop3ServerPassword, "");
}

} // namespace
