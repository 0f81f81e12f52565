/*
 * Creates throwaway embedded databases and switches a closed database between read-only and
 * read-write through the plain attach call.
 */
#include "FbTestDb.h"
#include <QFile>
#include <ibase.h>

namespace testsupport {

TempDatabase::TempDatabase(const QString& name) : path_(dir_.filePath(name))
{
    fb::CreateOptions o;
    o.forcedWrites = false;
    db_.create(path_, o);
    // Made after create(), once db_ is attached; tr_ is declared after db_, so it is destroyed
    // first.
    tr_ = std::make_unique<fb::Transaction>(db_);
}

void setReadOnly(const QString& path, bool readOnly)
{
    const QByteArray file = QFile::encodeName(path);
    QByteArray dpb;
    // The parameter block is the version byte, then each tag, its length and its value: the 6-byte
    // user name, then one byte, 1 or 0.
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(6)).append("SYSDBA");
    dpb.append(char(isc_dpb_set_db_readonly)).append(char(1)).append(char(readOnly ? 1 : 0));
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    // The mode changes as the database is attached with this flag; the handle is detached at once.
    isc_attach_database(status, short(file.size()), file.constData(), &h, short(dpb.size()), dpb.constData());
    fb::check(status);
    isc_detach_database(status, &h);
    fb::check(status);
}

} // namespace testsupport
