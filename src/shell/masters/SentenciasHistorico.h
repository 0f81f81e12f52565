#pragma once
// Statement texts of the history masters window, shared with the statement test. The lookup
// edits' statements are their lines, one clause each.
#include <QString>
#include <QStringList>

// The lookups of a till's masters in the management database.
QStringList SentenciaBuscarAlmacenes();
QStringList SentenciaBuscarMonedas();
QStringList SentenciaBuscarTarifasVenta();
QStringList SentenciaBuscarClientes();
// Code and name of the row of `tabla` whose id column `id` is :ParId.
QString SentenciaCodigoNombreMaestro(const QString& tabla, const QString& id);
