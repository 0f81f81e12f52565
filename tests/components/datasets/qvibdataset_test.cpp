#include "FbTestDb.h"
#include "components/datasets/qvIBDataSet.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "../../platform/data/EsquemaPrueba.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dialogos_prueba;
using testsupport::TempDatabase;

namespace {

// A table with its own transaction, and a second connection that sees only committed rows.
class QvIBDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.exec("CREATE TABLE FORMATOS (IDFORMATOS INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(6), "
               "NOMBRE VARCHAR(35), FACTOR DOUBLE PRECISION, UNIDADES SMALLINT)");
        t.exec("CREATE GENERATOR GENIDFORMATOS");
        t.exec("INSERT INTO FORMATOS VALUES (1, \"CAJ\", \"Caja\", 12, 1)");
        t.exec("INSERT INTO FORMATOS VALUES (2, \"PAL\", \"Palé\", 480, 1)");
        ds.setObjectName("qvIBDataSetFormatos");
        ds.setTransaction(&t.tr());
        ds.setSelectSql("SELECT * FROM FORMATOS ORDER BY IDFORMATOS");
        ds.setInsertSql("INSERT INTO FORMATOS VALUES (:IDFORMATOS, :CODIGO, :NOMBRE, :FACTOR, :UNIDADES)");
        ds.setModifySql("UPDATE FORMATOS SET CODIGO = :CODIGO, NOMBRE = :NOMBRE, FACTOR = :FACTOR "
                        "WHERE IDFORMATOS = :OLD_IDFORMATOS");
        ds.setDeleteSql("DELETE FROM FORMATOS WHERE IDFORMATOS = :OLD_IDFORMATOS");
        ds.setGenerator("IDFORMATOS", "GENIDFORMATOS");
        ds.TextoAvisoCommit = QStringLiteral("¿Guardar los cambios?");
        t.exec("SET GENERATOR GENIDFORMATOS TO 10");
    }
    // Codes another connection sees: only what was committed.
    QStringList committed()
    {
        fb::Database other;
        other.attach(t.path());
        fb::Transaction tr(other);
        fb::Statement st(tr);
        st.prepare("SELECT CODIGO FROM FORMATOS ORDER BY IDFORMATOS");
        st.execute();
        QStringList out;
        while (st.fetch())
            out << st.value(0).toString();
        return out;
    }
    void insertar(const QString& codigo)
    {
        ds.append();
        ds.fieldByName("CODIGO")->setValue(codigo);
        ds.post();
    }
    TempDatabase t;
    TqvIBDataSet ds;
};

} // namespace

// ControlTransacciones off: no switch makes the dataset commit, not even closing.
TEST_F(QvIBDataSetTest, WithoutControlTransaccionesNothingIsEverCommitted)
{
    ds.CommitOnPost = ds.CommitOnDelete = ds.CommitOnScroll = ds.AvisoCommit = true;
    ds.open();
    insertar("A");
    ds.first();
    ds.next();
    ds.deleteRecord();
    EXPECT_TRUE(ds.HacerCommit(false)); // nothing to do is a success
    EXPECT_FALSE(ds.HacerRollback(false));
    EXPECT_TRUE(ds.CambiosPendientes());
    ds.close();
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL"}));
    t.tr().rollback();
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL"}));
}

TEST_F(QvIBDataSetTest, CommitOnPostWithAndWithoutTheQuestion)
{
    ds.ControlTransacciones = ds.CommitOnPost = ds.AvisoCommit = true;
    ds.open();
    {
        GuionDialogos guion;
        guion.responder(mrYes);
        insertar("A");
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_EQ(guion.ultimo().caption, QString::fromUtf8("Confirmación"));
        EXPECT_EQ(guion.ultimo().texto, QString::fromUtf8("¿Guardar los cambios?"));
        EXPECT_EQ(guion.ultimo().botones, unsigned(mbYesNo));
    }
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL", "A"}));
    EXPECT_FALSE(ds.CambiosPendientes());

    ds.TextoAvisoCommit.clear(); // an empty text never asks
    GuionDialogos sinPreguntas;  // any dialog now fails the test
    insertar("B");
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL", "A", "B"}));
}

TEST_F(QvIBDataSetTest, NoToTheQuestionRemovesAnInsertedRowAndKeepsAnEditedOne)
{
    ds.ControlTransacciones = ds.CommitOnPost = ds.AvisoCommit = true;
    ds.open();
    GuionDialogos guion;
    guion.responder(mrNo);
    insertar("NUEVO");
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_FALSE(ds.locate("CODIGO", "NUEVO"));
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL"}));

    guion.responder(mrNo);
    ASSERT_TRUE(ds.locate("CODIGO", "PAL"));
    ds.edit();
    ds.fieldByName("NOMBRE")->setValue("Otro");
    ds.post();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName("CODIGO")->asString(), "PAL"); // still there, as edited
    EXPECT_EQ(guion.pendientes(), 0);
    fb::Statement st(t.tr());
    st.prepare("SELECT NOMBRE FROM FORMATOS WHERE IDFORMATOS = 2");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toString(), QString::fromUtf8("Palé")); // rolled back
}

TEST_F(QvIBDataSetTest, AFailedCommitIsShownKeepsTheChangesPendingAndTheNextPostRetries)
{
    // The database refuses to commit while a row holds the code MAL.
    t.exec("CREATE TRIGGER TRCONFIRMAR ON TRANSACTION COMMIT AS DECLARE N INTEGER; BEGIN "
           "IF (EXISTS(SELECT 1 FROM FORMATOS WHERE CODIGO = 'MAL')) THEN N = 1 / 0; END");
    ds.ControlTransacciones = ds.CommitOnPost = true;
    ds.open();
    GuionDialogos guion;
    guion.aceptar(2);
    insertar("MAL");
    ASSERT_EQ(guion.mostrados().size(), 1u); // the database error, as MostrarErrorBD words it
    EXPECT_EQ(guion.ultimo().ventana, "TFormDialogoAvisoError");
    EXPECT_TRUE(guion.ultimo().titulo.startsWith("Se produjo el error: "))
        << guion.ultimo().titulo.toStdString();
    EXPECT_TRUE(guion.ultimo().texto.contains("TRCONFIRMAR")) << guion.ultimo().texto.toStdString();
    // Not as if saved: the row is there as typed, pending, and nobody else sees it.
    EXPECT_TRUE(ds.CambiosPendientes());
    EXPECT_EQ(ds.fieldByName("CODIGO")->asString(), "MAL");
    EXPECT_EQ(ds.UltimaOperacion(), TUltimaOperacion::Insertar);
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL"}));

    EXPECT_FALSE(ds.HacerCommit(false)); // called directly the result tells: nothing shown
    EXPECT_EQ(guion.mostrados().size(), 1u);
    ds.edit(); // CommitOnPost commits before the edit: fails and is shown again
    EXPECT_EQ(guion.mostrados().size(), 2u);
    ds.fieldByName("CODIGO")->setValue("BIEN");
    ds.post(); // and the post retries, now with success and without a word
    EXPECT_EQ(guion.mostrados().size(), 2u);
    EXPECT_FALSE(ds.CambiosPendientes());
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL", "BIEN"}));
}

// Unattended, the commit question is declined; by then the connection has been cut, so the
// rollback the No asks for fails. It reaches the log as a database error, and the new row
// stays pending instead of being dropped as if rolled back.
TEST_F(QvIBDataSetTest, AFailedRollbackIsShownAndTheRowStaysPending)
{
    ds.ControlTransacciones = ds.CommitOnPost = ds.AvisoCommit = true;
    ds.open();
    qint64 conexion = 0;
    {
        fb::Statement st(t.tr());
        st.prepare("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        st.execute();
        ASSERT_TRUE(st.fetch());
        conexion = st.value(0).toLongLong();
    }
    QStringList diario;
    TDialogosDesatendidos desatendido([&](const QString& linea) {
        diario << linea;
        if (diario.size() > 1)
            return;
        fb::Database other;
        other.attach(t.path());
        fb::Transaction tr(other);
        fb::Statement st(tr);
        st.prepare("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
        st.setInt("ID", conexion);
        st.execute();
        tr.commit();
    });
    insertar("NUEVO");
    ASSERT_EQ(diario.size(), 2) << diario.join('\n').toStdString();
    EXPECT_EQ(diario[0], QString::fromUtf8("Confirmación: ¿Guardar los cambios?"));
    // The cut connection in Spanish, the engine's words last.
    EXPECT_TRUE(
        diario[1].startsWith(QString::fromUtf8("Aviso: Se ha perdido la conexión con la base de datos")))
        << diario[1].toStdString();
    EXPECT_TRUE(diario[1].endsWith("connection shutdown")) << diario[1].toStdString();
    EXPECT_EQ(desatendido.errores(), 1);
    EXPECT_TRUE(ds.CambiosPendientes());
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldByName("CODIGO")->asString(), "NUEVO");
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL"}));
}

TEST_F(QvIBDataSetTest, DeleteWhileEditingCancelsFirstAndItsScrollDoesNotCommit)
{
    ds.ControlTransacciones = ds.CommitOnScroll = ds.AvisoCommit = true;
    ds.open();
    GuionDialogos guion;                     // no question may appear during the delete
    ASSERT_TRUE(ds.locate("CODIGO", "PAL")); // nothing pending: no question
    ds.edit();
    ds.fieldByName("CODIGO")->setValue("ZZZ");
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(guion.mostrados().size(), 0u);
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL"})); // the delete itself is pending
    EXPECT_TRUE(ds.CambiosPendientes());
    guion.responder(mrYes);
    ds.first(); // the scroll asks and commits
    EXPECT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(committed(), QStringList({"CAJ"}));
    EXPECT_FALSE(ds.CambiosPendientes());
}

TEST_F(QvIBDataSetTest, CommitOnDeleteAndCloseCommitWhatThereIs)
{
    ds.ControlTransacciones = ds.CommitOnDelete = true;
    ds.open();
    ds.first();
    ds.deleteRecord();
    EXPECT_EQ(committed(), QStringList({"PAL"}));
    EXPECT_FALSE(ds.CambiosPendientes());

    fb::Statement st(t.tr()); // work of another statement on the transaction
    st.prepare("INSERT INTO FORMATOS (IDFORMATOS, CODIGO) VALUES (3, \"OTR\")");
    st.execute();
    ds.close(); // commits even with nothing pending
    EXPECT_EQ(committed(), QStringList({"PAL", "OTR"}));
}

TEST_F(QvIBDataSetTest, NewRecordZeroesEmptyFloatsBeforeTheUserEvent)
{
    ds.open();
    QVariant visto;
    ds.onNewRecord = [&](data::DataSet& d) {
        visto = d.fieldByName("FACTOR")->value();
        d.fieldByName("UNIDADES")->setValue(6);
    };
    ds.append();
    EXPECT_EQ(visto, QVariant(0.0));
    EXPECT_EQ(ds.fieldByName("UNIDADES")->asInteger(), 6);
    EXPECT_TRUE(ds.fieldByName("NOMBRE")->isNull());
    EXPECT_EQ(ds.fieldByName("IDFORMATOS")->asInteger(), 11);
    ds.cancel();
}

TEST_F(QvIBDataSetTest, OpenErrorsReachTheCallerAndTheFieldListIsBuiltOnce)
{
    ds.open();
    EXPECT_FALSE(ds.PrimeraApertura());
    EXPECT_EQ(ds.ListaCampos().Count(), 0); // no persistent fields before the first open
    ds.close();

    TqvIBQuery q;
    q.setTransaction(&t.tr());
    q.addField("CODIGO", data::FieldType::String, 6);
    q.setSelectSql("SELECT CODIGO FROM FORMATOS");
    q.open();
    EXPECT_EQ(q.ListaCampos().Count(), 1);
    EXPECT_EQ(q.ListaCampos().Items(0)->Tipo, 4);
    q.close();
    q.open();
    EXPECT_EQ(q.ListaCampos().Count(), 1);
    q.close();

    // The query shows no box of its own: the failure reaches the caller of open() whole.
    q.setSelectSql("SELECT NADA FROM FORMATOS");
    GuionDialogos sinVentanas; // any dialog now fails the test
    try {
        q.open();
        ADD_FAILURE() << "the open went through";
    } catch (const fb::FbError& e) {
        EXPECT_TRUE(TextoError(e).contains("NADA")) << TextoError(e).toStdString();
    }
    EXPECT_FALSE(q.active());
    EXPECT_EQ(CursorPantalla(), crDefault);
}

// The audit columns of a real table of the layout, and a table without them.
TEST(QvIBDataSetAuditoria, StampsTheColumnsOfTheLayoutAndLeavesOtherTablesAlone)
{
    TempDatabase t;
    ASSERT_TRUE(esquemaprueba::tablasDeScript(t, "vorlan7.sql").contains("MARCAS"));
    fb::Transaction& tr = t.tr();
    TqvIBDataSet ds;
    ds.setTransaction(&tr);
    ds.setSelectSql("SELECT * FROM MARCAS");
    ds.setInsertSql("INSERT INTO MARCAS (IDMARCAS, CODIGO, USUARIOALTA, FECHAALTA) "
                    "VALUES (:IDMARCAS, :CODIGO, :USUARIOALTA, :FECHAALTA)");
    ds.setModifySql("UPDATE MARCAS SET CODIGO = :CODIGO, USUARIOMODIFICACION = :USUARIOMODIFICACION, "
                    "FECHAMODIFICACION = :FECHAMODIFICACION WHERE IDMARCAS = :OLD_IDMARCAS");
    ds.ControlAuditoria = true;
    ds.IdUsuarioActivo = 7;
    ds.open();
    ASSERT_TRUE(ds.TieneCamposAuditoria());
    // The stamps are the local wall clock held without a zone, as every stored date-time.
    const QDateTime ahora = QDateTime::currentDateTime();
    const QDateTime antes = QDateTime(ahora.date(), ahora.time(), Qt::UTC).addSecs(-1);
    ds.append();
    ds.fieldByName("IDMARCAS")->setValue(1);
    ds.fieldByName("CODIGO")->setValue("M1");
    ds.post();
    EXPECT_EQ(ds.fieldByName("USUARIOALTA")->asInteger(), 7);
    EXPECT_GE(ds.fieldByName("FECHAALTA")->asDateTime(), antes);
    EXPECT_TRUE(ds.fieldByName("USUARIOMODIFICACION")->isNull());
    ds.IdUsuarioActivo = 9;
    ds.edit();
    ds.fieldByName("CODIGO")->setValue("M2");
    ds.post();
    EXPECT_EQ(ds.fieldByName("USUARIOALTA")->asInteger(), 7);
    EXPECT_EQ(ds.fieldByName("USUARIOMODIFICACION")->asInteger(), 9);
    ds.close();
    ds.setSelectSql("SELECT IDMARCAS, CODIGO, USUARIOMODIFICACION, FECHAMODIFICACION FROM MARCAS");
    ds.open();
    EXPECT_EQ(ds.fieldByName("USUARIOMODIFICACION")->asInteger(), 9);

    // The check looks for one user column only: an insert without FechaAlta fails.
    ds.setInsertSql("INSERT INTO MARCAS (IDMARCAS) VALUES (:IDMARCAS)");
    ds.append();
    ds.fieldByName("IDMARCAS")->setValue(2);
    EXPECT_THROW(ds.post(), data::DataError);
    ds.cancel();
    ds.close();

    // A table without audit columns posts unchanged.
    ds.setSelectSql("SELECT IDMONEDAS, CODIGO FROM MONEDAS");
    ds.setInsertSql("INSERT INTO MONEDAS (IDMONEDAS, CODIGO) VALUES (:IDMONEDAS, :CODIGO)");
    ds.open();
    EXPECT_FALSE(ds.TieneCamposAuditoria());
    ds.append();
    ds.fieldByName("IDMONEDAS")->setValue(50);
    ds.fieldByName("CODIGO")->setValue("EUR");
    ds.post();
    EXPECT_EQ(ds.fieldCount(), 2);
}

TEST_F(QvIBDataSetTest, QueryCommitsRetainingBeforeItOpens)
{
    fb::Statement st(t.tr());
    st.prepare("INSERT INTO FORMATOS (IDFORMATOS, CODIGO) VALUES (3, \"Q\")");
    st.execute();
    TqvIBQuery q;
    q.setTransaction(&t.tr());
    q.setSelectSql("SELECT COUNT(*) AS N FROM FORMATOS WHERE CODIGO = :C");
    q.setParam("C", "Q");
    q.Preparar();
    EXPECT_TRUE(q.prepared());
    q.open();
    EXPECT_EQ(q.fieldByName("N")->asInteger(), 1);
    EXPECT_EQ(committed(), QStringList({"CAJ", "PAL", "Q"}));
    EXPECT_EQ(CursorPantalla(), crDefault);
    q.close();
    EXPECT_FALSE(q.prepared());
}

TEST_F(QvIBDataSetTest, StoredProcedurePreparesRunsAndCommits)
{
    t.exec("CREATE PROCEDURE SUBIR_FACTOR (ID INTEGER, DELTA DOUBLE PRECISION) RETURNS (NUEVO DOUBLE "
           "PRECISION) AS "
           "BEGIN UPDATE FORMATOS SET FACTOR = FACTOR + :DELTA WHERE IDFORMATOS = :ID; "
           "SELECT FACTOR FROM FORMATOS WHERE IDFORMATOS = :ID INTO :NUEVO; END");
    TqvIBStoredProc sp;
    sp.setTransaction(&t.tr());
    sp.StoredProcName = "SUBIR_FACTOR";
    sp.Preparar();
    EXPECT_EQ(sp.inputNames(), QStringList({"ID", "DELTA"}));
    sp.setParam("id", 1);
    sp.setParam("Delta", 0.5);
    sp.Ejecutar();
    EXPECT_DOUBLE_EQ(sp.param("NUEVO").toDouble(), 12.5);
    EXPECT_FALSE(sp.prepared());
    EXPECT_EQ(CursorPantalla(), crDefault);
    fb::Database other;
    other.attach(t.path());
    fb::Transaction tr(other);
    fb::Statement st(tr);
    st.prepare("SELECT FACTOR FROM FORMATOS WHERE IDFORMATOS = 1");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_DOUBLE_EQ(st.value(0).toDouble(), 12.5); // committed

    sp.setParam("ID", QVariant());
    sp.StoredProcName = "NO_EXISTE; DROP TABLE FORMATOS";
    EXPECT_THROW(sp.Ejecutar(), data::DataError);
    EXPECT_EQ(CursorPantalla(), crDefault);
}
