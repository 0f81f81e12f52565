// main: core
// links: tramexa_transfer_engine tramexa_shell_upgrade
// Id maps, connections, the price trigger switch, the import lock and the catalogue column lists.
#include "MaestrosPrueba.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "transfer/engine/BloqueoImportacion.h"
#include <QSysInfo>

using namespace maestros_prueba;

TEST(BuscarNuevoId, HalvingFindsOnlyExactOldIds)
{
    struct Caso {
        TRegistroIDs mapa;
        int anterior;
        std::optional<int> esperado;
    };
    const Caso casos[] = {
        {{}, 5, std::nullopt},
        {mapa({{7, 70}}), 0, std::nullopt},
        {mapa({{7, 70}}), 6, std::nullopt},
        {mapa({{7, 70}}), 8, std::nullopt},
        {mapa({{7, 70}}), 7, 70},
        {mapa({{10, 1}, {20, 2}, {30, 3}}), 25, std::nullopt},
        {mapa({{10, 1}, {20, 2}, {30, 3}}), 35, std::nullopt},
        {mapa({{10, 1}, {20, 2}, {30, 3}}), 5, std::nullopt},
        {mapa({{10, 1}, {20, 2}, {30, 3}}), 10, 1},
        {mapa({{10, 1}, {20, 2}, {30, 3}}), 30, 3},
        {mapa({{10, 1}, {20, 0}, {30, 3}}), 20, 0}, // a row that was not written
        {mapa({{-4, 9}, {2, 8}, {3, 7}, {11, 6}, {12, 5}}), 12, 5},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(BuscarNuevoId(c.mapa, c.anterior), c.esperado) << c.anterior;
}

TEST(BuscarNuevoId, EveryEntryOfALargeMap)
{
    TRegistroIDs m;
    for (int i = 1; i <= 1001; ++i)
        m.push_back({i * 3, i, 1001});
    for (int i = 1; i <= 1001; ++i) {
        ASSERT_EQ(BuscarNuevoId(m, i * 3), i);
        ASSERT_EQ(BuscarNuevoId(m, i * 3 + 1), std::nullopt);
    }
}

class Conexiones : public BaseTienda {};

TEST_F(Conexiones, EmptyPathOnlyClosesAndReopeningRollsBack)
{
    TSitioPrueba otro;
    EXPECT_FALSE(otro.Conexiones.ConectarBDV7(QString()));
    EXPECT_FALSE(otro.Conexiones.ConectarBDHistorico(QString()));

    // A reconnection never commits: what the default transaction left pending is gone, what it
    // committed stays.
    fb::Statement ins(tr());
    ins.prepare(QStringLiteral("INSERT INTO GAMAS (IDGAMAS, CODIGO) VALUES (76, \"G76\")"));
    ins.execute();
    tr().commitRetaining();
    ins.prepare(QStringLiteral("INSERT INTO GAMAS (IDGAMAS, CODIGO) VALUES (77, \"G77\")"));
    ins.execute();
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS WHERE IDGAMAS IN (76, 77)")), 1);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS WHERE IDGAMAS = 76")), 1);
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
    EXPECT_FALSE(dt.Conexiones.ConectarBDV7(QString()));
    EXPECT_FALSE(dt.Conexiones.IBDBVorlan7SQL.connected());
}

TEST_F(Conexiones, MissingFileNeverAsksForALogin)
{
    const QString falta = QDir(dir.path()).filePath(QStringLiteral("NOHAY.FDB"));
    int preguntas = 0;
    dt.Conexiones.PedirLogin = [&](const QString&, QString&, QString&) {
        ++preguntas;
        return true;
    };
    // Interactive or not, a missing file is no matter of passwords: the first failure says why.
    for (bool desatendido : {false, true}) {
        dt.Conexiones.Desatendido = desatendido;
        try {
            dt.Conexiones.ConectarBDV7(falta);
            FAIL() << "opened a missing database";
        } catch (const fb::FbError& e) {
            EXPECT_TRUE(e.fileMissing()) << e.message().toStdString();
            EXPECT_EQ(e.fileName(), falta);
        }
    }
    EXPECT_EQ(preguntas, 0);
    EXPECT_FALSE(dt.Conexiones.IBDBVorlan7SQL.connected());
}

namespace {

// Names of the inactive triggers of the database.
QStringList inactivos(fb::Transaction& tr)
{
    fb::Statement st(tr);
    st.prepare(QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 "
                              "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    st.execute();
    QStringList l;
    while (st.fetch())
        l << st.value(0).toString().trimmed();
    return l;
}

} // namespace

TEST_F(Conexiones, TriggerSwitchTurnsTheThreeFamiliesOffAndOn)
{
    fb::Transaction lector(dt.Conexiones.IBDBVorlan7SQL);
    const QStringList familias = {
        QStringLiteral("TRARTICULOS6"), QStringLiteral("TRINTERVALOSTARIFASARTICULOS1"),
        QStringLiteral("TRINTERVALOSTARIFASARTICULOS2"), QStringLiteral("TRTARIFASARTICULOS2")};
    // Uncommitted rows of the other transaction do not stop the switch.
    ejecutar(
        tr(),
        QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"1\", 21)"));
    fb::Statement pendiente(tr());
    pendiente.prepare(QStringLiteral("INSERT INTO GAMAS (IDGAMAS, CODIGO) VALUES (5, \"G5\")"));
    pendiente.execute();

    dt.Conexiones.CambiarTriggersTransaccionNueva(1);
    EXPECT_FALSE(dt.Conexiones.IBTTriggers.inTransaction());
    EXPECT_EQ(inactivos(lector), familias); // TRARTICULOS5 is no member of the families
    lector.commit();

    // Switched off, they do not run: no modification date, no top interval.
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (1, \"A1\", 1)"));
    ejecutar(tr(), QStringLiteral("INSERT INTO TARIFAS (IDTARIFAS, CODIGO) VALUES (1, \"T1\")"));
    ejecutar(tr(),
             QStringLiteral(
                 "INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (1, 1, 1)"));
    EXPECT_TRUE(valor(tr(), QStringLiteral("SELECT FECHAMODIFICACION FROM ARTICULOS")).isNull());
    EXPECT_FALSE(valor(tr(), QStringLiteral("SELECT FECHAALTA FROM ARTICULOS")).isNull());
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS")), 0);

    dt.Conexiones.ActivarTriggers(0);
    EXPECT_TRUE(inactivos(lector).isEmpty());
    lector.commit();
    dt.Conexiones.CambiarTriggersTransaccionNueva(0); // switching on twice changes nothing
    EXPECT_TRUE(inactivos(lector).isEmpty());
    dt.Conexiones.CambiarTriggersTransaccionNueva(0);
    ejecutar(tr(), QStringLiteral("INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, IVA) VALUES (2, \"A2\", 1)"));
    ejecutar(tr(),
             QStringLiteral(
                 "INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (2, 1, 2)"));
    EXPECT_FALSE(valor(tr(), QStringLiteral("SELECT FECHAMODIFICACION FROM ARTICULOS WHERE IDARTICULOS = 2"))
                     .isNull());
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS")), 1);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS WHERE IDGAMAS = 5")), 1);
}

// An import holding the database's lock on an attachment of its own is a running import,
// whatever its row says of its machine: a site of another program folder connecting meanwhile
// (the same host name, a process id that runs nothing, as an earlier version recorded them)
// leaves the triggers off and repairs nothing, and a second import is refused.
TEST(BloqueoImportacion, AHeldLockIsARunningImportWhateverItsRowSays)
{
    QTemporaryDir dir;
    const QString ruta = crearBDGestion(dir);
    {
        fb::Database db;
        db.attach(ruta);
        ASSERT_TRUE(CrearTablasGestion(db).isEmpty());
        db.detach();
    }
    TSitioPrueba importacion;
    ASSERT_TRUE(importacion.Conexiones.ConectarBDV7(ruta));
    traspasos::TBloqueoImportacion bloqueo(ruta, QStringLiteral("SYSDBA"), QString());
    ASSERT_TRUE(bloqueo.Obtenido()) << bloqueo.Fallo().toStdString();
    {
        // What an earlier version recorded of a holder on another PC of the same name.
        fb::Database db;
        db.attach(ruta);
        db.executeImmediate(QStringLiteral("UPDATE OR INSERT INTO BLOQUEOIMPORTACION (IDBLOQUEOIMPORTACION, "
                                           "EQUIPO, PROCESO, ARRANQUE) VALUES (2, '%1', 999999, 'x/1') "
                                           "MATCHING (IDBLOQUEOIMPORTACION)")
                                .arg(QSysInfo::machineHostName().left(64)));
        db.detach();
    }
    importacion.Conexiones.CambiarTriggersTransaccionNueva(1);
    const int apagados = importacion.Conexiones.TriggersInactivos();
    ASSERT_GT(apagados, 0);

    const QByteArray casa = qgetenv("TRAMEXA_HOME");
    QTemporaryDir otraCarpeta;
    qputenv("TRAMEXA_HOME", otraCarpeta.path().toUtf8());
    TSitioPrueba otro;
    ASSERT_TRUE(otro.Conexiones.ConectarBDV7(ruta));
    EXPECT_FALSE(otro.Conexiones.TriggersReparados);
    EXPECT_EQ(otro.Conexiones.TriggersInactivos(), apagados);
    {
        const traspasos::TBloqueoImportacion segunda(ruta, QStringLiteral("SYSDBA"), QString());
        EXPECT_TRUE(segunda.Ocupado());
        EXPECT_FALSE(segunda.Obtenido());
    }
    // Let go (the import's end, or its process killed): the next connection switches them on.
    bloqueo.Liberar();
    ASSERT_TRUE(otro.Conexiones.ConectarBDV7(ruta));
    EXPECT_TRUE(otro.Conexiones.TriggersReparados);
    EXPECT_EQ(otro.Conexiones.TriggersInactivos(), 0);
    qputenv("TRAMEXA_HOME", casa);
}

// Without the table or its row (an upgrade that could not change the database) the lock is not
// made on the fly: the import is refused saying why, and triggers found off stay off.
TEST(BloqueoImportacion, WithoutItsTableOrRowNoImportRuns)
{
    QTemporaryDir dir;
    const QString ruta = crearBDGestion(dir);
    TSitioPrueba sitio;
    ASSERT_TRUE(sitio.Conexiones.ConectarBDV7(ruta));
    sitio.Conexiones.CambiarTriggersTransaccionNueva(1);
    for (const bool conTabla : {false, true}) {
        SCOPED_TRACE(conTabla ? "table without its row" : "no table");
        if (conTabla)
            sitio.Conexiones.IBDBVorlan7SQL.executeImmediate(traspasos::SentenciaCrearTablaBloqueo());
        const traspasos::TBloqueoImportacion bloqueo(ruta, QStringLiteral("SYSDBA"), QString());
        EXPECT_FALSE(bloqueo.Obtenido());
        EXPECT_FALSE(bloqueo.Ocupado());
        EXPECT_TRUE(bloqueo.Fallo().contains(QLatin1String("BLOQUEOIMPORTACION")))
            << bloqueo.Fallo().toStdString();
        EXPECT_TRUE(bloqueo.Fallo().contains(QLatin1String("no puede ejecutarse con seguridad")));
        ASSERT_TRUE(sitio.Conexiones.ConectarBDV7(ruta));
        EXPECT_FALSE(sitio.Conexiones.TriggersReparados);
        EXPECT_GT(sitio.Conexiones.TriggersInactivos(), 0);
    }
    fb::Database db;
    db.attach(ruta);
    // Nothing made it meanwhile.
    fb::Transaction tr(db);
    EXPECT_EQ(entero(tr, QStringLiteral("SELECT COUNT(*) FROM BLOQUEOIMPORTACION")), 0);
}

TEST_F(Conexiones, ColumnListsFromTheCatalogue)
{
    // Blob, memo and remark domains, audit columns and, unless asked for, offers stay out.
    EXPECT_EQ(dt.Ficheros.ListaCamposTabla(QStringLiteral("FAMILIASARTICULOS"), false, false, true, false),
              "FAMILIASARTICULOS.IDFAMILIASARTICULOS,FAMILIASARTICULOS.CODIGO,FAMILIASARTICULOS.NOMBRE,"
              "FAMILIASARTICULOS.ACTIVIDAD,FAMILIASARTICULOS.GRUPOFAMILIA,FAMILIASARTICULOS.FECHAALTA");
    EXPECT_EQ(dt.Ficheros.ListaCamposTabla(QStringLiteral("FAMILIASARTICULOS"), true, false, true, false),
              "GEN_ID(GENIDFAMILIASARTICULOS, 1),:CODIGO,:NOMBRE,:ACTIVIDAD,:GRUPOFAMILIA,:FECHAALTA");
    EXPECT_EQ(dt.Ficheros.ListaCamposTabla(QStringLiteral("FAMILIASARTICULOS"), true, false, true, true),
              "IDFAMILIASARTICULOS=:IDFAMILIASARTICULOS,CODIGO=:CODIGO,NOMBRE=:NOMBRE,"
              "ACTIVIDAD=:ACTIVIDAD,GRUPOFAMILIA=:GRUPOFAMILIA,FECHAALTA=:FECHAALTA");

    const QString intervalosSin = dt.Ficheros.ListaCamposTabla(QStringLiteral("INTERVALOSTARIFASARTICULOS"),
                                                               true, false, true, false);
    EXPECT_EQ(intervalosSin,
              ":TARIFAARTICULO,:DESDE,:HASTA,:IMPORTEVENTACONIVA,:IMPORTEVENTA,"
              ":PORCENTAJEDESCUENTO,:FECHAALTA");
    EXPECT_TRUE(
        dt.Ficheros.ListaCamposTabla(QStringLiteral("INTERVALOSTARIFASARTICULOS"), true, true, true, false)
            .contains(QLatin1String(":IMPORTEOFERTA")));

    const QString articulos = dt.Ficheros.ListaCamposTabla(QStringLiteral("ARTICULOS"), false, false, true,
                                                           false);
    for (const char* fuera :
         {"FOTO", "DESCRIPCION", "OBSERVACIONES", "USUARIOALTA", "FECHAMODIFICACION", "ARTICULOENOFERTA"})
        EXPECT_FALSE(
            articulos.split(QLatin1Char(',')).contains(QStringLiteral("ARTICULOS.") + QLatin1String(fuera)))
            << fuera;
    EXPECT_TRUE(articulos.startsWith(QLatin1String("ARTICULOS.IDARTICULOS,ARTICULOS.CODIGO,")));
    EXPECT_EQ(dt.Ficheros.ListaCamposTabla(QStringLiteral("NOHAY"), false, true, true, false), QString());
}

TEST(ListasHistorico, CashMovementsKeepTheirRemarksAndTicketsTheirGenerator)
{
    QTemporaryDir dir;
    const QString ruta = QDir(dir.path()).filePath(QStringLiteral("HISTORICO.FDB"));
    scriptbd::crearBaseDatos(ruta, scriptbd::leerScript(QString::fromLatin1(scriptbd::kScriptHistorico)),
                             false);
    TSitioPrueba dt;
    ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(ruta));
    EXPECT_TRUE(
        dt.Ficheros.ListaCamposTabla(QStringLiteral("HISTORICOMOVIMIENTOSCAJA"), false, false, false, false)
            .contains(QLatin1String("HISTORICOMOVIMIENTOSCAJA.OBSERVACIONES")));
    EXPECT_FALSE(
        dt.Ficheros.ListaCamposTabla(QStringLiteral("TPV_HISTORICOVALES"), false, false, false, false)
            .contains(QLatin1String("OBSERVACIONES_VALE")));
    EXPECT_TRUE(
        dt.Ficheros.ListaCamposTabla(QStringLiteral("HISTORICOCABECERASTICKET"), true, false, false, false)
            .startsWith(QLatin1String("GEN_ID(GENIDHISTORICOTICKET, 1),:")));
}
