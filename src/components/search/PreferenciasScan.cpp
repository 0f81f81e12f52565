/*
 * Describes the 28 article columns that a search grid can show and turns a choice of shown
 * captions into the four text lists saved as user preferences. kColumnas is the single table:
 * captions, field names, widths and select expressions all come from it by index, and callers look
 * columns up by caption. A save runs qvLeerIdsPreferencia for the company, group and user ids,
 * then qvPrepararPreferencias to give the dataset its statements, then qvGuardarPreferencias. That
 * last call checks the length of every list, writes four rows per document kind through
 * qvGuardarPreferencia, and commits.
 */
#include "components/search/PreferenciasScan.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "components/datasets/qvIBDataSet.h"
#include "components/lookup/qvSentenciasBusqueda.h"
#include "services/dialogs/VariosDialogos.h"

namespace {

// Index order is the order of the dialog's column list and of the not-shown list. Captions are the
// lookup key in qvListasPreferencia and in the dialog, so each must stay unique, and the entry
// count must stay equal to kNumColumnasPreferencia.
const TqvColumnaPreferencia kColumnas[kNumColumnasPreferencia] = {
    {"Código", "CODIGOARTICULO", 18, "CA.CODIGOARTICULO"},
    {"Nombre", "NOMBREARTICULO", 40, "CA.NOMBREARTICULO"},
    {"EAN", "CODIGOEAN", 18, "A.CODIGOEAN"},
    {"Ref. Proveedor", "REFERENCIAPROVEEDOR", 15, "A.REFERENCIAPROVEEDOR"},
    {"P.M.C.", "PRECIOMEDIOCOSTE", 10, "A.PRECIOMEDIOCOSTE"},
    {"P.U.C.", "PRECIOULTIMACOMPRA", 10, "A.PRECIOULTIMACOMPRA"},
    {"P.V.P.", "IMPORTEVENTA", 10, "ITA.IMPORTEVENTA"},
    {"P.V.P. (Iva)", "IMPORTEVENTACONIVA", 10, "ITA.IMPORTEVENTACONIVA"},
    {"% Dto.", "PORCENTAJEDESCUENTO", 8, "ITA.PORCENTAJEDESCUENTO"},
    {"Stock1", "STOCKACTUAL1", 10, "AA.STOCKACTUAL1"},
    {"Pte. Recibir1", "PENDIENTERECIBIR1", 10, "AA.PENDIENTERECIBIR1"},
    {"Pte. Servir1", "PENDIENTESERVIR1", 10, "AA.PENDIENTESERVIR1"},
    {"Stk. Reservado 1", "STOCKASIGNADO1", 9, "AA.STOCKASIGNADO1"},
    {"Estantería", "ESTANTERIA", 15, "AA.ESTANTERIA"},
    {"Stock2", "STOCKACTUAL2", 10, "AA.STOCKACTUAL2"},
    {"Pte. Recibir2", "PENDIENTERECIBIR2", 10, "AA.PENDIENTERECIBIR2"},
    {"Pte. Servir2", "PENDIENTESERVIR2", 10, "AA.PENDIENTESERVIR2"},
    {"Stk. Reservado 2", "STOCKASIGNADO2", 9, "AA.STOCKASIGNADO2"},
    {"Cód. Familia", "FAMILIA_CODIGO", 4, "A.FAMILIA_CODIGO"},
    {"Familia", "FAMILIA_NOMBRE", 25, "A.FAMILIA_NOMBRE"},
    {"Cód. Gama", "CODIGOGAMA", 4, "GAMA.CODIGO"},
    {"Gama", "NOMBREGAMA", 25, "GAMA.NOMBRE"},
    {"Cód. Marca", "CODIGOMARCA", 4, "MARCA.CODIGO"},
    {"Marca", "NOMBREMARCA", 25, "MARCA.NOMBRE"},
    {"Cód. Fabricante", "CODIGOFABRICANTE", 4, "FABRIC.CODIGO"},
    {"Fabricante", "NOMBREFABRICANTE", 25, "FABRIC.NOMBRE"},
    {"Cód. Prov. Hab.", "PROVEEDORHABITUAL_CODIGO", 8, "A.PROVEEDORHABITUAL_CODIGO"},
    {"Prov. Habitual", "PROVEEDORHABITUAL_NOMBRE", 25, "A.PROVEEDORHABITUAL_NOMBRE"},
};

// There is no range check, so i must be 0 to 27. The literals hold accented letters, which is why
// they are decoded as UTF-8.
QString caption(int i)
{
    return QString::fromUtf8(kColumnas[i].caption);
}

// Each item ends with CR LF, the last one included: {"Código", "Nombre"} gives
// "Código\r\nNombre\r\n", 16 characters. An empty list gives an empty string.
QString textoLista(const QStringList& l)
{
    QString r;
    for (const QString& s : l)
        r += s + QLatin1String("\r\n");
    return r;
}

} // namespace

QString qvNombreTipoDocumento(TTipoDocumentoScan t)
{
    switch (t) {
    case TTipoDocumentoScan::Compras:
        return QStringLiteral("Compras");
    case TTipoDocumentoScan::Ficha:
        return QStringLiteral("Ficha");
    // Any kind other than Compras and Ficha, that is Ventas, takes this branch.
    default:
        return QStringLiteral("Ventas");
    }
}

QString qvRejillaTipoDocumento(TTipoDocumentoScan t)
{
    switch (t) {
    case TTipoDocumentoScan::Compras:
        return QStringLiteral("qvDBGridScan1");
    case TTipoDocumentoScan::Ficha:
        return QStringLiteral("qvDBGridScan");
    default:
        return QStringLiteral("qvDBGridScan2");
    }
}

const TqvColumnaPreferencia& qvColumnaPreferencia(int i)
{
    // Returns a reference into the static table, which lasts for the whole program run; i is not
    // checked.
    return kColumnas[i];
}

QStringList qvCaptionsPreferencia()
{
    QStringList r;
    for (int i = 0; i < kNumColumnasPreferencia; ++i)
        r << caption(i);
    return r;
}

QString qvDefinicionColumna(int i)
{
    // Column 0 gives "CODIGOARTICULO\t18\tCódigo\tF"; the dialog reads the title back as the third
    // tab-separated field.
    return QString::fromUtf8(kColumnas[i].campo) + QLatin1Char('\t') + QString::number(kColumnas[i].ancho) +
        QLatin1Char('\t') + caption(i) + QLatin1String("\tF");
}

QString qvLineaFormatoColumna(int i)
{
    // Column 1 gives "NOMBREARTICULO@40@Nombre".
    return QString::fromUtf8(kColumnas[i].campo) + QLatin1Char('@') + QString::number(kColumnas[i].ancho) +
        QLatin1Char('@') + caption(i);
}

TqvListasPreferencia qvListasPreferencia(const QStringList& mostradas)
{
    TqvListasPreferencia l;
    const QStringList todas = qvCaptionsPreferencia();
    // The shown lists keep the caller's order. A caption that is not in the table is dropped, and
    // a caption given twice is listed twice. Example: {"Nombre", "X", "Código"} gives mostradas
    // {"Nombre", "Código"}, formatos {"NOMBREARTICULO@40@Nombre", "CODIGOARTICULO@18@Código"} and
    // origenes {"CA.NOMBREARTICULO", "CA.CODIGOARTICULO"}.
    for (const QString& c : mostradas) {
        const int i = int(todas.indexOf(c));
        if (i < 0)
            continue;
        l.mostradas << c;
        l.formatos << qvLineaFormatoColumna(i);
        l.origenes << QString::fromUtf8(kColumnas[i].origen);
    }
    // Not-shown captions follow table order, whatever order the shown ones came in; in the example
    // above these are the other 26.
    for (const QString& c : todas)
        if (!l.mostradas.contains(c))
            l.noMostradas << c;
    return l;
}

int qvNumeroPreferencia(TTipoDocumentoScan t, int lista)
{
    // Numbers come in blocks of four: Compras 74 to 77, Ventas 78 to 81, Ficha 82 to 85, as long
    // as lista is 0 to 3. For example, the Ventas format lines, lista 2, are number 80.
    const int base = t == TTipoDocumentoScan::Compras ? 74 : t == TTipoDocumentoScan::Ventas ? 78 : 82;
    return base + lista;
}

TqvIdsPreferencia qvLeerIdsPreferencia()
{
    TqvIdsPreferencia ids;
    // Each key falls back to 1 on its own. If reading throws part-way, the ids already read are
    // kept and the rest stay at the struct's default of 1.
    try {
        const ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
        const QString s = QStringLiteral("DatosEmpresa");
        ids.IdEmpresa = f.readInteger(s, QStringLiteral("IdEmpresa"), 1);
        ids.IdGrupoEmpresa = f.readInteger(s, QStringLiteral("IdGrupoEmpresa"), 1);
        ids.IdUsuario = f.readInteger(s, QStringLiteral("IdUsuario"), 1);
    } catch (...) {
        // An unreadable file gives the defaults.
    }
    return ids;
}

void qvPrepararPreferencias(TqvIBDataSet& ds, fb::Transaction* tr)
{
    // The dataset is closed before its transaction and statements are changed.
    ds.close();
    ds.setTransaction(tr);
    // Rows are found by preference number, user and company; the group is not part of the lookup.
    ds.setSelectSql(QStringLiteral("select * from preferenciasusuarios\r\n"
                                   "where preferencias = :parpreferencias and\r\n"
                                   "usuario = :parusuario and\r\n"
                                   "empresa = :parempresa"));
    ds.setInsertSql(QStringLiteral(
        "insert into preferenciasusuarios\r\n"
        "  (IDPREFERENCIASUSUARIOS, EMPRESA, PREFERENCIAS, USUARIO, VALOR, GRUPOEMPRESAS)\r\n"
        "values\r\n"
        "  (:IDPREFERENCIASUSUARIOS, :EMPRESA, :PREFERENCIAS, :USUARIO, :VALOR, :GRUPOEMPRESAS)"));
    // Update and delete are keyed on the old key value, so they affect only the row that was read.
    ds.setModifySql(QStringLiteral("update preferenciasusuarios\r\nset\r\n  EMPRESA = :EMPRESA,\r\n"
                                   "  GRUPOEMPRESAS = :GRUPOEMPRESAS,\r\n  PREFERENCIAS = :PREFERENCIAS,\r\n"
                                   "  USUARIO = :USUARIO,\r\n  VALOR = :VALOR\r\nwhere\r\n"
                                   "  IDPREFERENCIASUSUARIOS = :OLD_IDPREFERENCIASUSUARIOS"));
    ds.setDeleteSql(QStringLiteral("delete from preferenciasusuarios\r\nwhere\r\n"
                                   "  IDPREFERENCIASUSUARIOS = :OLD_IDPREFERENCIASUSUARIOS"));
    ds.setRefreshSql(QStringLiteral("select IDPREFERENCIASUSUARIOS, PREFERENCIAS, VALOR, USUARIO, EMPRESA, "
                                    "GRUPOEMPRESAS\r\nfrom preferenciasusuarios\r\nwhere\r\n"
                                    "  IDPREFERENCIASUSUARIOS = :IDPREFERENCIASUSUARIOS"));
    // The key field is tied to this generator, which is why the append in qvGuardarPreferencia
    // sets every field except IDPREFERENCIASUSUARIOS.
    ds.setGenerator(QStringLiteral("IDPREFERENCIASUSUARIOS"), QStringLiteral("GENIDPREFERENCIASUSUARIOS"));
}

void qvGuardarPreferencia(TqvIBDataSet& ds, int n, const QString& valor, const TqvIdsPreferencia& ids,
                          bool grupoEnCadaCambio)
{
    // Needs the statements from qvPrepararPreferencias, whose select has these three parameters.
    // Closing first means the new parameter values take effect when the dataset reopens.
    ds.close();
    ds.setParam(QStringLiteral("parpreferencias"), n);
    ds.setParam(QStringLiteral("parusuario"), ids.IdUsuario);
    ds.setParam(QStringLiteral("parempresa"), ids.IdEmpresa);
    ds.open();
    // There is no row yet for this number, user and company, so a full row is added.
    if (ds.isEmpty()) {
        ds.append();
        ds.fieldByName(QStringLiteral("VALOR"))->setValue(valor);
        ds.fieldByName(QStringLiteral("EMPRESA"))->setValue(ids.IdEmpresa);
        ds.fieldByName(QStringLiteral("USUARIO"))->setValue(ids.IdUsuario);
        ds.fieldByName(QStringLiteral("PREFERENCIAS"))->setValue(n);
        ds.fieldByName(QStringLiteral("GRUPOEMPRESAS"))->setValue(ids.IdGrupoEmpresa);
    } else {
        ds.edit();
        ds.fieldByName(QStringLiteral("VALOR"))->setValue(valor);
        // With the flag off, an existing row keeps the group it was created with.
        if (grupoEnCadaCambio)
            ds.fieldByName(QStringLiteral("GRUPOEMPRESAS"))->setValue(ids.IdGrupoEmpresa);
    }
    ds.post();
    // Leaves the dataset closed, ready for the next number's parameters.
    ds.close();
}

bool qvGuardarPreferencias(TqvIBDataSet& ds, const QList<TTipoDocumentoScan>& tipos,
                           const TqvListasPreferencia& listas, const TqvIdsPreferencia& ids,
                           bool grupoEnCadaCambio)
{
    // The order of textos is the lista index 0 to 3 that qvNumeroPreferencia adds to the kind's
    // base number.
    const QStringList textos = {textoLista(listas.noMostradas), textoLista(listas.mostradas),
                                textoLista(listas.formatos), textoLista(listas.origenes)};
    // A cut value would end mid-line: the stored choice stays as it was instead.
    for (const QString& t : textos)
        if (t.size() > kLongitudValorPreferencia) {
            MostrarMensajeDlg(
                QStringLiteral("La selección de columnas no cabe en las Preferencias de Usuario "
                               "(%1 caracteres, máximo %2).\r\nNo se ha guardado.")
                    .arg(t.size())
                    .arg(kLongitudValorPreferencia),
                mtWarning, mbOK);
            // Every list is checked before any row is written, so one list that is too long leaves
            // all kinds untouched. For scale, one format line such as "CODIGOARTICULO@18@Código"
            // plus CR LF counts 26 characters toward the 1024 limit.
            return false;
        }
    // All four rows of a kind are written before moving to the next kind. If a row throws, the
    // rows posted before it stay uncommitted because the commit below is not reached. An empty
    // tipos writes nothing and still returns true.
    for (TTipoDocumentoScan t : tipos)
        for (int lista = 0; lista < 4; ++lista)
            qvGuardarPreferencia(ds, qvNumeroPreferencia(t, lista), textos[lista], ids, grupoEnCadaCambio);
    // Kept now: closing the connection later rolls back what was not committed.
    if (ds.transaction() && ds.transaction()->inTransaction())
        ds.transaction()->commitRetaining();
    return true;
}
