// Methods 2 to 5: follower sets, then the expansion of the 144 marker (factor 1 to 4).
#include "services/zip/UnZipFlujo.h"
#include <memory>
#include <new>

namespace unzip {

namespace {

// Value-initialized below, so unused follower slots and the window start as zeros.
struct TablasReduce {
    uint8_t seguidores[256][32];
    uint8_t largo[256];
    uint8_t ventana[4096];
};

// Smallest width of at least 1 whose range holds n: 1 for n = 2, 2 for n = 3, 5 for n = 32.
int bitsPara(int n) // bits of an index into a follower set of n bytes
{
    int b = 1;
    while ((1 << b) < n)
        ++b;
    return b;
}

} // namespace

bool Unreduce(Origen& o, Salida& s, int factor, const Aviso& aviso)
{
    std::unique_ptr<TablasReduce> t;
    try {
        t.reset(new TablasReduce());
    } catch (const std::bad_alloc&) {
        aviso(QStringLiteral("¡No hay memoria suficiente para UnReduce ! Continue..."));
        return false;
    }
    Bits bits(o);
    // Follower sets come from byte 255 down to 0, each as a 6-bit count followed by that many
    // bytes.
    for (int x = 255; x >= 0; --x) {
        int n = bits.leer(6);
        if (n < 0 || n > 32) // more than a set can hold: the CRC check reports the member
            return true;
        t->largo[x] = uint8_t(n);
        for (int i = 0; i < n; ++i) {
            int b = bits.leer(8);
            if (b < 0)
                return true;
            t->seguidores[x][i] = uint8_t(b);
        }
    }
    static const int mascaras[5] = {0, 0x7F, 0x3F, 0x1F, 0x0F};
    // factor indexes this table, so it must be 1 to 4.
    const int mascara = mascaras[factor];
    unsigned pos = 0; // window position of the next byte
    int previo = 0, estado = 0, largo = 0, v = 0;
    auto emitir = [&](uint8_t b) {
        t->ventana[pos & 4095] = b;
        ++pos;
        s.poner(b);
    };
    while (!s.lleno()) {
        int c;
        // The set used is that of the last decoded byte, taken before marker expansion; an empty
        // set means a plain 8-bit byte, otherwise a 1 bit selects a plain byte and a 0 bit an
        // index into the set.
        int n = t->largo[previo];
        if (n == 0) {
            c = bits.leer(8);
        } else {
            int bandera = bits.leer(1);
            if (bandera < 0)
                return true;
            if (bandera == 1) {
                c = bits.leer(8);
            } else {
                int i = bits.leer(bitsPara(n));
                if (i < 0)
                    return true;
                if (i >= n) // index past the set: damaged data
                    return true;
                c = t->seguidores[previo][i];
            }
        }
        if (c < 0)
            return true;
        previo = c;
        switch (estado) {
        case 0:
            if (c != 144)
                emitir(uint8_t(c));
            else
                estado = 1;
            break;
        case 1:
            if (c == 0) {
                emitir(144);
                estado = 0;
            } else {
                v = c;
                largo = v & mascara;
                // A length equal to the mask is continued by the next byte in state 2.
                estado = largo == mascara ? 2 : 3;
            }
            break;
        case 2:
            largo += c;
            estado = 3;
            break;
        default: {
            // With factor 2, v = 0x85 and c = 10: length 0x85 & 0x3F = 5, distance (2 << 8) + 10 +
            // 1 = 523, and 5 + 3 = 8 bytes are copied.
            unsigned distancia = unsigned(((v >> (8 - factor)) << 8) + c + 1);
            for (int k = 0; k < largo + 3 && !s.lleno(); ++k)
                emitir(t->ventana[(pos - distancia) & 4095]);
            estado = 0;
            break;
        }
        }
    }
    return true;
}

} // namespace unzip
