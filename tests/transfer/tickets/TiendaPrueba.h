#pragma once
// The demo store on real embedded databases, with the send table of the upgrade, and the
// helpers the send tests share: a first-row query, the send window answered without a screen
// and a package read back.
#include "TestSupport.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/zip/UnZip.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/tickets/InformacionEnvio.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace tiendaprueba {

// The last day of the demo store's tickets (five days up to it).
inline const QDate kUltimoDia(2026, 12, 10);

class TiendaDemo {
public:
    TiendaDemo()
    {
        dt.Conexiones.Desatendido = true;
        sitiodemo::OpcionesSitio o;
        o.tipo = sitiodemo::TipoSitio::Tienda;
        o.escriturasForzadas = false;
        o.fechaBase = kUltimoDia;
        rutas = sitiodemo::crearBasesSitio(home.file(QStringLiteral("tienda")), o);
        intercambio = home.file(QStringLiteral("intercambio"));
        sitiodemo::escribirEnvioTPV(home.path(), rutas, sitiodemo::TipoSitio::Tienda, intercambio);
        LeerConfiguracionEnvios(parametros);
        EXPECT_TRUE(ActualizarBDHistorico(dt.Contexto).isEmpty());
        dt.Conexiones.ConectarBDHistorico(QString());
    }
    ~TiendaDemo()
    {
        TFormInformacionEnvio::ejecutarVentana = nullptr;
        dt.Conexiones.ConectarBDV7(QString());
        dt.Conexiones.ConectarBDHistorico(QString());
    }

    // First column of the first row, on a connection of its own; -1 when there is no row.
    QVariant valor(const QString& sql, const QString& bd = {}) const
    {
        fb::Database db;
        db.attach(bd.isEmpty() ? rutas.historico : bd);
        QVariant v;
        {
            fb::Transaction tr(db);
            fb::Statement st(tr);
            st.prepare(sql);
            st.execute();
            v = st.fetch() ? st.value(0) : QVariant(-1);
            st.closeCursor();
            tr.commit();
        }
        db.detach();
        return v;
    }
    qint64 entero(const QString& sql) const { return valor(sql).toLongLong(); }
    void ejecutar(const QString& sql) const
    {
        fb::Database db;
        db.attach(rutas.historico);
        db.executeImmediate(sql);
        db.detach();
    }

    testsupport::ProgramHome home;
    TParametrosEnvio parametros;
    TSitioPrueba dt{parametros};
    sitiodemo::RutasSitio rutas;
    QString intercambio;
};

// Answers the send window as a user would: optional changes to its controls, then Aceptar.
inline void ResponderEnvio(std::function<void(TFormInformacionEnvio&)> antes = {})
{
    TFormInformacionEnvio::ejecutarVentana = [antes](TFormInformacionEnvio& f) {
        f.FormShow();
        if (antes)
            antes(f);
        f.BitBtn1Click();
        return f.result();
    };
}

// No delivery: both boxes off.
inline void SinEntregas(TFormInformacionEnvio& f)
{
    f.findChild<QCheckBox*>(QStringLiteral("CheckBoxEMail"))->setChecked(false);
    f.findChild<QCheckBox*>(QStringLiteral("CheckBoxFTP"))->setChecked(false);
}

// The table files of a package, by name, each as the rows' values of one column.
struct Paquete {
    std::map<QString, TTablaFichero> ficheros; // by file name without ".QV"
    std::vector<QString> columna(const QString& fichero, const QString& campo) const
    {
        std::vector<QString> v;
        auto it = ficheros.find(fichero);
        if (it != ficheros.end())
            for (const TFilaTraspaso& f : it->second.filas)
                v.push_back(f.valor(campo).toString());
        return v;
    }
};

inline Paquete LeerPaquete(const QString& archivo)
{
    QTemporaryDir dir;
    TUnZip unzip;
    unzip.setArcName(archivo);
    unzip.setExtrPath(dir.path());
    EXPECT_TRUE(unzip.Execute()) << archivo.toStdString();
    Paquete p;
    for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("*.QV")}, QDir::Files)) {
        const QString tabla = f.left(f.size() - 3);
        if (auto t = TFicherosTabla::LeerFicheroTabla(dir.path(), tabla))
            p.ficheros[tabla] = std::move(*t);
    }
    return p;
}

} // namespace tiendaprueba
