#pragma once
// The filters of the master-data export windows: from the state of a window's range boxes to
// the join and WHERE text of one table of its package and the values of its parameters. The
// codes typed by the user only ever travel as parameter values.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <array>

// One range group: its "Todos" box and the Desde / Hasta codes of its edits.
struct TRango {
    bool todos = true;
    QString desde;
    QString hasta;
    // The codes that count: none while the box is ticked (ticking it empties the edits).
    QString codigoDesde() const { return todos ? QString() : desde; }
    QString codigoHasta() const { return todos ? QString() : hasta; }
    bool conCodigo() const { return !codigoDesde().isEmpty() || !codigoHasta().isEmpty(); }
};

// A statement piece and the values of the parameters it names.
struct TFiltro {
    QString texto;
    QVariantMap parametros;
    bool vacio() const { return texto.isEmpty(); }
};

// The WHERE that opens every filter of a run.
inline const QString WhereInicial = QStringLiteral("WHERE (1=1) ");

// "AND (columna >= :ParXDesde) AND (columna <= :ParXHasta) ", each for a non-empty code.
void AnadirCondicionesRango(TFiltro& filtro, const QString& columnaDesde, const QString& columnaHasta,
                            const QString& nombre, const TRango& rango);

// ---- articles and prices ---------------------------------------------------------------

struct TEstadoExportacionArticulos {
    TRango articulos, familias, fabricantes, gamas, intervalos, marcas, tarifas, ivas, gruposFamilias,
        actividades;
    bool todo = false;          // " Todo": no last-send condition
    QDateTime fechaUltimoEnvio; // the condition's date
};

// The filters of one run, index = table position (1..12; [0] unused).
using TFiltrosArticulos = std::array<TFiltro, 13>;

// The filter of the table at that position; positions 8, 10, 11 and 12 read the filters of
// the positions before them, which must already be built.
TFiltro ConstruirFiltro(const TEstadoExportacionArticulos& estado, int posicion,
                        const TFiltrosArticulos& anteriores);

// The last-send condition: " AND (Articulos.FECHAMODIFICACION >= "dd.MM.yyyy HH:mm:00") ".
QString CondicionUltimoEnvio(const QDateTime& fecha);

// From when an article export takes changes. FECHAMODIFICACION is the local time, without a
// zone, of the clock that stamps it: after that clock steps back (the end of summer time, a
// server restarted in a zone further west, a clock put right) a change can carry a time before
// the last send's date. So the export overlaps the last one: from the earlier of that date and
// the server's time now (`servidor`), less kMargenReloj, or less what the server's clock fell
// behind real time since then when that is more (measured on this PC's UTC clock, which no
// summer time or zone moves; `envioUtc` is that clock at the last send, invalid when unknown).
// A row sent twice changes nothing at the store.
constexpr qint64 kMargenReloj = 2 * 3600;
QDateTime InicioCambios(const QDateTime& ultimoEnvio, const QDateTime& servidor, const QDateTime& envioUtc,
                        const QDateTime& ahoraUtc);

// ORDER BY of positions 8, 10 and 11 (with its leading line break); "" for the others.
QString OrdenExportacion(int posicion);

// What the export passes to ExportarTabla for a table: the WHERE text and ORDER BY.
struct TConsultaTabla {
    QString where;
    QString orderBy;
};
TConsultaTabla ConsultaArticulos(int posicion, const TFiltro& filtro);

// ---- customers -------------------------------------------------------------------------

struct TEstadoExportacionClientes {
    TRango clientes, regimenesIVA, formasPago, bancos, carteras, tarifas, tiposClientes, zonas, agentes,
        rutas, codigosPostales, gruposClientes;
};

using TFiltrosClientes = std::array<TFiltro, 7>;

TFiltro ConstruirFiltro(const TEstadoExportacionClientes& estado, int posicion,
                        const TFiltrosClientes& anteriores);
TConsultaTabla ConsultaClientes(int posicion, const TFiltro& filtro);

// "\r\nORDER BY TABLA.IDTABLA".
QString OrdenPorId(const QString& tabla);
