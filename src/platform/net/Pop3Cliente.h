#pragma once
#include "platform/net/ErrorRed.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace net {

struct CuentaPop3 {
    QString servidor;
    int puerto = 110; // 995: TLS from the start; others: STARTTLS when offered
    QString usuario;
    QString clave;
    QString ficheroCA = ficheroCAPorDefecto();
    TiemposRed tiempos = tiemposRedPorDefecto();
};

struct EntradaPop3 {
    int numero = 0;    // message number of this session
    qint64 tamano = 0; // bytes
    QString uidl;      // unique id; empty when the server has no UIDL
};

// The lines of a LIST and a UIDL reply (without their "+OK" line) joined by message number.
// A line whose message number is not a whole number from 1 up is left out.
QList<EntradaPop3> analizarListaPop3(const QByteArray& lista, const QByteArray& uidls);
// The number of the message with that unique id in the lines of a UIDL reply, -1 when none.
int numeroDeUidlEn(const QByteArray& uidls, const QString& uidl);

// One POP3 session: deletion marks live until desconectar() (QUIT commits them) or reset().
class Pop3Cliente {
public:
    explicit Pop3Cliente(CuentaPop3 cuenta);
    ~Pop3Cliente(); // ends the session with QUIT
    Pop3Cliente(const Pop3Cliente&) = delete;
    Pop3Cliente& operator=(const Pop3Cliente&) = delete;

    void setProgreso(ProgresoRed p) { progreso_ = std::move(p); }
    void conectar(); // logs in; throws on failure
    bool conectado() const { return conectado_; }
    QList<EntradaPop3> listar();           // LIST, with UIDL where the server has it
    int numeroDeUidl(const QString& uidl); // current number of a message, -1 when gone
    QByteArray cabeceras(int numero);      // TOP n 0
    QByteArray recuperar(int numero);      // RETR n
    void borrar(int numero);               // DELE n
    void reset();                          // RSET
    void desconectar();                    // QUIT

private:
    struct Impl;
    CuentaPop3 cuenta_;
    ProgresoRed progreso_;
    std::unique_ptr<Impl> d_;
    bool conectado_ = false;
    QByteArray orden(const QByteArray& orden, bool multilinea, int numero = 0);
};

} // namespace net
