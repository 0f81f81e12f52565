// Every help topic the windows open has its page in the shipped "Ayuda" folder, and the pages'
// links lead to pages that are there.
#include "services/system/FormAyuda.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Returns the file's text decoded as UTF-8, or an empty string when the file cannot be opened, so
// an unreadable page fails the title check instead of stopping the run.
QString leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(PaginasAyuda, CadaTemaDelProgramaTieneSuPagina)
{
    const QDir fuentes(QStringLiteral(TRAMEXA_SOURCE_DIR "/src"));
    const QDir ayuda(QStringLiteral(TRAMEXA_SOURCE_DIR "/ayuda"));
    // Captures the name inside QStringLiteral("....htm"). Only files that call MostrarAyuda( are
    // searched, and every .htm literal in such a file counts as a topic.
    static const QRegularExpression tema(QStringLiteral("QStringLiteral\\(\"([^\"]+\\.htm)\"\\)"));
    QSet<QString> temas;
    for (QDirIterator it(fuentes.path(), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString texto = leer(it.next());
        if (!texto.contains(QLatin1String("MostrarAyuda(")))
            continue;
        for (auto m = tema.globalMatch(texto); m.hasNext();)
            temas.insert(m.next().captured(1));
    }
    // Guards against the pattern silently matching nothing, which would let every page check pass
    // with nothing to check.
    EXPECT_GE(temas.size(), 12) << "the topics are no longer found in the sources";
    temas.insert(QStringLiteral("hh_start.htm"));
    for (const QString& t : temas)
        EXPECT_TRUE(QFile::exists(ayuda.filePath(t))) << t.toStdString();

    // Only links with no '#' or ':' between their quotes are checked, so anchors, links with a
    // fragment and URLs with a scheme are left out.
    static const QRegularExpression enlace(QStringLiteral("href=\"([^\"#:]+)\""));
    for (const QString& pagina : ayuda.entryList({"*.htm"}, QDir::Files)) {
        const QString texto = leer(ayuda.filePath(pagina));
        EXPECT_TRUE(texto.contains(QLatin1String("<title>"))) << pagina.toStdString();
        for (auto m = enlace.globalMatch(texto); m.hasNext();) {
            const QString destino = m.next().captured(1);
            EXPECT_TRUE(QFile::exists(ayuda.filePath(destino)))
                << pagina.toStdString() << " -> " << destino.toStdString();
        }
    }
}

TEST(PaginasAyuda, LaVentanaDeAyudaMuestraLaPaginaDeInicio)
{
    TFormAyuda* ventana = TFormAyuda::Mostrar(QStringLiteral(TRAMEXA_SOURCE_DIR "/ayuda/hh_start.htm"));
    ventana->resize(1000, 700);
    // Lets pending events run so the page is laid out at the new size before the window is
    // grabbed.
    QApplication::processEvents();
    EXPECT_EQ(ventana->windowTitle(), "Ayuda - Ayuda de Tramexa");
    // The screenshot goes under TRAMEXA_BUILD_DIR/screenshots, which is created if needed.
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(carpeta);
    EXPECT_TRUE(ventana->grab().save(carpeta + QStringLiteral("/TFormAyuda.png")));
    delete ventana;
}
