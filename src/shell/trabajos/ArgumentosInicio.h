#pragma once
// The command line: no argument is the head office; any argument the store, and a first
// argument "2", "3" or "4" one of the unattended jobs.
#include <QDate>
#include <QString>
#include <QStringList>

enum class TTrabajo {
    Ninguno = 0,
    ExportarVentas = 2,    // "2 desde hasta": the store's tickets of those days
    ImportarArticulos = 3, // "3": articles and prices from the head office
    ImportarClientes = 4   // "4": customers from the head office
};

struct TArgumentosInicio {
    bool ModoCentral = true;
    TTrabajo Trabajo = TTrabajo::Ninguno;
    QDate FechaDesde;
    QDate FechaHasta;
    // Why the job cannot run (a missing or wrong date); empty when it can.
    QString Error;
};

// The arguments after the program's name. Dates are dd/mm/aaaa whatever the machine's locale;
// the sales export refuses to run without both of them rather than with empty dates.
TArgumentosInicio LeerArgumentos(const QStringList& argumentos);

// A date of the command line, or a null date.
QDate LeerFechaArgumento(const QString& texto);
