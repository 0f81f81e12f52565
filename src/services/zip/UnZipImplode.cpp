// Method 6: sliding window of 4 or 8 KiB with Shannon-Fano coded lengths, distances and
// (with three trees) literals.
#include "services/zip/UnZipFlujo.h"
#include <memory>
#include <new>

namespace unzip {

namespace {

// A decode tree: node 0 is the root; child 0/1 indices, or a leaf symbol.
class Arbol {
public:
    bool construir(Bits& bits, int simbolos);
    // The symbol, -1 at the end of the data, -2 on an empty branch.
    int decodificar(Bits& bits) const
    {
        // Walks from the root one bit per level; a leaf is stored as -symbol-1, so a child of -1
        // is symbol 0.
        int n = 0;
        for (;;) {
            int b = bits.leer(1);
            if (b < 0)
                return -1;
            int hijo = nodos_[size_t(n)].hijo[b];
            if (hijo == 0)
                return -2;
            if (hijo < 0)
                return -hijo - 1;
            n = hijo;
        }
    }

private:
    struct Nodo {
        int hijo[2] = {0, 0}; // >0 internal node, <0 leaf (-symbol-1), 0 empty
    };
    bool insertar(int simbolo, uint16_t codigo, int largo);
    std::vector<Nodo> nodos_;
};

// Reads the bit-length table: a count byte plus one, then bytes whose low nibble is length-1 and
// high nibble is repeat-1, so 0x21 gives three symbols of length 2; together they must cover
// exactly simbolos symbols.
bool Arbol::construir(Bits& bits, int simbolos)
{
    int bytes = bits.leer(8);
    if (bytes < 0)
        return false;
    ++bytes;
    struct Registro {
        int largo, simbolo;
        uint32_t codigo;
    };
    Registro reg[256];
    int k = 0;
    for (int i = 0; i < bytes; ++i) {
        int b = bits.leer(8);
        if (b < 0)
            return false;
        int largo = (b & 15) + 1, veces = (b >> 4) + 1;
        if (k + veces > simbolos)
            return false;
        for (int j = 0; j < veces; ++j) {
            reg[k].largo = largo;
            reg[k].simbolo = k;
            ++k;
        }
    }
    if (k != simbolos)
        return false;
    // Stable exchange sort by bit length (symbols are already in order).
    for (int i = 1; i < simbolos; ++i)
        for (int j = i; j > 0 && reg[j - 1].largo > reg[j].largo; --j)
            std::swap(reg[j - 1], reg[j]);
    // Codes are assigned from the longest length down, left-aligned in 16 bits; each step adds the
    // increment of the previous entry, and a running code past 0xFFFF means the lengths overfill
    // the code space.
    uint32_t codigo = 0, incremento = 0;
    int ultimoLargo = 0;
    for (int i = simbolos - 1; i >= 0; --i) {
        codigo += incremento;
        if (reg[i].largo != ultimoLargo) {
            ultimoLargo = reg[i].largo;
            incremento = 1u << (16 - ultimoLargo);
        }
        if (codigo > 0xFFFF)
            return false;
        reg[i].codigo = codigo;
    }
    // nodos_ holds only the root and internal nodes, and a complete tree of simbolos leaves needs
    // fewer than 2*simbolos of them.
    nodos_.assign(1, Nodo());
    nodos_.reserve(size_t(simbolos) * 2);
    for (int i = 0; i < simbolos; ++i)
        if (!insertar(reg[i].simbolo, uint16_t(reg[i].codigo), reg[i].largo))
            return false;
    return true;
}

bool Arbol::insertar(int simbolo, uint16_t codigo, int largo)
{
    size_t n = 0;
    for (int i = 0; i < largo; ++i) {
        // Follows the code from bit 15 down, one tree level per bit, and creates internal nodes on
        // empty branches.
        int b = (codigo >> (15 - i)) & 1;
        int hijo = nodos_[n].hijo[b];
        if (i == largo - 1) {
            if (hijo != 0)
                return false; // code already taken, or prefix of another
            nodos_[n].hijo[b] = -simbolo - 1;
            return true;
        }
        if (hijo < 0)
            return false; // a shorter code is a prefix of this one
        if (hijo == 0) {
            nodos_.push_back(Nodo());
            hijo = int(nodos_.size() - 1);
            nodos_[n].hijo[b] = hijo;
        }
        n = size_t(hijo);
    }
    return false;
}

struct TablasImplode {
    uint8_t ventana[8192];
    Arbol literales, largos, distancias;
};

} // namespace

bool Explode(Origen& o, Salida& s, uint16_t flags, const Aviso& aviso)
{
    // Value-initialized with (), so the window starts zeroed and a copy that reaches before the
    // first output byte yields zeros.
    std::unique_ptr<TablasImplode> t;
    try {
        t.reset(new TablasImplode());
    } catch (const std::bad_alloc&) {
        aviso(QStringLiteral("¡No hay memoria suficiente para UnExplode ! Continue..."));
        return false;
    }
    // Flag bit 1 selects the 8 KiB window and 7 low distance bits; bit 2 adds the literal tree and
    // raises the minimum match from 2 to 3.
    const bool ventanaGrande = flags & 2, tresArboles = flags & 4;
    const unsigned mascara = ventanaGrande ? 8191 : 4095;
    const int bitsBajos = ventanaGrande ? 7 : 6;
    const int minimo = tresArboles ? 3 : 2;
    const QString malArbol = QStringLiteral("Bad Shannon-Fano decode tree !");
    Bits bits(o);
    // The literal tree, when present, comes first in the stream, then the length tree, then the
    // distance tree; a bad tree warns and ends the member but still returns true.
    if ((tresArboles && !t->literales.construir(bits, 256)) || !t->largos.construir(bits, 64) ||
        !t->distancias.construir(bits, 64)) {
        aviso(malArbol);
        return true;
    }
    unsigned pos = 0;
    while (!s.lleno()) {
        int bandera = bits.leer(1);
        if (bandera < 0)
            return true;
        if (bandera == 1) {
            int c = tresArboles ? t->literales.decodificar(bits) : bits.leer(8);
            if (c == -2)
                aviso(malArbol);
            if (c < 0)
                return true;
            t->ventana[pos++ & mascara] = uint8_t(c);
            s.poner(uint8_t(c));
            continue;
        }
        int bajos = bits.leer(bitsBajos);
        int altos = t->distancias.decodificar(bits);
        // The length is decoded only when the distance decoded, so a negative altos passes
        // straight to the checks below.
        int largo = altos < 0 ? altos : t->largos.decodificar(bits);
        if (bajos < 0 || altos == -1 || largo == -1)
            return true;
        if (altos == -2 || largo == -2) {
            aviso(malArbol);
            return true;
        }
        // Length symbol 63 takes an extra byte, so 63 + 200 + 3 = 266 with three trees.
        if (largo == 63) {
            int extra = bits.leer(8);
            if (extra < 0)
                return true;
            largo += extra;
        }
        largo += minimo;
        // Low bits come first, then the decoded high part: with the 8 KiB window, altos 5 and
        // bajos 3 give (5 << 7 | 3) + 1 = 644 bytes back.
        unsigned distancia = unsigned((altos << bitsBajos) | bajos) + 1;
        // Copies byte by byte, so a distance shorter than the length repeats bytes just written;
        // pos wraps through the mask.
        for (int k = 0; k < largo && !s.lleno(); ++k) {
            uint8_t b = t->ventana[(pos - distancia) & mascara];
            t->ventana[pos++ & mascara] = b;
            s.poner(b);
        }
    }
    return true;
}

} // namespace unzip
