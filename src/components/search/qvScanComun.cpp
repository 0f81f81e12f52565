/*
 * Free helpers the search windows share, each working on the query or exception it is given. They
 * sort errors by origin, count rows with only the parameters the count statement declares,
 * position case-insensitively by prefix, read the first column, and show an error after which the
 * result is closed.
 */
#include "components/search/qvScanComun.h"
#include "platform/data/DataError.h"
#include "services/dialogs/VariosDialogos.h"

TqvOrigenError qvOrigenError(const std::exception& e)
{
    // FbError is tested first, so an error of both kinds counts as a database error.
    if (dynamic_cast<const fb::FbError*>(&e))
        return TqvOrigenError::BaseDatos;
    if (dynamic_cast<const data::DataError*>(&e))
        return TqvOrigenError::Datos;
    return TqvOrigenError::Otro;
}

QString qvContarScan(fb::Transaction& bd, const QString& contar, const TqvParametros& parametros,
                     const QList<QPair<QString, QVariant>>& propios)
{
    fb::Statement c(bd);
    c.prepare(contar);
    // Only names the statement declares are set. The caller's values go first, so a name found in
    // both ends up with the window's own value.
    for (const TqvParametro& x : parametros)
        if (c.hasParam(x.Nombre))
            c.setValue(x.Nombre, x.Valor);
    for (const auto& p : propios)
        if (c.hasParam(p.first))
            c.setValue(p.first, p.second);
    c.execute();
    // The count is read from the first column of the first row.
    const QString n = c.fetch() ? c.value(0).toString() : QStringLiteral("0");
    c.closeCursor();
    return n;
}

void qvPosicionarScan(TqvIBQuery& q, const QString& campo, const QString& texto)
{
    if (!q.active() || texto.isEmpty() || campo.isEmpty() || !q.findField(campo))
        return;
    // Partial and case-insensitive, so "abc" finds a row holding "ABCDE".
    data::LocateOptions o;
    o.caseInsensitive = true;
    o.partialKey = true;
    q.locate(campo, texto, o);
}

QString qvPrimeraColumna(const TqvIBQuery& q)
{
    return q.active() && q.fieldCount() > 0 && !q.isEmpty() ? q.field(0)->asString() : QString();
}

void qvMostrarErrorScan(TqvIBQuery& q, const QString& texto)
{
    MensajeDlg(QStringLiteral("Error en el Scan, detalles:\r\n") + texto, mtError, mbOK);
    // Closing after the message leaves the grid without rows.
    q.close();
}

void qvFormatearCamposScan(TqvIBQuery& q, bool tambienFechas)
{
    if (!q.active())
        return;
    for (int i = 0; i < q.fieldCount(); ++i) {
        data::Field* f = q.field(i);
        switch (f->type()) {
        case data::FieldType::Float:
        case data::FieldType::Currency:
        case data::FieldType::Bcd:
        case data::FieldType::Integer:
        case data::FieldType::LargeInt:
            // Integer fields also take this decimal pattern.
            f->setDisplayFormat(QStringLiteral("#,##0.##"));
            break;
        case data::FieldType::Date:
            if (tambienFechas)
                f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
            break;
        case data::FieldType::DateTime:
            // Date-time fields always show the date alone, whatever tambienFechas says.
            f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
            break;
        default:
            break;
        }
    }
}

bool qvTeclaDeVentanaScan(int tecla)
{
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_F2:
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F6:
        return true;
    default:
        return false;
    }
}
