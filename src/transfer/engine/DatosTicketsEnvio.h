#pragma once
// A store's ticket send: the six table files of a package from its history database, and the
// marks on the rows the package carried.
#include "transfer/engine/FicherosTabla.h"
#include "platform/fb/FbStatementCache.h"
#include <QDate>
#include <QStringList>
#include <vector>

namespace traspasos {
class TReceptorAvisos;
}

class TDatosTicketsEnvio {
public:
    // The send's files are written through `ficheros`.
    TDatosTicketsEnvio(TContextoSitio& sitio, TFicherosTabla& ficheros);
    ~TDatosTicketsEnvio();
    TDatosTicketsEnvio(const TDatosTicketsEnvio&) = delete;
    TDatosTicketsEnvio& operator=(const TDatosTicketsEnvio&) = delete;

    TContextoSitio& Sitio() { return sitio_; }

    // The six statements of a send, filled by the ticket export or the send repetition.
    QStringList SQLTotalesTicket, SQLCabecerasTicket, SQLLineasTicket, SQLIdsClientes, SQLVales,
        SQLMovimientosCaja;
    int NumeroEnvioPaquete = 0;
    // Fills the six statements with the store's unsent tickets of a date range (and the
    // vouchers and cash movements of the range), as the ticket export sends them.
    void RellenarSentenciasEnvio(const QDate& desde, const QDate& hasta);
    // The six lists of a package from the WHERE clauses of its tickets (HCT), vouchers (HVT)
    // and cash movements (HMC); a send of a range and the repetition of a send share them.
    void RellenarSentenciasPaquete(const QString& tickets, const QString& vales, const QString& caja);
    // Fills the six statements with the rows of this store that an earlier send marked.
    void RellenarSentenciasRepeticion(int numeroEnvio);
    // This store's tickets that the send carries.
    qint64 TicketsDelEnvio(int numeroEnvio);
    // The ids of the headers, cash movements and vouchers the last package holds, so the
    // marking touches exactly those rows and never one that arrived after the package.
    std::vector<qint64> IdsTicketsPaquete, IdsMovimientosPaquete, IdsValesPaquete;
    // Writes the package's table files into the folder; false (after telling `avisos` the
    // error) when a file could not be written, so no caller packs or marks an incomplete send.
    bool GenerarFicherosEnvio(const QString& carpeta, traspasos::TReceptorAvisos& avisos);
    QString ObtenerIdsClientesTickets();
    // ENVIADO 1 and the send number on the rows of the last package that have none yet. In
    // `transaccion`, left to its owner to commit, when given; else committed as it goes.
    void MarcarEnviadosPaquete(int numeroEnvio, fb::Transaction* transaccion = nullptr);

private:
    std::vector<qint64> IdsClientesTickets();

    TContextoSitio& sitio_;
    TConexionesSitio& bd_;
    TFicherosTabla& ficheros_;
    fb::StatementCache sentencias_;
    int aviso_ = -1;
};

// Unsent ticket headers (alias HCT): no send number and ENVIADO not 1, nulls included.
extern const QString CondicionTicketNoEnviado;
