#pragma once
// The utility unit: one header for the shared routines. Each topic lives in its own file.
#if __has_include("ParametrosEnvio.h")
#include "ParametrosEnvio.h"   // send settings, password storage, file-name suffix
#endif
#if __has_include("VariosDialogos.h")
#include "VariosDialogos.h"    // notices, questions and error dialogs
#endif
#if __has_include("VariosProgreso.h")
#include "VariosProgreso.h"    // status bar texts, row progress, wait window
#endif
#if __has_include("VariosTablas.h")
#include "VariosTablas.h"      // package table lists
#endif
#if __has_include("VariosEnvios.h")
#include "VariosEnvios.h"      // packing, FTP upload, e-mail hand-over
#endif
#if __has_include("VariosSistema.h")
#include "VariosSistema.h"     // per-user settings, help, dates, rounding, system routines
#endif
