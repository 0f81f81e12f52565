#pragma once
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

namespace fb {
class Database;
}

namespace bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Rows per second of a bare prepared INSERT into a fresh embedded database with forced
// writes on, committing (retaining) every `commitEvery` rows. The figure the imports are
// measured against. `pagesPerRow`, when given, receives the pages the engine wrote per row.
double bareInsertRate(const QString& folder, int rows, int commitEvery, double* pagesPerRow = nullptr);

// The head office's articles 1..n (code "A<id>") and its 21 % VAT type, which the received
// tickets' lines are translated to.
void anadirArticulosCentral(const QString& gestion, int articulos);

// Pages the engine has written to the database file since it was opened (every attachment's).
long long pagesWritten(fb::Database& db);

// Resident memory of the process in bytes. trimMemory gives freed memory back to the system
// first, so that what is measured next starts from what is really held.
double residentMemory();
void trimMemory();

// The peak resident memory while it lives, sampled every 2 ms by a thread of its own
// (the system's own peak misses memory mapped and unmapped in between).
class PeakMemory {
public:
    PeakMemory();
    ~PeakMemory();
    double peak() const { return peak_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread thread_;
};

// A folder for benchmark files (removed with the object).
QString benchFolder();

} // namespace bench
