#include "FbTestDb.h"

namespace testsupport {

TempDatabase::TempDatabase(const QString& name) : path_(dir_.filePath(name))
{
    fb::CreateOptions o;
    o.forcedWrites = false;
    db_.create(path_, o);
    tr_ = std::make_unique<fb::Transaction>(db_);
}

} // namespace testsupport
