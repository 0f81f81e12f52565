#pragma once
// Delivery of transfer packages: packing and unpacking (in the ZIP progress window when one is
// installed, see VentanaZIP.h), FTP upload to one folder or to every store folder, and the
// hand-over to the e-mail client.
#include "platform/net/ErrorRed.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/ConfiguracionEMail.h"
#include <QString>
#include <QStringList>

struct TParametrosEnvio;

// Packs the table files of a master-data package into the archive (an article package with the
// scale file when `bascula`). Every member must exist: a missing one fails the package. Errors
// are shown to the user; the result tells whether the archive was written, so no caller sends
// a stale one.
bool ComprimirFicherosTraspaso(const QString& archivo, bool clientes, bool bascula);

// Unpacks the archive into its own folder; errors reach the caller. False when a member could
// not be extracted (already shown by the progress window), so no caller loads stale files.
// Not visible (the FTP poll): no progress window, and the main window stays as it is.
bool DescomprimirFichero(const QString& archivo, bool visible = true);

// Uploads one file to one folder of an FTP server under its own name (through a temporary
// name, renamed once complete), making the folder when the server has none yet. The address
// may carry a port ("host:2121"), else 21. Throws net::ErrorRed with the client's text as it
// is (server, cause and the server's reply), or "No se ha podido crear la carpeta ..." with the
// server's reply.
void EnviarFicheroFTP(const QString& fichero, const QString& usuario, const QString& clave,
                      const QString& servidor, const QString& carpeta);

// Uploads the file to every store folder of "Envio_TPV.ini" ("Carpeta0" up to the first gap,
// skipping "PROCESADOS"), making missing folders. A folder that still holds a file of that name
// (a package the store has not fetched) keeps it and counts as failed. Every folder is tried;
// nothing is shown: the failures are listed in *fallos ("folder: reason"). True when every
// folder got the file.
bool EnviarFicheroCarpetasFTP(const TParametrosEnvio& parametros, const QString& fichero,
                              QStringList* fallos = nullptr);
// Whether a store folder's names (as its server lists them, with the folder before them or not)
// hold `nombre`, exactly: the store has not fetched that package yet, and a new one in its
// place would lose what the first one carries.
bool PaqueteSinRecoger(const QStringList& nombres, const QString& nombre);
// The reason of a folder whose earlier package is still waiting.
QString TextoPaqueteSinRecoger(const QString& carpeta, const QString& nombre);

// With an address: writes the hand-over file and sends the file at once as an "XML" message
// (throws on failure). Without: opens the mail manager window. Both with the site's mail
// accounts `correo`. The e-mail client lives with the mail windows, which install it
// (InstalarEnvioEMail) at the program's start and in the widget test main; with none installed
// the call throws.
void EnviarEMail(TConfiguracionCorreo& correo, const QString& direccion, const QString& fichero,
                 const QString& asunto, const QString& texto);
using TEnvioEMail = void (*)(TConfiguracionCorreo& correo, const QString& direccion, const QString& fichero,
                             const QString& asunto, const QString& texto);
void InstalarEnvioEMail(TEnvioEMail envio);

// Host and port of an FTP address "host", "host:port" or "[v6]:port".
void SepararServidorFTP(const QString& direccion, QString& host, int& puerto);
