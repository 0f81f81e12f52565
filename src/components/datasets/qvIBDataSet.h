#pragma once
// The in-house database datasets: every editable table, read query and stored procedure of
// the data modules and windows is one of these.
//
// TqvIBDataSet commits step by step with retaining commits (the transaction stays open and
// the cursors valid), optionally after a Yes/No question, and stamps the audit columns of
// the rows it posts. Its switches (all off by default) decide when:
//   ControlTransacciones  master switch: without it the dataset never commits or rolls back
//   CommitOnPost          commit after a post (asking when AvisoCommit) and before an edit
//   CommitOnDelete        commit after a delete (the delete always commits before)
//   CommitOnScroll        commit before the cursor moves (asking when AvisoCommit)
//   AvisoCommit           ask TextoAvisoCommit first; an empty text never asks. No rolls
//                         back, and removes a row that was just inserted
//   ControlAuditoria      stamp UsuarioAlta/FechaAlta or UsuarioModificacion/
//                         FechaModificacion with IdUsuarioActivo before each post
// A failed automatic commit or rollback is shown with MostrarErrorBD and leaves
// CambiosPendientes set, so the next one retries. Closing with ControlTransacciones
// commits-retaining whatever is pending.
//
// TqvIBQuery is a read query that commits-retaining its transaction and prepares itself
// before it opens. TqvIBStoredProc prepares and runs a stored procedure and commits.
// All three show the SQL-wait cursor while they work.
#include "platform/data/DbDataSet.h"
#include <QObject>
#include <QVariant>
#include <exception>
#include <memory>
#include <vector>

// --- the screen cursor ------------------------------------------------------------------

enum TCursorPantalla { crDefault, crSQLWait };
// One cursor for the whole program, like the platform's screen cursor (not a stack).
void AsignarCursorPantalla(TCursorPantalla cursor);
TCursorPantalla CursorPantalla();

// --- per-field list ---------------------------------------------------------------------

struct TEntradaDiccionario {
    QString Nombre;
    int Tipo = 4;
};
using TDiccionarioCampos = std::vector<TEntradaDiccionario>;
// The module-wide field dictionary. Nothing fills it: it stays null and the lookups that
// depend on it are skipped.
extern TDiccionarioCampos* DiccionarioCampos;

class TqvCampo {
public:
    explicit TqvCampo(data::Field* campo) : Campo(campo) {}
    data::Field* Campo;
    int Tipo = 4;
    void AsignarTipo(const TDiccionarioCampos* diccionario, const QString& clave);
    // Kind code of the first entry named clave (ignoring case), 4 when none is.
    static int BuscarTipoCampo(const TDiccionarioCampos* diccionario, const QString& clave);
};

class TqvListaCampos {
public:
    int Count() const { return int(items_.size()); }
    TqvCampo* Items(int i) const { return items_.at(size_t(i)).get(); }
    void Add(std::unique_ptr<TqvCampo> c) { items_.push_back(std::move(c)); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TqvCampo>> items_;
};

// Builds the list on a dataset's first opening: one entry per field it has at that moment,
// its kind from the dictionary, and the datasets of its lookup fields opened when closed.
void ConstruirListaCampos(data::DataSet& ds, TqvListaCampos& lista, const TDiccionarioCampos* diccionario);

// --- TqvIBDataSet -----------------------------------------------------------------------

enum class TUltimaOperacion { Ninguna, Insertar, Editar };

class TqvIBDataSet : public data::DbDataSet {
    Q_OBJECT
public:
    explicit TqvIBDataSet(QObject* parent = nullptr);

    QString TextoAvisoCommit;
    bool AvisoCommit = false;
    bool CommitOnScroll = false;
    QString TextoAvisoRollback;
    bool ControlTransacciones = false;
    bool CommitOnDelete = false;
    bool CommitOnPost = false;
    bool ControlAuditoria = false;
    int IdUsuarioActivo = -1;

    // Commits-retaining when the transaction runs, changes are pending and
    // ControlTransacciones is set (else true and nothing happens). Asks TextoAvisoCommit
    // first when Preguntar; No rolls back and yields false. A failed commit yields false and
    // the change stays pending; telling the user is the caller's part (the hooks do).
    bool HacerCommit(bool Preguntar);
    // Rolls back-retaining under the same condition (else false); removes the row of an
    // insert. Asks TextoAvisoRollback first when Preguntar; No yields false, and so does a
    // failed rollback.
    bool HacerRollback(bool Preguntar);
    void RellenarAuditoria(int IdUsuario);
    // A field named exactly USUARIOALTA or USUARIOMODIFICACION (case-sensitive).
    bool TieneCamposAuditoria() const;

    bool CambiosPendientes() const { return FCambiosPendientes; }
    TUltimaOperacion UltimaOperacion() const { return FUltimaOperacion; }
    bool PrimeraApertura() const { return FPrimeraApertura; }
    const TqvListaCampos& ListaCampos() const { return FListaCampos; }

protected:
    void doAfterClose() override;
    void doAfterDelete() override;
    void doAfterEdit() override;
    void doAfterInsert() override;
    void doAfterOpen() override;
    void doAfterPost() override;
    void doBeforeCancel() override;
    void doBeforeDelete() override;
    void doBeforeEdit() override;
    void doBeforeInsert() override;
    void doBeforeOpen() override;
    void doBeforePost() override;
    void doBeforeScroll() override;
    void doOnNewRecord() override;
    void internalOpen() override;

private:
    bool puedeTerminar() const;
    // HacerCommit for the hooks: a failed commit or rollback is shown to the user.
    void commitDeHook(bool Preguntar);

    bool FCambiosPendientes = false;
    TUltimaOperacion FUltimaOperacion = TUltimaOperacion::Ninguna;
    bool FBorrando = false;
    std::exception_ptr FFallo; // of the last failed commit or rollback
    bool FPrimeraApertura = true;
    TqvListaCampos FListaCampos;
    const TDiccionarioCampos* FDiccionario = nullptr;
};

// --- TqvIBQuery -------------------------------------------------------------------------

class TqvIBQuery : public data::DbDataSet {
    Q_OBJECT
public:
    explicit TqvIBQuery(QObject* parent = nullptr);

    // SQL text and parameters: setSelectSql / setParam of DbDataSet.
    void Preparar(); // prepares when not prepared yet
    void ExecSQL() { execSql(); }
    bool UniDirectional = false;
    bool ForcedRefresh = false;

    bool PrimeraApertura() const { return FPrimeraApertura; }
    const TqvListaCampos& ListaCampos() const { return FListaCampos; }

protected:
    void doAfterClose() override;
    void doAfterOpen() override;
    void doBeforeOpen() override;
    void internalOpen() override;

private:
    bool FPrimeraApertura = true;
    TqvListaCampos FListaCampos;
    const TDiccionarioCampos* FDiccionario = nullptr;
};

// --- TqvIBStoredProc --------------------------------------------------------------------

class TqvIBStoredProc : public QObject {
    Q_OBJECT
public:
    explicit TqvIBStoredProc(QObject* parent = nullptr);
    ~TqvIBStoredProc() override;

    void setTransaction(fb::Transaction* tr);
    fb::Transaction* transaction() const { return tr_; }
    QString StoredProcName;
    int BufferChunks = 100;

    // Input parameters by name (ignoring case); after Ejecutar, the output values too.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList inputNames() const { return inputs_; }
    QStringList outputNames() const { return outputs_; }

    // Commits-retaining the transaction when it runs, then prepares in every case; an
    // error of the commit is raised after the prepare.
    void Preparar();
    // Runs the procedure and commits-retaining; errors reach the caller; the procedure is
    // unprepared afterwards in every case.
    void Ejecutar();
    bool prepared() const;
    void unprepare();

private:
    void prepararSentencia();

    fb::Transaction* tr_ = nullptr;
    std::unique_ptr<fb::Statement> st_;
    QStringList inputs_, outputs_;
    QString preparedName_;
    QHash<QString, QVariant> values_; // by upper-case name
};
