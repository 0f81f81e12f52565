/*
 * Tests how the "Envio_TPV.ini" readers fill a TParametrosEnvio. LeerConfiguracionEnvios reads the
 * full set, while RecargarConfiguracionEnvios and LeerConfiguracionEnviosInicio each read their
 * own share and return the check interval when the file is there. The helpers for the interval,
 * the last send date, the FTP store folders, the Dibal column list and the date suffix are checked
 * as well. The password helpers are tried on both stored forms, the older digit string and the
 * per-user protected form. The fixture writes the file's bytes straight into the program folder
 * before each read.
 */
#include "EntornoAjustes.h"
#include "services/settings/ParametrosEnvio.h"
#include "platform/ini/IniFile.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class ParametrosEnvioTest : public ::testing::Test {
protected:
    // Replaces "Envio_TPV.ini" in the program folder with these exact bytes.
    void escribirEnvio(const QByteArray& texto)
    {
        EntornoAjustes::escribir(entorno.programa("Envio_TPV.ini"), texto);
    }
    EntornoAjustes entorno;
    TParametrosEnvio parametros;
};

TEST_F(ParametrosEnvioTest, MissingKeysAndUnconvertibleValuesReadAsTheirDefaults)
{
    escribirEnvio("[Conexion]\r\nRutaBDV7=/datos/V7.fdb\r\nEnviar_FTP=2\r\nEnviar_Email=abc\r\n"
                  "TiempoComprobacion=abc\r\nFechaUltimoEnvio=ayer\r\nFTP_Carpeta=tienda01\r\n");
    LeerConfiguracionEnvios(parametros);
    const TParametrosEnvio& p = parametros;
    EXPECT_EQ(p.RutaBDV7, "/datos/V7.fdb");
    EXPECT_EQ(p.RutaBDHistorico, "");
    // Sufijo_Fecha is absent from the file and defaults to true.
    EXPECT_TRUE(p.Sufijo_Fecha);
    // Enviar_FTP=2 reads as true and Enviar_Email=abc as false. A nonzero number such as 2 is on,
    // and text that is no number is off.
    EXPECT_TRUE(p.Enviar_FTP);
    EXPECT_FALSE(p.Enviar_Email);
    EXPECT_FALSE(p.Generar_Fichero_CSV_DIBAL);
    EXPECT_EQ(p.FTP_Carpeta, "tienda01");
    EXPECT_EQ(p.FTP_Clave, "");
    // The zip name is built from the program folder, "Envio_TPV_", today's date as dd-MM-yyyy and
    // ".zip", for example Envio_TPV_05-03-2026.zip.
    EXPECT_EQ(p.NombreFicheroZIP,
              entorno.programa("Envio_TPV_") + QDate::currentDate().toString("dd-MM-yyyy") + ".zip");
    // No '/' follows the program folder, so the zip sits directly in it, not in a subfolder.
    EXPECT_FALSE(p.NombreFicheroZIP.mid(entorno.carpetaPrograma().size() + 1).contains('/'));
    EXPECT_FALSE(p.FechaUltimoEnvio.isValid()); // not read by this reader

    const ini::IniFile f(FicheroConfiguracionEnvios());
    // The interval "abc" reads as 1 and the date "ayer" as 2000-01-01 00:00:01, the fallbacks for
    // values that do not convert.
    EXPECT_EQ(LeerTiempoComprobacion(f), 1);
    EXPECT_EQ(LeerFechaUltimoEnvio(f), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)));
}

TEST_F(ParametrosEnvioTest, MissingFileChangesNothing)
{
    parametros.RutaBDV7 = "anterior";
    LeerConfiguracionEnvios(parametros);
    EXPECT_EQ(parametros.RutaBDV7, "anterior");
    // With no file, both optional readers return no value rather than a default interval.
    EXPECT_FALSE(LeerConfiguracionEnviosInicio(parametros).has_value());
    EXPECT_FALSE(RecargarConfiguracionEnvios(parametros).has_value());
    EXPECT_EQ(parametros.RutaBDV7, "anterior");
}

TEST_F(ParametrosEnvioTest, StartUpAndReloadReadersReadTheirOwnShare)
{
    escribirEnvio("[Conexion]\r\nCodigoTienda=01\r\nFTP_Carpeta=nueva\r\nTiempoComprobacion=5\r\n"
                  "FechaUltimoEnvio=16/12/2026 09:07:00\r\n"
                  "[Bascula_Dibal]\r\nGenerar_Fichero_CSV_DIBAL=1\r\nTarifa=07\r\n");
    parametros.FTP_Carpeta = "vieja";
    // Reload reads CodigoTienda and the interval. It skips FTP_Carpeta, the Dibal flag and the
    // last send date, which stay as they were.
    EXPECT_EQ(RecargarConfiguracionEnvios(parametros), 5);
    EXPECT_EQ(parametros.CodigoTienda, "01");
    EXPECT_EQ(parametros.FTP_Carpeta, "vieja");
    EXPECT_FALSE(parametros.Generar_Fichero_CSV_DIBAL);
    EXPECT_FALSE(parametros.FechaUltimoEnvio.isValid());

    // The start-up reader does take FTP_Carpeta, Tarifa and the date, which is written day first
    // as dd/MM/yyyy HH:mm:ss.
    EXPECT_EQ(LeerConfiguracionEnviosInicio(parametros), 5);
    EXPECT_EQ(parametros.FTP_Carpeta, "nueva");
    EXPECT_EQ(parametros.Tarifa, "07");
    EXPECT_EQ(parametros.FechaUltimoEnvio, QDateTime(QDate(2026, 12, 16), QTime(9, 7)));

    // Whole minutes 1 to 59, whatever was written by hand: never a poll without pause.
    const std::pair<const char*, int> casos[] = {{"0", 1}, {"-3", 1}, {"59", 59}, {"60", 59}, {"600", 59}};
    // Each pair is the text written and the minutes read back. Anything below 1 becomes 1, and
    // anything above 59 becomes 59.
    for (const auto& [escrito, leido] : casos) {
        escribirEnvio(QByteArray("[Conexion]\r\nTiempoComprobacion=") + escrito + "\r\n");
        EXPECT_EQ(RecargarConfiguracionEnvios(parametros), leido) << escrito;
    }
}

TEST_F(ParametrosEnvioTest, LastSendDateUsesOneFixedFormatWhateverTheLocale)
{
    // Keeps the current default locale so it can be restored before any check runs. en_US is set
    // meanwhile so that a locale-dependent format would show in the file.
    const QLocale previo;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ini::IniFile f(FicheroConfiguracionEnvios());
    const QDateTime fecha(QDate(2026, 3, 5), QTime(14, 30, 15));
    GrabarFechaUltimoEnvio(f, fecha);
    f.save();
    QLocale::setDefault(previo);
    // The text is day first with seconds, 05/03/2026 14:30:15 for 5 March, and reading it back
    // gives the same QDateTime.
    EXPECT_TRUE(EntornoAjustes::leer(FicheroConfiguracionEnvios())
                    .contains("FechaUltimoEnvio=05/03/2026 14:30:15\r\n"));
    EXPECT_EQ(LeerFechaUltimoEnvio(ini::IniFile(FicheroConfiguracionEnvios())), fecha);
}

TEST_F(ParametrosEnvioTest, StoreFoldersStopAtTheFirstGapAndSkipProcesados)
{
    // Reading walks Carpeta0, Carpeta1 and so on, stopping at the first missing key. So Carpeta3
    // after a gap is never reached, and a missing Carpeta0 gives no folders, while an empty value
    // still counts as present. The value PROCESADOS is skipped without ending the walk, and a
    // lowercase key name is still found.
    struct Caso {
        QByteArray claves;
        QStringList carpetas;
    } casos[] = {
        {"Carpeta0=T01\r\nCarpeta1=T02\r\nCarpeta3=T04\r\n", {"T01", "T02"}},
        {"Carpeta0=T01\r\nCarpeta1=PROCESADOS\r\nCarpeta2=T03\r\n", {"T01", "T03"}},
        {"carpeta0=procesados\r\n", {"procesados"}}, // the mark is matched exactly
        {"Carpeta1=T02\r\n", {}},
        {"Carpeta0=\r\n", {""}},
    };
    for (const Caso& c : casos) {
        escribirEnvio("[Conexion]\r\n" + c.claves);
        EXPECT_EQ(LeerCarpetasFTP(ini::IniFile(FicheroConfiguracionEnvios())), c.carpetas)
            << c.claves.constData();
    }
    QByteArray muchas = "[Conexion]\r\n";
    for (int n = 0; n <= 25; ++n)
        muchas += "Carpeta" + QByteArray::number(n) + "=T" + QByteArray::number(n) + "\r\n";
    escribirEnvio(muchas);
    const QStringList todas = LeerCarpetasFTP(ini::IniFile(FicheroConfiguracionEnvios()));
    // Carpeta0 to Carpeta25 are all present, but only the first 21, Carpeta0 to Carpeta20, are
    // read.
    ASSERT_EQ(todas.size(), 21);
    EXPECT_EQ(todas.last(), "T20");
}

TEST_F(ParametrosEnvioTest, DibalColumnFlagsFollowTheSelectedList)
{
    QByteArray todas = "[Bascula_Dibal]\r\nGenerar_Fichero_CSV_DIBAL=1\r\n"
                       "[Bascula_Dibal_ListBoxSeleccionados]\r\n";
    // Writes the twelve ColumnasDibal names under keys 0 to 11 in reverse order, so the check
    // below shows that each flag follows the name, not its position in the list.
    for (int i = 0; i < 12; ++i)
        todas += QByteArray::number(i) + "=" + ColumnasDibal[std::size_t(11 - i)] + "\r\n";
    escribirEnvio(todas);
    LeerConfiguracionEnvios(parametros);
    const TParametrosEnvio& p = parametros;
    // Listed in the order of ColumnasDibal, so flags[i] must hold the i-th column name.
    const QString flags[] = {p.ColumnaIdArticulos,  p.ColumnaTextoTicket, p.ColumnaDobleStock,
                             p.ColumnaNombre,       p.ColumnaIva,         p.ColumnaPVP,
                             p.ColumnaFamilia,      p.ColumnaGama,        p.ColumnaMarca,
                             p.ColumnaNombre_Largo, p.ColumnaEAN,         p.ColumnaPartnumber};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(flags[i], ColumnasDibal[std::size_t(i)]);
    // Keys absent from [Bascula_Dibal] read as ";", "00" and "1".
    EXPECT_EQ(p.CampoDelimitador, ";");
    EXPECT_EQ(p.Tarifa, "00");
    EXPECT_EQ(p.LineaInicioFichero, "1");

    // A column taken off the list is empty after the next reading; names match exactly.
    escribirEnvio("[Bascula_Dibal]\r\nGenerar_Fichero_CSV_DIBAL=1\r\nCampoDelimitador=|\r\n"
                  "[Bascula_Dibal_ListBoxSeleccionados]\r\n0=PVP\r\n1=nombre\r\n2=\r\n12=EAN\r\n");
    LeerConfiguracionEnvios(parametros);
    // Only PVP matches. "nombre" differs in case, "2=" is empty and "12=EAN" is not taken, so
    // ColumnaNombre, ColumnaEAN and the unlisted columns are emptied.
    EXPECT_EQ(p.ColumnaPVP, "PVP");
    EXPECT_EQ(p.ColumnaNombre, "");
    EXPECT_EQ(p.ColumnaEAN, "");
    EXPECT_EQ(p.ColumnaIdArticulos, "");
    EXPECT_EQ(p.CampoDelimitador, "|");

    // Switched off: the Dibal values stay as they were.
    escribirEnvio("[Bascula_Dibal]\r\nGenerar_Fichero_CSV_DIBAL=0\r\nCampoDelimitador=#\r\n");
    LeerConfiguracionEnvios(parametros);
    EXPECT_FALSE(p.Generar_Fichero_CSV_DIBAL);
    EXPECT_EQ(p.ColumnaPVP, "PVP");
    // CampoDelimitador=# is ignored while generation is off, so the "|" from the previous read
    // remains.
    EXPECT_EQ(p.CampoDelimitador, "|");
}

TEST_F(ParametrosEnvioTest, OlderDigitFormOfThePassword)
{
    // Each case is a stored digit string, the password it decodes to and whether an error is
    // reported. The strings read as a two-digit count followed by one four-digit code per
    // character: 03 0097 0098 0099 gives abc, 00 gives an empty password, and an empty string
    // gives no error. A count larger than the groups present, or a group naming no character,
    // gives an empty password with an error.
    struct Caso {
        const char* almacenada;
        const char* clave;
        bool error;
    } casos[] = {
        {"03009700980099", "abc", false},
        {"0300970098009912345", "abc", false}, // characters after the n-th group ignored
        {"00", "", false},
        {"0200650241", "A\xc3\xb1", false}, // code 241 is ñ in Windows-1252
        {"0300970098", "", true},           // shorter than it announces
        {"01", "", true},
        {"0109999", "", true}, // no character code
        {"", "", false},
    };
    for (const Caso& c : casos) {
        QString error;
        EXPECT_EQ(DecodificarClave(c.almacenada, &error), QString::fromUtf8(c.clave)) << c.almacenada;
        EXPECT_EQ(!error.isEmpty(), c.error) << c.almacenada;
    }
}

TEST_F(ParametrosEnvioTest, ProtectedPasswordOnlyOpensForTheSameUser)
{
    // An empty password is stored as empty text, not in protected form.
    EXPECT_EQ(CodificarClave(""), "");
    const QString guardada = CodificarClave(QString::fromUtf8("clave ñ"));
    EXPECT_NE(guardada, QString::fromUtf8("clave ñ"));
    EXPECT_EQ(DecodificarClave(guardada), QString::fromUtf8("clave ñ"));

    escribirEnvio("[Conexion]\r\nFTP_Usuario=tienda\r\nFTP_Clave=" + guardada.toLatin1() + "\r\n");
    LeerConfiguracionEnvios(parametros);
    EXPECT_EQ(parametros.FTP_Clave, QString::fromUtf8("clave ñ"));
    EXPECT_EQ(parametros.ErrorClaveEnvios, "");

    // Damaged, plain text, or another user's: empty, and the reason is kept for the user.
    QString danada = guardada;
    // Flips one character of the protected text, A to B or anything else to A, so the stored value
    // can no longer be opened.
    danada[10] = danada[10] == 'A' ? 'B' : 'A';
    // Both a damaged value and plain text give an empty FTP_Clave and set ErrorClaveEnvios,
    // without throwing.
    for (const QString& mala : {danada, QStringLiteral("secreto")}) {
        escribirEnvio("[Conexion]\r\nFTP_Clave=" + mala.toLatin1() + "\r\n");
        LeerConfiguracionEnvios(parametros);
        EXPECT_EQ(parametros.FTP_Clave, "");
        EXPECT_FALSE(parametros.ErrorClaveEnvios.isEmpty());
    }
    // After switching user, the same stored text cannot be opened. DecodificarClave returns empty
    // and reports why through its error argument.
    entorno.cambiarUsuario();
    QString error;
    EXPECT_EQ(DecodificarClave(guardada, &error), "");
    EXPECT_TRUE(error.startsWith("No es posible leer la clave guardada"));
}

TEST_F(ParametrosEnvioTest, DateSuffixMakesAFileName)
{
    const QDateTime ahora(QDate(2013, 7, 5), QTime(10, 20, 30));
    // The suffix _dd-MM-yyyy_HH_mm_ss is appended after the name, giving _05-07-2013_10_20_30 for
    // this time.
    EXPECT_EQ(AnadirSufijoFecha("Envios_TPV01", ahora), "Envios_TPV01_05-07-2013_10_20_30");
    // An empty name still gets the leading underscore.
    EXPECT_EQ(AnadirSufijoFecha("", QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))), "_31-12-2024_00_00_00");
    // Without a time argument the current time is used, so only the prefix is fixed.
    EXPECT_TRUE(AnadirSufijoFecha("x").startsWith("x_"));
}

} // namespace
