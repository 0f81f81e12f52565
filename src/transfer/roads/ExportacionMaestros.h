#pragma once
// The head office's master-data export: one table file per table of the package, limited by
// the chosen code ranges (and, for articles, the date of the last article send), the scale
// file with the scale switch on, the package packed and, with FTP delivery on, uploaded to
// every store folder. A package leaves only whole: a table that failed keeps it from being
// packed, and a store folder that still holds an unfetched package keeps that one.
#include "transfer/engine/ContextoSitio.h"
#include "transfer/masters/FiltrosTraspaso.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace traspasos {
class TReceptorAvisos;
}

struct TOpcionesExportacionMaestros {
    bool Clientes = false;                       // customers ("Clientes.zip"), else articles and prices
    TEstadoExportacionArticulos RangosArticulos; // the ranges, " Todo" and the last-send date
    TEstadoExportacionClientes RangosClientes;
    bool Fotos = false;
    QString Carpeta; // where the table files and the package go; empty is refused

    // Steps for the window (any may be empty): a table written, packing about to start, the
    // package made, the upload about to start.
    std::function<void(const QString& titulo)> TablaExportada;
    std::function<void(const QString& archivo)> Empaquetando;
    std::function<void(const QString& archivo)> Empaquetado;
    std::function<void(const QString& archivo)> Enviando;
    // Where the road's notices go (the caller's receiver): required.
    traspasos::TReceptorAvisos* Avisos = nullptr;
};

struct TResultadoExportacionMaestros {
    // Every table written, the package packed and, with FTP delivery on, every store folder
    // reached. Only then does an article export record its start as the new last-send date.
    bool Completo = false;
    QString Archivo;              // the package's path; empty when the run could not start
    QStringList TablasFallidas;   // captions of the tables (and the scale file) not written
    QStringList CarpetasFallidas; // "folder: reason" of the store folders not reached
    // Why each of TablasFallidas failed, in order: told once, in the failure that names them.
    QStringList Fallos;
    bool Empaquetado = false;
    bool PorFTP = false;  // the upload was tried
    bool Enviado = false; // every store folder got the package
};

class TExportacionMaestros {
public:
    TExportacionMaestros(TContextoSitio& sitio, TOpcionesExportacionMaestros opciones);
    // Reports to the options' receiver; the closing notices are the caller's.
    TResultadoExportacionMaestros Ejecutar();

private:
    bool ExportarTablas(TResultadoExportacionMaestros& r);
    bool ExportarTabla(const QString& tabla, const QString& titulo, const TConsultaTabla& consulta,
                       const QVariantMap& parametros, TResultadoExportacionMaestros& r);
    void EmpaquetarYEnviar(TResultadoExportacionMaestros& r);
    class TFallosTablas;

    TContextoSitio& sitio_;
    TOpcionesExportacionMaestros opciones_;
    traspasos::TReceptorAvisos& avisos_;
    TFallosTablas* fallos_ = nullptr; // while the tables are written
    TFiltrosArticulos filtrosArticulos_;
    TFiltrosClientes filtrosClientes_;
};

// "FechaUltimoEnvio" of [Conexion] in "Envio_TPV.ini", and in memory: a second export of the
// same run sends only what changed since this one (InicioCambios). Beside it
// "FechaUltimoEnvioUTC", this PC's UTC clock at the same moment (`utc`; empty when invalid),
// by which the next export measures how far the server's clock fell behind. Errors go to
// `avisos`.
void GuardarFechaUltimoEnvio(TParametrosEnvio& parametros, const QDateTime& fecha,
                             traspasos::TReceptorAvisos& avisos, const QDateTime& utc = {});
QDateTime LeerFechaUltimoEnvioUtc(); // invalid when not recorded
// The time by the database's own clock (its server's, for a database on a server).
QDateTime HoraServidor(fb::Database& db);
