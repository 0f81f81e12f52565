#pragma once
#include <QString>
#include <chrono>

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
// measured against.
double bareInsertRate(const QString& folder, int rows, int commitEvery);

// A folder for benchmark files (removed with the object).
QString benchFolder();

} // namespace bench
