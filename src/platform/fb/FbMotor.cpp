#include "platform/fb/FbMotor.h"

#include <ibase.h>

namespace fb {

void loadEngine()
{
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    // An empty name is refused by every provider, after the library's set-up ran.
    isc_attach_database(status, 0, "", &handle, 0, nullptr);
    if (handle != 0)
        isc_detach_database(status, &handle);
}

bool shutdownEngine()
{
    return fb_shutdown(0, fb_shutrsn_app_stopped) == 0;
}

} // namespace fb
