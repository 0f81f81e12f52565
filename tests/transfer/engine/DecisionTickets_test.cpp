// main: core
// links: tramexa_transfer_engine
// What becomes of a received ticket, from its rows and what the head office has: no database.
#include "transfer/engine/DecisionTickets.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// The head office as plain data; it notes each question, since each one is a lookup.
struct TCentralPrueba : TCentralTickets {
    std::map<QString, TCajaCentral> cajas; // by "store|till"
    std::map<QString, int> series;         // by code; a code not here: the till's own
    std::set<QString> recibidos;           // ticket numbers the history has
    std::map<int, int> traducidos;         // what the package's customers became
    std::map<QString, int> clientesPorCodigo;
    // Each lookup appends one entry in call order, so a case can prove which lookups ran and which
    // were skipped.
    QStringList preguntas;

    TCajaCentral Caja(const QString& tienda, const QString& caja) override
    {
        preguntas << QStringLiteral("caja");
        // An unknown pair answers a default TCajaCentral; the cases expect that to end as
        // CajaDesconocida with no further question.
        const auto it = cajas.find(tienda + QLatin1Char('|') + caja);
        return it == cajas.end() ? TCajaCentral{} : it->second;
    }
    int Serie(const TCajaCentral& caja, const QString& codigo, bool oficial) override
    {
        preguntas << QStringLiteral("serie");
        const auto it = series.find(codigo);
        // A code in the map wins whatever the flag, so code "B" gives 13; otherwise official picks
        // SerieOficial (11) and private picks SeriePrivado (12).
        return it != series.end() ? it->second : oficial ? caja.SerieOficial : caja.SeriePrivado;
    }
    bool Recibido(const TCajaCentral& caja, int serie, const QVariant& numero) override
    {
        // Records till id, series and number, e.g. "recibido 7/11/40", so a case shows which
        // series the history was asked about.
        preguntas << QStringLiteral("recibido %1/%2/%3").arg(caja.IdCaja).arg(serie).arg(numero.toString());
        // Only the number decides: "41" is a repeat in any series or till.
        return recibidos.count(numero.toString()) > 0;
    }
    std::optional<int> ClienteTraducido(int cliente) override
    {
        preguntas << QStringLiteral("traducido");
        const auto it = traducidos.find(cliente);
        // An id mapped to 0 comes back as optional(0), not nullopt, keeping "named but not
        // written" apart from "never named".
        return it == traducidos.end() ? std::nullopt : std::optional<int>(it->second);
    }
    int ClientePorCodigo(const QString& codigo) override
    {
        preguntas << QStringLiteral("codigo");
        const auto it = clientesPorCodigo.find(codigo);
        // An unknown code answers 0, the value the cases expect for a ticket without a customer.
        return it == clientesPorCodigo.end() ? 0 : it->second;
    }
};

// Article code "A<row>" lets a test tell which received row survived; an empty QVariant number
// gives a line with no number.
TLineaRecibida linea(int fila, QVariant numero)
{
    TLineaRecibida l;
    l.Fila = fila;
    l.Numero = std::move(numero);
    l.CodigoArticulo = QStringLiteral("A%1").arg(fila);
    return l;
}

// Till 7 of store 0001 (store 3, series 11 official and 12 private); customer 500 of the
// package became 900; customer code C2 is 902 here; ticket 41 is in the history.
TCentralPrueba central()
{
    TCentralPrueba c;
    TCajaCentral caja;
    caja.IdCaja = 7;
    caja.Tienda = 3;
    caja.Moneda = 1;
    caja.Almacen = 2;
    caja.SerieOficial = 11;
    caja.SeriePrivado = 12;
    c.cajas[QStringLiteral("0001|01")] = caja;
    // Code "B" names series 13 for any till, ahead of the till's own series.
    c.series[QStringLiteral("B")] = 13;
    c.recibidos.insert(QStringLiteral("41"));
    c.traducidos[500] = 900;
    c.traducidos[501] = 0; // named by the package's customers, not written
    c.clientesPorCodigo[QStringLiteral("C2")] = 902;
    return c;
}

// Store and till match central()'s one till; numbers 1 to 3 are distinct, so all three lines are
// written unless a case changes them.
TTicketRecibido ticket(int numero)
{
    TTicketRecibido t;
    t.CodigoTienda = QStringLiteral("0001");
    t.CodigoCaja = QStringLiteral("01");
    t.Numero = numero;
    t.Oficial = true;
    t.Lineas = {linea(0, 1), linea(1, 2), linea(2, 3)};
    return t;
}

} // namespace

// An unknown till stops at the first lookup and counts all three lines as discarded, while a
// repeat counts none, since its lines are already in the history.
TEST(DecisionTickets, EachTicketIsWrittenOrLeftOutForItsReason)
{
    using D = TDecisionTicket;
    struct Caso {
        const char* nombre;
        TTicketRecibido ticket;
        bool clientesFallidos;
        D::TDestino destino;
        int serie, cliente, lineasEscritas, lineasDescartadas;
        QString motivo;
        QStringList preguntas;
    };
    // The history question for ticket 40 in till 7's official series 11, asked in most cases.
    const QString deSerie11 = QStringLiteral("recibido 7/11/40");
    // Ticket 40 with the package's customer id and code.
    const auto deCliente = [](int cliente, const char* codigo = nullptr) {
        TTicketRecibido t = ticket(40);
        t.Cliente = cliente;
        if (codigo)
            t.CodigoCliente = QString::fromLatin1(codigo);
        return t;
    };
    // Takes the ticket by value, applies the change and returns the copy, so one case's edit never
    // reaches another.
    const auto con = [](TTicketRecibido t, auto cambio) {
        cambio(t);
        return t;
    };
    // The customer cases trace the rule: a package id with a written translation (500 to 900)
    // needs no code lookup; otherwise the code is tried (C2 gives 902); a customer the package
    // named but did not write (501, mapped to 0) with an unknown code is SinCliente, while one it
    // never named (700) is written without a customer unless clientesFallidos is set.
    const std::vector<Caso> casos = {
        {"new, no customer", ticket(40), false, D::Escribir, 11, 0, 3, 0, {}, {"caja", "serie", deSerie11}},
        {"private series of the till",
         con(ticket(40), [](TTicketRecibido& t) { t.Oficial = false; }),
         false,
         D::Escribir,
         12,
         0,
         3,
         0,
         {},
         {"caja", "serie", "recibido 7/12/40"}},
        {"series by its code",
         con(ticket(40), [](TTicketRecibido& t) { t.CodigoSerie = "B"; }),
         false,
         D::Escribir,
         13,
         0,
         3,
         0,
         {},
         {"caja", "serie", "recibido 7/13/40"}},
        // A repeat keeps its lines out of the discarded: they are in the history already.
        {"repeat", ticket(41), false, D::Repetido, 11, 0, 0, 0, {}, {"caja", "serie", "recibido 7/11/41"}},
        {"unknown till",
         con(ticket(40), [](TTicketRecibido& t) { t.CodigoCaja = "09"; }),
         false,
         D::CajaDesconocida,
         0,
         0,
         0,
         3,
         QStringLiteral("La central no tiene la caja \"09\" de la tienda \"0001\"."),
         {"caja"}},
        {"till of another store",
         con(ticket(40), [](TTicketRecibido& t) { t.CodigoTienda = "0002"; }),
         false,
         D::CajaDesconocida,
         0,
         0,
         0,
         3,
         QStringLiteral("La central no tiene la caja \"01\" de la tienda \"0002\"."),
         {"caja"}},
        {"customer the package brought",
         deCliente(500),
         false,
         D::Escribir,
         11,
         900,
         3,
         0,
         {},
         {"caja", "serie", deSerie11, "traducido"}},
        {"customer by its code",
         deCliente(600, "C2"),
         false,
         D::Escribir,
         11,
         902,
         3,
         0,
         {},
         {"caja", "serie", deSerie11, "traducido", "codigo"}},
        {"customer not written, here by its code",
         deCliente(501, "C2"),
         false,
         D::Escribir,
         11,
         902,
         3,
         0,
         {},
         {"caja", "serie", deSerie11, "traducido", "codigo"}},
        {"customer not written, unknown here",
         deCliente(501, "C9"),
         false,
         D::SinCliente,
         11,
         0,
         0,
         3,
         QStringLiteral("El ticket 40 de la caja \"01\" (cliente \"C9\")"),
         {"caja", "serie", deSerie11, "traducido", "codigo"}},
        // The package did not name it and its customers went in: the ticket goes in without one.
        {"customer nobody knows, customers imported",
         deCliente(700, "C9"),
         false,
         D::Escribir,
         11,
         0,
         3,
         0,
         {},
         {"caja", "serie", deSerie11, "traducido", "codigo"}},
        {"customer nobody knows, customers failed",
         deCliente(700, "C9"),
         true,
         D::SinCliente,
         11,
         0,
         0,
         3,
         QStringLiteral("El ticket 40 de la caja \"01\" (cliente \"C9\")"),
         {"caja", "serie", deSerie11, "traducido", "codigo"}},
        {"customer without a code, customers failed",
         deCliente(700),
         true,
         D::SinCliente,
         11,
         0,
         0,
         3,
         QStringLiteral("El ticket 40 de la caja \"01\" (cliente \"\")"),
         {"caja", "serie", deSerie11, "traducido"}},
        {"customers failed, ticket of none",
         ticket(40),
         true,
         D::Escribir,
         11,
         0,
         3,
         0,
         {},
         {"caja", "serie", deSerie11}},
        // A line number received twice is one line; lines without a number all go in.
        {"line number twice",
         con(ticket(40),
             [](TTicketRecibido& t) {
                 // Numbers 1, 1, 2, none, none: the second 1 is dropped, giving 4 written lines
                 // and 1 discarded.
                 t.Lineas = {linea(0, 1), linea(1, 1), linea(2, 2), linea(3, {}), linea(4, {})};
             }),
         false,
         D::Escribir,
         11,
         0,
         4,
         1,
         {},
         {"caja", "serie", deSerie11}},
        {"no lines",
         con(ticket(40), [](TTicketRecibido& t) { t.Lineas.clear(); }),
         false,
         D::Escribir,
         11,
         0,
         0,
         0,
         {},
         {"caja", "serie", deSerie11}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh central per case, so the lookup log starts empty.
        TCentralPrueba base = central();
        // The last argument is the head office's VAT types, empty here.
        const D d = DecidirTicket(c.ticket, base, c.clientesFallidos, {});
        EXPECT_EQ(d.Destino, c.destino);
        EXPECT_EQ(d.Serie, c.serie);
        EXPECT_EQ(d.Cliente, c.cliente);
        EXPECT_EQ(int(d.Lineas.size()), c.lineasEscritas);
        EXPECT_EQ(d.LineasDescartadas, c.lineasDescartadas);
        EXPECT_EQ(d.Motivo, c.motivo);
        // The exact order matters: an unknown till must show only "caja", proving the decision
        // stops there.
        EXPECT_EQ(base.preguntas, c.preguntas);
        // Till ids are checked only where a till was found.
        if (d.Destino == D::Escribir || d.Destino == D::Repetido) {
            EXPECT_EQ(d.Caja.IdCaja, 7);
            EXPECT_EQ(d.Caja.Tienda, 3);
            EXPECT_EQ(d.Caja.Almacen, 2);
            EXPECT_EQ(d.Caja.Moneda, 1);
        }
    }
}

TEST(DecisionTickets, LinesKeepTheirRowsInOrderWithTheHeadOfficesVatType)
{
    TCentralPrueba base = central();
    TTicketRecibido t = ticket(40);
    // Rows 5, 3, 8 with numbers 1, 1, 2: row 3 repeats number 1 and is dropped, and the survivors
    // keep received order, 5 then 8, not row order.
    t.Lineas = {linea(5, 1), linea(3, 1), linea(8, 2)};
    t.Lineas[0].Iva = 4; // the sender's id of a 21 % type here under id 2
    t.Lineas[0].PorcentajeIva = 21.0;
    t.Lineas[2].Iva = 2;
    // Entries read as id, percentage, surcharge, as the case names of the next test show; the two
    // 21% types differ only in surcharge.
    const std::vector<TTipoIvaCentral> ivas = {{1, 10.0, 0.0}, {2, 21.0, 0.0}, {3, 21.0, 5.2}};
    const TDecisionTicket d = DecidirTicket(t, base, false, ivas);
    ASSERT_EQ(d.Lineas.size(), 2u);
    EXPECT_EQ(d.Lineas[0].Fila, 5);
    EXPECT_EQ(d.Lineas[0].CodigoArticulo, QStringLiteral("A5"));
    // Sender id 4 is unknown here, so 21% with no surcharge set picks id 2, the 21% type without
    // surcharge.
    EXPECT_EQ(d.Lineas[0].Iva, 2);
    EXPECT_EQ(d.Lineas[1].Fila, 8);
    EXPECT_EQ(d.Lineas[1].Iva, 2); // no percentage: the id stands when it names a type
    EXPECT_EQ(d.LineasDescartadas, 1);
}

TEST(DecisionTickets, TheVatTypeIsTheHeadOfficesOfTheSamePercentage)
{
    // Here the 21% types are swapped: 2 carries the 5.2 surcharge and 3 has none; 4 has a null
    // surcharge and 5 a null percentage.
    const std::vector<TTipoIvaCentral> ivas = {
        {1, 10.0, 0.0}, {2, 21.0, 5.2}, {3, 21.0, 0.0}, {4, 4.0, QVariant()}, {5, QVariant(), QVariant()}};
    struct Caso {
        const char* nombre;
        QVariant id, porcentaje, recargo;
        int esperado;
    } casos[] = {
        {"id and percentage agree", 1, 10.0, {}, 1},
        {"id of another percentage", 1, 21.0, {}, 3},
        {"id agrees, no surcharge received", 2, 21.0, {}, 2},
        {"another id: the type without surcharge", 9, 21.0, {}, 3},
        {"surcharge received", 9, 21.0, 5.2, 2},
        {"surcharge nobody has", 9, 21.0, 1.0, 0},
        {"percentage nobody has", 1, 7.0, {}, 0},
        {"no percentage: the id when it exists", 4, {}, {}, 4},
        {"no percentage, unknown id", 8, {}, {}, 0},
        {"no percentage, no id", {}, {}, {}, 0},
        {"a type without percentage never matches one", 5, 0.0, {}, 0},
    };
    // 0 means no head-office type fits. Traces: id 1 at 21% moves to 3; id 2 at 21% keeps 2
    // because the id agrees; id 9 at 21% takes 3, or 2 when 5.2 is received; a null percentage
    // never equals 0.0.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ElegirIvaCentral(ivas, c.id, c.porcentaje, c.recargo), c.esperado);
    }
}
