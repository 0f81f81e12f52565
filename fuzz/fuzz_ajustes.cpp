// links: tramexa_services_settings tramexa_ini
// libFuzzer target for the values of the settings files: any bytes, as "Envio_TPV.ini" and as
// "Mail.ini" in the program folder, read into the run's settings and the mail accounts without a
// crash; a stored password reads or says why, and any password stored again reads back equal.
#include "Carpeta.h"
#include "Semillas.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/settings/ParametrosEnvio.h"
#include <QFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The program folder and the user's key live in the scratch folder, never in a real home.
    const QString& base = semillas::carpetaDeTrabajo("fuzz_ajustes");
    qputenv("TRAMEXA_HOME", base.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", base.toLocal8Bit());
    const QByteArray clave = CodificarClave(QStringLiteral("Clave-ñ €")).toLatin1();
    semillas::escribir(
        "envio_tpv.ini",
        "[Conexion]\r\nRutaBDV7=/datos/V7.FDB\r\nCodigoTienda=T01\r\nSufijo_Fecha=0\r\n"
        "Enviar_FTP=1\r\nFTP_Clave=" +
            clave +
            "\r\nClaveBD=0500830069009001090111\r\n"
            "FechaUltimoEnvio=16/12/2026 10:20:30\r\nTiempoComprobacion=-5\r\nCarpeta0=TIENDA01\r\n"
            "Carpeta1=PROCESADOS\r\nCarpeta2=TIENDA02\r\n[Bascula_Dibal]\r\nGenerar_Fichero_CSV_DIBAL=1\r\n"
            "[Bascula_Dibal_ListBoxSeleccionados]\r\n0=IdArticulos\r\n1=PVP\r\n");
    semillas::escribir(
        "mail.ini",
        "[Pop3]\r\nServerName=pop3.example.com\r\nServerPort=995\r\nServerPassword=" + clave +
            "\r\n[Smtp]\r\nServerPort=25x\r\nServerPassword=claro\r\nSMTPAuthenticationType=1\r\n"
            "[Email]\r\nPieMensaje1=Un saludo\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    for (const QString& ruta : {FicheroConfiguracionEnvios(), FicheroMail()}) {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(d), qint64(n));
    }
    // The readers of whole files read from disk: the less used ones on a share of the inputs only.
    const bool todo = n % 8 == 0;
    try {
        TParametrosEnvio parametros;
        if (LeerConfiguracionEnviosInicio(parametros).value_or(1) < 1)
            std::abort();
        if (todo && RecargarConfiguracionEnvios(parametros).value_or(1) < 1)
            std::abort();
        if (todo)
            LeerConfiguracionEnvios(parametros);
        const ini::IniFile f(FicheroConfiguracionEnvios());
        if (LeerFechaUltimoEnvio(f).isNull())
            std::abort();
        const QStringList carpetas = LeerCarpetasFTP(f);
        if (carpetas.size() > MaxCarpetasFTP + 1 || carpetas.contains(QStringLiteral("PROCESADOS")))
            std::abort();
        // Every value as a stored password: read, or empty with the reason given.
        QString primero;
        for (const QString& s : f.sections())
            for (const QString& k : f.keys(s)) {
                const QString v = f.readString(s, k);
                QString error;
                if (DecodificarClave(v, &error).isEmpty() && !v.isEmpty() && error.isEmpty() &&
                    !v.startsWith(QLatin1String("00")))
                    std::abort();
                if (primero.isEmpty())
                    primero = v;
            }
        if (todo && DecodificarClave(CodificarClave(primero)) != primero)
            std::abort();

        TConfiguracionCorreo correo;
        QString pop3, smtp;
        LeerMailIni(correo, pop3, smtp);
        for (const QString& p : {pop3, smtp})
            if (PuertoValido(p) < 0 || PuertoValido(p) > 65535)
                std::abort();
        if (todo)
            try {
                TConfiguracionCorreo otro;
                LeerMailIni(otro);
            } catch (const ErrorConversion&) {
            }
    } catch (const ini::IniError&) {
    }
    return 0;
}
