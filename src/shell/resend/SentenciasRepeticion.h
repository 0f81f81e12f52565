#pragma once
// Statement texts of the send repetition, shared with the statement test.
#include <QString>
#include <QStringList>

// The filter line of one list of a send: this store and this send, both as parameters.
QString CondicionEnvioRepetido(const char* columnaEnvio);
// How many tickets of this store the send carried.
QString SentenciaTicketsDelEnvio();
// The lookup of the head office's sends, one clause a line.
QStringList SentenciaBuscarEnvios();
