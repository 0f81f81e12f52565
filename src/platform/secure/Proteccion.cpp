/*
 * Encrypts and decrypts stored secrets with AES-256-GCM under a 32-byte per-user key kept in a key
 * file. protect loads the key, creating it on first use, then fills one buffer with the marker, a
 * random nonce, the cipher text and the tag, and returns that buffer as Base64. unprotect checks
 * the form through decodeForm and loads the key without ever creating it. It then authenticates
 * the marker and the cipher text against the tag. isProtectedForm checks only the shape and the
 * marker, never the key. Failures while making or reading the key throw SecureError, while
 * unprotect turns its failures into an empty result with a reason.
 */
#include "platform/secure/Proteccion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace secure {

SecureError::SecureError(const QString& message) : ::Error(message) {}

namespace {

constexpr char kMarker[] = {'Q', 'V', 1}; // marker and version of the protected form
constexpr int kMarkerSize = 3;
// 32 bytes is the key length that EVP_aes_256_gcm requires.
constexpr int kKeySize = 32;
// 12 bytes is the default GCM nonce length, so the nonce length never has to be set on the
// context.
constexpr int kNonceSize = 12;
// With an empty plain text the smallest form is 3 + 12 + 16 = 31 bytes, which is the minimum that
// decodeForm accepts.
constexpr int kTagSize = 16;

// A deleter for the cipher context, so the context is freed on every return and every throw.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Takes HOME first, then the password database entry for the real uid, and returns empty when
// neither gives a folder.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_dir);
    return QString();
}

// Reads the key; when it is missing and create is set, makes a new one. A key file is made
// under a temporary name and linked into place, so two processes starting together agree.
std::optional<QByteArray> loadKey(bool create)
{
    const QString path = keyFilePath();
    QFile file(path);
    // A key file that already exists is only read; the creation path runs only when the file is
    // missing and create is set.
    if (!file.exists()) {
        if (!create)
            return std::nullopt;
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir))
            throw SecureError(QStringLiteral("No es posible crear la carpeta de la clave del "
                                             "usuario %1")
                                  .arg(dir));
        // Limits the key folder to its owner (mode 0700).
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QByteArray key(kKeySize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
            throw SecureError(QStringLiteral("No es posible generar la clave del usuario"));
        // The process id in the temporary name keeps two processes that start together from
        // writing the same file.
        const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".%1.tmp").arg(getpid()));
        // The file is created with mode 0600, so the key is never readable by others, not even
        // before it is linked.
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Counts as written only when all 32 bytes were written and flushed to disk.
        bool written = fd >= 0 && ::write(fd, key.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        // link never replaces an existing name. When another process linked its key first, EEXIST
        // is accepted and that process's key is the one read below.
        const bool linked = written &&
            (::link(tmp.constData(), QFile::encodeName(path)) == 0 || errno == EEXIST);
        ::unlink(tmp.constData());
        if (!linked)
            throw SecureError(QStringLiteral("No es posible grabar la clave del usuario %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (!file.open(QIODevice::ReadOnly))
        throw SecureError(
            QStringLiteral("No es posible leer la clave del usuario %1: %2").arg(path, file.errorString()));
    const QByteArray key = file.readAll();
    // A file of any other length than 32 bytes is reported as damaged and never used.
    if (key.size() != kKeySize)
        throw SecureError(QStringLiteral("La clave del usuario %1 está dañada").arg(path));
    return key;
}

// Byte-pointer views of a QByteArray for the OpenSSL calls.
const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* u(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// Trims whitespace and decodes strictly. A short plain password either fails to decode or yields
// fewer than 31 bytes, so it is not taken for a protected value.
std::optional<QByteArray> decodeForm(const QByteArray& stored)
{
    const auto r = QByteArray::fromBase64Encoding(stored.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() < kMarkerSize + kNonceSize + kTagSize ||
        std::memcmp(r.decoded.constData(), kMarker, kMarkerSize) != 0)
        return std::nullopt;
    return r.decoded;
}

} // namespace

QString keyFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = homeFolder() + QStringLiteral("/.config");
    return base + QStringLiteral("/tramexa/clave-usuario");
}

QByteArray protect(const QByteArray& plain)
{
    // With create set, loadKey either returns a key or throws, so the dereference always has a
    // value.
    const QByteArray key = *loadKey(true);
    // The output is sized exactly: a 10-byte plain text gives 3 + 12 + 10 + 16 = 41 bytes, which
    // is 56 Base64 characters.
    QByteArray out(kMarkerSize + kNonceSize + plain.size() + kTagSize, '\0');
    std::memcpy(out.data(), kMarker, kMarkerSize);
    // The nonce is written straight into the output. A fresh random nonce on each call means equal
    // plain texts give different results.
    unsigned char* nonce = u(out) + kMarkerSize;
    if (RAND_bytes(nonce, kNonceSize) != 1)
        throw SecureError(QStringLiteral("No es posible proteger el valor"));

    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // GCM adds no padding, so the cipher text is exactly plain.size() bytes, fin stays 0, and the
    // tag goes directly after the cipher text.
    unsigned char* cipher = nonce + kNonceSize;
    // The marker is authenticated too, so a value cannot be moved to another version.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(out), kMarkerSize) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &len, u(plain), int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cipher + len, &fin) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + plain.size()) == 1;
    if (!ok)
        throw SecureError(QStringLiteral("No es posible proteger el valor"));
    return out.toBase64();
}

// Also true when this user has no key file at all.
bool isProtectedForm(const QByteArray& stored)
{
    return decodeForm(stored).has_value();
}

std::optional<QByteArray> unprotect(const QByteArray& stored, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto form = decodeForm(stored);
    if (!form)
        return fail(QStringLiteral("El valor no está protegido"));

    // loadKey(false) can still throw, when the file exists but cannot be read or has the wrong
    // length; that error becomes the reason.
    std::optional<QByteArray> key;
    try {
        key = loadKey(false);
    } catch (const SecureError& e) {
        return fail(e.message());
    }
    // No key file means this user never protected a value, so the value was made under another
    // key.
    if (!key)
        return fail(QStringLiteral("El valor protegido no se puede leer con la clave de este "
                                   "usuario"));

    const QByteArray& data = *form;
    // Cannot go negative, because decodeForm requires at least 31 bytes; a 41-byte form gives 10.
    const int cipherSize = int(data.size()) - kMarkerSize - kNonceSize - kTagSize;
    const unsigned char* nonce = u(data) + kMarkerSize;
    const unsigned char* cipher = nonce + kNonceSize;
    QByteArray plain(cipherSize, '\0');
    // The tag is the last 16 bytes, copied into its own buffer because EVP_CIPHER_CTX_ctrl takes a
    // non-const pointer.
    QByteArray tag(reinterpret_cast<const char*>(cipher + cipherSize), kTagSize);

    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // The tag must be set before DecryptFinal, which is where it is checked. A wrong key, a
    // changed byte or a changed marker all fail there, and the bytes already decrypted are then
    // discarded.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(*key), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(data), kMarkerSize) == 1 &&
        EVP_DecryptUpdate(ctx.get(), u(plain), &len, cipher, cipherSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, u(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), u(plain) + len, &fin) == 1;
    if (!ok)
        return fail(QStringLiteral("El valor protegido está dañado o pertenece a otro usuario"));
    return plain;
}

} // namespace secure
