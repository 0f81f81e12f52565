#pragma once
// One range group of the export windows: a "Todos" box and the Desde / Hasta code edits, which
// search the Vorlan7 SQL database. Typing a Desde code copies it into Hasta.
#include "transfer/masters/FiltrosTraspaso.h"
#include "transfer/masters/SentenciasMaestros.h"
#include <QStringList>

namespace fb {
class Transaction;
}
class QCheckBox;
class QGroupBox;
class QWidget;
class TqvDBEditLookup;

struct TDefinicionRango {
    const char* grupo;
    const char* titulo;
    const char* todos;
    const char* tituloTodos;
    const char* desde;
    const char* hasta;
    QStringList sqlDesde;
    QStringList sqlHasta;
    QStringList formatoDesde;
    QStringList formatoHasta;
};

struct TGrupoRango {
    QGroupBox* grupo = nullptr;
    QCheckBox* todos = nullptr;
    TqvDBEditLookup* desde = nullptr;
    TqvDBEditLookup* hasta = nullptr;
    TRango Estado() const;
};

// "CODIGO@4@Código", "NOMBRE@35@Nombre".
const QStringList& FormatoCodigoNombre();
// A group on a CODIGO/NOMBRE master table: both edits search the table with `formato`.
TDefinicionRango DefinicionCodigoNombre(const char* grupo, const char* titulo, const char* todos,
                                        const char* tituloTodos, const char* desde, const char* hasta,
                                        const char* tabla,
                                        const QStringList& formato = FormatoCodigoNombre());

// Both edits search the database of `tr`.
TGrupoRango CrearGrupoRango(fb::Transaction& tr, QWidget* padre, const TDefinicionRango& d);
