#pragma once
// The store's import of a head-office master-data package (articles and prices, or customers)
// from the transfer folder into the Vorlan7 SQL database: the ZIP unpacked, its tables in
// order, the price triggers back on, the scale file handed to the scale folder. The window
// "Importación de Datos de Vorlan7 SQL" and the jobs "3" and "4" run it.
#include <QString>
#include <QStringList>
#include <functional>

class TContextoSitio;

namespace traspasos {
class TReceptorAvisos;
}

struct TOpcionesImportacionMaestros {
    int TipoImportacion = 1; // 1 articles and prices, 2 customers
    QString Carpeta;         // the transfer folder; empty: the folder of the package setting
    bool Fotos = false;
    bool SoloNuevos = false;
    bool Precios = true;
    bool Ofertas = true;
    // Nobody at the screen (jobs "3" and "4"): no box opens, each goes to "Tramexa.log" unless
    // the caller routes them already, and no database login is asked.
    bool Desatendido = false;
    std::function<void(const QString&)> TablaImportada; // the caption of each table done
    // Where the road's notices go (the caller's receiver): required.
    traspasos::TReceptorAvisos* Avisos = nullptr;
};

struct TResultadoImportacionMaestros {
    bool Completo = false;      // unpacked and every table imported
    QStringList TablasFallidas; // captions of the tables (and the scale file) that failed
    // Another import held the database: nothing was done.
    bool Ocupada = false;
    // One line per table the package brought: rows inserted, updated and refused.
    QStringList Resumen;
    // The closing text of a run that went through its tables ("¡¡ Actualización completada !!"
    // or the tables that failed, then Resumen), as the summary file holds it; empty when the
    // run stopped before. The caller shows it: a note, or a warning when a table failed.
    QString Fin;
};

// The summary of the last import, in the transfer folder: what "Resúmen de la Importación" opens.
// Every run writes it, also one refused or one that found no package.
QString FicheroResumenImportacion(const QString& carpeta);

class TImportacionMaestros {
public:
    TImportacionMaestros(TContextoSitio& sitio, TOpcionesImportacionMaestros opciones);
    // Connects the Vorlan7 SQL database and imports; failures are told to the options'
    // receiver, the closing text is the caller's to show (Fin).
    TResultadoImportacionMaestros Ejecutar();

private:
    bool importar(TResultadoImportacionMaestros& r, const QString& idBaseDatos);
    void guardarResumen(const QString& fin, const QStringList& rechazos) const;

    TContextoSitio& sitio_;
    TOpcionesImportacionMaestros opciones_;
    traspasos::TReceptorAvisos& avisos_;
};
