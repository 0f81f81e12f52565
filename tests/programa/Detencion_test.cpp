// A stop signal in the middle of a table: the import ends after the row under way, through
// the handlers that report a failed row and go on, and what it wrote stays written.
// (A program of its own: a stop signal cannot be taken back in a process.)
#include "platform/data/DataPacket.h"
#include "platform/fb/FbEngine.h"
#include "platform/sys/Senales.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/VariosTablas.h"
#include "SitioPrueba.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/ScriptBD.h"
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Sends the process SIGTERM when the import reports the given row.
class SenalEnFila : public traspasos::TAvisosRegistrados {
public:
    explicit SenalEnFila(int fila) : fila_(fila) {}
    void Progreso(int indice, int, const QString&, bool) override
    {
        if (indice == fila_)
            std::raise(SIGTERM);
    }

private:
    int fila_;
};

} // namespace

TEST(Detencion, ASignalStopsTheImportAfterTheRowUnderWay)
{
    // As the program starts: the database library's handlers in first, then ours back over them
    // (left in, its handler would shut every connection down at the signal).
    fb::loadEngine();
    sys::StopSignals::take();
    QTemporaryDir dir;
    const QString ruta = dir.filePath("TIENDA.FDB");
    scriptbd::crearBaseDatos(ruta, scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptGestion)),
                             false);
    std::vector<data::PacketField> campos(2);
    campos[0].name = "IDMARCAS";
    campos[0].type = data::FieldType::Integer;
    campos[1].name = "CODIGO";
    campos[1].type = data::FieldType::String;
    campos[1].size = 10;
    std::vector<data::Row> filas;
    for (int i = 1; i <= 10; ++i)
        filas.push_back({100 + i, QStringLiteral("M%1").arg(i)});
    std::vector<const data::Row*> punteros;
    for (const data::Row& r : filas)
        punteros.push_back(&r);
    data::writePacketFile(dir.filePath("MARCAS.QV"), campos, punteros);

    dialogos_prueba::GuionDialogos guion;
    SenalEnFila avisos(2);
    TSitioPrueba dt;
    dt.Avisos.Receptor = &avisos;
    dt.Conexiones.Desatendido = true;
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
    EXPECT_THROW(dt.Maestros.ImportarTabla(taMarcas, "MARCAS", "Marcas", dir.path(), false, false, true),
                 traspasos::TDetenido);
    EXPECT_EQ(sys::stopSignal(), SIGTERM);
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 0) << avisos.Todo().toStdString();

    // Four rows went in: the signal came while the third was reported, the fourth was under way.
    dt.Conexiones.ConectarBDV7(QString());
    fb::Database db;
    db.attach(ruta);
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare("SELECT COUNT(*) FROM MARCAS WHERE IDMARCAS IS NOT NULL AND CODIGO STARTING WITH 'M'");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 4);
    st.closeCursor();
    tr.commit();
}
