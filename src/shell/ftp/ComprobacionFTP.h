#pragma once
// The FTP poll with the settings of "Envio_TPV.ini" and the run (the work is ComprobarFTP).
#include "transfer/roads/ComprobacionPaquetesFTP.h"

// The whole poll over one connection.
TResumenComprobacionFTP ComprobarFTPCarpetas();

// The local folder the packages are fetched into: program folder + "XML".
QString CarpetaPaquetesFTP();
