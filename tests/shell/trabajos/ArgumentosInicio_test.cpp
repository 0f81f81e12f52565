// main: core
// links: tramexa_shell_trabajos
// The command line: mode, job and the dates of the sales export.
#include "shell/trabajos/ArgumentosInicio.h"
#include <gtest/gtest.h>

TEST(ArgumentosInicio, CommandLineCases)
{
    // Each case pairs an argument list with what LeerArgumentos must return. The cases show
    // central mode on only for the empty list. Any argument turns it off, and one that names no
    // job, such as "x" or "22", leaves the job as Ninguno.
    struct Caso {
        QStringList argumentos;
        bool central;
        TTrabajo trabajo;
        // A date expected as {} is a null QDate. The cases keep a date that parsed even when the
        // other date fails or the two are inverted.
        QDate desde, hasta;
        QString error; // part of the message; empty: none
    } casos[] = {
        {{}, true, TTrabajo::Ninguno, {}, {}, {}},
        {{"x"}, false, TTrabajo::Ninguno, {}, {}, {}},
        {{"2", "01/05/2013", "31/05/2013"}, false, TTrabajo::ExportarVentas, {2013, 5, 1}, {2013, 5, 31}, {}},
        {{"2", "1/5/2013", "31/5/2013"}, false, TTrabajo::ExportarVentas, {2013, 5, 1}, {2013, 5, 31}, {}},
        {{"2"}, false, TTrabajo::ExportarVentas, {}, {}, "Falta el argumento 2 (fecha desde)"},
        {{"2", "01/05/2013"},
         false,
         TTrabajo::ExportarVentas,
         {2013, 5, 1},
         {},
         "Falta el argumento 3 (fecha hasta)"},
        {{"2", "2013-05-01", "31/05/2013"},
         false,
         TTrabajo::ExportarVentas,
         {},
         {2013, 5, 31},
         "El argumento 2 (fecha desde) \"2013-05-01\" no es una fecha válida: se espera dd/mm/aaaa."},
        // Month first is not read as 5 January.
        {{"2", "01/05/2013", "05/31/2013"},
         false,
         TTrabajo::ExportarVentas,
         {2013, 5, 1},
         {},
         "El argumento 3 (fecha hasta) \"05/31/2013\" no es una fecha válida"},
        {{"2", "31/05/2013", "01/05/2013"},
         false,
         TTrabajo::ExportarVentas,
         {2013, 5, 31},
         {2013, 5, 1},
         "Las fechas están invertidas: la fecha desde (31/05/2013) es posterior a la fecha hasta "
         "(01/05/2013)."},
        {{"2", "31/05/2013", "31/05/2013"},
         false,
         TTrabajo::ExportarVentas,
         {2013, 5, 31},
         {2013, 5, 31},
         {}},
        {{"3"}, false, TTrabajo::ImportarArticulos, {}, {}, {}},
        {{"4", "basura"}, false, TTrabajo::ImportarClientes, {}, {}, {}},
        {{"22"}, false, TTrabajo::Ninguno, {}, {}, {}},
    };
    for (const Caso& c : casos) {
        const TArgumentosInicio a = LeerArgumentos(c.argumentos);
        // The joined arguments label every expectation, so a failing case can be found in the
        // output; the empty list gives an empty label.
        const std::string caso = c.argumentos.join(' ').toStdString();
        EXPECT_EQ(a.ModoCentral, c.central) << caso;
        EXPECT_EQ(a.Trabajo, c.trabajo) << caso;
        EXPECT_EQ(a.FechaDesde, c.desde) << caso;
        EXPECT_EQ(a.FechaHasta, c.hasta) << caso;
        // An empty expected error demands no error at all. Otherwise only containment is checked,
        // so the "05/31/2013" case can give just the start of a longer message.
        if (c.error.isEmpty())
            EXPECT_TRUE(a.Error.isEmpty()) << caso << ": " << a.Error.toStdString();
        else
            EXPECT_TRUE(a.Error.contains(c.error)) << caso << ": " << a.Error.toStdString();
    }
}
