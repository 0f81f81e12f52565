/*
 * Checks that values sealed by secure::protect come back through secure::unprotect only under the
 * same per-user key, which lives in a file under the XDG configuration folder. The fixture points
 * XDG_CONFIG_HOME at a fresh temporary folder before each test and puts the old value back after
 * it. So the first protect in a test creates the key, and switching the variable in mid-test
 * stands for another user. The tests cover the key file's size and permissions, altered or
 * shortened values, texts that are not in protected form, and a damaged key file, which protect
 * refuses with SecureError and leaves as it is.
 */
#include "platform/secure/Proteccion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test gets its own user configuration folder, so its own key.
class ProteccionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the switch so TearDown can put the caller's configuration folder back for
        // the tests that follow.
        previo_ = qgetenv("XDG_CONFIG_HOME");
        usarCarpeta(dir_.path());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previo_); }
    static void usarCarpeta(const QString& carpeta)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta));
    }
    QTemporaryDir dir_;
    // A second empty folder, used as another user's configuration folder with no key in it at
    // first.
    QTemporaryDir otroUsuario_;
    QByteArray previo_;
};

TEST_F(ProteccionTest, RoundTripsAndKeepsTheKeyPrivate)
{
    // The fresh folder has no key yet, so the key seen below must have been made by protect.
    EXPECT_FALSE(QFile::exists(secure::keyFilePath()));
    for (const QByteArray& plano : {QByteArray("abc"), QByteArray(""),
                                    QString::fromUtf8("contraseña €").toUtf8(), QByteArray(1000, 'x')}) {
        const QByteArray guardado = secure::protect(plano);
        EXPECT_TRUE(secure::isProtectedForm(guardado));
        // An empty needle is found in any array, so the empty plain text is checked against a
        // different probe.
        EXPECT_FALSE(guardado.contains(plano.isEmpty() ? QByteArray("\x01") : plano));
        const auto vuelta = secure::unprotect(guardado);
        ASSERT_TRUE(vuelta.has_value());
        EXPECT_EQ(*vuelta, plano);
    }
    // A fresh nonce every time.
    EXPECT_NE(secure::protect("abc"), secure::protect("abc"));

    const QFileInfo clave(secure::keyFilePath());
    // The key goes in tramexa/clave-usuario under XDG_CONFIG_HOME, holds 32 bytes, and is readable
    // by its owner alone, inside a folder that only the owner may enter.
    EXPECT_EQ(clave.absoluteFilePath(), dir_.filePath("tramexa/clave-usuario"));
    EXPECT_EQ(clave.size(), 32);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(clave.absoluteFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(clave.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ProteccionTest, AnotherUsersOrDamagedValueDoesNotOpen)
{
    const QByteArray guardado = secure::protect("secreto");
    QString error;

    usarCarpeta(otroUsuario_.path()); // no key there yet
    // With no key in the folder, unprotect reports failure through an empty optional and an error
    // text rather than throwing.
    EXPECT_FALSE(secure::unprotect(guardado, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    secure::protect("otro"); // now a key of its own
    error.clear();
    EXPECT_FALSE(secure::unprotect(guardado, &error).has_value());
    EXPECT_EQ(error, "El valor protegido está dañado o pertenece a otro usuario");

    usarCarpeta(dir_.path());
    QByteArray bytes = QByteArray::fromBase64(guardado);
    // Flips the lowest bit of the byte 20 from the end. The value still passes the form check,
    // which shows that isProtectedForm checks layout, not authenticity.
    bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 1);
    EXPECT_TRUE(secure::isProtectedForm(bytes.toBase64()));
    EXPECT_FALSE(secure::unprotect(bytes.toBase64()).has_value());
    EXPECT_FALSE(secure::unprotect(guardado.left(guardado.size() - 8)).has_value());
    // The changes were made to copies, so the stored value still opens with the key it was sealed
    // under.
    EXPECT_TRUE(secure::unprotect(guardado).has_value());
}

TEST_F(ProteccionTest, OtherTextsAreNotInTheProtectedForm)
{
    for (const char* texto : {"", "abc", "03009700980099", "c2VjcmV0bw==", "UVYB", "¿?"}) {
        EXPECT_FALSE(secure::isProtectedForm(texto)) << texto;
        QString error;
        EXPECT_FALSE(secure::unprotect(texto, &error).has_value());
        // Each of these texts, empty included, gets the same "not protected" message, not the
        // damaged-value one.
        EXPECT_EQ(error, "El valor no está protegido");
    }
}

TEST_F(ProteccionTest, DamagedKeyFileIsAnError)
{
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("tramexa")));
    QFile f(secure::keyFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("corta");
    f.close();
    EXPECT_THROW(secure::protect("abc"), secure::SecureError);
    // Unlike protect, unprotect does not throw on a short key file; it only returns no value.
    EXPECT_FALSE(secure::unprotect(QByteArray("UVYB") + QByteArray(40, 'A')).has_value());
    // The damaged key is never replaced: values protected with the old one may still exist.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "corta");
}

} // namespace
