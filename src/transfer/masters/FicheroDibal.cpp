/*
 * Writes the scale file. LeerAjustesDibal takes the rate, delimiter, leading blank lines, target
 * folder and chosen columns from the send settings. GenerarFicheroDibal builds a filter from the
 * rate and the window's code ranges and runs the scale query. It writes each row through
 * LineaDibal and TextoWindows1252 with CRLF endings into a QSaveFile, then copies the finished
 * file to the scale folder. LineaDibal formats each chosen column by its kind, using PrecioDibal
 * for prices. Any exception inside GenerarFicheroDibal becomes a notice to avisos and a false
 * return.
 */
#include "transfer/masters/FicheroDibal.h"
#include "platform/file/GuardadoComprobado.h"
#include "platform/error/Error.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/ContextoSitio.h"
#include "transfer/masters/SentenciasMaestros.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <stdexcept>

namespace {

Error error(const QString& texto)
{
    return Error(texto);
}

// Invalid and null count alike as absent: texto then gives an empty string and numero gives 0.
bool nulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString texto(const QVariant& v)
{
    return nulo(v) ? QString() : v.toString();
}

double numero(const QVariant& v)
{
    return nulo(v) ? 0.0 : v.toDouble();
}

// Truncates toward zero: 12.99 gives "12" and -3.7 gives "-3".
QString entero(double v)
{
    return QString::number(qint64(std::trunc(v)));
}

// Characters 0x80..0x9F of Windows-1252.
const char16_t kAltos[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                             0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// Traces: 12.5 gives "12.5"; 12.0 prints as "12" with no point, so it gives "12.00"; 12.999 gives
// "12.99".
QString PrecioDibal(double valor)
{
    // The decimals come from the value's shortest text, cut (never rounded) to two.
    const QString general = QString::number(valor, 'g', 15);
    const qsizetype punto = general.indexOf(QLatin1Char('.'));
    QString decimales;
    if (punto >= 0)
        for (qsizetype i = punto + 1; i < general.size() && decimales.size() < 2 && general[i].isDigit(); ++i)
            decimales += general[i];
    if (decimales.isEmpty())
        decimales = QStringLiteral("00");
    return entero(valor) + QLatin1Char('.') + decimales;
}

QString LineaDibal(const TFilaDibal& fila, const TColumnasDibal& columnas, const QString& delimitador)
{
    QString linea;
    // Columns are written in enum order, and unselected ones are skipped. Each written value is
    // followed by the delimiter, including the last. For example, with only the id 7.0 and the
    // name "Queso" selected and ";" as delimiter, the line is "7;Queso;".
    for (int c = 0; c < cdNumeroColumnas; ++c) {
        if (!columnas[size_t(c)])
            continue;
        const QVariant& v = fila.valores[size_t(c)];
        switch (c) {
        case cdIdArticulos:
        case cdIva:
            // Id and VAT are written as truncated whole numbers, and null gives "0".
            linea += entero(numero(v));
            break;
        case cdNombre:
            // The name is cut to its first 24 characters.
            linea += texto(v).left(24);
            break;
        case cdPVP:
            linea += PrecioDibal(numero(v));
            break;
        case cdDobleStock:
            // The flag is inverted: a non-zero value writes "0", while zero or null writes "1".
            linea += numero(v) != 0 ? QStringLiteral("0") : QStringLiteral("1");
            break;
        default:
            // The remaining columns are written as raw text, with null as empty.
            linea += texto(v);
            break;
        }
        linea += delimitador;
    }
    return linea;
}

TAjustesDibal LeerAjustesDibal(TParametrosEnvio& p)
{
    // The settings file is read only if it exists; otherwise `p` keeps the values it already
    // holds.
    const QString ruta = FicheroConfiguracionEnvios();
    if (QFileInfo::exists(ruta))
        LeerSeccionDibal(ini::IniFile(ruta), p);
    TAjustesDibal a;
    a.tarifa = p.Tarifa;
    a.delimitador = p.CampoDelimitador;
    a.carpetaBascula = p.RutaFicheroCSVDIVBAL;
    bool ok = false;
    // The value is trimmed before parsing, so " 2 " gives 2. An empty value, text or a negative
    // number throws, with the raw value in the message.
    a.lineasIniciales = p.LineaInicioFichero.trimmed().toInt(&ok);
    if (!ok || a.lineasIniciales < 0)
        throw error(QStringLiteral("La línea de inicio del fichero de la báscula (\"%1\") no es un número "
                                   "entero válido.")
                        .arg(p.LineaInicioFichero));
    // This array must follow the enum's order. A column counts as selected when its setting is
    // non-empty, whatever its content.
    const QString* flags[cdNumeroColumnas] = {&p.ColumnaIdArticulos,  &p.ColumnaNombre, &p.ColumnaTextoTicket,
                                              &p.ColumnaIva,          &p.ColumnaPVP,    &p.ColumnaDobleStock,
                                              &p.ColumnaFamilia,      &p.ColumnaMarca,  &p.ColumnaGama,
                                              &p.ColumnaNombre_Largo, &p.ColumnaEAN,    &p.ColumnaPartnumber};
    for (int c = 0; c < cdNumeroColumnas; ++c)
        a.columnas[size_t(c)] = !flags[c]->isEmpty();
    return a;
}

QByteArray TextoWindows1252(const QString& texto)
{
    QByteArray r;
    r.reserve(texto.size());
    for (QChar ch : texto) {
        const char16_t u = ch.unicode();
        // ASCII and 0xA0 to 0xFF keep their code as the byte. Anything else is looked up in the
        // table: a match at index i becomes byte 0x80 + i, zero entries never match, and no match
        // leaves '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r.append(char(u));
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kAltos[i] != 0 && kAltos[i] == u)
                b = char(0x80 + i);
        r.append(b);
    }
    return r;
}

bool GenerarFicheroDibal(TContextoSitio& sitio, const TEstadoExportacionArticulos& estado,
                         const QString& carpeta, traspasos::TReceptorAvisos& avisos)
{
    try {
        const TAjustesDibal ajustes = LeerAjustesDibal(sitio.Parametros);
        // Rate, then the window's code ranges; the last-send date, rates and intervals play no part.
        TFiltro f;
        f.texto = CondicionTarifaDibal();
        f.parametros.insert(QStringLiteral("ParTarifa"), ajustes.tarifa);
        const std::pair<const TRango*, const char*> rangos[] = {
            {&estado.actividades, "AA.CODIGO"}, {&estado.gruposFamilias, "GF.CODIGO"},
            {&estado.familias, "FA.CODIGO"},    {&estado.gamas, "G.CODIGO"},
            {&estado.marcas, "M.CODIGO"},       {&estado.fabricantes, "F.CODIGO"},
            {&estado.ivas, "TI.CODIGO"},        {&estado.articulos, "A.CODIGO"}};
        // n++ gives each range its own parameter prefix, Dibal0 to Dibal7, so that the eight
        // ranges' parameters do not collide.
        int n = 0;
        for (const auto& [rango, columna] : rangos)
            AnadirCondicionesRango(f, QLatin1String(columna), QLatin1String(columna),
                                   QStringLiteral("Dibal%1").arg(n++), *rango);

        const QString ruta = QDir(carpeta).filePath(NombreFicheroDibal);
        // QSaveFile writes to a temporary file. If an exception leaves before the save is
        // confirmed, the object discards that file and any earlier file at `ruta` stays untouched.
        QSaveFile fichero(ruta);
        if (!fichero.open(QIODevice::WriteOnly))
            throw error(QStringLiteral("No se pudo crear el fichero %1").arg(ruta));
        const QByteArray finLinea("\r\n");
        // Writes the configured number of empty CRLF lines before the first article line (one by
        // default).
        for (int i = 0; i < ajustes.lineasIniciales; ++i)
            fichero.write(finLinea);

        fb::Statement q(sitio.Conexiones.IBTransactionV7SQL);
        q.prepare(SentenciaFicheroDibal() + f.texto);
        // Filter values are bound by a case-insensitive name match; filter entries the statement
        // does not use are ignored.
        for (const QString& nombre : q.paramNames())
            for (auto it = f.parametros.cbegin(); it != f.parametros.cend(); ++it)
                if (it.key().compare(nombre, Qt::CaseInsensitive) == 0)
                    q.setValue(nombre, it.value());
        q.execute();
        while (q.fetch()) {
            TFilaDibal fila;
            // The query returns its columns in this order, and each is stored under its enum slot.
            // A null becomes an invalid variant, which nulo treats as absent.
            const int orden[cdNumeroColumnas] = {cdIdArticulos, cdNombre,      cdTextoTicket, cdIva,
                                                 cdPVP,         cdDobleStock,  cdFamilia,     cdMarca,
                                                 cdGama,        cdNombreLargo, cdEAN,         cdPartnumber};
            for (int c = 0; c < cdNumeroColumnas; ++c)
                fila.valores[size_t(orden[c])] = q.isNull(c) ? QVariant() : q.value(c);
            // Each line ends with the delimiter and then CRLF.
            fichero.write(TextoWindows1252(LineaDibal(fila, ajustes.columnas, ajustes.delimitador)) +
                          finLinea);
        }
        const QString fallo = fichero::ConfirmarGuardado(fichero);
        if (!fallo.isEmpty())
            throw error(QStringLiteral("No se pudo escribir el fichero %1: %2").arg(ruta, fallo));
        // The copy to the scale folder runs only after the save is confirmed.
        CopiarFicheroBascula(ruta, ajustes.carpetaBascula);
        return true;
    } catch (const std::exception& e) {
        // Any std::exception thrown above, including one from the copy, is reported once to avisos
        // and ends the run with false.
        avisos.Fallo(e);
        return false;
    }
}
