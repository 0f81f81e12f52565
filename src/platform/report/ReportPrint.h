#pragma once
// A listing put on a printer, with what became of it: the platform's print says nothing when
// its job never began (no printer, a file it cannot open) or when the print queue refused it.
#include <QString>

class QPrinter;

namespace report {

class Document;

struct PrintOutcome {
    bool printed = false;
    bool toFile = false; // a PDF file, not paper
    QString target;      // the file (native separators) or the printer's name
    // Why nothing came out and what to do, in Spanish; empty when printed.
    QString problem;
    // The print system's own words, when it gave some (a queue's refusal).
    QString systemText;
    // problem, then systemText on a line of its own.
    QString text() const;
};

// No printer to print on: a native printer without a name, or a PDF one without a file when
// the machine has no printer (what the platform gives then).
bool noPrinter(const QPrinter& printer);

// Prints the document on the printer as set up and checks that the job began, ended and was
// taken: a PDF file must have been written by this print, a print queue must have accepted it.
PrintOutcome printDocument(const Document& document, QPrinter& printer);

} // namespace report
