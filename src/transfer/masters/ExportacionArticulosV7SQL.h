#pragma once
// Head office: exports the article and price tables for the stores as
// "Articulos_y_Precios.zip", limited by code ranges and the date of the last article send,
// with the scale file when it is switched on, and uploads it to every store folder.
#include "transfer/masters/GrupoRango.h"
#include "transfer/masters/IODatosV7SQL.h"
#include <QDateTime>

class QCheckBox;
class QDateTimeEdit;
class QTimer;

class TFormExportacionArticulosV7SQL : public TFormIODatosV7SQL {
    Q_OBJECT
public:
    explicit TFormExportacionArticulosV7SQL(TContextoSitio& sitio, QWidget* parent = nullptr);

    QFrame* Panel1;
    TGrupoRango Articulos, Familias, Fabricantes, Gamas, Intervalos, Marcas, Tarifas, IVAs, GruposFamilias,
        Actividades;
    QLabel* Label2;
    QDateTimeEdit* DateTimeUltimaFecha;
    QCheckBox* CheckBox1;
    QTimer* TimerBlink;

    // The window's ranges and last-send date as the filters read them.
    TEstadoExportacionArticulos Estado() const;
    // The export run (the master-data export road). True when every table was written, the
    // package packed and, with FTP delivery on, every store folder reached; only then is the
    // start time recorded as the new last-send date.
    bool BitBtnIniciarTraspasoClick() override;
    void qvBotonAyudaClick() override;
    // The archive of the last run, the store folders its upload could not reach and the tables
    // that kept it from being packed.
    QString FicheroGenerado;
    QStringList CarpetasFallidas;
    QStringList TablasFallidas;

protected:
    void FormShow() override;
};
