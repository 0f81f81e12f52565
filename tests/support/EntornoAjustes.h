#pragma once
// A private program folder, user configuration folder (so a private protection key and
// documents folder) and machine-wide settings file for one test.
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class EntornoAjustes {
public:
    EntornoAjustes()
        : configPrevio_(qgetenv("XDG_CONFIG_HOME")), maquinaPrevio_(qgetenv("TRAMEXA_MACHINE_CONFIG"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        qputenv("TRAMEXA_MACHINE_CONFIG", QFile::encodeName(maquina()));
        // The documents folder is ours (and missing until crearDocumentos), never the real one.
        QFile dirs(config_.filePath(QStringLiteral("user-dirs.dirs")));
        dirs.open(QIODevice::WriteOnly);
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documentos()) + "\"\n");
    }
    ~EntornoAjustes()
    {
        qputenv("XDG_CONFIG_HOME", configPrevio_);
        qputenv("TRAMEXA_MACHINE_CONFIG", maquinaPrevio_);
    }

    QString programa(const QString& nombre) const { return home_.file(nombre); }
    QString carpetaPrograma() const { return home_.path(); }
    QString maquina() const { return config_.filePath(QStringLiteral("maquina.ini")); }
    QString documentos() const { return config_.filePath(QStringLiteral("Documentos")); }

    // Makes the documents folder exist (XDG user dirs) and returns it.
    QString crearDocumentos() const
    {
        QDir().mkpath(documentos());
        return documentos();
    }

    static void escribir(const QString& ruta, const QByteArray& bytes)
    {
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    static QByteArray leer(const QString& ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Another login: its own key, its own documents.
    void cambiarUsuario() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(otro_.path())); }

private:
    testsupport::ProgramHome home_;
    QTemporaryDir config_;
    QTemporaryDir otro_;
    QByteArray configPrevio_;
    QByteArray maquinaPrevio_;
};
