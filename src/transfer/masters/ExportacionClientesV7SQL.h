#pragma once
// Head office: exports the customers and the five masters they refer to as "Clientes.zip",
// limited by code ranges of twelve criteria, and uploads it to every store folder.
#include "transfer/masters/GrupoRango.h"
#include "transfer/masters/IODatosV7SQL.h"

class QTimer;

class TFormExportacionClientesV7SQL : public TFormIODatosV7SQL {
    Q_OBJECT
public:
    explicit TFormExportacionClientesV7SQL(TContextoSitio& sitio, QWidget* parent = nullptr);

    QFrame* Panel1;
    TGrupoRango Clientes, RegimenesIVA, FormasPago, Bancos, Carteras, Tarifas, TiposClientes, Zonas, Agentes,
        Rutas, CP, GruposClientes;
    QTimer* TimerBlink;

    TEstadoExportacionClientes Estado() const;
    // The export run (the master-data export road); true when every table was written, the
    // package packed and, with FTP delivery on, every store folder reached.
    bool BitBtnIniciarTraspasoClick() override;
    void qvBotonAyudaClick() override;
    QString FicheroGenerado;
    QStringList CarpetasFallidas;
    QStringList TablasFallidas;

protected:
    void FormShow() override;
};
