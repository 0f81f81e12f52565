/*
 * Benchmark helpers built on the platform and the database layer. Memory is read from /proc, and a
 * sampling thread tracks the peak while a PeakMemory object lives. A scratch folder is made once
 * per process. bareInsertRate times a loop of prepared inserts into a new database; when asked, it
 * calls pagesWritten before and after the loop to count the pages the engine wrote for each row.
 */
#include "BenchCommon.h"
#include "platform/fb/Fb.h"
#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <malloc.h>

namespace bench {

double residentMemory()
{
    // statm: sizes in pages, the second one resident.
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0)
        return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    // Any failure to open, read or parse the file gives 0, not an error, so a caller sees 0 bytes.
    if (n <= 0)
        return 0;
    buf[n] = 0;
    unsigned long size = 0, resident = 0;
    if (std::sscanf(buf, "%lu %lu", &size, &resident) != 2)
        return 0;
    // Pages times the page size, e.g. 25000 resident pages × 4096 gives 102400000 bytes.
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void trimMemory()
{
    malloc_trim(0);
}

PeakMemory::PeakMemory() : peak_(residentMemory())
{
    // peak_ starts from the memory at construction. Only this thread raises it, so the
    // load-compare-store needs no stronger atomic step. Sampling goes on until the destructor sets
    // stop_.
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            const double now = residentMemory();
            if (now > peak_.load())
                peak_.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

PeakMemory::~PeakMemory()
{
    // stop_ must be set before the join, or the loop never ends and the join never returns.
    stop_.store(true);
    thread_.join();
}

QString benchFolder()
{
    // Static, so the folder is made on the first call, every later call gets the same path, and
    // the folder is removed at program exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tramexa-bench-XXXXXX"));
    return dir.path();
}

long long pagesWritten(fb::Database& db)
{
    fb::Transaction tr(db);
    fb::Statement st(tr);
    // Summed over the attachments: with the shared engine (Classic) the database's own row
    // counts nothing.
    st.prepare(QStringLiteral("SELECT SUM(io.MON$PAGE_WRITES) FROM MON$IO_STATS io "
                              "JOIN MON$ATTACHMENTS a ON io.MON$STAT_ID = a.MON$STAT_ID"));
    st.execute();
    // With no row fetched the count is 0.
    const long long n = st.fetch() ? st.value(0).toLongLong() : 0;
    st.closeCursor();
    tr.commit();
    return n;
}

double bareInsertRate(const QString& folder, int rows, int commitEvery, double* pagesPerRow)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bare_%1.fdb").arg(commitEvery));
    QFile::remove(path);
    fb::Database db;
    fb::CreateOptions o;
    o.forcedWrites = true;
    db.create(path, o);
    db.executeImmediate(
        QStringLiteral("CREATE TABLE BARE (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(20), "
                       "NOMBRE VARCHAR(60), PRECIO NUMERIC(15,4))"));
    // Counted after CREATE TABLE, so only the inserts and commits are in the per-row figure.
    const long long pagesBefore = pagesPerRow ? pagesWritten(db) : 0;
    fb::Transaction tr(db);
    fb::Statement ins(tr);
    ins.prepare(QStringLiteral(
        "INSERT INTO BARE (ID, CODIGO, NOMBRE, PRECIO) VALUES (:ID, :CODIGO, :NOMBRE, :PRECIO)"));
    Stopwatch sw;
    for (int i = 1; i <= rows; ++i) {
        ins.setInt(QStringLiteral("ID"), i);
        ins.setString(QStringLiteral("CODIGO"), QString::number(100000 + i));
        ins.setString(QStringLiteral("NOMBRE"), QStringLiteral("Artículo de prueba %1").arg(i));
        ins.setDouble(QStringLiteral("PRECIO"), i * 0.01);
        ins.execute();
        // The commits keep the transaction and statement open. For example, 1000 rows with
        // commitEvery 100 give ten retaining commits, then the final commit.
        if (i % commitEvery == 0)
            tr.commitRetaining();
    }
    tr.commit();
    // The time includes the final commit but not the page query or the detach.
    const double s = sw.seconds();
    if (pagesPerRow)
        *pagesPerRow = double(pagesWritten(db) - pagesBefore) / rows;
    db.detach();
    QFile::remove(path);
    return rows / s;
}

void anadirArticulosCentral(const QString& gestion, int articulos)
{
    fb::Database g;
    g.attach(gestion);
    // Each insert runs on its own, giving ids 1..articulos with codes "A1", "A2", and so on.
    for (int l = 1; l <= articulos; ++l)
        g.executeImmediate(
            QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO) VALUES (%1, 'A%1')").arg(l));
    g.executeImmediate(QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, PORCENTAJEIVA) VALUES (1, 21)"));
    g.detach();
}

} // namespace bench
