#include "transfer/engine/ConexionesSitio.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "platform/error/TextosError.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "services/progress/Diario.h"
#include <QRegularExpression>
#include <algorithm>

namespace traspasos {

ErrorTraduccion::ErrorTraduccion(const QString& tabla, const QString& columna, const QVariant& id)
    : ::Error(QStringLiteral("El identificador %1 de la columna %2 de %3 no tiene "
                             "traducción en esta base de datos.")
                  .arg(id.isValid() && !id.isNull() ? id.toString() : QStringLiteral("nulo"), columna, tabla))
{
}

TConexionPerdida::TConexionPerdida(const QString& ruta, const QString& detalle)
    : ::Error(QStringLiteral("Se ha perdido la conexión con la base de datos %1.\r\n"
                             "La importación se ha detenido: lo ya importado se conserva y el "
                             "resto no se ha importado.\r\n\r\n%2")
                  .arg(ruta, detalle))
{
}

QString FalloFila(TReceptorAvisos& avisos, const std::exception& e, const QString& tabla, const QString& ruta)
{
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    if (bd == nullptr) {
        avisos.Fallo(e);
        return TextoError(e);
    }
    if (fb::connectionLost(e))
        throw TConexionPerdida(ruta, bd->message());
    const fb::FbError conTabla(
        bd->iscCode(), bd->sqlCode(),
        QStringLiteral("La base de datos rechazó una fila de la tabla %1 (código %2):\n")
                .arg(tabla)
                .arg(bd->iscCode()) +
            bd->message(),
        bd->codes());
    avisos.Fallo(conTabla);
    return TextoError(conTabla);
}

} // namespace traspasos

TConexionesSitio::~TConexionesSitio()
{
    for (fb::Database* db : {&IBDBVorlan7SQL, &IBDBHistorico}) {
        try {
            db->detach();
        } catch (const std::exception&) {
            // Closing at the end: a connection already lost has nothing left to keep.
        }
    }
}

int TConexionesSitio::anadir(Avisos& lista, std::function<void()> f)
{
    lista.emplace_back(++siguienteAviso_, std::move(f));
    return siguienteAviso_;
}

void TConexionesSitio::QuitarAviso(int n)
{
    for (Avisos* lista : {&alCambiarV7_, &alCambiarHistorico_})
        lista->erase(
            std::remove_if(lista->begin(), lista->end(), [n](const auto& a) { return a.first == n; }),
            lista->end());
}

void TConexionesSitio::avisar(const Avisos& lista)
{
    for (const auto& a : Avisos(lista))
        a.second();
}

QString TConexionesSitio::FalloImportacion(traspasos::TReceptorAvisos& avisos, const std::exception& e,
                                           const fb::Database& bd)
{
    if (dynamic_cast<const traspasos::TConexionPerdida*>(&e) != nullptr) {
        ConexionPerdida = true;
    } else if (fb::connectionLost(e)) {
        ConexionPerdida = true;
        const traspasos::TConexionPerdida perdida(bd.path(), static_cast<const fb::FbError&>(e).message());
        avisos.Fallo(perdida);
        return TextoError(perdida);
    }
    avisos.Fallo(e);
    return TextoError(e);
}

void TConexionesSitio::conectar(fb::Database& db, const QString& ruta)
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

// What is not committed by now is rolled back: a close never commits (a run that keeps its
// work commits it itself). A connection found lost goes quietly, so the next open attaches anew.
void cerrarBD(fb::Database& db)
{
    db.detach();
}

} // namespace

bool TConexionesSitio::ConectarBDV7(const QString& ruta)
{
    avisar(alCambiarV7_);
    cerrarBD(IBDBVorlan7SQL);
    if (!ruta.isEmpty()) {
        conectar(IBDBVorlan7SQL, ruta);
        TriggersReparados = false;
        repararTriggers();
    }
    return IBDBVorlan7SQL.connected();
}

int TConexionesSitio::TriggersInactivos()
{
    int n = 0;
    {
        fb::Statement q(IBTTriggers);
        q.prepare(SentenciaTriggersImportacion());
        q.execute();
        while (q.fetch())
            n += (q.value(1).isNull() ? 0 : q.value(1).toInt()) != 0;
    }
    if (IBTTriggers.inTransaction())
        IBTTriggers.commit();
    return n;
}

void TConexionesSitio::repararTriggers()
{
    // The database says whether they are off; only an import that holds the lock may have them
    // so. Any other state is one a killed or cut import left: the till would sell without them.
    const QString ruta = IBDBVorlan7SQL.path();
    try {
        if (TriggersInactivos() == 0)
            return;
        // The database's word alone: a held lock is a running import, wherever it runs.
        traspasos::TBloqueoImportacion bloqueo(ruta, UsuarioBD, ClaveBD);
        if (!bloqueo.Obtenido()) {
            if (!bloqueo.Ocupado())
                EscribirDiario(
                    QStringLiteral("Los triggers de precios de %1 están desactivados y no se ha podido "
                                   "comprobar si hay una importación en curso: %2")
                        .arg(ruta, QString(bloqueo.Fallo()).simplified()));
            return; // that import switches them on itself
        }
        ActivarTriggers(0);
        TriggersReparados = true;
        EscribirDiario(QStringLiteral("Una importación interrumpida dejó desactivados los triggers de "
                                      "precios de %1: se han vuelto a activar.")
                           .arg(ruta));
    } catch (const std::exception& e) {
        EscribirDiario(QStringLiteral("No se han podido volver a activar los triggers de precios de %1, "
                                      "que una importación interrumpida dejó desactivados: %2")
                           .arg(ruta, TextoError(e).simplified()));
    }
}

bool TConexionesSitio::ConectarBDHistorico(const QString& ruta)
{
    avisar(alCambiarHistorico_);
    cerrarBD(IBDBHistorico);
    if (!ruta.isEmpty())
        conectar(IBDBHistorico, ruta);
    return IBDBHistorico.connected();
}

void TConexionesSitio::ActivarTriggers(short desactivar)
{
    // The system table cannot be updated on this engine: each trigger of the three
    // families is altered by name instead, in the same transaction.
    if (IBTTriggers.inTransaction())
        IBTTriggers.commitRetaining();
    std::vector<QString> cambiar;
    {
        fb::Statement q(IBTTriggers);
        q.prepare(SentenciaTriggersImportacion());
        q.execute();
        static const QRegularExpression nombreValido(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        while (q.fetch()) {
            const QString nombre = q.value(0).toString().trimmed();
            const int inactivo = q.value(1).isNull() ? 0 : q.value(1).toInt();
            if ((inactivo != 0) != (desactivar != 0) && nombreValido.match(nombre).hasMatch())
                cambiar.push_back(nombre);
        }
    }
    for (const QString& nombre : cambiar) {
        fb::Statement alter(IBTTriggers);
        alter.prepare(QStringLiteral("ALTER TRIGGER %1 %2")
                          .arg(nombre, desactivar ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE")));
        alter.execute();
    }
    if (IBTTriggers.inTransaction())
        IBTTriggers.commit();
}

void TConexionesSitio::CambiarTriggersTransaccionNueva(short desactivar)
{
    ActivarTriggers(desactivar);
    if (IBTransactionV7SQL.inTransaction())
        IBTransactionV7SQL.commit();
    if (!IBTransactionV7SQL.inTransaction())
        IBTransactionV7SQL.start();
}
