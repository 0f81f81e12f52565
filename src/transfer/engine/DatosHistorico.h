#pragma once
// The history database's masters (stores, tills, series), its send records and a store's
// pending tickets, as datasets for the windows.
#include "components/datasets/qvIBDataSet.h"
#include "platform/data/DataSource.h"
#include "transfer/engine/ContextoSitio.h"
#include <QDateTime>

class TDatosHistorico {
public:
    explicit TDatosHistorico(TContextoSitio& sitio);
    ~TDatosHistorico();
    TDatosHistorico(const TDatosHistorico&) = delete;
    TDatosHistorico& operator=(const TDatosHistorico&) = delete;

    TqvIBDataSet tTiendasHistorico;
    TqvIBDataSet tCajasHistorico;
    TqvIBDataSet tSeriesHistorico;
    data::DataSource dsTiendasHistorico, dsCajasHistorico, dsSeriesHistorico;
    TqvIBDataSet qvIBDataSetEnvios;
    TqvIBQuery qConsultaEnvios;
    data::DataSource dsEnvios;
    // The store's unsent tickets of a date range, one row per day, series and till.
    TqvIBQuery qPendientesEnvio;
    void AbrirCajasTienda(int idTienda); // nothing for 0
    void AbrirSeriesCaja(int idCaja);    // nothing for 0
    void AbrirEnvio(int idEnvio);
    void AbrirPendientesEnvio(const QDateTime& desde, const QDateTime& hasta);
    static void tTiendasHistoricoNewRecord(data::DataSet& ds);
    void tCajasHistoricoNewRecord(data::DataSet& ds);
    // Every dataset closed (before the history connection changes).
    void Cerrar();

private:
    void prepararHistorico();
    TContextoSitio& sitio_;
    TConexionesSitio& bd_;
    int aviso_ = -1;
};
