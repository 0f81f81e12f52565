// Method 1: LZW with codes of 9 to 13 bits and partial clearing.
#include "services/zip/UnZipFlujo.h"
#include <memory>
#include <new>

namespace unzip {

namespace {

constexpr int kCodigos = 8192;
constexpr int kPila = 8192;
constexpr uint16_t kLibre = 0xFFFF;

// Not value-initialized, so iniciar must fill padre, ultimo, hijos and the free list before
// decoding.
struct TablasShrink {
    uint16_t padre[kCodigos];
    uint8_t ultimo[kCodigos];
    // Number of table entries whose parent is this code; a code with none is a leaf for partial
    // clearing.
    uint16_t hijos[kCodigos];
    uint16_t libres[kCodigos]; // free codes, lowest first
    uint8_t pila[kPila];
    int siguienteLibre = 0; // position in libres
    int numLibres = 0;

    // Codes 0 to 255 are single bytes whose ultimo equals the code; 256 is the control code and is
    // never free or listed.
    void iniciar()
    {
        for (int i = 0; i < kCodigos; ++i) {
            padre[i] = i < 256 ? uint16_t(0) : kLibre;
            ultimo[i] = uint8_t(i < 256 ? i : 0);
            hijos[i] = 0;
        }
        rehacerLibres();
    }
    void rehacerLibres()
    {
        numLibres = 0;
        for (int i = 257; i < kCodigos; ++i)
            if (padre[i] == kLibre)
                libres[numLibres++] = uint16_t(i);
        siguienteLibre = 0;
    }
    bool definido(int c) const { return c < 256 || (c > 256 && padre[c] != kLibre); }
    // Frees the codes that had no children when the clear was read.
    void limpiezaParcial()
    {
        // Leaves are marked before any is freed, so a parent whose last child goes in this pass
        // stays until the next clear.
        bool hoja[kCodigos];
        for (int i = 257; i < kCodigos; ++i)
            hoja[i] = padre[i] != kLibre && hijos[i] == 0;
        for (int i = 257; i < kCodigos; ++i)
            if (hoja[i]) {
                uint16_t p = padre[i];
                if (p > 256 && hijos[p] > 0)
                    --hijos[p];
                padre[i] = kLibre;
            }
        rehacerLibres();
    }
};

} // namespace

bool Unshrink(Origen& o, Salida& s, const Aviso& aviso)
{
    std::unique_ptr<TablasShrink> t;
    try {
        t.reset(new TablasShrink);
    } catch (const std::bad_alloc&) {
        aviso(QStringLiteral("¡No hay memoria suficiente para UnShrink ! Continue..."));
        return false;
    }
    t->iniciar();
    if (s.lleno())
        return true;
    Bits bits(o);
    // Codes start at 9 bits; control 1 after code 256 widens them by one, and control 2 runs a
    // partial clear.
    int tam = 9;
    int previo = bits.leer(tam);
    if (previo < 0)
        return true;
    if (previo > 255) { // the first code must be a byte
        aviso(QStringLiteral("Code is bad !"));
        return true;
    }
    uint8_t primero = uint8_t(previo);
    s.poner(primero);
    while (!s.lleno()) {
        int codigo = bits.leer(tam);
        if (codigo < 0)
            return true;
        if (codigo == 256) {
            int control = bits.leer(tam);
            if (control < 0)
                return true;
            if (control == 1)
                ++tam;
            else if (control == 2)
                t->limpiezaParcial();
            else
                aviso(QStringLiteral("Bad binding code! Continue..."));
            if (tam > 16) // a longer code cannot be read; the next one would be above 8191
                tam = 16;
            continue;
        }
        if (codigo >= kCodigos) {
            aviso(QStringLiteral("Code is bad !"));
            return true;
        }
        // Walk the parents onto the stack; an undefined code is the previous string plus
        // its own first byte.
        int prof = 0;
        int c = codigo;
        bool nuevo = !t->definido(c);
        if (nuevo) {
            t->pila[prof++] = primero;
            c = previo;
        }
        // Pushes the last byte of each code up to its root byte, which becomes primero; the stack
        // is emitted in reverse, so the output reads from the root first.
        while (c >= 256) {
            // A parent chain that breaks, or that is longer than the stack, ends the member after
            // the buffered bytes are flushed.
            if (prof >= kPila - 1 || !t->definido(c)) {
                s.vaciar();
                aviso(QStringLiteral("Desbordamiento de pila (%1)!").arg(prof));
                return true;
            }
            t->pila[prof++] = t->ultimo[c];
            c = t->padre[c];
        }
        primero = uint8_t(c);
        s.poner(primero);
        while (prof > 0 && !s.lleno())
            s.poner(t->pila[--prof]);
        // A new entry, previo plus the first byte of this string, is added only while free codes
        // remain; with none left the table stays as it is until a partial clear.
        if (t->siguienteLibre < t->numLibres) {
            uint16_t n = t->libres[t->siguienteLibre++];
            t->padre[n] = uint16_t(previo);
            t->ultimo[n] = primero;
            if (previo > 256)
                ++t->hijos[previo];
        }
        previo = codigo;
    }
    return true;
}

} // namespace unzip
