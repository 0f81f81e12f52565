// Name matching shared by the writer (archive exclusion, masks) and the reader (masks).
#include "services/zip/Zip.h"
#include "services/zip/ZipFormato.h"
#include <vector>

// Letters a..z are shifted down by 32. Anything else goes through its Windows-1252 code, and codes
// below 0x80 (including -1 for characters outside the code page) come back unchanged.
QChar MayusculaAcentuada(QChar c)
{
    static const uint8_t minus[22] = {0xFC, 0xE9, 0xEF, 0xE4, 0xE8, 0xEC, 0xE5, 0xBE, 0x9E, 0xF4, 0xF6,
                                      0xF9, 0xFD, 0x9D, 0xE1, 0xED, 0xF3, 0xFA, 0xF2, 0x9A, 0xF8, 0xE0};
    static const uint8_t mayus[22] = {0xDC, 0xC9, 0xCF, 0xC4, 0xC8, 0xCC, 0xC5, 0xBC, 0x8E, 0xD4, 0xD6,
                                      0xD9, 0xDD, 0x8D, 0xC1, 0xCD, 0xD3, 0xDA, 0xD2, 0x8A, 0xD8, 0xC0};
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return QChar(c.unicode() - 32);
    int b = zipformato::ansiDe(c);
    if (b < 0x80)
        return c;
    // A code found in minus is replaced by the code at the same index of mayus, which deAnsi turns
    // back into a character. A code in neither table is kept.
    for (int i = 0; i < 22; ++i)
        if (minus[i] == b) {
            char ch = char(mayus[i]);
            return zipformato::deAnsi(&ch, 1).at(0);
        }
    return c;
}

namespace {

// The comparison depends only on the two positions, so a memo keeps names full of "*"
// (they can come from an archive) from taking exponential time.
class Comodines {
public:
    // soloA: only a's "*" and "?" are wildcards; b's are letters like any other.
    Comodines(const QString& a, const QString& b, bool soloA = false)
        : a_(a), b_(b), soloA_(soloA), memo_(size_t(a.size() + 1) * size_t(b.size() + 1), -1)
    {
    }
    bool coincide(qsizetype i, qsizetype j)
    {
        // The memo holds (size of a + 1) × (size of b + 1) cells, with i as the row and j as the
        // column. A cell is -1 until it is computed, then 0 or 1.
        int8_t& m = memo_[size_t(i) * size_t(b_.size() + 1) + size_t(j)];
        if (m < 0)
            m = calcular(i, j) ? 1 : 0;
        return m == 1;
    }

private:
    bool calcular(qsizetype i, qsizetype j)
    {
        const QChar star = QLatin1Char('*'), q = QLatin1Char('?');
        const qsizetype na = a_.size(), nb = b_.size();
        if (i == na && j == nb)
            return true;
        if (i == na)
            return !soloA_ && b_[j] == star;
        if (j == nb)
            return a_[i] == star;
        while (i < na && j < nb) {
            if (a_[i] == q || (!soloA_ && b_[j] == q)) {
                ++i;
                ++j;
            } else if (a_[i] == star) {
                // A trailing star matches whatever remains of the other name.
                if (i == na - 1)
                    return true;
                // t runs up to nb inclusive, so the star may take nothing or all of the rest. For
                // example, "*.TXT" against "nota.txt" succeeds at t = 4, where ".txt" meets ".TXT"
                // after MayusculaAcentuada.
                for (qsizetype t = j; t <= nb; ++t)
                    if (coincide(i + 1, t))
                        return true;
                return false;
            } else if (!soloA_ && b_[j] == star) {
                if (j == nb - 1)
                    return true;
                for (qsizetype t = i; t <= na; ++t)
                    if (coincide(t, j + 1))
                        return true;
                return false;
            } else if (MayusculaAcentuada(a_[i]) != MayusculaAcentuada(b_[j])) {
                return false;
            } else {
                ++i;
                ++j;
            }
        }
        // Once one name is used up, what is left of the other matches only if it is all stars. For
        // b this applies only when its stars count as wildcards.
        for (; i < na; ++i)
            if (a_[i] != star)
                return false;
        for (; j < nb; ++j)
            if (soloA_ || b_[j] != star)
                return false;
        return true;
    }

    // These are references, not copies, so the compared strings must outlive the object; that
    // holds for the one-expression uses below.
    const QString& a_;
    const QString& b_;
    const bool soloA_;
    std::vector<int8_t> memo_;
};

struct Partes {
    QString carpeta, base, extension;
};

// Splits at the last '/'. The base is the final component up to its first '.', and the extension
// is at most three characters after the last '.', taken only if no '/' follows it. For
// "dir/a.b.textos" this gives "dir", "a" and "tex", so "a.b.txt" and "a.txt" get the same base and
// extension. A name without a dot has an empty extension.
Partes partir(const QString& nombre)
{
    Partes p;
    qsizetype barra = nombre.lastIndexOf(QLatin1Char('/'));
    p.carpeta = barra < 0 ? QString() : nombre.left(barra);
    QString resto = nombre.mid(barra + 1);
    qsizetype punto = resto.indexOf(QLatin1Char('.'));
    p.base = punto < 0 ? resto : resto.left(punto);
    qsizetype ultimo = nombre.lastIndexOf(QLatin1Char('.'));
    if (ultimo >= 0 && nombre.indexOf(QLatin1Char('/'), ultimo) < 0)
        p.extension = nombre.mid(ultimo + 1, 3);
    return p;
}

} // namespace

// Both names may carry wildcards here, unlike in MismoFichero.
bool CoincideComodines(const QString& a, const QString& b)
{
    return Comodines(a, b).coincide(0, 0);
}

bool MismoFichero(const QString& mascara, const QString& nombre)
{
    // A "?" or "*" in a file's or member's own name is a letter of it: as a wildcard it left
    // the member out of "*.*".
    Partes m = partir(mascara), n = partir(nombre);
    // The folder comparison is exact and case-sensitive, while base and extension are compared
    // after MayusculaAcentuada. With the mask "*.*", the name "readme" matches: base "*" takes
    // "readme", and extension "*" matches the empty extension.
    return m.carpeta == n.carpeta && Comodines(m.base, n.base, true).coincide(0, 0) &&
        Comodines(m.extension, n.extension, true).coincide(0, 0);
}
