/*
 * Splits isql-style scripts into statements, runs them on a Firebird database, finds the folder of
 * the layout scripts and creates databases from them. dividirScript walks the text once, moving
 * its position only through the avanzar lambda so each statement and each error carries its
 * starting line. crearBaseDatos keys each script by the SHA-1 of its text: the first database
 * built from a script is copied into a process-wide temporary folder by guardarPlantilla, and
 * later builds of the same text are just copies through copiarPlantilla. That cache is shared by
 * all threads behind one mutex.
 */
#include "transfer/engine/ScriptBD.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace scriptbd {

ErrorScript::ErrorScript(const QString& message) : ::Error(message) {}

namespace {

// Skips blanks and comments from position i; returns the first position of real text.
qsizetype saltarComentarios(const QString& s, qsizetype i)
{
    // A "--" comment stops before its newline, which the next turn then skips as a blank. An
    // unclosed block comment here sets i to n, so trailing text is consumed with no error.
    const qsizetype n = s.size();
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype fin = s.indexOf(QStringLiteral("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
        } else {
            break;
        }
    }
    return i;
}

// Client commands that isql handles itself and the server does not know.
bool esOrdenCliente(const QString& sentencia)
{
    // Matched against text already trimmed and without its terminator. "SET NAMES UTF8" and
    // "COMMIT WORK" match, while "COMMIT RETAIN" fails the "$" and goes to the server.
    static const QRegularExpression re(
        QStringLiteral("^(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|WARNINGS|BAIL|LIST|STATS)\\b"
                       "|COMMIT(\\s+WORK)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sentencia).hasMatch();
}

} // namespace

QList<Sentencia> dividirScript(const QString& s)
{
    // With ";" as the terminator, "SET TERM ^ ;" ends at ";" as "SET TERM ^", so "^" is captured.
    // Later "SET TERM ; ^" ends at "^" and brings ";" back.
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<Sentencia> out;
    QString terminador = QStringLiteral(";");
    const qsizetype n = s.size();
    int linea = 1;
    qsizetype i = 0;
    // Clamped at n and counting every newline passed, so linea always stays the line of s[i].
    auto avanzar = [&](qsizetype hasta) {
        for (; i < hasta && i < n; ++i)
            if (s[i] == u'\n')
                ++linea;
    };
    for (;;) {
        // Leading blanks and comments are skipped first, so inicio and lineaInicio point at the
        // statement's first real character.
        avanzar(saltarComentarios(s, i));
        if (i >= n)
            break;
        const qsizetype inicio = i;
        const int lineaInicio = linea;
        qsizetype fin = -1;
        while (i < n) {
            const QChar c = s[i];
            if (c == u'\'' || c == u'"') {
                // The next same quote closes the literal, so a terminator inside quotes is never
                // seen.
                const qsizetype cierre = s.indexOf(c, i + 1);
                if (cierre < 0)
                    throw ErrorScript(QStringLiteral("Literal sin cerrar en la línea %1").arg(linea));
                avanzar(cierre + 1); // a doubled quote is two literals in a row: same text
            } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
                const qsizetype salto = s.indexOf(u'\n', i);
                avanzar(salto < 0 ? n : salto);
            } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
                const qsizetype cierre = s.indexOf(QStringLiteral("*/"), i + 2);
                if (cierre < 0)
                    throw ErrorScript(QStringLiteral("Comentario sin cerrar en la línea %1").arg(linea));
                avanzar(cierre + 2);
            } else if (s.mid(i, terminador.size()) == terminador) {
                fin = i;
                avanzar(i + terminador.size());
                break;
            } else {
                avanzar(i + 1);
            }
        }
        // Only real text left without a terminator is an error; trailing blanks or comments end
        // the loop at the check above.
        if (fin < 0)
            throw ErrorScript(QStringLiteral("Falta el terminador \"%1\" de la sentencia de la línea %2")
                                  .arg(terminador)
                                  .arg(lineaInicio));
        const QString texto = s.mid(inicio, fin - inicio).trimmed();
        const QRegularExpressionMatch m = setTerm.match(texto);
        // A SET TERM is consumed and never returned, and ";;" gives an empty text that is dropped.
        if (m.hasMatch())
            terminador = m.captured(1);
        else if (!texto.isEmpty() && !esOrdenCliente(texto))
            out.append({texto, lineaInicio});
    }
    return out;
}

void ejecutarScript(fb::Database& db, const QString& script, const QString& nombre)
{
    for (const Sentencia& st : dividirScript(script)) {
        try {
            db.executeImmediate(st.texto);
        } catch (const fb::FbError& e) {
            // Only the message grows; the ISC code, SQL code and code list are kept for callers
            // that test them. Statements run before the failing one are not undone here.
            throw fb::FbError(e.iscCode(), e.sqlCode(),
                              QStringLiteral("%1\nScript %2, línea %3:\n%4")
                                  .arg(e.message(), nombre.isEmpty() ? QStringLiteral("SQL") : nombre)
                                  .arg(st.linea)
                                  .arg(st.texto),
                              e.codes());
        }
    }
}

QString carpetaScripts()
{
    auto valida = [](const QString& carpeta) {
        return !carpeta.isEmpty() && QFileInfo::exists(carpeta + u'/' + QLatin1String(kScriptGestion));
    };
    // Taken as given, without checking that it holds the layout script.
    const QString propia = qEnvironmentVariable("TRAMEXA_DB_DIR");
    if (!propia.isEmpty())
        return QDir(propia).absolutePath();
    const QString fuentes = qEnvironmentVariable("TRAMEXA_SOURCE_DIR");
    if (valida(fuentes + QStringLiteral("/db")))
        return QDir(fuentes + QStringLiteral("/db")).absolutePath();
    QStringList bases;
    // applicationDirPath needs the application object, so without one only the current folder is
    // searched.
    if (QCoreApplication::instance())
        bases << QCoreApplication::applicationDirPath();
    bases << QDir::currentPath();
    for (const QString& base : bases) {
        QDir d(base);
        // Four levels: the base and up to three parents, fewer when cdUp stops at the root.
        for (int nivel = 0; nivel < 4; ++nivel) {
            if (valida(d.filePath(QStringLiteral("db"))))
                return QDir(d.filePath(QStringLiteral("db"))).absolutePath();
            if (!d.cdUp())
                break;
        }
    }
    return QString();
}

QString leerScript(const QString& fichero)
{
    const QString carpeta = carpetaScripts();
    if (carpeta.isEmpty())
        throw ErrorScript(
            QStringLiteral("No se encuentra la carpeta db con los scripts de las bases de datos"));
    QFile f(carpeta + u'/' + fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorScript(QStringLiteral("No se pudo leer el script %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

namespace {

// The mutex guards both members. The temporary folder is made on the first save and lives until
// the static is destroyed, and ficheros maps each key to its copy there.
struct Plantillas {
    std::mutex mutex;
    std::unique_ptr<QTemporaryDir> carpeta;
    std::map<QString, QString> ficheros;
};

Plantillas& plantillas()
{
    static Plantillas p;
    return p;
}

} // namespace

bool copiarPlantilla(const QString& clave, const QString& destino)
{
    Plantillas& p = plantillas();
    std::lock_guard<std::mutex> lock(p.mutex);
    const auto it = p.ficheros.find(clave);
    if (it == p.ficheros.end())
        return false;
    if (!QFile::copy(it->second, destino))
        throw ErrorScript(QStringLiteral("No se pudo crear la base de datos %1").arg(destino));
    // Owner write is added so the new database can be opened for writing, whatever permissions
    // came with the copy.
    QFile::setPermissions(destino, QFile::permissions(destino) | QFileDevice::WriteOwner);
    return true;
}

void guardarPlantilla(const QString& clave, const QString& origen)
{
    Plantillas& p = plantillas();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.carpeta)
        p.carpeta = std::make_unique<QTemporaryDir>();
    // Without a usable temporary folder nothing is cached. A key already kept keeps its first
    // copy.
    if (!p.carpeta->isValid() || p.ficheros.count(clave))
        return;
    // Names follow the count of kept copies (0.fdb, 1.fdb, ...), which entries only ever increase.
    const QString copia = p.carpeta->filePath(QString::number(p.ficheros.size()) + QStringLiteral(".fdb"));
    if (QFile::copy(origen, copia))
        p.ficheros[clave] = copia;
}

void crearBaseDatos(const QString& ruta, const QString& script, bool escriturasForzadas)
{
    // Refusing an existing path also keeps the cleanup below from removing a file this call did
    // not make.
    if (QFileInfo::exists(ruta))
        throw ErrorScript(QStringLiteral("Ya existe la base de datos %1").arg(ruta));
    // Identical script text shares a key, and any change to the text gives a new one.
    const QString clave = QString::fromLatin1(
        QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha1).toHex());
    // The template was saved before forced writes were set, so a copy has them off until switched
    // on here.
    if (copiarPlantilla(clave, ruta)) {
        if (escriturasForzadas)
            fijarEscriturasForzadas(ruta, true);
        return;
    }
    fb::CreateOptions opciones;
    opciones.forcedWrites = false;
    fb::Database db;
    try {
        db.create(ruta, opciones);
        ejecutarScript(db, script, QFileInfo(ruta).fileName());
        // Detached before the template copy and before fijarEscriturasForzadas, which attaches on
        // its own.
        db.detach();
        guardarPlantilla(clave, ruta);
        if (escriturasForzadas)
            fijarEscriturasForzadas(ruta, true);
    } catch (...) {
        // A failing detach is ignored so the original exception is the one rethrown.
        try {
            if (db.connected())
                db.detach();
        } catch (...) {
        }
        QFile::remove(ruta);
        throw;
    }
}

void fijarEscriturasForzadas(const QString& ruta, bool activas)
{
    const QByteArray archivo = QFile::encodeName(ruta);
    const QByteArray usuario = QByteArrayLiteral("SYSDBA");
    QByteArray dpb;
    // Database parameter block: a version byte, then tag, length, value items for the user name
    // and for forced writes (one byte, 1 or 0).
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(usuario.size())).append(usuario);
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(activas ? 1 : 0));
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    // Attaching with the force-write item applies the setting; the connection is then closed at
    // once.
    isc_attach_database(status, short(archivo.size()), archivo.constData(), &h, short(dpb.size()),
                        dpb.constData());
    fb::check(status);
    isc_detach_database(status, &h);
    fb::check(status);
}

} // namespace scriptbd
