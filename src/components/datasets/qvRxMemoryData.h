#pragma once
// TqvRxMemoryData: the in-memory table of the windows and the reports module. On top of the
// in-memory dataset: numeric fields of a new row start at zero (floats and small integers,
// after the user's onNewRecord), a delete leaves edit mode first and does nothing at all
// on an empty table, and ExisteCampo says whether a field exists.
#include "components/datasets/qvIBDataSet.h"
#include "platform/data/MemoryDataSet.h"

class TqvRxMemoryData : public data::MemoryDataSet {
    Q_OBJECT
public:
    explicit TqvRxMemoryData(QObject* parent = nullptr) : data::MemoryDataSet(parent) {}

    // A field of that name, ignoring case.
    bool ExisteCampo(const QString& nombre) const;

    TUltimaOperacion UltimaOperacion() const { return FUltimaOperacion; }
    bool PrimeraApertura() const { return FPrimeraApertura; }
    const TqvListaCampos& ListaCampos() const { return FListaCampos; }

protected:
    void doAfterEdit() override;
    void doAfterInsert() override;
    void doBeforeDelete() override;
    void doBeforeOpen() override;
    void doBeforePost() override;
    void doOnNewRecord() override;

private:
    bool FPrimeraApertura = true;
    TqvListaCampos FListaCampos;
    const TDiccionarioCampos* FDiccionario = nullptr;
    TUltimaOperacion FUltimaOperacion = TUltimaOperacion::Ninguna;
};
