#include "services/zip/ZipShrink.h"
#include <cstdint>
#include <vector>

namespace zipshrink {

namespace {
constexpr int kCodigos = 8192;
constexpr uint16_t kNinguno = 0xFFFF;
} // namespace

// The encoder keeps the decoder's own table: an entry is added when the next code is
// emitted, exactly when the decoder adds it, so partial clears stay in step.
struct Codificador::Tablas {
    std::vector<uint16_t> buscar = std::vector<uint16_t>(size_t(kCodigos) * 256); // (code, byte) -> code
    uint16_t padre[kCodigos];
    uint8_t ultimo[kCodigos];
    uint8_t primero[kCodigos];
    uint16_t hijos[kCodigos];
    uint16_t libres[kCodigos];
    int numLibres = 0, siguiente = 0;

    QByteArray* out = nullptr;
    uint32_t acum = 0;
    int nbits = 0, tam = 9;
    uint16_t pendiente = kNinguno;

    void iniciar()
    {
        std::fill(buscar.begin(), buscar.end(), uint16_t(0));
        for (int i = 0; i < kCodigos; ++i) {
            padre[i] = i < 256 ? uint16_t(0) : kNinguno;
            ultimo[i] = primero[i] = uint8_t(i < 256 ? i : 0);
            hijos[i] = 0;
        }
        rehacerLibres();
        acum = 0;
        nbits = 0;
        tam = 9;
        pendiente = kNinguno;
    }
    void rehacerLibres()
    {
        numLibres = 0;
        for (int i = 257; i < kCodigos; ++i)
            if (padre[i] == kNinguno)
                libres[numLibres++] = uint16_t(i);
        siguiente = 0;
    }
    void bits(unsigned v, int n)
    {
        acum |= uint32_t(v) << nbits;
        nbits += n;
        while (nbits >= 8) {
            out->append(char(acum & 0xFF));
            acum >>= 8;
            nbits -= 8;
        }
    }
    void limpiezaParcial()
    {
        std::vector<uint16_t> hojas;
        for (int i = 257; i < kCodigos; ++i)
            if (padre[i] != kNinguno && hijos[i] == 0)
                hojas.push_back(uint16_t(i));
        for (uint16_t i : hojas) {
            uint16_t p = padre[i];
            if (p > 256 && hijos[p] > 0)
                --hijos[p];
            buscar[(size_t(p) << 8) | ultimo[i]] = 0;
            padre[i] = kNinguno;
        }
        rehacerLibres();
    }
    void emitir(uint16_t codigo)
    {
        // This code would take the last free slot while it is itself a leaf, which a clear
        // right after it would free. Its string goes out as bytes instead: the first byte
        // fills the table and the clear follows it at once, so the table is never full
        // without a clear and no decoder meets a pending code that the clear removed.
        if (codigo > 256 && hijos[codigo] == 0 && pendiente != kNinguno && numLibres - siguiente <= 1) {
            uint8_t cadena[kCodigos];
            int n = 0;
            for (uint16_t c = codigo; c > 256; c = padre[c])
                cadena[n++] = ultimo[c];
            cadena[n++] = primero[codigo];
            while (n > 0)
                emitir(cadena[--n]);
            return;
        }
        while (codigo >= (1u << tam)) {
            bits(256, tam);
            bits(1, tam);
            ++tam;
        }
        bits(codigo, tam);
        if (pendiente != kNinguno && siguiente < numLibres) {
            uint16_t n = libres[siguiente++];
            padre[n] = pendiente;
            ultimo[n] = primero[codigo];
            primero[n] = primero[pendiente];
            if (pendiente > 256)
                ++hijos[pendiente];
            buscar[(size_t(pendiente) << 8) | ultimo[n]] = n;
        }
        pendiente = codigo;
        // Clear only when the pending code survives the clear, so the decoder's next entry
        // hangs from a live code.
        if (siguiente == numLibres && (codigo < 256 || hijos[codigo] > 0)) {
            bits(256, tam);
            bits(2, tam);
            limpiezaParcial();
        }
    }
};

Codificador::Codificador() : t_(new Tablas) {}

Codificador::~Codificador()
{
    delete t_;
}

bool Codificador::Comprimir(const QByteArray& datos, QByteArray& salida)
{
    salida.clear();
    if (datos.isEmpty())
        return false;
    Tablas& t = *t_;
    t.iniciar();
    t.out = &salida;
    const auto* p = reinterpret_cast<const uint8_t*>(datos.constData());
    const qsizetype n = datos.size();
    uint16_t w = p[0];
    for (qsizetype i = 1; i < n; ++i) {
        uint16_t k = t.buscar[(size_t(w) << 8) | p[i]];
        if (k != 0) {
            w = k;
            continue;
        }
        t.emitir(w);
        w = p[i];
        if (salida.size() >= n)
            return false;
    }
    t.emitir(w);
    if (t.nbits > 0)
        salida.append(char(t.acum & 0xFF));
    t.out = nullptr;
    return salida.size() < n;
}

} // namespace zipshrink
