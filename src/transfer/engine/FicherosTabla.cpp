// Table files: the rows of one table as a client-dataset XML data packet, TABLA.QV, and the
// article photos beside them.
#include "transfer/engine/FicherosTabla.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSetModel.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A code names a photo file: it must stay a plain file name inside the photo folder.
bool codigoValidoParaFichero(const QString& codigo)
{
    if (codigo.isEmpty() || codigo == QLatin1String(".") || codigo == QLatin1String(".."))
        return false;
    for (const QChar c : codigo)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

// Statement parameters from the caller's values, matched by name ignoring case.
template <typename Asignar>
void asignarValores(const QStringList& nombres, const QVariantMap& valores, Asignar asignar)
{
    for (const QString& n : nombres)
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            if (it.key().compare(n, Qt::CaseInsensitive) == 0) {
                asignar(n, it.value());
                break;
            }
}

QString unir(const QString& carpeta, const QString& nombre)
{
    return carpeta.endsWith(QLatin1Char('/')) ? carpeta + nombre : carpeta + QLatin1Char('/') + nombre;
}

} // namespace

bool TFicherosTabla::CodigoValidoParaFichero(const QString& codigo)
{
    return codigoValidoParaFichero(codigo);
}

QString TFicherosTabla::BuscarFicheroTabla(const QString& carpeta, const QString& tabla)
{
    const QString nombre = tabla + QStringLiteral(".QV");
    const QDir dir(carpeta);
    if (QFileInfo(dir.filePath(nombre)).isFile())
        return dir.filePath(nombre);
    const QStringList entradas = dir.entryList(QDir::Files);
    for (const QString& e : entradas)
        if (e.compare(nombre, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

std::optional<TTablaFichero> TFicherosTabla::LeerFicheroTabla(const QString& carpeta, const QString& tabla)
{
    const QString ruta = BuscarFicheroTabla(carpeta, tabla);
    if (ruta.isEmpty())
        return std::nullopt;
    data::Packet paquete = data::readPacketFile(ruta);
    if (paquete.fields.empty())
        throw data::DataError(QStringLiteral("El fichero %1 no tiene columnas.").arg(ruta));
    TTablaFichero t;
    for (const data::PacketField& f : paquete.fields) {
        t.columnas->nombres << f.name;
        t.columnas->flotante.push_back(f.type == data::FieldType::Float ||
                                       f.type == data::FieldType::Currency || f.type == data::FieldType::Bcd);
    }
    t.filas.reserve(paquete.rows.size());
    for (data::Row& r : paquete.rows)
        t.filas.push_back({t.columnas, std::move(r)});
    return t;
}

bool TFicherosTabla::ExportarTabla(const QString& tabla, const QString& titulo, const QString& carpeta,
                                   const QString& where, const QString& orderBy,
                                   const QVariantMap& parametros, bool fotos)
{
    if (!QFileInfo(carpeta).isDir() && !QDir().mkdir(carpeta))
        throw std::runtime_error((QStringLiteral("No se pudo crear la carpeta ") + carpeta).toStdString());
    try {
        {
            fb::Statement cuenta(sitio_.Conexiones.IBTransactionV7SQL);
            cuenta.prepare(SentenciaCuentaExportacion(tabla, where));
            asignarValores(cuenta.paramNames(), parametros,
                           [&](const QString& n, const QVariant& v) { cuenta.setValue(n, v); });
            cuenta.execute();
            RegistrosTabla = cuenta.fetch() ? cuenta.value(0).toInt() : 0;
        }
        // No rows still writes the table file: an older one left in the folder would be packed
        // and sent again.
        {
            IBCDSDatosExportacion.close();
            IBCDSDatosExportacion.setTransaction(&sitio_.Conexiones.IBTransactionV7SQL);
            IBCDSDatosExportacion.setCommandText(SentenciaExportacion(
                ListaCamposTabla(tabla, false, true, true, false), tabla, where, orderBy));
            IBCDSDatosExportacion.clearParams();
            QStringList nombres;
            fb::Statement::translate(IBCDSDatosExportacion.commandText(), &nombres);
            asignarValores(nombres, parametros, [&](const QString& n, const QVariant& v) {
                IBCDSDatosExportacion.setParam(n, v);
            });
            traspasos::Progreso(0, RegistrosTabla, titulo, true);
            IBCDSDatosExportacion.open();
            const QString mayusculas = tabla.toUpper();
            if (RegistrosTabla > 0 &&
                (mayusculas == QLatin1String("CLIENTES") || mayusculas == QLatin1String("ARTICULOS"))) {
                data::DataSetModel filas(&IBCDSDatosExportacion);
                traspasos::Avisos().VistaPrevia(&filas, IBCDSDatosExportacion.commandText());
            }
            IBCDSDatosExportacion.saveToFile(unir(carpeta, mayusculas + QStringLiteral(".QV")));
            IBCDSDatosExportacion.emptyDataSet();
            IBCDSDatosExportacion.close();

            if (RegistrosTabla > 0 && fotos && tabla == QLatin1String("ARTICULOS")) {
                const QString carpetaFotos = unir(carpeta, QStringLiteral("Fotos"));
                if (!QFileInfo(carpetaFotos).isDir() && !QDir().mkdir(carpetaFotos))
                    throw std::runtime_error(
                        (QStringLiteral("No se pudo crear la carpeta ") + carpetaFotos).toStdString());
                fb::Statement q(sitio_.Conexiones.IBTransactionV7SQL);
                q.prepare(SentenciaFotosArticulos());
                q.execute();
                while (q.fetch()) {
                    if (q.isNull(1))
                        continue;
                    const QString codigo = q.value(0).toString();
                    if (!codigoValidoParaFichero(codigo))
                        continue;
                    QFile f(unir(carpetaFotos, codigo + QStringLiteral(".bmp")));
                    if (f.open(QIODevice::WriteOnly))
                        f.write(q.value(1).toByteArray());
                }
            }
        }
    } catch (const std::exception& e) {
        traspasos::MostrarFallo(e);
        IBCDSDatosExportacion.close();
        return false;
    }
    IBCDSDatosExportacion.close();
    return true;
}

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

QString TFicherosTabla::ListaCamposTabla(const QString& tabla, bool valores, bool ofertas, bool enBDV7,
                                         bool asignacion)
{
    fb::Transaction& tr = enBDV7 ? sitio_.Conexiones.IBTransactionV7SQL
                                 : sitio_.Conexiones.IBTransactionHistorico;
    // The catalogue keeps unquoted names in upper case.
    const QString nombre = tabla.toUpper();
    const QString sql = SentenciaCamposTabla(nombre == QLatin1String("HISTORICOMOVIMIENTOSCAJA"), ofertas);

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
