#pragma once
// Shrink encoder (method 1): LZW with codes of 9 to 13 bits, raising the code size only when
// a code needs it and clearing leaves when the table is full. The writer keeps deflate.
#include <QByteArray>

namespace zipshrink {

// The working tables; allocating them can fail with std::bad_alloc.
class Codificador {
public:
    Codificador();
    ~Codificador();
    Codificador(const Codificador&) = delete;
    Codificador& operator=(const Codificador&) = delete;
    // Shrunk bytes of datos; false when they would not be smaller (the member is then stored).
    bool Comprimir(const QByteArray& datos, QByteArray& salida);

private:
    struct Tablas;
    Tablas* t_;
};

} // namespace zipshrink
