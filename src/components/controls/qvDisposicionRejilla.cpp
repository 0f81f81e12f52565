/*
 * Converts column lines to Rejillas.ini entries and back: writing splits each line on tabs and
 * joins width, title, flag and group with the delimiter under the field's key, and reading turns
 * the delimiter back into tabs. With ";;", "CODIGO\t10\tCodigo\tT" is stored as key CODIGO, value
 * "10;;Codigo;;T", and reads back as the same line.
 */
#include "components/controls/qvDisposicionRejilla.h"
#include "platform/ini/IniFile.h"

QString qvCampoDeColumna(const QString& linea)
{
    return linea.section(QLatin1Char('\t'), 0, 0);
}

void qvEscribirDisposicion(ini::IniFile& ini, const QString& seccion, const QStringList& columnas,
                           const QString& d)
{
    // Erasing first drops the fields no longer shown.
    ini.eraseSection(seccion);
    for (const QString& linea : columnas) {
        const QStringList it = linea.split(QLatin1Char('\t'));
        const QString ancho = it.value(1);
        const QString titulo = it.value(2);
        // A line without a flag is stored with "F", so "NOMBRE\t30\tNombre" reads back with a
        // fourth item "F".
        const QString marca = it.size() >= 4 ? it[3] : QStringLiteral("F");
        QString valor = ancho + d + titulo + d + marca;
        // A group of blanks would be trimmed off the end of the entry and read back empty: it
        // is no group, and the layout reads back as written.
        if (it.size() >= 5 && !it[4].trimmed().isEmpty())
            valor += d + it[4];
        ini.writeString(seccion, it.value(0), valor);
    }
}

QStringList qvLeerDisposicion(const ini::IniFile& ini, const QString& seccion, const QString& d)
{
    QStringList r;
    for (const QString& clave : ini.keys(seccion)) {
        const QString valor = ini.readString(seccion, clave);
        // An empty delimiter is refused like a value lacking it; one bad entry throws and no part
        // of the section is returned.
        if (d.isEmpty() || !valor.contains(d))
            throw TqvErrorDisposicion();
        r << clave + QLatin1Char('\t') + QString(valor).replace(d, QStringLiteral("\t"));
    }
    return r;
}

bool qvCambiarTituloColumna(QStringList& columnas, const QString& campo, const QString& titulo)
{
    for (QString& linea : columnas) {
        if (qvCampoDeColumna(linea) != campo)
            continue;
        QStringList it = linea.split(QLatin1Char('\t'));
        // Pads short lines so the title slot exists: "CODIGO" becomes "CODIGO", an empty width,
        // then the title.
        while (it.size() < 3)
            it << QString();
        it[2] = titulo;
        linea = it.join(QLatin1Char('\t'));
        return true;
    }
    return false;
}
