/*
 * Tests the in-memory dataset. A new row runs the user's onNewRecord event first and then zeroes
 * float and small-integer fields, overwriting what the event set. Date-times set as local time
 * keep the same wall-clock reading as UTC. ExisteCampo matches names without regard to case, and
 * deleting while editing leaves edit mode first. Closing drops the rows but keeps the fields, and
 * lookup datasets are opened with the first open.
 */
#include "components/datasets/qvRxMemoryData.h"
#include "services/dialogs/DialogosPrueba.h"
#include <gtest/gtest.h>

using namespace dialogos_prueba;

TEST(TqvRxMemoryData, NewRowsZeroFloatsAndSmallIntegersAfterTheUserEvent)
{
    TqvRxMemoryData t;
    t.setObjectName("qvRxMDTotales");
    t.addField("TOTAL", data::FieldType::Float);
    t.addField("LINEAS", data::FieldType::SmallInt);
    t.addField("TICKETS", data::FieldType::Integer);
    t.addField("SERIE", data::FieldType::String, 2);
    t.addField("FECHA", data::FieldType::DateTime);
    const QDateTime hoy(QDate(2026, 12, 16), QTime(8, 0));
    QVariant totalVisto;
    // The event sets every field, so the checks below show which values survive the zeroing that
    // follows it.
    t.onNewRecord = [&](data::DataSet& d) {
        totalVisto = d.fieldByName("TOTAL")->value();
        d.fieldByName("TOTAL")->setValue(5.5);
        d.fieldByName("LINEAS")->setValue(3);
        d.fieldByName("TICKETS")->setValue(4);
        d.fieldByName("SERIE")->setValue("A");
        d.fieldByName("FECHA")->setValue(hoy);
    };
    t.open();
    t.append();
    EXPECT_FALSE(totalVisto.isValid()); // the event runs before the zeroing
    // 5.5 from the event is replaced by 0.0, and 3 for LINEAS by 0. The Integer, String and
    // DateTime fields keep the event's values.
    EXPECT_EQ(t.fieldByName("TOTAL")->value(), QVariant(0.0));
    EXPECT_EQ(t.fieldByName("LINEAS")->value(), QVariant(0));
    EXPECT_EQ(t.fieldByName("TICKETS")->asInteger(), 4);
    EXPECT_EQ(t.fieldByName("SERIE")->asString(), "A");
    // Set as local time, kept as the same wall clock.
    EXPECT_EQ(t.fieldByName("FECHA")->asDateTime(), QDateTime(hoy.date(), hoy.time(), Qt::UTC));
    t.post();
    // UltimaOperacion follows the last mode entered: Insertar after the posted append, Editar as
    // soon as edit() starts.
    EXPECT_EQ(t.UltimaOperacion(), TUltimaOperacion::Insertar);
    t.edit();
    EXPECT_EQ(t.UltimaOperacion(), TUltimaOperacion::Editar);
    t.cancel();
}

TEST(TqvRxMemoryData, ExisteCampoDeleteAndFieldList)
{
    TqvRxMemoryData t;
    t.addField("CODIGOCLIENTE", data::FieldType::String, 10);
    t.addField("AÑO", data::FieldType::Integer);
    EXPECT_TRUE(t.ExisteCampo("codigocliente"));
    EXPECT_TRUE(t.ExisteCampo(QString::fromUtf8("año")));
    EXPECT_FALSE(t.ExisteCampo("CODIGO"));
    // A dataset with no fields at all simply answers false.
    TqvRxMemoryData vacia;
    EXPECT_FALSE(vacia.ExisteCampo("X"));

    int borrados = 0;
    t.beforeDelete = [&](data::DataSet&) { ++borrados; };
    t.open();
    EXPECT_EQ(t.ListaCampos().Count(), 2);
    EXPECT_THROW(t.deleteRecord(), data::DataError); // the dataset says it is empty
    EXPECT_EQ(borrados, 0);                          // the hook did nothing
    // Values are given in field order, CODIGOCLIENTE then AÑO.
    t.appendRecord({"C1", 2026});
    t.appendRecord({"C2", 2025});
    t.first();
    t.edit();
    t.fieldByName("CODIGOCLIENTE")->setValue("CAMBIADO");
    t.deleteRecord(); // leaves edit mode, then deletes
    EXPECT_EQ(borrados, 1);
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("CODIGOCLIENTE")->asString(), "C2");
    // Reopening shows zero rows while the field list still holds both entries.
    t.close(); // rows go, fields and list stay
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.ListaCampos().Count(), 2);
}

TEST(TqvRxMemoryData, LookupDataSetsOpenOnTheFirstOpening)
{
    TqvRxMemoryData tiendas;
    tiendas.addField("IDTIENDAS", data::FieldType::Integer);
    tiendas.addField("NOMBRE", data::FieldType::String, 35);
    TqvRxMemoryData t;
    t.addField("TIENDA", data::FieldType::Integer);
    // The result field NOMBRETIENDA takes NOMBRE from the tiendas row whose IDTIENDAS equals this
    // row's TIENDA.
    t.addLookupField("NOMBRETIENDA", data::FieldType::String, 35, "TIENDA", &tiendas, "IDTIENDAS", "NOMBRE");
    t.open();
    // tiendas was never opened directly; opening t opened it.
    EXPECT_TRUE(tiendas.active());
    tiendas.appendRecord({1, "Centro"});
    // The row is appended to tiendas after both are open and is still seen, so the lookup resolves
    // when read, not at open.
    t.appendRecord({1});
    EXPECT_EQ(t.fieldByName("NOMBRETIENDA")->asString(), "Centro");
}
