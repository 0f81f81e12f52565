#pragma once
// The scale file: one delimited line per article with its price of one rate, written as
// "DatosDibal.QV" beside the package's table files (it travels as the member DATOSDIBAL) and
// copied as "DatosDibal.CSV" into the scale folder.
#include "transfer/engine/FicherosPaquete.h"
#include "transfer/masters/FiltrosTraspaso.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>

class TContextoSitio;
struct TParametrosEnvio;
namespace traspasos {
class TReceptorAvisos;
}

// The columns in file order; a line holds the selected ones in this order.
enum TColumnaDibal : int {
    cdIdArticulos,
    cdNombre,
    cdTextoTicket,
    cdIva,
    cdPVP,
    cdDobleStock,
    cdFamilia,
    cdMarca,
    cdGama,
    cdNombreLargo,
    cdEAN,
    cdPartnumber,
    cdNumeroColumnas
};
using TColumnasDibal = std::array<bool, cdNumeroColumnas>;

// One article row of the scale query (nulls as invalid or null variants).
struct TFilaDibal {
    std::array<QVariant, cdNumeroColumnas> valores;
};

// Every selected value followed by the delimiter; "" when no column is selected.
QString LineaDibal(const TFilaDibal& fila, const TColumnasDibal& columnas, const QString& delimitador);
// The price as the scale reads it: whole part, ".", at most two decimals cut (12.5, 12.00, 12.99).
QString PrecioDibal(double valor);

// The scale settings of one run, read once from "Envio_TPV.ini".
struct TAjustesDibal {
    QString tarifa = QStringLiteral("00");
    int lineasIniciales = 1;
    QString delimitador = QStringLiteral(";");
    QString carpetaBascula;
    TColumnasDibal columnas{};
};
// Reads [Bascula_Dibal] into `p` and returns its values. A first-line value that is
// no whole number >= 0 is thrown (an Error with the Spanish text).
TAjustesDibal LeerAjustesDibal(TParametrosEnvio& p);

// The scale file's name beside the table files: the member name the packer looks for (the
// store finds it ignoring case), and the name the scale reads.
inline const QString NombreFicheroDibal = QStringLiteral("DATOSDIBAL.QV");

// Windows-1252 text (the scale's code page); characters it lacks become "?".
QByteArray TextoWindows1252(const QString& texto);

// Writes carpeta/DatosDibal.QV for the export window's ranges and copies it to the scale
// folder. Errors go to `avisos`; false when the file could not be made.
bool GenerarFicheroDibal(TContextoSitio& sitio, const TEstadoExportacionArticulos& estado,
                         const QString& carpeta, traspasos::TReceptorAvisos& avisos);
