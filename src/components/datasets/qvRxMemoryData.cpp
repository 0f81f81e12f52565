/*
 * Extends the in-memory dataset through its hooks. On first opening it builds the field list from
 * the module dictionary. It records whether the last change was an insert or an edit. It leaves
 * edit mode before a delete and skips the delete hook on an empty table. It starts the numeric
 * fields of a new row at zero. Errors while opening are shown in a message box rather than passed
 * on.
 */
#include "components/datasets/qvRxMemoryData.h"
#include "services/dialogs/VariosDialogos.h"
#include <QGuiApplication>

bool TqvRxMemoryData::ExisteCampo(const QString& nombre) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i)->name().compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TqvRxMemoryData::doBeforeOpen()
{
    try {
        if (FPrimeraApertura) {
            FDiccionario = DiccionarioCampos;
            ConstruirListaCampos(*this, FListaCampos, FDiccionario);
        }
        FPrimeraApertura = false;
        data::MemoryDataSet::doBeforeOpen();
    } catch (const std::exception& e) {
        // A DataError's own message is used when there is one. Other exceptions use what(),
        // decoded in the local 8-bit encoding. The error is shown and not rethrown.
        const auto* d = dynamic_cast<const data::DataError*>(&e);
        CuadroMensaje(QGuiApplication::applicationDisplayName(),
                      QStringLiteral("Error en DoBeforeOpen: ") +
                          (d ? d->message() : QString::fromLocal8Bit(e.what())),
                      mtCustom, mbOK);
    }
}

void TqvRxMemoryData::doBeforePost()
{
    FUltimaOperacion = TUltimaOperacion::Ninguna;
    if (state() == data::DataSetState::Insert)
        FUltimaOperacion = TUltimaOperacion::Insertar;
    else if (state() == data::DataSetState::Edit)
        FUltimaOperacion = TUltimaOperacion::Editar;
    data::MemoryDataSet::doBeforePost();
}

void TqvRxMemoryData::doAfterInsert()
{
    FUltimaOperacion = TUltimaOperacion::Insertar;
    data::MemoryDataSet::doAfterInsert();
}

void TqvRxMemoryData::doAfterEdit()
{
    FUltimaOperacion = TUltimaOperacion::Editar;
    data::MemoryDataSet::doAfterEdit();
}

void TqvRxMemoryData::doBeforeDelete()
{
    // On an empty table the base delete hook is not called at all.
    if (isEmpty())
        return;
    if (editing())
        cancel();
    data::MemoryDataSet::doBeforeDelete();
}

void TqvRxMemoryData::doOnNewRecord()
{
    // The base hook runs first and the zeros come after it, overwriting whatever it set. Float and
    // Currency data fields get 0.0, SmallInt ones get 0, and the rest are left alone.
    data::MemoryDataSet::doOnNewRecord();
    for (int i = 0; i < fieldCount(); ++i) {
        data::Field* f = field(i);
        if (f->kind() != data::FieldKind::Data)
            continue;
        if (f->type() == data::FieldType::Float || f->type() == data::FieldType::Currency)
            f->setValue(0.0);
        else if (f->type() == data::FieldType::SmallInt)
            f->setValue(0);
    }
}
