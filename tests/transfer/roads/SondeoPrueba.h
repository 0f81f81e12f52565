#pragma once
// A poll of the store folder TIENDA01 of the tests' FTP server, with the settings of the program
// folder `home`, as the tests of the poll's roads run it.
#include "NetServers.h"
#include "TestSupport.h"
#include "platform/ini/IniFile.h"
#include "transfer/roads/ComprobacionPaquetesFTP.h"
#include <QFile>

namespace sondeoprueba {

// The package bytes of `origen` as `nombre` in the store folder, readable by the server.
inline bool dejarPaquete(const QString& tienda, const QString& origen, const QString& nombre)
{
    const QString destino = tienda + QLatin1Char('/') + nombre;
    return QFile::copy(origen, destino) &&
        QFile::setPermissions(destino,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
}

// Options of a poll of TIENDA01 on `srv`; the folder list is written into the settings of `home`,
// and the network time-outs become the server's.
inline TOpcionesComprobacionFTP opcionesTienda01(const testsupport::FtpServer& srv,
                                                 const testsupport::ProgramHome& home)
{
    const QString carpetas = home.file(QStringLiteral("Envio_TPV.ini"));
    {
        ini::IniFile f(carpetas);
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta0"), QStringLiteral("TIENDA01"));
        f.save();
    }
    net::tiemposRedPorDefecto() = srv.account().tiempos;
    TOpcionesComprobacionFTP opciones;
    opciones.Servidor = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    opciones.Usuario = srv.user();
    opciones.Clave = srv.password();
    opciones.CarpetaLocal = home.file(QStringLiteral("XML"));
    opciones.FicheroCarpetas = carpetas;
    return opciones;
}

} // namespace sondeoprueba
