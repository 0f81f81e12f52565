#include "services/dialogs/DialogosPrueba.h"
#include "services/progresozip/ProgresoZIP.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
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
