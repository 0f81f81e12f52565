#pragma once
// The lookup statements of the configuration windows, one clause a line, shared with the
// statement test.
#include <QStringList>

// The stores of the history database.
QStringList SentenciaBuscarTiendas();
// The rates of the scale file.
QStringList SentenciaBuscarTarifasDibal();
