#pragma once
// A file put in place only when known whole. QSaveFile::commit() alone is not enough: when its
// last flush fails (a full disk), it still renames the short file into place and returns true.
#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <functional>

namespace fichero {

// Reads the written bytes back before they are put in place: "" when they are right, else why not.
using ComprobacionEscrito = std::function<QString(QIODevice& escrito)>;

// Flushes `f` and checks its write errors and its size on disk (every byte written reached the
// file), reads it back through `comprobar` when given, and only then commits it. Returns "" when
// the file is in place whole; otherwise the cause in Spanish ("No hay espacio en <carpeta>: ..."
// for a full disk), the writing is cancelled and a file already under that name stays as it was.
QString ConfirmarGuardado(QSaveFile& f, const ComprobacionEscrito& comprobar = {});

// The Spanish words of an errno met writing `fichero` (a full disk names the folder).
QString TextoFalloEscritura(const QString& fichero, int codigo);

} // namespace fichero
