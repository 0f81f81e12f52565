// links: tramexa_services_settings tramexa_services_zip tramexa_net
// Every kind of error reads the same in any box or log line: a database error by its code in
// Spanish, the program's own errors by their message, anything else by what().
#include "platform/data/DataError.h"
#include "platform/fb/FbError.h"
#include "platform/ini/IniFile.h"
#include "platform/net/ErrorRed.h"
#include "platform/secure/Proteccion.h"
#include "platform/error/TextosError.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/zip/Zip.h"
#include <gtest/gtest.h>
#include <functional>

TEST(TextoError, EachKindOfError)
{
    // Each case has a label, a lambda that throws one kind of error, and the text TextoError must
    // give for it.
    const struct {
        const char* tipo;
        std::function<void()> lanzar;
        const char* texto;
    } casos[] = {
        {"base de datos con código",
         [] { throw fb::FbError(fb::isc::unavailable, -902, "unavailable database"); },
         "No hay acceso a la Base de Datos\r\nLa base de datos no existe o \r\nel servidor de InterBase está "
         "desactivado."},
        {"base de datos sin código", [] { throw fb::FbError(0, 0, "conexión cerrada"); }, "conexión cerrada"},
        {"datos", [] { throw data::DataError("Campo «PRECIO» no válido"); }, "Campo «PRECIO» no válido"},
        {"ajustes", [] { throw ini::IniError("No se puede leer Envíos.ini", "/x/Envíos.ini"); },
         "No se puede leer Envíos.ini"},
        {"protección", [] { throw secure::SecureError("La clave no se puede leer"); },
         "La clave no se puede leer"},
        {"red", [] { throw net::ErrorRed("No se ha podido conectar con el servidor", 7); },
         "No se ha podido conectar con el servidor"},
        {"zip", [] { throw EZipError(2, "Fichero no encontrado"); }, "Fichero no encontrado"},
        {"correo", [] { throw ErrorConversion("Codificación desconocida: ñ"); },
         "Codificación desconocida: ñ"},
        {"otra", [] { throw std::runtime_error("fallo ajeno"); }, "fallo ajeno"},
    };
    for (const auto& c : casos) {
        try {
            c.lanzar();
            // The lambda must throw; if it returns instead, the case fails under its label.
            FAIL() << c.tipo;
        } catch (const std::exception& e) {
            // TextoError gets a std::exception reference and still picks the text by the error's
            // dynamic type.
            EXPECT_EQ(TextoError(e), QString::fromUtf8(c.texto)) << c.tipo;
        }
    }
}
