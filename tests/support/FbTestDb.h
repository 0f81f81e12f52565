#pragma once
#include "platform/fb/Fb.h"
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A fresh embedded database in a temporary folder, forced writes off, with one transaction
// (read_committed, rec_version, nowait) ready to use.
class TempDatabase {
public:
    explicit TempDatabase(const QString& name = QStringLiteral("test.fdb"));
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    fb::Database& db() { return db_; }
    fb::Transaction& tr() { return *tr_; }
    // Runs one statement in a transaction of its own (DDL).
    void exec(const QString& sql) { db_.executeImmediate(sql); }

private:
    QTemporaryDir dir_;
    QString path_;
    fb::Database db_;
    std::unique_ptr<fb::Transaction> tr_;
};

// Marks a database that nobody holds open read-only (true) or read-write again, as its
// administrator would.
void setReadOnly(const QString& path, bool readOnly);

} // namespace testsupport
