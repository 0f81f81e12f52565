#pragma once
// Table files: the rows of one table as a client-dataset data packet (TABLA.QV), read into
// memory or written from a table, and the column lists of a table from the catalogue.
#include "platform/data/ClientDataSet.h"
#include "transfer/engine/ContextoSitio.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace traspasos {
class TReceptorAvisos;
}

// The columns of a table file, shared by its rows.
struct TColumnasFila {
    QStringList nombres;                     // in file order
    std::vector<bool> flotante;              // per column: floating-point (a null is sent as 0)
    int indice(const QString& nombre) const; // ignoring case; -1 when missing
};

// One row of a table file.
struct TFilaTraspaso {
    std::shared_ptr<const TColumnasFila> columnas;
    std::vector<QVariant> valores; // per column; a null is an invalid QVariant

    int columnCount() const { return int(valores.size()); }
    const QString& nombre(int i) const { return columnas->nombres.at(i); }
    bool flotante(int i) const { return columnas->flotante.at(size_t(i)); }
    // The value of a column by name (ignoring case); null when the file has no such column.
    QVariant valor(const QString& campo) const;
    bool esNulo(const QString& campo) const;
};

// A whole table file in memory, rows in file order.
struct TTablaFichero {
    std::shared_ptr<TColumnasFila> columnas = std::make_shared<TColumnasFila>();
    std::vector<TFilaTraspaso> filas;
};

// Every column of a file row into the statement's parameters of the same names (ignoring case);
// a null floating-point column as 0, every other parameter null.
void AsignarParametrosFila(fb::Statement& st, const TFilaTraspaso& fila);

// A table file held compact, for the files of a large reception: each column in an array of
// its own type, a text once per distinct value (Latin-1 when it fits, else UTF-16), a null
// taking no room. A value becomes a QVariant only when read, the same the row form holds.
class TTablaCompacta {
public:
    std::shared_ptr<TColumnasFila> columnas = std::make_shared<TColumnasFila>();

    TTablaCompacta();
    explicit TTablaCompacta(const std::vector<data::PacketField>& campos);
    TTablaCompacta(TTablaCompacta&&) noexcept;
    TTablaCompacta& operator=(TTablaCompacta&&) noexcept;
    ~TTablaCompacta();

    int filas() const { return filas_; }
    // A column out of range (-1: the file has no such column) reads as null.
    QVariant valor(int fila, int columna) const;
    bool esNulo(int fila, int columna) const;
    // Adds a row as the reader gives it: one value per column, stored as Field.h says.
    void anadir(const data::Row& fila);
    // Gives back what only the reading needed.
    void terminar();

private:
    struct Columna;
    std::vector<Columna> columnas_;
    int filas_ = 0;
};

// One row of a compact table.
struct TFilaCompacta {
    const TTablaCompacta* tabla = nullptr;
    int fila = 0;

    QVariant valor(int columna) const { return tabla->valor(fila, columna); }
    // By name (ignoring case); null when the file has no such column.
    QVariant valor(const QString& campo) const { return valor(tabla->columnas->indice(campo)); }
    bool esNulo(const QString& campo) const { return tabla->esNulo(fila, tabla->columnas->indice(campo)); }
};

// AsignarParametrosFila for a row of a compact table.
void AsignarParametrosFila(fb::Statement& st, const TFilaCompacta& fila);

// AsignarParametrosFila for the many rows of one table into one prepared statement: which column
// fills which parameter is found once, then each row's values go by position.
class TParametrosFila {
public:
    TParametrosFila() = default;
    TParametrosFila(const fb::Statement& st, const TColumnasFila& columnas);
    void Asignar(fb::Statement& st, const TFilaCompacta& fila) const;

private:
    struct Columna {
        int indice = 0;
        std::vector<int> huecos;
        bool flotante = false;
    };
    std::vector<Columna> columnas_;
};

class TFicherosTabla {
public:
    explicit TFicherosTabla(TContextoSitio& sitio) : sitio_(sitio) {}
    TFicherosTabla(const TFicherosTabla&) = delete;
    TFicherosTabla& operator=(const TFicherosTabla&) = delete;

    // Column list of a table from the catalogue: select form "T.F,..." (valores false),
    // value form with the generator first (valores true), or assignment form "F=:F,..."
    // (asignacion true, wins over valores).
    QString ListaCamposTabla(const QString& tabla, bool valores, bool ofertas, bool enBDV7, bool asignacion);

    // Writes the rows of `tabla` selected by `where` (with its parameter values) as the
    // table file carpeta/TABLA.QV; photos of ARTICULOS into carpeta/Fotos. Progress and the
    // preview go to `avisos`, and so do the errors of the table (then false); only a folder
    // that cannot be created is thrown.
    bool ExportarTabla(const QString& tabla, const QString& titulo, const QString& carpeta,
                       const QString& where, const QString& orderBy, const QVariantMap& parametros,
                       bool fotos, traspasos::TReceptorAvisos& avisos);

    // Rows of the table file being imported or of the table last exported.
    int RegistrosTabla = 0;
    // The export's rows, filled from the table's query and saved as its table file.
    data::ClientDataSet IBCDSDatosExportacion;

    // Reads a table file (looked up ignoring case) into memory; nullopt when it is missing.
    static std::optional<TTablaFichero> LeerFicheroTabla(const QString& carpeta, const QString& tabla);
    // The same into a compact table.
    static std::optional<TTablaCompacta> LeerFicheroTablaCompacta(const QString& carpeta,
                                                                  const QString& tabla);
    // The file of a table in a folder, found ignoring case; empty when there is none.
    static QString BuscarFicheroTabla(const QString& carpeta, const QString& tabla);
    // Whether an article code can name its photo file (a plain name, no folder in it).
    static bool CodigoValidoParaFichero(const QString& codigo);

private:
    TContextoSitio& sitio_;
};
