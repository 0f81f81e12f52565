#pragma once
// Window that packs or unpacks one package while showing the current member and the whole run.
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

class TFormProgresoZIP : public QWidget {
    Q_OBJECT
public:
    explicit TFormProgresoZIP(QWidget* parent = nullptr);

    // Packing: the names of `lista` that exist as files go to Zip.Files and are counted.
    // Unpacking: the archive's members are appended to `lista` (EZipError when it cannot be
    // opened) and extracted next to the archive.
    void Preparar(int numero, const QString& archivo, bool comprimir, QStringList& lista);
    // Runs the prepared operation; on success the window closes and, when packing, the files
    // that went into the archive are deleted. A failed run leaves the window open and deletes
    // nothing. Returns the component's result.
    bool Ejecutar();

    void ZipProgress(QObject* sender, qint16 progreso);
    void UnZipProgress(QObject* sender, qint16 progreso);
    void ZipError(QObject* sender, const QString& texto);
    void UnZipError(QObject* sender, const QString& texto);
    void FijarProgresoTotal(int valor); // 100 or more closes the window

    bool Comprimir = false;
    int NumeroFicheros = 0;
    int PorcentajeFichero = 0;
    int FicherosCompletados = 0;
    int UltimoProgreso = 0;
    int ProgresoParcial = 0;

    QFrame* PanelFondo;
    QFrame* PanelProgreso;
    QLabel* LabelProgreso;
    QLabel* LabelProgresoParcial;
    QLabel* LabelProgresoTotal;
    QProgressBar* QProgressBarParcial;
    QProgressBar* QProgressBarTotal;
    TZip* Zip;
    TUnZip* UnZip;
};
