#pragma once
// The master-data import of a package: one table file per call, each row through the upsert of
// its table type, the id maps filled as the package order needs them.
#include "transfer/engine/DatosTraspasosMapas.h"
#include "transfer/engine/FicherosTabla.h"
#include <QHash>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace traspasos {
class TReceptorAvisos;
}

class TDatosMaestros {
public:
    // Failures and progress go to `avisos`, the receiver of the road that makes it.
    TDatosMaestros(TContextoSitio& sitio, TFicherosTabla& ficheros, traspasos::TReceptorAvisos& avisos);
    ~TDatosMaestros();
    TDatosMaestros(const TDatosMaestros&) = delete;
    TDatosMaestros& operator=(const TDatosMaestros&) = delete;

    // Imports carpeta/TABLA.QV as table type `tipo` (1-based position in its package list).
    // Only the columns the file and the table share are written: a column the file lacks keeps
    // what the row has here (a new row gets its default), and so does a reference of an existing
    // row to a master whose table file the folder lacks. A file without the column its rows
    // are looked up by is refused whole. Rows go in the order of their id column (intervals:
    // of their tariff-article), wherever the file puts it. Every failure is told to the
    // receiver and comes back in the result.
    struct TResultadoTabla {
        // False when the file could not be read or was refused, or the import of the table
        // stopped on an error (a missing file is no failure).
        bool Importada = true;
        QStringList Fallos; // the text of each failure told, rows refused included, in order
        bool Correcta() const { return Importada && Fallos.isEmpty(); }
        operator bool() const { return Importada; } // the table's yes or no, as before
    };
    TResultadoTabla ImportarTabla(int tipo, const QString& tabla, const QString& titulo,
                                  const QString& carpeta, bool fotos, bool soloNuevos, bool ofertas);
    // The tables of a package whose ids the rows of `tabla` are translated by: when one of them
    // could not be imported at all, this one cannot be either.
    static QStringList TablasReferidas(const QString& tabla);
    // The columns the rows of `tabla` are found by: a file without one of them is refused.
    QStringList ColumnasClave(int tipo, const QString& tabla) { return columnasClave(tipo, tabla); }

    // Where the photos of the articles lie ("Fotos" inside it); empty: the table files' folder.
    QString CarpetaFotos;

    // What the last ImportarTabla did with the rows of its file.
    struct TResumenTabla {
        int Insertados = 0;
        int Actualizados = 0;
        int Rechazados = 0;
        int Borrados = 0; // price bands the import deleted
    };
    TResumenTabla UltimoResumen;

    // Id maps per table type (TTipoArticulos or TTipoClientes of VariosTablas.h; 0 unused).
    std::array<TRegistroIDs, 13> MapasIds;

    // Upserts of one row into the Vorlan7 SQL database; the store's id, 0 when not written.
    // The generic one matches a master by its CODIGO (by its id when the file has no code).
    int ActualizarRegistroPorId(const QString& tabla, const TFilaTraspaso& fila);
    int ActualizarArticulo(const QString& tabla, bool soloNuevos, bool fotos, const TFilaTraspaso& fila,
                           const QString& carpeta);
    int ActualizarCliente(const QString& tabla, bool soloNuevos, const TFilaTraspaso& fila);
    int ActualizarTarifaArticulo(const QString& tabla, const TFilaTraspaso& fila);
    // FORMATOS: keyed by article (translated) and code; 0 when its article is not here.
    int ActualizarFormato(const QString& tabla, const TFilaTraspaso& fila);
    // The received intervals of one tariff-article (its rows of the file, in order) against the
    // store's: the new bands by the band rule (TramosPrecios.h), then only what differs
    // written, a band equal to what is there left untouched (its FECHAMODIFICACION too).
    // Commits nothing: the driver ends the tariff-article's transaction work together. A
    // database error is thrown; the received row being written then is UltimaFilaIntervalo().
    // The counts of what it wrote: inserted, updated and deleted bands.
    TResumenTabla ActualizarIntervalosTarifaArticulo(const QString& tabla, int tarifaArticulo,
                                                     const std::vector<const TFilaTraspaso*>& recibidas);
    const TFilaTraspaso* UltimaFilaIntervalo() const { return filaIntervalo_; }

    // The look-up of the current table's rows once its statements are built (null before), for
    // checks of which index serves it.
    fb::Statement* SentenciaBusqueda() { return select_; }

    // 0 before a table starts: its three statements (look-up, insert, update) are built from
    // the column lists below at its first row, 1 once they are.
    int SentenciasConstruidas = 0;
    // Column lists of the current table.
    QString ListaCamposInsert;
    QString ListaValoresInsert;
    QString ListaAsignacionesUpdate;

private:
    // Parameter slots and file columns of one of the current table's statements, found once:
    // lookups by name for every value of every row cost more than the rows' own writes.
    struct TPlanSentencia {
        struct Columna {
            int indice;
            std::vector<int> huecos;
            bool flotante;
        };
        // Of the rows `fila` was made for: held, so that no other file's columns take its address.
        std::shared_ptr<const TColumnasFila> columnas;
        std::vector<Columna> fila;
        QHash<QString, std::vector<int>> nombres; // empty: no such parameter
        // An update's assignments against the look-up's values: index there, slots here.
        bool comparacionHecha = false;
        std::vector<std::pair<int, std::vector<int>>> comparar;
    };
    TPlanSentencia& plan(fb::Statement& st) { return planes_[&st]; }
    const std::vector<int>& huecos(fb::Statement& st, const QString& nombre);
    // The row's columns into the parameters of the same names (a null floating-point one as 0),
    // every other parameter null.
    void asignarFila(fb::Statement& st, const TFilaTraspaso& fila);
    void fijar(fb::Statement& st, const QString& columna, const QVariant& valor); // when it has it
    void poner(fb::Statement& st, const QString& nombre, const QVariant& valor);  // thrown when not
    int indiceFila(const TFilaTraspaso& fila, const QString& columna);
    QVariant valorFila(const TFilaTraspaso& fila, const QString& columna);
    bool nuloFila(const TFilaTraspaso& fila, const QString& columna);
    // "SELECT <id>" of the look-up; besides, the statement that reads what a row found holds in
    // the update's columns, so that an update that would change nothing is not run.
    QString seleccionConValores(const QString& tabla, const QString& id, bool conFoto);
    // The update `st`, its parameters set, would write what the found row holds already.
    bool sinCambios(fb::Statement& st, const QString& asignaciones);
    const QVariant* valorExistente(const QString& columna) const;
    std::unordered_map<const fb::Statement*, TPlanSentencia> planes_;
    std::shared_ptr<const TColumnasFila> columnasIndices_;
    QHash<QString, int> indices_;
    QStringList columnasComparadas_; // what the look-up reads besides the id
    QString seleccionValores_;       // of the row found, by its id
    void leerValores(int idTienda);
    // The articles of this database by code (without trailing blanks), read at the table's
    // start and kept as this run inserts; a code another connection made meanwhile is found by
    // the insert's refusal, and that row looked up in the database (buscarEnBase_).
    void leerCodigos(const QString& tabla);
    QHash<QString, int> codigos_;
    bool buscarEnBase_ = false;
    std::vector<QVariant> existentes_; // of the row found, in that order
    // What this import inserted: an article of them has no tariff-article here, nor a
    // tariff-article of them bands (those of one file whose group is not written yet).
    std::unordered_set<int> articulosNuevos_, tarifasArticulosNuevas_;
    std::unordered_set<qint64> paresNuevos_;
    void cerrarSentencias();
    void construirSentencias(const QString& select, const QString& insert, const QString& update);
    int ejecutarInsert();
    // The id of the next new row of the current table. Taken from its generator in blocks
    // that grow from 1 to 128: each generator change costs a forced page write at the next
    // commit, one more per row than the insert itself when taken one by one. A block left
    // over is a gap in the ids, as a failed insert leaves one.
    int idNuevo();
    QString sentenciaInsertConId(const QString& tabla, const QString& id) const;
    int buscarExistente(int* idEncontrado = nullptr);
    int ejecutarUpdate(int idTienda);
    void commitRetainingV7();
    // The column lists of the current table from the columns the file and the table share,
    // plus those the table's upsert fills itself on an insert.
    QStringList columnasClave(int tipo, const QString& tabla);
    static QStringList columnasFijadasAlInsertar(int tipo, const QString& tabla);
    void prepararListasCompartidas(int tipo, const QString& tabla, bool ofertas, const TColumnasFila& fichero,
                                   const QString& carpeta);
    bool importarTabla(int tipo, const QString& tabla, const QString& titulo, const QString& carpeta,
                       bool fotos, bool soloNuevos, bool ofertas);
    bool importarFilas(int tipo, const QString& tabla, const QString& titulo, const QString& carpeta,
                       bool fotos, bool soloNuevos, std::vector<TFilaTraspaso>& filas);
    // One tariff-article's received intervals written, committed with its other work, or rolled
    // back and told, its rows refused.
    void escribirGrupoIntervalos(const QString& tabla, int tarifaArticulo, int recibido,
                                 const std::vector<const TFilaTraspaso*>& grupo);
    // Tells a failure of the table being imported and keeps its text for the result.
    void fallo(const std::exception& e);
    // The same, said as `queFallo` with the error's text as its cause.
    void fallo(const QString& queFallo, const std::exception& e);
    QStringList fallos_;

    TConexionesSitio& bd_;
    TFicherosTabla& ficheros_;
    traspasos::TReceptorAvisos& avisos_;
    fb::StatementCache sentencias_;
    fb::Statement* select_ = nullptr;
    fb::Statement* insert_ = nullptr;
    fb::Statement* edit_ = nullptr;
    // The row failed: counted as refused, told naming its table, code and column.
    void falloFila(const std::exception& e, const QString& tabla, const TFilaTraspaso& fila);
    QStringList columnasDemasiadoLargas(const QString& tabla, const TFilaTraspaso& fila);
    enum class Accion { Ninguna, Insertada, Actualizada } ultimaAccion_ = Accion::Ninguna;
    const TFilaTraspaso* filaIntervalo_ = nullptr;
    QStringList columnasTodas_; // of the intervals' table, for the copy of a cut band
    int avisoV7_ = -1;
    QString generadorNuevos_; // empty: the insert takes its id itself
    int siguienteIdNuevo_ = 0;
    int ultimoIdReservado_ = -1;
    int bloqueIds_ = 0;
};
