#pragma once
// Statement texts of the send repetition, shared with the statement test.
#include <QString>
#include <QStringList>

#include "transfer/engine/SentenciasTraspasos.h" // the repeated send's own statements
// The lookup of the head office's sends, one clause a line.
QStringList SentenciaBuscarEnvios();
