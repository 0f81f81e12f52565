// Bare insert rates of the Firebird layer, the limit later imports are measured against.
#include "BenchCommon.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString folder = bench::benchFolder();
    std::printf("Inserción preparada, %d filas, base embebida con escritura forzada\n", rows);
    const double perRow = bench::bareInsertRate(folder, rows, 1);
    std::printf("  commit-retaining cada fila:      %10.0f filas/s\n", perRow);
    const double per1000 = bench::bareInsertRate(folder, rows, 1000);
    std::printf("  commit-retaining cada 1000 filas: %10.0f filas/s\n", per1000);
    return 0;
}
