#include "transfer/engine/DatosTraspasos.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/TriggersPendientes.h"
#include <QRegularExpression>

TDatosTraspasos* DatosTraspasos = nullptr;

namespace traspasos {

ErrorTraduccion::ErrorTraduccion(const QString& tabla, const QString& columna, const QVariant& id)
    : std::runtime_error(
          QStringLiteral("El identificador %1 de la columna %2 de %3 no tiene "
                         "traducción en esta base de datos.")
              .arg(id.isValid() && !id.isNull() ? id.toString() : QStringLiteral("nulo"), columna, tabla)
              .toStdString())
{
}

TConexionPerdida::TConexionPerdida(const QString& ruta, const QString& detalle)
    : std::runtime_error(QStringLiteral("Se ha perdido la conexión con la base de datos %1.\r\n"
                                        "La importación se ha detenido: lo ya importado se conserva y el "
                                        "resto no se ha importado.\r\n\r\n%2")
                             .arg(ruta, detalle)
                             .toStdString())
{
}

void FalloFila(const std::exception& e, const QString& tabla, const QString& ruta)
{
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    if (bd == nullptr) {
        MostrarFallo(e);
        return;
    }
    if (fb::connectionLost(e))
        throw TConexionPerdida(ruta, bd->message());
    MostrarFallo(fb::FbError(bd->iscCode(), bd->sqlCode(),
                             QStringLiteral("La base de datos rechazó una fila de la tabla %1 (código %2):\n")
                                     .arg(tabla)
                                     .arg(bd->iscCode()) +
                                 bd->message(),
                             bd->codes()));
}

} // namespace traspasos

int TColumnasFila::indice(const QString& nombre) const
{
    for (int i = 0; i < nombres.size(); ++i)
        if (nombres.at(i).compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TFilaTraspaso::valor(const QString& campo) const
{
    const int i = columnas->indice(campo);
    return i < 0 ? QVariant() : valores.at(size_t(i));
}

bool TFilaTraspaso::esNulo(const QString& campo) const
{
    const QVariant v = valor(campo);
    return !v.isValid() || v.isNull();
}

TDatosTraspasos::TDatosTraspasos(QObject* parent) : QObject(parent)
{
    IBSQLSelect = std::make_unique<fb::Statement>(IBTransactionV7SQL);
    IBSQLInsert = std::make_unique<fb::Statement>(IBTransactionV7SQL);
    IBSQLEdit = std::make_unique<fb::Statement>(IBTransactionV7SQL);
    if (!DatosTraspasos)
        DatosTraspasos = this;
}

TDatosTraspasos::~TDatosTraspasos()
{
    if (DatosTraspasos == this)
        DatosTraspasos = nullptr;
    // Statements go before the connections they belong to.
    IBSQLSelect.reset();
    IBSQLInsert.reset();
    IBSQLEdit.reset();
    qBorrarIntervalos_.reset();
    qBorrarTope_.reset();
    for (fb::Database* db : {&IBDBVorlan7SQL, &IBDBHistorico}) {
        try {
            if (db->connected())
                db->detach();
        } catch (...) {
        }
    }
}

void TDatosTraspasos::falloImportacion(const std::exception& e, const fb::Database& bd)
{
    if (dynamic_cast<const traspasos::TConexionPerdida*>(&e) != nullptr) {
        ConexionPerdida = true;
        traspasos::MostrarFallo(e);
    } else if (fb::connectionLost(e)) {
        ConexionPerdida = true;
        traspasos::MostrarFallo(
            traspasos::TConexionPerdida(bd.path(), static_cast<const fb::FbError&>(e).message()));
    } else {
        traspasos::MostrarFallo(e);
    }
}

void TDatosTraspasos::conectar(fb::Database& db, const QString& ruta)
{
    ConexionPerdida = false;
    try {
        db.attach(ruta, UsuarioBD, ClaveBD);
        return;
    } catch (const fb::FbError& e) {
        // A server that cannot be reached stops the run like a connection lost in it.
        ConexionPerdida = fb::connectionLost(e);
        // Another login is only asked for when the server refused this one and someone is there
        // to type it: a missing or busy file is no matter of passwords.
        if (!e.loginRefused() || Desatendido || !PedirLogin)
            throw;
        QString usuario = UsuarioBD;
        QString clave = ClaveBD;
        if (!PedirLogin(ruta, usuario, clave))
            throw;
        db.attach(ruta, usuario, clave);
        UsuarioBD = usuario;
        ClaveBD = clave;
    }
}

namespace {

// Commits what is pending, never rolls back, then detaches.
void cerrarBD(fb::Database& db, std::initializer_list<fb::Transaction*> transacciones)
{
    if (!db.connected())
        return;
    for (fb::Transaction* tr : transacciones)
        if (tr->inTransaction())
            tr->commit();
    db.detach();
}

} // namespace

bool TDatosTraspasos::ConectarBDV7(const QString& ruta, bool modoCommit)
{
    cerrarBD(IBDBVorlan7SQL, {&IBTransactionV7SQL, &IBTTriggers});
    SentenciasConstruidas = 0;
    if (!ruta.isEmpty()) {
        if (modoCommit) {
            autoParadaV7_.reset();
            IBTransactionV7SQL.setDefaultAction(fb::EndAction::Commit);
        } else {
            autoParadaV7_ = fb::EndAction::CommitRetaining;
            IBTransactionV7SQL.setDefaultAction(fb::EndAction::CommitRetaining);
        }
        conectar(IBDBVorlan7SQL, ruta);
        if (traspasos::TriggersDejadosDesactivados(ruta)) {
            // An import was killed with the price triggers off.
            try {
                ActivarTriggers(0);
            } catch (const std::exception& e) {
                traspasos::MostrarFallo(e);
            }
        }
    }
    return IBDBVorlan7SQL.connected();
}

bool TDatosTraspasos::ConectarBDHistorico(const QString& ruta)
{
    if (IBDBHistorico.connected())
        for (data::DataSet* ds :
             std::initializer_list<data::DataSet*>{&tTiendasHistorico, &tCajasHistorico, &tSeriesHistorico,
                                                   &qvIBDataSetEnvios, &qConsultaEnvios, &qPendientesEnvio})
            ds->close();
    cerrarBD(IBDBHistorico, {&IBTransactionHistorico});
    if (!ruta.isEmpty())
        conectar(IBDBHistorico, ruta);
    return IBDBHistorico.connected();
}

void TDatosTraspasos::ActivarTriggers(short desactivar)
{
    // The system table cannot be updated on this engine: each trigger of the three
    // families is altered by name instead, in the same transaction.
    if (IBTTriggers.inTransaction())
        IBTTriggers.commitRetaining();
    std::vector<QString> cambiar;
    {
        fb::Statement q(IBTTriggers);
        q.prepare(QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS "
                                 "WHERE (RDB$TRIGGER_NAME LIKE \"TRINTERVALOSTARIFASARTICULOS%\")  OR "
                                 "(RDB$TRIGGER_NAME LIKE \"TRTARIFASARTICULOS2%\") OR "
                                 "(RDB$TRIGGER_NAME LIKE \"TRARTICULOS6%\")"));
        q.execute();
        static const QRegularExpression nombreValido(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        while (q.fetch()) {
            const QString nombre = q.value(0).toString().trimmed();
            const int inactivo = q.value(1).isNull() ? 0 : q.value(1).toInt();
            if ((inactivo != 0) != (desactivar != 0) && nombreValido.match(nombre).hasMatch())
                cambiar.push_back(nombre);
        }
    }
    const QString ruta = IBDBVorlan7SQL.path();
    if (desactivar && !cambiar.empty())
        traspasos::MarcarTriggersDesactivados(ruta);
    for (const QString& nombre : cambiar) {
        fb::Statement alter(IBTTriggers);
        alter.prepare(QStringLiteral("ALTER TRIGGER %1 %2")
                          .arg(nombre, desactivar ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE")));
        alter.execute();
    }
    if (IBTTriggers.inTransaction())
        IBTTriggers.commit();
    if (!desactivar)
        traspasos::BorrarMarcaTriggers(ruta);
}

void TDatosTraspasos::CambiarTriggersTransaccionNueva(short desactivar)
{
    ActivarTriggers(desactivar);
    if (IBTransactionV7SQL.inTransaction())
        IBTransactionV7SQL.commit();
    if (!IBTransactionV7SQL.inTransaction())
        IBTransactionV7SQL.start();
}

QString TDatosTraspasos::ListaCamposTabla(const QString& tabla, bool valores, bool ofertas, bool enBDV7,
                                          bool asignacion)
{
    fb::Transaction& tr = enBDV7 ? IBTransactionV7SQL : IBTransactionHistorico;
    // The catalogue keeps unquoted names in upper case.
    const QString nombre = tabla.toUpper();
    QString sql = QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\r\n"
                                 "WHERE (RDB$RELATION_NAME = :Tabla)\r\n"
                                 "AND (RDB$FIELD_SOURCE NOT LIKE \"TQVBLOB%\")\r\n");
    if (nombre != QLatin1String("HISTORICOMOVIMIENTOSCAJA"))
        sql += QStringLiteral("AND (RDB$FIELD_SOURCE NOT LIKE \"TQVOBSERVACIONES%\")\r\n");
    sql += QStringLiteral("AND (RDB$FIELD_SOURCE NOT LIKE \"TQVMEMO%\")\r\n"
                          "AND (RDB$FIELD_NAME NOT LIKE \"USUARIO%\")\r\n"
                          "AND (RDB$FIELD_NAME NOT LIKE \"FECHAMODIFICACION%\")\r\n");
    if (!ofertas)
        sql += QStringLiteral("AND (RDB$FIELD_NAME NOT LIKE \"%OFERTA%\")\r\n");
    sql += QStringLiteral("ORDER BY RDB$FIELD_POSITION;");

    fb::Statement q(tr);
    q.prepare(sql);
    q.setString(QStringLiteral("Tabla"), nombre);
    q.execute();
    QStringList items;
    bool primero = true;
    while (q.fetch()) {
        const QString campo = q.value(0).toString().remove(QLatin1Char(' '));
        if (asignacion) {
            items << campo + QStringLiteral("=:") + campo;
        } else if (valores) {
            if (primero && nombre == QLatin1String("HISTORICOCABECERASTICKET"))
                items << QStringLiteral("GEN_ID(GENIDHISTORICOTICKET, 1)");
            else if (primero && nombre != QLatin1String("INTERVALOSTARIFASARTICULOS"))
                items << QStringLiteral("GEN_ID(GENID") + tabla + QStringLiteral(", 1)");
            else
                items << QLatin1Char(':') + campo;
        } else {
            items << tabla + QLatin1Char('.') + campo;
        }
        primero = false;
    }
    return items.join(QLatin1Char(','));
}
