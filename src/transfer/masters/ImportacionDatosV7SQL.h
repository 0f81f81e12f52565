#pragma once
// Store: imports the head office's article and price package or its customer package from the
// transfer folder into the store's Vorlan7 SQL database, switches the price triggers back on
// and hands the scale file to the scale folder.
#include "transfer/masters/IODatosV7SQL.h"
#include <QStringList>

class QDateTimeEdit;

class TFormImportacionDatosV7SQL : public TFormIODatosV7SQL {
    Q_OBJECT
public:
    explicit TFormImportacionDatosV7SQL(TContextoSitio& sitio, QWidget* parent = nullptr);

    QCheckBox* CBNuevos;
    QCheckBox* CBImportarPrecios;
    QCheckBox* CBImportarOfertas;
    QLabel* LabelVerFicheroLog;
    QLabel* LabelFechaImportacion;
    QDateTimeEdit* DTPFechaImportacion;

    // The import run: true when the package was unpacked and every table imported.
    bool BitBtnIniciarTraspasoClick() override;
    void qvBotonAyudaClick() override;
    void CBImportarPreciosClick();
    void LabelVerFicheroLogClick();
    // Captions of the tables (and the scale file) that failed in the last run.
    QStringList TablasFallidas;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
