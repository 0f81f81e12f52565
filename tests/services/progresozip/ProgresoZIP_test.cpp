#include "TestSupport.h"
#include "services/delivery/VentanaZIP.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Espera.h"
#include "services/progress/VariosProgreso.h"
#include "services/progresozip/ProgresoZIP.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dialogos_prueba;

namespace {

struct Carpeta : ::testing::Test {
    QTemporaryDir dir;
    QString ruta(const QString& nombre) const { return dir.filePath(nombre); }
    QString crear(const QString& nombre, const QByteArray& datos = "fila;fila;fila\n")
    {
        QFile f(ruta(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos.repeated(50));
        return ruta(nombre);
    }
    // Values the run bar took, in order.
    std::vector<int> valores;
    void seguir(TFormProgresoZIP& w)
    {
        QObject::connect(w.QProgressBarTotal, &QProgressBar::valueChanged,
                         [this](int v) { valores.push_back(v); });
    }
};

QStringList Miembros(const QString& archivo)
{
    QStringList lista;
    TUnZip().GetFileList(archivo, lista);
    QStringList nombres;
    for (const QString& l : lista)
        nombres << l.section('\t', 0, 0);
    return nombres;
}

} // namespace

TEST_F(Carpeta, EmpaquetarCuentaLosExistentesYBorraTrasElExito)
{
    QStringList lista;
    for (int i = 1; i <= 12; ++i)
        lista << (i <= 10 ? crear(QString("TABLA%1.QV").arg(i)) : ruta(QString("FALTA%1.QV").arg(i)));
    const QString zip = ruta("Clientes.zip");
    TFormProgresoZIP w;
    w.Preparar(12, zip, true, lista);
    seguir(w);
    EXPECT_EQ(w.NumeroFicheros, 10);
    EXPECT_EQ(w.PorcentajeFichero, 10);
    EXPECT_EQ(w.Zip->Files().size(), 10);
    w.show();
    GuionDialogos guion; // no dialog is expected
    EXPECT_TRUE(w.Ejecutar());
    EXPECT_EQ(valores, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Miembros(zip).size(), 10);
    for (int i = 1; i <= 10; ++i)
        EXPECT_FALSE(QFile::exists(ruta(QString("TABLA%1.QV").arg(i)))) << i;
    EXPECT_TRUE(QFile::exists(zip));
}

TEST_F(Carpeta, SoloSeBorraLoQueEntroEnElArchivo)
{
    // Two files of one name: the writer keeps the last one; the other must survive. The old
    // archive named in the list is not packed into itself and must not be deleted either.
    QDir(dir.path()).mkdir("otra");
    const QString primero = crear("otra/TICKETS.QV", "primero\n");
    const QString segundo = crear("TICKETS.QV", "segundo\n");
    const QString zip = crear("Envio.zip", "archivo viejo");
    QStringList lista{primero, segundo, zip};
    TFormProgresoZIP w;
    w.Preparar(3, zip, true, lista);
    GuionDialogos guion;
    guion.registrarSinLanzar();
    w.Ejecutar();
    EXPECT_EQ(Miembros(zip), QStringList{"TICKETS.QV"});
    EXPECT_TRUE(QFile::exists(primero));
    EXPECT_FALSE(QFile::exists(segundo));
    EXPECT_TRUE(QFile::exists(zip));
}

TEST_F(Carpeta, UnFalloNoBorraNada)
{
    const QString a = crear("ARTICULOS.QV"), b = crear("TARIFAS.QV");
    QStringList lista{a, b};
    TFormProgresoZIP w;
    w.Preparar(2, ruta("no/existe/Articulos_y_Precios.zip"), true, lista);
    w.show();
    GuionDialogos guion;
    guion.aceptar();
    EXPECT_FALSE(w.Ejecutar());
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().caption, "Error");
    EXPECT_TRUE(guion.ultimo().texto.startsWith("Error al comprimir: Open output file error"))
        << guion.ultimo().texto.toStdString();
    EXPECT_EQ(guion.ultimo().tipo, int(mtError));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));

    // The run bar reaching 100 (every member packed) does not delete anything by itself.
    TFormProgresoZIP v;
    QStringList otra{a, b};
    v.Preparar(2, ruta("x.zip"), true, otra);
    v.ZipProgress(v.Zip, 100);
    v.ZipProgress(v.Zip, 100);
    EXPECT_EQ(v.QProgressBarTotal->value(), 100);
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));
}

TEST_F(Carpeta, DesempaquetarCuentaOnceYNoBorra)
{
    // Members must pack to some hundreds of bytes for the reader to report them at 100.
    QByteArray ruido(4000, 0);
    QRandomGenerator azar(7);
    for (char& c : ruido)
        c = char(azar.bounded(256));
    QStringList lista{crear("UNO.QV", ruido), crear("DOS.QV", ruido.left(3000))};
    const QString zip = ruta("Paquete.zip");
    {
        TFormProgresoZIP w;
        w.Preparar(2, zip, true, lista);
        ASSERT_TRUE(w.Ejecutar());
    }
    QDir(dir.path()).mkdir("destino");
    const QString copia = ruta("destino/Paquete.zip");
    ASSERT_TRUE(QFile::copy(zip, copia));

    TFormProgresoZIP w;
    QStringList miembros;
    w.Preparar(0, copia, false, miembros);
    seguir(w);
    EXPECT_EQ(miembros.size(), 2);
    EXPECT_EQ(w.NumeroFicheros, 11);
    EXPECT_EQ(w.PorcentajeFichero, 9);
    // Its caption says what it does, and it opens in the middle of the screen.
    EXPECT_EQ(w.windowTitle(), "Descomprimiendo fichero ZIP");
    w.show();
    if (const QScreen* s = w.screen()) {
        EXPECT_LE((w.frameGeometry().center() - s->availableGeometry().center()).manhattanLength(), 40);
    }
    EXPECT_TRUE(w.Ejecutar());
    ASSERT_GE(valores.size(), 2u);
    EXPECT_TRUE(std::find(valores.begin(), valores.end(), 9) != valores.end());
    EXPECT_EQ(valores.back(), 18);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.LabelProgreso->text(), "Descomprimiendo fichero ZIP");
    EXPECT_TRUE(QFile::exists(copia));
    EXPECT_TRUE(QFile::exists(ruta("destino/UNO.QV")));
    EXPECT_TRUE(QFile::exists(ruta("destino/DOS.QV")));

    // A repeated percentage of the same member changes nothing beyond the member bar.
    TFormProgresoZIP r;
    r.Preparar(0, copia, false, miembros);
    r.UnZipProgress(r.UnZip, 40);
    const int total = r.QProgressBarTotal->value();
    r.UnZipProgress(r.UnZip, 40);
    EXPECT_EQ(r.QProgressBarTotal->value(), total);
    EXPECT_EQ(r.FicherosCompletados, 0);
}

TEST_F(Carpeta, ArchivoIlegibleAlPreparar)
{
    TFormProgresoZIP w;
    QStringList miembros;
    EXPECT_THROW(w.Preparar(0, ruta("falta.zip"), false, miembros), EZipError);
}

namespace {

// What a person sees on a 1024x768 screen: every window shown, those that stay on top over
// the others (as a window manager stacks them), each at its place.
QImage Pantalla()
{
    QImage img(1024, 768, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QPainter p(&img);
    for (bool encima : {false, true})
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && bool(w->windowFlags() & Qt::WindowStaysOnTopHint) == encima &&
                !qobject_cast<QMessageBox*>(w))
                p.drawPixmap(w->geometry().topLeft(), w->grab());
    // Then the box, where the stacking put it: under the windows that stay on top.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* caja = qobject_cast<QMessageBox*>(w); caja && caja->isVisible()) {
            p.drawPixmap(caja->geometry().topLeft(), caja->grab());
            for (QWidget* o : QApplication::topLevelWidgets())
                if (o->isVisible() && (o->windowFlags() & Qt::WindowStaysOnTopHint) && o != caja)
                    p.drawPixmap(o->geometry().topLeft(), o->grab());
        }
    return img;
}

} // namespace

// A damaged package unpacked under the wait window: the error box shows whole on the screen,
// in the window and in the job "2" (whose boxes are also written to the log), and the two
// windows of the run come back once it is closed.
TEST_F(Carpeta, UnaCajaDelTrabajoQuedaALaVistaSobreSusVentanas)
{
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(carpeta);
    for (bool trabajo : {false, true}) {
        SCOPED_TRACE(trabajo ? "trabajo 2" : "ventana");
        const QString zip = ruta(trabajo ? "Trabajo.zip" : "Ventana.zip");
        ASSERT_TRUE(
            QFile::copy(QDir(testsupport::fixturesDir()).filePath("zip-damaged/reduce-big-set.zip"), zip));
        QStringList lineas;
        std::unique_ptr<TDialogosDesatendidos> desatendido;
        if (trabajo) {
            desatendido = std::make_unique<TDialogosDesatendidos>([&](const QString& l) { lineas << l; });
            desatendido->setConVentanas(true);
        }
        MostrarEspera();
        ASSERT_NE(FormEspera, nullptr);
        struct Vista {
            QString texto;
            bool esperaVisible = true;
            bool zipVisible = true;
            bool cajaEntera = false;
        };
        std::vector<Vista> vistas;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja || !caja->isVisible())
                return;
            Vista v;
            v.texto = caja->text();
            v.esperaVisible = FormEspera && FormEspera->isVisible();
            v.zipVisible = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "FormProgresoZIP" && w->isVisible())
                    v.zipVisible = true;
            const QImage pantalla = Pantalla();
            const QImage propia = caja->grab().toImage().convertToFormat(QImage::Format_RGB32);
            v.cajaEntera = pantalla.copy(QRect(caja->geometry().topLeft(), propia.size())) == propia;
            EXPECT_TRUE(pantalla.save(
                carpeta + (trabajo ? "/CajaSobreProgresoZIP_trabajo2.png" : "/CajaSobreProgresoZIP.png")));
            vistas.push_back(v);
            caja->buttons().front()->click(); // "&Aceptar"
        });
        vigia.start();
        QStringList miembros;
        const bool ok = TVentanaZIP::Instalada()->Descomprimir(zip, miembros);
        vigia.stop();
        EXPECT_FALSE(ok);
        ASSERT_FALSE(vistas.empty());
        for (const Vista& v : vistas) {
            EXPECT_TRUE(v.texto.startsWith("Error al descomprimir: ")) << v.texto.toStdString();
            EXPECT_FALSE(v.esperaVisible);
            EXPECT_FALSE(v.zipVisible);
            EXPECT_TRUE(v.cajaEntera) << "something covers the box";
        }
        // The run's wait window is back once the box closed.
        EXPECT_TRUE(FormEspera && FormEspera->isVisible());
        OcultarEspera();
        if (trabajo) {
            ASSERT_EQ(lineas.size(), qsizetype(vistas.size()));
            EXPECT_TRUE(lineas.front().contains("Error al descomprimir: ")) << lineas.front().toStdString();
        }
    }
}
