#pragma once

namespace data {

// While TZ is unset, glibc reads /etc/localtime again for every local-time conversion, which
// makes each local QDateTime cost microseconds. When TZ is unset this names that same file
// once (TZ=":/etc/localtime"): the same zone, without the re-reading. Runs once per process;
// the table-file reader and the database datasets call it before building their rows, and
// the program may call it first thing in main(). A change of the machine's zone while the
// program runs is then seen at its next start.
void fijarZonaHorariaLocal();

} // namespace data
