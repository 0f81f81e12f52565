#pragma once
// Byte source and output of one member while it is decoded: the source hands out the
// member's compressed bytes (the reader's own source raises the progress events), the
// output keeps the CRC-32 and the count of bytes written and stops at a limit.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace unzip {

class Origen {
public:
    virtual ~Origen() = default;
    // Next byte, or -1 once the compressed bytes are used up.
    int byte() { return pos_ < fin_ ? *pos_++ : rellenarByte(); }
    // Everything still buffered, refilling first when empty; false at the end.
    bool bloque(const uint8_t*& p, size_t& n);

protected:
    virtual bool rellenar() = 0; // sets pos_ and fin_; false at the end
    const uint8_t* pos_ = nullptr;
    const uint8_t* fin_ = nullptr;

private:
    int rellenarByte();
};

// A source over bytes in memory (raw streams, tests, the fuzzer).
class OrigenMemoria : public Origen {
public:
    OrigenMemoria(const uint8_t* datos, size_t n) : datos_(datos), n_(n) {}

protected:
    bool rellenar() override;

private:
    const uint8_t* datos_;
    size_t n_;
    bool dado_ = false;
};

// Bits least significant first; -1 when fewer than n bits are left.
class Bits {
public:
    explicit Bits(Origen& o) : o_(o) {}
    int leer(int n)
    {
        while (cuenta_ < n) {
            int b = o_.byte();
            if (b < 0)
                return -1;
            buf_ |= uint64_t(b) << cuenta_;
            cuenta_ += 8;
        }
        int v = int(buf_ & ((uint64_t(1) << n) - 1));
        buf_ >>= n;
        cuenta_ -= n;
        return v;
    }

private:
    Origen& o_;
    uint64_t buf_ = 0;
    int cuenta_ = 0;
};

class Salida {
public:
    explicit Salida(uint64_t limite);
    virtual ~Salida() = default;
    void poner(uint8_t b)
    {
        buf_[usados_++] = b;
        if (usados_ == buf_.size())
            vaciar();
    }
    void escribir(const uint8_t* p, size_t n);
    // True once the limit is reached or a write failed: decoders stop there.
    bool lleno() const { return escritos_ + usados_ >= limite_ || fallo_ != 0; }
    uint64_t restante() const { return lleno() ? 0 : limite_ - escritos_ - usados_; }
    bool vaciar();
    uint32_t crc() const { return crc_; } // after vaciar()
    uint64_t escritos() const { return escritos_ + usados_; }
    int fallo() const { return fallo_; } // errno of a failed write, or 0

protected:
    virtual bool guardar(const uint8_t* p, size_t n) = 0; // sets fallo_ on failure
    int fallo_ = 0;

private:
    std::vector<uint8_t> buf_;
    size_t usados_ = 0;
    uint64_t escritos_ = 0;
    uint64_t limite_;
    uint32_t crc_ = 0;
};

class SalidaMemoria : public Salida {
public:
    using Salida::Salida;
    std::vector<uint8_t> datos;

protected:
    bool guardar(const uint8_t* p, size_t n) override
    {
        datos.insert(datos.end(), p, p + n);
        return true;
    }
};

using Aviso = std::function<void(const QString&)>;

// The older methods. flags: general purpose flags of the member (implode window and trees).
// False only when the tables could not be allocated (the member is then skipped).
bool Unshrink(Origen& o, Salida& s, const Aviso& aviso);
bool Unreduce(Origen& o, Salida& s, int factor, const Aviso& aviso);
bool Explode(Origen& o, Salida& s, uint16_t flags, const Aviso& aviso);

} // namespace unzip
