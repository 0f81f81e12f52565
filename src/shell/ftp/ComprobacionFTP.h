#pragma once
// The FTP poll with the site's settings (the work is ComprobarFTP).
#include "transfer/roads/ComprobacionPaquetesFTP.h"

// The whole poll over one connection, with the site's FTP account.
TResumenComprobacionFTP ComprobarFTPCarpetas(TContextoSitio& sitio);

// The local folder the packages are fetched into: program folder + "XML".
QString CarpetaPaquetesFTP();
