/*
 * Buffered byte sources and the output sink for decoding. A source exposes the range pos_ to fin_
 * and is refilled only once that range is used up. The output gathers bytes in a 64 KiB buffer,
 * and each flush adds them to the CRC-32 and the written count before passing them to guardar.
 */
#include "services/zip/UnZipFlujo.h"
#include <zlib.h>

namespace unzip {

bool Origen::bloque(const uint8_t*& p, size_t& n)
{
    if (pos_ == fin_ && !rellenar())
        return false;
    p = pos_;
    n = size_t(fin_ - pos_);
    pos_ = fin_;
    return true;
}

int Origen::rellenarByte()
{
    if (!rellenar() || pos_ == fin_)
        return -1;
    return *pos_++;
}

bool OrigenMemoria::rellenar()
{
    // Hands the whole array out once; an empty array ends at once.
    if (dado_ || n_ == 0)
        return false;
    dado_ = true;
    pos_ = datos_;
    fin_ = datos_ + n_;
    return true;
}

Salida::Salida(uint64_t limite) : buf_(65536), limite_(limite)
{
    crc_ = uint32_t(crc32(0L, Z_NULL, 0));
}

void Salida::escribir(const uint8_t* p, size_t n)
{
    while (n > 0 && fallo_ == 0) {
        size_t k = std::min(n, buf_.size() - usados_);
        std::copy(p, p + k, buf_.data() + usados_);
        usados_ += k;
        p += k;
        n -= k;
        if (usados_ == buf_.size())
            vaciar();
    }
}

bool Salida::vaciar()
{
    if (usados_ == 0)
        return fallo_ == 0;
    // The CRC takes in every buffered byte, even after a failed write, and escritos_ counts those
    // bytes too.
    crc_ = uint32_t(crc32(crc_, buf_.data(), uInt(usados_)));
    if (fallo_ == 0)
        guardar(buf_.data(), usados_);
    escritos_ += usados_;
    usados_ = 0;
    return fallo_ == 0;
}

} // namespace unzip
