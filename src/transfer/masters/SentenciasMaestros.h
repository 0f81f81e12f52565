#pragma once
// Statement texts of the master-data export windows and of the scale file, shared with the
// statement test. The lookup edits' statements are their lines, one clause each.
#include <QString>
#include <QStringList>

// The lookup statement "SELECT CODIGO," / "  NOMBRE" / "FROM " + table.
QStringList SentenciaCodigoNombre(const QString& tabla);
// The interval lookups: the DESDE or HASTA values of the price intervals.
QStringList SentenciaBuscarIntervalo(const QString& columna);
QStringList SentenciaBuscarCodigosPostales();

// The articles with the first interval of one rate, and the condition on that rate, which the
// window's code ranges follow.
QString SentenciaFicheroDibal();
QString CondicionTarifaDibal();
