#pragma once
// The article search's column preferences: which of 28 fixed article columns the grid shows,
// stored as preferences (table PREFERENCIASUSUARIOS, four rows per document kind) for the
// programs that build their article searches from them. This module writes the preferences and
// never reads them back.
#include <QList>
#include <QString>
#include <QStringList>

class TqvIBDataSet;
namespace fb {
class Transaction;
}

enum class TTipoDocumentoScan { Compras, Ficha, Ventas };

// Caption of the single-kind preference command and the grid name of a kind.
QString qvNombreTipoDocumento(TTipoDocumentoScan t);
QString qvRejillaTipoDocumento(TTipoDocumentoScan t);

struct TqvColumnaPreferencia {
    const char* caption; // also the grid title
    const char* campo;
    int ancho;
    const char* origen; // select expression stored beside a shown column
};
inline constexpr int kNumColumnasPreferencia = 28;
const TqvColumnaPreferencia& qvColumnaPreferencia(int i);
QStringList qvCaptionsPreferencia();
// Grid column: field, tab, width, tab, title, tab, "F".
QString qvDefinicionColumna(int i);
// Stored format line: field, "@", width, "@", title.
QString qvLineaFormatoColumna(int i);

// The four lists of a save, from the shown captions (in the order given).
struct TqvListasPreferencia {
    QStringList noMostradas, mostradas, formatos, origenes;
};
TqvListasPreferencia qvListasPreferencia(const QStringList& mostradas);

// Preference numbers of a kind: not shown, shown, format lines, origins.
int qvNumeroPreferencia(TTipoDocumentoScan t, int lista);

struct TqvIdsPreferencia {
    int IdEmpresa = 1, IdGrupoEmpresa = 1, IdUsuario = 1;
};
// "DatosEmpresa" of "V7_BUSQUEDAS_SCAN.ini"; 1 for what is missing or unreadable.
TqvIdsPreferencia qvLeerIdsPreferencia();

// Sets the statements of a preferences dataset on a connection.
void qvPrepararPreferencias(TqvIBDataSet& ds, fb::Transaction* tr);
// One row per number: added when missing, else its VALOR replaced (and GRUPOEMPRESAS when
// `grupoEnCadaCambio`). Nothing is written when any list does not fit VALOR: the user is
// told and the result is false. Database errors reach the caller.
bool qvGuardarPreferencias(TqvIBDataSet& ds, const QList<TTipoDocumentoScan>& tipos,
                           const TqvListasPreferencia& listas, const TqvIdsPreferencia& ids,
                           bool grupoEnCadaCambio);
// Writes one row (the GuardarPreferencia step): number n, value text.
void qvGuardarPreferencia(TqvIBDataSet& ds, int n, const QString& valor, const TqvIdsPreferencia& ids,
                          bool grupoEnCadaCambio);
inline constexpr int kLongitudValorPreferencia = 1024;
