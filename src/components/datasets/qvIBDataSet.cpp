/*
 * Holds the program-wide screen cursor, the per-field list built on a dataset's first opening, and
 * the three database classes. TqvIBDataSet overrides the DbDataSet hooks to keep
 * FCambiosPendientes and FUltimaOperacion current. Where its switches say so, it commits through
 * commitDeHook, which turns a failure caught by HacerCommit into FFallo and shows it with
 * MostrarErrorBD. TqvIBQuery commits-retaining and prepares before it opens. TqvIBStoredProc reads
 * a procedure's parameters from the system catalogue, builds an EXECUTE PROCEDURE statement, and
 * copies the output values back into its parameter map.
 */
#include "components/datasets/qvIBDataSet.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include <QCursor>
#include <QGuiApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <utility>

// Working-set trimming after database work is a Windows matter: nothing to do here.

namespace {

// One value for the whole program. Because AsignarCursorPantalla returns early on no change, only
// a switch to crSQLWait pushes the override cursor and only a switch back pops it, so pushes and
// pops stay paired.
TCursorPantalla cursorActual = crDefault;

// The platform's plain message box: the program's caption and an OK button.
void MensajeSimple(const QString& texto)
{
    CuadroMensaje(QGuiApplication::applicationDisplayName(), texto, mtCustom, mbOK);
}

bool esReal(const data::Field* f)
{
    return f->kind() == data::FieldKind::Data &&
        (f->type() == data::FieldType::Float || f->type() == data::FieldType::Currency);
}

} // namespace

void AsignarCursorPantalla(TCursorPantalla cursor)
{
    if (cursor == cursorActual)
        return;
    cursorActual = cursor;
    // Without a GUI application only the recorded state changes, because override cursors need
    // one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == crSQLWait)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

TCursorPantalla CursorPantalla()
{
    return cursorActual;
}

// --- per-field list ---------------------------------------------------------------------

TDiccionarioCampos* DiccionarioCampos = nullptr;

int TqvCampo::BuscarTipoCampo(const TDiccionarioCampos* diccionario, const QString& clave)
{
    if (diccionario) {
        const QString k = clave.toUpper();
        for (const TEntradaDiccionario& e : *diccionario)
            if (e.Nombre.toUpper() == k)
                return e.Tipo;
    }
    return 4;
}

void TqvCampo::AsignarTipo(const TDiccionarioCampos* diccionario, const QString& clave)
{
    Tipo = BuscarTipoCampo(diccionario, clave);
}

void ConstruirListaCampos(data::DataSet& ds, TqvListaCampos& lista, const TDiccionarioCampos* diccionario)
{
    for (int i = 0; i < ds.fieldCount(); ++i) {
        data::Field* f = ds.field(i);
        auto c = std::make_unique<TqvCampo>(f);
        if (diccionario)
            c->AsignarTipo(diccionario, (ds.objectName() + f->name()).toUpper());
        lista.Add(std::move(c));
        // A lookup field whose dataset is not active has that dataset closed and reopened, so the
        // lookup values can resolve.
        if (f->kind() == data::FieldKind::Lookup && f->lookupDataSet() && !f->lookupDataSet()->active()) {
            f->lookupDataSet()->close();
            f->lookupDataSet()->open();
        }
    }
}

// --- TqvIBDataSet -----------------------------------------------------------------------

TqvIBDataSet::TqvIBDataSet(QObject* parent) : data::DbDataSet(parent)
{
    setBufferChunks(100);
}

bool TqvIBDataSet::puedeTerminar() const
{
    // All four conditions must hold. Otherwise HacerCommit returns true and does nothing, and
    // HacerRollback returns false.
    return transaction() && transaction()->inTransaction() && FCambiosPendientes && ControlTransacciones;
}

bool TqvIBDataSet::HacerCommit(bool Preguntar)
{
    if (!puedeTerminar())
        return true;
    if (Preguntar && !TextoAvisoCommit.isEmpty() &&
        MensajeDlg(TextoAvisoCommit, mtConfirmation, mbYesNo) != mrYes) {
        // Answering No throws away the pending change with a rollback that does not ask again.
        HacerRollback(false);
        return false;
    }
    try {
        transaction()->commitRetaining();
        AsignarCursorPantalla(crDefault);
        FCambiosPendientes = false;
        return true;
    } catch (const std::exception&) {
        // The exception is kept, not rethrown, and FCambiosPendientes stays true, so the next
        // automatic commit tries again.
        FFallo = std::current_exception(); // the change stays pending: the next step retries
        return false;
    }
}

bool TqvIBDataSet::HacerRollback(bool Preguntar)
{
    if (!puedeTerminar())
        return false;
    if (Preguntar && !TextoAvisoRollback.isEmpty() &&
        MensajeDlg(TextoAvisoRollback, mtConfirmation, mbYesNo) != mrYes)
        return false;
    try {
        transaction()->rollbackRetaining();
        AsignarCursorPantalla(crDefault);
        FCambiosPendientes = false;
        // After a posted insert is rolled back, the row still shown is deleted. deleteRecord runs
        // this class's delete hooks like any other delete.
        if (FUltimaOperacion == TUltimaOperacion::Insertar && !isEmpty())
            deleteRecord();
    } catch (const std::exception&) {
        FFallo = std::current_exception();
        return false;
    }
    return true;
}

// The hooks have no caller to hand a failure to, so they tell the user themselves, with the
// database error routine every data module uses.
void TqvIBDataSet::commitDeHook(bool Preguntar)
{
    // FFallo is cleared first so that a failure left over from an earlier call is not reported
    // again.
    FFallo = nullptr;
    HacerCommit(Preguntar);
    if (!FFallo)
        return;
    // exchange empties FFallo before the error is shown, so each failure is reported once.
    const std::exception_ptr fallo = std::exchange(FFallo, nullptr);
    try {
        std::rethrow_exception(fallo);
    } catch (const std::exception& e) {
        // The cursor goes back to default before the message so the dialog does not show the wait
        // cursor.
        AsignarCursorPantalla(crDefault);
        MostrarErrorBD(e);
    }
}

bool TqvIBDataSet::TieneCamposAuditoria() const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i)->name() == u"USUARIOALTA" || field(i)->name() == u"USUARIOMODIFICACION")
            return true;
    return false;
}

void TqvIBDataSet::RellenarAuditoria(int IdUsuario)
{
    if (!TieneCamposAuditoria())
        return;
    // Insert stamps the creation columns and Edit stamps the modification columns. In any other
    // state nothing is written.
    if (state() == data::DataSetState::Insert) {
        fieldByName(QStringLiteral("UsuarioAlta"))->setValue(IdUsuario);
        fieldByName(QStringLiteral("FechaAlta"))->setValue(QDateTime::currentDateTime());
    } else if (state() == data::DataSetState::Edit) {
        fieldByName(QStringLiteral("UsuarioModificacion"))->setValue(IdUsuario);
        fieldByName(QStringLiteral("FechaModificacion"))->setValue(QDateTime::currentDateTime());
    }
}

void TqvIBDataSet::doBeforeOpen()
{
    AsignarCursorPantalla(crSQLWait);
    try {
        // The field list and the dictionary pointer are taken once, with the fields the dataset
        // has at its first opening. Later openings reuse them.
        if (FPrimeraApertura) {
            FDiccionario = DiccionarioCampos;
            ConstruirListaCampos(*this, FListaCampos, FDiccionario);
        }
        FPrimeraApertura = false;
        data::DbDataSet::doBeforeOpen();
    } catch (const std::exception& e) {
        // The error is shown here and not rethrown, and the wait cursor set above is dropped.
        MensajeSimple(TextoError(e));
        AsignarCursorPantalla(crDefault);
    }
}

// A failed open must not leave the program showing the wait cursor.
void TqvIBDataSet::internalOpen()
{
    try {
        data::DbDataSet::internalOpen();
    } catch (...) {
        AsignarCursorPantalla(crDefault);
        // The exception is rethrown after the cursor is restored, so the caller of open still sees
        // the error.
        throw;
    }
}

void TqvIBDataSet::doAfterOpen()
{
    data::DbDataSet::doAfterOpen();
    AsignarCursorPantalla(crDefault);
    // A dataset that has just opened has nothing pending.
    FCambiosPendientes = false;
}

void TqvIBDataSet::doBeforeInsert()
{
    // Only when both switches are on does an insert count as pending before its row is posted.
    if (ControlTransacciones && CommitOnPost)
        FCambiosPendientes = true;
    data::DbDataSet::doBeforeInsert();
}

void TqvIBDataSet::doAfterInsert()
{
    FUltimaOperacion = TUltimaOperacion::Insertar;
    data::DbDataSet::doAfterInsert();
}

void TqvIBDataSet::doBeforeEdit()
{
    // The flag is set before the commit so puedeTerminar passes. With CommitOnPost, earlier work
    // is committed and the edit starts clean. If the commit fails, the flag stays set.
    FCambiosPendientes = true;
    if (ControlTransacciones && CommitOnPost)
        commitDeHook(false);
    data::DbDataSet::doBeforeEdit();
}

void TqvIBDataSet::doAfterEdit()
{
    FUltimaOperacion = TUltimaOperacion::Editar;
    data::DbDataSet::doAfterEdit();
}

void TqvIBDataSet::doBeforePost()
{
    // The state is read here, before the base post leaves Insert or Edit. The pending flag lets
    // doAfterPost's commit go through.
    FCambiosPendientes = true;
    FUltimaOperacion = TUltimaOperacion::Ninguna;
    if (state() == data::DataSetState::Insert)
        FUltimaOperacion = TUltimaOperacion::Insertar;
    else if (state() == data::DataSetState::Edit)
        FUltimaOperacion = TUltimaOperacion::Editar;
    if (ControlAuditoria)
        RellenarAuditoria(IdUsuarioActivo);
    data::DbDataSet::doBeforePost();
}

void TqvIBDataSet::doAfterPost()
{
    AsignarCursorPantalla(crDefault);
    if (ControlTransacciones && CommitOnPost)
        commitDeHook(AvisoCommit);
    data::DbDataSet::doAfterPost();
}

void TqvIBDataSet::doBeforeDelete()
{
    // Cancelling runs doBeforeCancel, which clears the pending flag. The flag is then set again
    // just below.
    if (editing())
        cancel();
    // FBorrando keeps doBeforeScroll from committing while the delete moves the cursor. It is
    // cleared in doAfterDelete.
    FBorrando = true;
    FCambiosPendientes = true;
    // With ControlTransacciones, a delete always commits the earlier work first, whatever
    // CommitOnDelete says.
    if (ControlTransacciones)
        commitDeHook(false);
    data::DbDataSet::doBeforeDelete();
}

void TqvIBDataSet::doAfterDelete()
{
    AsignarCursorPantalla(crDefault);
    FCambiosPendientes = true;
    if (CommitOnDelete && ControlTransacciones)
        commitDeHook(false);
    FBorrando = false;
    data::DbDataSet::doAfterDelete();
}

void TqvIBDataSet::doBeforeCancel()
{
    FCambiosPendientes = false;
    data::DbDataSet::doBeforeCancel();
}

void TqvIBDataSet::doBeforeScroll()
{
    data::DbDataSet::doBeforeScroll();
    if (CommitOnScroll && ControlTransacciones && !FBorrando)
        commitDeHook(AvisoCommit);
}

void TqvIBDataSet::doAfterClose()
{
    unprepare();
    data::DbDataSet::doAfterClose();
    // A failure of this commit is not caught here and reaches the caller of close.
    if (transaction() && transaction()->inTransaction() && ControlTransacciones)
        transaction()->commitRetaining();
}

void TqvIBDataSet::doOnNewRecord()
{
    // Only null Float or Currency data fields get 0.0, and this happens before the base hook runs.
    // Example: a Currency field left null becomes 0.0, while one already set keeps its value.
    for (int i = 0; i < fieldCount(); ++i)
        if (esReal(field(i)) && field(i)->isNull())
            field(i)->setValue(0.0);
    data::DbDataSet::doOnNewRecord();
}

// --- TqvIBQuery -------------------------------------------------------------------------

TqvIBQuery::TqvIBQuery(QObject* parent) : data::DbDataSet(parent)
{
    setBufferChunks(100);
}

void TqvIBQuery::Preparar()
{
    if (!prepared())
        prepare();
}

void TqvIBQuery::doBeforeOpen()
{
    AsignarCursorPantalla(crSQLWait);
    if (FPrimeraApertura) {
        FDiccionario = DiccionarioCampos;
        ConstruirListaCampos(*this, FListaCampos, FDiccionario);
    }
    FPrimeraApertura = false;
    // A failure here reaches the caller of open(), which says it through its own receiver.
    try {
        // A running transaction is committed-retaining before the prepare. Any failure restores
        // the cursor and is rethrown to the caller of open.
        if (transaction() && transaction()->inTransaction())
            transaction()->commitRetaining();
        Preparar();
        data::DbDataSet::doBeforeOpen();
    } catch (...) {
        AsignarCursorPantalla(crDefault);
        throw;
    }
}

void TqvIBQuery::internalOpen()
{
    try {
        data::DbDataSet::internalOpen();
    } catch (...) {
        AsignarCursorPantalla(crDefault);
        throw;
    }
}

void TqvIBQuery::doAfterOpen()
{
    AsignarCursorPantalla(crDefault);
    data::DbDataSet::doAfterOpen();
}

void TqvIBQuery::doAfterClose()
{
    unprepare();
    data::DbDataSet::doAfterClose();
}

// --- TqvIBStoredProc --------------------------------------------------------------------

TqvIBStoredProc::TqvIBStoredProc(QObject* parent) : QObject(parent) {}

TqvIBStoredProc::~TqvIBStoredProc() = default;

void TqvIBStoredProc::setTransaction(fb::Transaction* tr)
{
    // The prepared statement was built on the old transaction, so it is dropped and rebuilt on the
    // next run.
    st_.reset();
    tr_ = tr;
}

void TqvIBStoredProc::setParam(const QString& name, const QVariant& value)
{
    // Names are stored upper-cased, so "Codigo" and "CODIGO" are the same parameter.
    values_.insert(name.toUpper(), value);
}

QVariant TqvIBStoredProc::param(const QString& name) const
{
    return values_.value(name.toUpper());
}

bool TqvIBStoredProc::prepared() const
{
    return st_ && st_->prepared();
}

void TqvIBStoredProc::unprepare()
{
    if (st_)
        st_->unprepare();
}

void TqvIBStoredProc::prepararSentencia()
{
    // The statement is reused while the same name stays prepared. A new name reads the catalogue
    // again.
    if (prepared() && preparedName_ == StoredProcName)
        return;
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    // The name goes into the SQL text directly. Only a letter followed by letters, digits, _ or $
    // is accepted; anything else throws DataError.
    if (!ident.match(StoredProcName).hasMatch())
        throw data::DataError(QStringLiteral("Nombre de procedimiento no válido: %1.").arg(StoredProcName));
    if (!tr_)
        throw data::DataError(QStringLiteral("%1: no tiene transacción asignada.").arg(StoredProcName));
    fb::Statement cat(*tr_);
    // Rows come ordered by type, then by number, so inputs (type 0) come first in declared order,
    // followed by the outputs.
    cat.prepare(
        QStringLiteral("SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                       "WHERE RDB$PROCEDURE_NAME = :Proc ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
    cat.setString(QStringLiteral("Proc"), StoredProcName.toUpper());
    cat.execute();
    inputs_.clear();
    outputs_.clear();
    while (cat.fetch())
        (cat.value(1).toInt() == 0 ? inputs_ : outputs_) << cat.value(0).toString().trimmed();
    QStringList marks;
    for (const QString& n : inputs_)
        marks << u':' + n;
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + StoredProcName;
    if (!marks.isEmpty())
        sql += u'(' + marks.join(QStringLiteral(", ")) + u')';
    if (!st_)
        st_ = std::make_unique<fb::Statement>(*tr_);
    st_->prepare(sql);
    preparedName_ = StoredProcName;
}

void TqvIBStoredProc::Preparar()
{
    std::exception_ptr commitError;
    try {
        if (tr_ && tr_->inTransaction())
            tr_->commitRetaining();
    } catch (...) {
        // The commit error is held back so the prepare still runs. It is rethrown only after the
        // prepare has succeeded.
        commitError = std::current_exception();
    }
    prepararSentencia();
    if (commitError)
        std::rethrow_exception(commitError);
}

void TqvIBStoredProc::Ejecutar()
{
    AsignarCursorPantalla(crSQLWait);
    // Despues's destructor unprepares the statement and restores the cursor on a normal return and
    // on an exception alike.
    struct Despues {
        TqvIBStoredProc* p;
        ~Despues()
        {
            p->unprepare();
            AsignarCursorPantalla(crDefault);
        }
    } despues{this};
    prepararSentencia();
    st_->clearParams();
    for (const QString& n : inputs_)
        st_->setValue(n, values_.value(n.toUpper()));
    st_->execute();
    // Only the first result row is read. Its columns overwrite same-named entries in values_,
    // inputs included.
    if (!outputs_.isEmpty() && st_->fetch())
        for (int i = 0; i < st_->columnCount(); ++i)
            values_.insert(st_->column(i).name.trimmed().toUpper(), st_->value(i));
    if (tr_->inTransaction())
        tr_->commitRetaining();
}
