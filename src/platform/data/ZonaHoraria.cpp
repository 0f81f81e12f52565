/*
 * Points TZ at /etc/localtime once per process, skipping it when TZ is already set or that file is
 * missing; tzset applies it now.
 */
#include "platform/data/ZonaHoraria.h"
#include <QFileInfo>
#include <QtGlobal>
#include <ctime>
#include <mutex>

namespace data {

void fijarZonaHorariaLocal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
            return;
        qputenv("TZ", ":/etc/localtime");
        tzset();
    });
}

} // namespace data
