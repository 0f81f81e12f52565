#pragma once
// Demo head office and store "0001" in one folder, and ticket packages of the store written
// by the engine's package writer and packed with TZip, as the store's send makes them.
#include "platform/data/DataPacket.h"
#include "platform/fb/Fb.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/zip/UnZip.h"
#include "services/zip/Zip.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "ConsultaPrueba.h"
#include "SitioPrueba.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <vector>
#include <map>
#include <stdexcept>

namespace paquetes {

inline const QDate kUltimoDia(2026, 12, 10);

struct Sitios {
    sitiodemo::RutasSitio central, tienda;
};

inline Sitios crearSitios(const QString& carpeta)
{
    sitiodemo::OpcionesSitio o;
    o.escriturasForzadas = false;
    o.fechaBase = kUltimoDia;
    Sitios s;
    s.central = sitiodemo::crearBasesSitio(QDir(carpeta).filePath(QStringLiteral("central")), o);
    o.tipo = sitiodemo::TipoSitio::Tienda;
    s.tienda = sitiodemo::crearBasesSitio(QDir(carpeta).filePath(QStringLiteral("tienda")), o);
    TSitioPrueba dt;
    for (const QString& h : {s.central.historico, s.tienda.historico}) {
        dt.Contexto.Parametros.RutaBDHistorico = h;
        if (!ActualizarBDHistorico(dt.Contexto).isEmpty())
            throw std::runtime_error("upgrade of the history database failed");
    }
    dt.Conexiones.ConectarBDHistorico(QString());
    return s;
}

// The store's tickets of [desde, hasta] as the package `archivo` (table files packed, then
// removed). The settings of the run come back afterwards.
inline void escribirPaquete(TSitioPrueba& dt, const Sitios& s, const QDate& desde, const QDate& hasta,
                            const QString& archivo)
{
    const TParametrosEnvio antes = dt.Contexto.Parametros;
    dt.Contexto.Parametros.CodigoTienda = QString::fromLatin1(sitiodemo::kCodigoTienda);
    dt.Contexto.Parametros.RutaBDV7 = s.tienda.gestion;
    dt.Contexto.Parametros.RutaBDHistorico = s.tienda.historico;
    dt.Conexiones.ConectarBDHistorico(s.tienda.historico);
    dt.TicketsEnvio.RellenarSentenciasEnvio(desde, hasta);
    const QString carpeta = archivo + QStringLiteral(".ficheros");
    QDir().mkpath(carpeta);
    const bool bien = dt.TicketsEnvio.GenerarFicherosEnvio(carpeta, dt.Avisos);
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());
    dt.Contexto.Parametros = antes;
    if (!bien)
        throw std::runtime_error("package files not written");
    TZip zip;
    zip.setArcName(archivo);
    for (const QString& f : QDir(carpeta).entryList(QDir::Files))
        zip.Files() << QDir(carpeta).filePath(f);
    if (!zip.Execute())
        throw std::runtime_error("package not packed");
    QDir(carpeta).removeRecursively();
}

// Each ticket of the store `veces` more times under other numbers, with its lines, so an import
// spends long enough on the tickets for another process or a signal to meet it there.
inline void multiplicarTickets(const QString& bd, int veces)
{
    fb::Database db;
    db.attach(bd);
    fb::Transaction tr(db);
    const auto copia = [&](const QString& tabla, const std::map<QString, QString>& cambios) {
        QStringList columnas, valores;
        for (const fb::RelationField& f : fb::relationFields(tr, tabla)) {
            columnas << f.name;
            const auto c = cambios.find(f.name);
            valores << (c == cambios.end() ? f.name : c->second);
        }
        return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 < 100000")
            .arg(tabla, columnas.join(QLatin1Char(',')), valores.join(QLatin1Char(',')),
                 cambios.begin()->first);
    };
    for (int k = 1; k <= veces; ++k) {
        const QString d = QString::number(k * 100000);
        db.executeImmediate(tr,
                            copia(QStringLiteral("HISTORICOCABECERASTICKET"),
                                  {{QStringLiteral("IDTICKET"), QStringLiteral("IDTICKET + ") + d},
                                   {QStringLiteral("NUMEROTICKET"), QStringLiteral("NUMEROTICKET + ") + d}}));
        db.executeImmediate(
            tr,
            copia(QStringLiteral("HISTORICOLINEASTICKET"),
                  {{QStringLiteral("IDLINEASTICKET"), QStringLiteral("IDLINEASTICKET + ") + d},
                   {QStringLiteral("TICKET"), QStringLiteral("TICKET + ") + d}}));
    }
    tr.commit();
    db.detach();
}

// The package `paquete` packed again as `destino` with each member named in `cambios` (its file
// name, any case) changed in its bytes; false when it could not be unpacked or packed.
inline bool reempaquetarBytes(const QString& paquete, const QString& destino,
                              const std::map<QString, std::function<void(QByteArray&)>>& cambios)
{
    QTemporaryDir carpeta;
    TUnZip u;
    u.setArcName(paquete);
    u.setExtrPath(carpeta.path());
    if (!u.Execute())
        return false;
    TZip zip;
    zip.setArcName(destino);
    for (const QString& f : QDir(carpeta.path()).entryList(QDir::Files)) {
        const QString ruta = QDir(carpeta.path()).filePath(f);
        for (const auto& [miembro, cambiar] : cambios)
            if (f.compare(miembro, Qt::CaseInsensitive) == 0) {
                QFile fichero(ruta);
                if (!fichero.open(QIODevice::ReadOnly))
                    return false;
                QByteArray b = fichero.readAll();
                fichero.close();
                cambiar(b);
                if (!fichero.open(QIODevice::WriteOnly | QIODevice::Truncate) || fichero.write(b) != b.size())
                    return false;
            }
        zip.Files() << ruta;
    }
    return zip.Execute();
}

// The rows of a table file's bytes, as [start, end) of each "<ROW .../>".
inline std::vector<std::pair<qsizetype, qsizetype>> filasDe(const QByteArray& b)
{
    std::vector<std::pair<qsizetype, qsizetype>> filas;
    for (qsizetype i = b.indexOf("<ROW "); i >= 0; i = b.indexOf("<ROW ", i + 1))
        filas.push_back({i, b.indexOf("/>", i) + 2});
    return filas;
}

// Points the run at the head office.
// The store's month, its tickets made `veces` times as many, packed into `zip` and unpacked
// into `carpeta`: the package two imports of a test start from.
inline bool paqueteDelMes(const Sitios& s, int veces, const QString& zip, const QString& carpeta)
{
    multiplicarTickets(s.tienda.historico, veces);
    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    escribirPaquete(dt, s, kUltimoDia.addDays(-30), kUltimoDia, zip);
    TUnZip u;
    u.setArcName(zip);
    u.setExtrPath(carpeta);
    return u.Execute();
}

// NUMEROTICKETS of a package's totals; -1 when it cannot be read.
inline qint64 ticketsDelPaquete(const QString& zip)
{
    QTemporaryDir d;
    TUnZip u;
    u.setArcName(zip);
    u.setExtrPath(d.path());
    if (!u.Execute())
        return -1;
    const data::Packet p = data::readPacketFile(d.filePath(QStringLiteral("Totales_Ticket.QV")));
    for (size_t i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name.compare(QLatin1String("NUMEROTICKETS"), Qt::CaseInsensitive) == 0)
            return p.rows.at(0).at(i).toLongLong();
    return -1;
}

inline void ajustesCentral(TParametrosEnvio& parametros, const Sitios& s)
{
    parametros = TParametrosEnvio();
    parametros.CodigoTienda = QString::fromLatin1(sitiodemo::kCodigoCentral);
    parametros.RutaBDV7 = s.central.gestion;
    parametros.RutaBDHistorico = s.central.historico;
}

// The tickets of a history database.
inline qint64 ticketsEn(const QString& bd)
{
    return testsupport::entero(bd, QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"));
}

// A head office and store built once per suite, the last day's package written once (and the
// extra ones a suite names), and for each test a copy of it as "in/dia.zip" of the program folder,
// the head office's settings and a recorder of the notices.
class TPaquetesDelDia : public ::testing::Test {
protected:
    struct Extra {
        const char* nombre;
        int dias; // before the last day
    };
    static void PrepararSuite(std::initializer_list<Extra> extras = {})
    {
        dir_ = new QTemporaryDir;
        sitios_ = new Sitios(crearSitios(dir_->path()));
        TSitioPrueba dt;
        dt.Conexiones.Desatendido = true;
        escribirPaquete(dt, *sitios_, kUltimoDia, kUltimoDia, dir_->filePath(QStringLiteral("dia.zip")));
        for (const Extra& e : extras)
            escribirPaquete(dt, *sitios_, kUltimoDia.addDays(-e.dias), kUltimoDia.addDays(-e.dias),
                            dir_->filePath(QLatin1String(e.nombre)));
    }
    static void SetUpTestSuite() { PrepararSuite(); }
    static void TearDownTestSuite()
    {
        delete sitios_;
        delete dir_;
        sitios_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        dt.Conexiones.Desatendido = true;
        dt.Avisos.Receptor = &avisos;
        ajustesCentral(parametros, *sitios_);
        parametros.NombreFicheroZIP = QStringLiteral("/envios/Envio_TPV.zip");
        QDir().mkpath(home.file(QStringLiteral("in")));
        paquete = home.file(QStringLiteral("in/dia.zip"));
        QFile::copy(dir_->filePath(QStringLiteral("dia.zip")), paquete);
    }
    void TearDown() override
    {
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline Sitios* sitios_ = nullptr;
    testsupport::ProgramHome home;
    TParametrosEnvio parametros;
    TSitioPrueba dt{parametros};
    traspasos::TAvisosRegistrados avisos;
    QString paquete;
};

} // namespace paquetes
