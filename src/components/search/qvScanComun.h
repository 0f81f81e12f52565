#pragma once
// What the general and the article search windows do alike: where an error came from, the row count,
// positioning while typing, the first column of the chosen row, the field formats and the
// keys the windows take over from their controls.
#include "components/search/qvScan.h"
#include <QList>
#include <QPair>
#include <exception>

// Where an error came from: the database engine, the data layer, anything else.
enum class TqvOrigenError { BaseDatos, Datos, Otro };
TqvOrigenError qvOrigenError(const std::exception& e);

// Runs the count statement with the parameters of `parametros` and `propios` it uses; the
// count as text ("0" when it returns no row).
QString qvContarScan(fb::Transaction& bd, const QString& contar, const TqvParametros& parametros,
                     const QList<QPair<QString, QVariant>>& propios);

// Moves to the first row whose `campo` starts with `texto` (any case); nothing without an open
// result, a text or that field.
void qvPosicionarScan(TqvIBQuery& q, const QString& campo, const QString& texto);

// The first column of the current row; "" without an open, non-empty result.
QString qvPrimeraColumna(const TqvIBQuery& q);

// "Error en el Scan, detalles:" with the text, and the result closed.
void qvMostrarErrorScan(TqvIBQuery& q, const QString& texto);

// Display formats of the listed fields: numbers "#,##0.##", date-times (and dates, with
// `tambienFechas`) "dd/mm/yyyy".
void qvFormatearCamposScan(TqvIBQuery& q, bool tambienFechas);

// Keys the windows handle themselves whichever control has the focus.
bool qvTeclaDeVentanaScan(int tecla);
