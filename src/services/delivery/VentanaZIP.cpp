#include "services/delivery/VentanaZIP.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/zip/UnZip.h"
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {
TVentanaZIP* instalada = nullptr;
} // namespace

TVentanaZIP::~TVentanaZIP() = default;

void TVentanaZIP::Instalar(TVentanaZIP* ventana)
{
    instalada = ventana;
}

TVentanaZIP* TVentanaZIP::Instalada()
{
    return instalada;
}

bool ComprimirSinVentana(const QString& archivo, QStringList& lista)
{
    TZip zip;
    zip.setOverwrite(true);
    zip.OnError = [](QObject*, const QString& t) { MostrarErrorZIP(true, t); };
    zip.setArcName(archivo);
    for (const QString& nombre : std::as_const(lista))
        if (QFileInfo(nombre).isFile())
            zip.Files().append(nombre);
    const bool correcto = zip.Execute();
    if (correcto)
        BorrarEmpaquetados(zip);
    return correcto;
}

bool DescomprimirSinVentana(const QString& archivo, QStringList& lista)
{
    TUnZip unzip;
    unzip.setOverwrite(false);
    unzip.OnError = [](QObject*, const QString& t) { MostrarErrorZIP(false, t); };
    unzip.setArcName(archivo);
    unzip.GetFileList(archivo, lista);
    unzip.setExtrPath(QFileInfo(archivo).path());
    return unzip.Execute();
}

void MostrarErrorZIP(bool comprimir, const QString& texto)
{
    CuadroMensaje(
        QStringLiteral("Error"),
        (comprimir ? QStringLiteral("Error al comprimir: ") : QStringLiteral("Error al descomprimir: ")) +
            texto,
        mtError, mbOK);
}

void BorrarEmpaquetados(const TZip& zip)
{
    const QString archivo = QFileInfo(zip.ArcName()).absoluteFilePath();
    QMap<QString, QString> porNombre;
    for (const QString& f : zip.Files()) {
        const QFileInfo fi(f);
        if (fi.absoluteFilePath() == archivo)
            continue;
        porNombre[fi.fileName()] = fi.absoluteFilePath();
    }
    QStringList miembros;
    try {
        TUnZip lector;
        lector.GetFileList(archivo, miembros);
    } catch (const EZipError&) {
        return;
    }
    QSet<QString> nombres;
    for (const QString& linea : std::as_const(miembros))
        nombres.insert(TUnZip::NombreDeLinea(linea));
    for (auto it = porNombre.cbegin(); it != porNombre.cend(); ++it)
        if (nombres.contains(it.key()))
            QFile::remove(it.value()); // errors ignored
}
