#pragma once
// A small disk for tests of a full disk: a tmpfs of a few KB mounted on a folder (root only),
// unmounted by the destructor. ok() is false where mounting is not allowed; tests skip then.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>

namespace testsupport {

class DiscoPequeno {
public:
    DiscoPequeno(const QString& carpeta, int kilobytes) : carpeta_(carpeta)
    {
        QDir().mkpath(carpeta_);
        ok_ = QProcess::execute(QStringLiteral("/bin/mount"),
                                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                 QStringLiteral("size=%1k,mode=0777").arg(kilobytes), QStringLiteral("tmpfs"),
                                 carpeta_}) == 0;
    }
    ~DiscoPequeno()
    {
        if (ok_)
            QProcess::execute(QStringLiteral("/bin/umount"), {QStringLiteral("-l"), carpeta_});
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;
    bool ok() const { return ok_; }
    // Takes the disk's space with a hidden file of its own, leaving about `libres` bytes.
    void llenar(qint64 libres = 0)
    {
        QFile f(carpeta_ + QStringLiteral("/.relleno"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray bloque(4096, 'x');
        while (f.write(bloque) == bloque.size()) {
        }
        f.resize(std::max<qint64>(0, f.size() - libres));
    }

private:
    QString carpeta_;
    bool ok_ = false;
};

} // namespace testsupport
