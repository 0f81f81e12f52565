// main: core
// links: tramexa_transfer_engine
// Table export and table files: what is written, what is shown, what is refused.
#include "MaestrosPrueba.h"
#include "platform/data/DataPacket.h"
#include <QFile>

using namespace maestros_prueba;

namespace {

// Each test starts from one VAT rate and four articles coded A1, A2, A/3 and A4, all on offer,
// with photo text "bmp" followed by the code. A4's photo is then cleared, so it yields no image
// file. The slash in A/3 makes its code unusable as a file name.
class Ficheros : public BaseTienda {
protected:
    void SetUp() override
    {
        BaseTienda::SetUp();
        // The export folder is only a path here and nothing creates it, so a test that needs an
        // older file inside it must make the folder itself.
        salida = QDir(dir.path()).filePath(QStringLiteral("salida"));
        ejecutar(
            tr(),
            QStringLiteral("INSERT INTO TABLAIVA (IDTABLAIVA, CODIGO, PORCENTAJEIVA) VALUES (1, \"G\", 21)"));
        // GEN_ID hands out ids in insertion order, so IDARTICULOS follows A1, A2, A/3, A4, which
        // is the order the export's ORDER BY returns them in.
        for (const char* codigo : {"A1", "A2", "A/3", "A4"})
            ejecutar(
                tr(),
                QStringLiteral(
                    "INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, IVA, ARTICULOENOFERTA, FOTO, "
                    "OBSERVACIONES) "
                    "VALUES (GEN_ID(GENIDARTICULOS, 1), \"%1\", \"Ñandú %1\", 1, 1, \"bmp%1\", \"nota\")")
                    .arg(QLatin1String(codigo)));
        // A4 keeps its row but loses its photo, which is why only A1 and A2 appear in the Fotos
        // folder.
        ejecutar(tr(), QStringLiteral("UPDATE ARTICULOS SET FOTO = NULL WHERE CODIGO = \"A4\""));
    }
    // Builds a path inside the export folder, used both for the table file and for the photo files
    // under Fotos.
    QString fichero(const QString& nombre) const { return QDir(salida).filePath(nombre); }
    QString salida;
};

} // namespace

TEST_F(Ficheros, ExportWritesTheSelectedRowsWithOffersAndThePhotos)
{
    // Set before the export, because the export shows a window while it runs; the single window
    // shown is checked afterwards.
    guion.aceptar();
    // The parameter is given as "pardesde" in lower case while the WHERE text says :ParDesde, and
    // the count of two rows shows it still binds.
    dt.Ficheros.ExportarTabla(QStringLiteral("ARTICULOS"), QStringLiteral("Artículos"), salida,
                              QStringLiteral("WHERE (1=1) AND (Articulos.CODIGO >= :ParDesde) "),
                              QStringLiteral("\r\nORDER BY Articulos.IDARTICULOS"),
                              {{QStringLiteral("pardesde"), QStringLiteral("A2")}}, true, dt.Avisos);
    EXPECT_EQ(dt.Ficheros.RegistrosTabla, 2); // A2 and A4 ("A/3" sorts before "A1")
    // ASSERT rather than EXPECT, so ultimo() is never read when nothing was shown.
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The one window is the SQL preview, and its text is the generated SELECT with every column
    // qualified by the table name.
    EXPECT_EQ(guion.ultimo().ventana, "TFormSQL");
    EXPECT_TRUE(
        guion.ultimo().texto.startsWith(QLatin1String("SELECT ARTICULOS.IDARTICULOS,ARTICULOS.CODIGO,")));

    // The file is named after the table in upper case with the .QV extension, directly in the
    // export folder.
    const data::Packet p = data::readPacketFile(fichero(QStringLiteral("ARTICULOS.QV")));
    ASSERT_EQ(p.rows.size(), 2u);
    QStringList campos;
    for (const data::PacketField& f : p.fields)
        campos << f.name;
    // The key column leads the field list; only this position is fixed, which is why other columns
    // are looked up by name.
    EXPECT_EQ(campos.first(), "IDARTICULOS");
    EXPECT_TRUE(campos.contains(QStringLiteral("ARTICULOENOFERTA"))); // exports carry offers
    // Photo, notes and audit columns stay out of the file, even though FOTO and OBSERVACIONES were
    // filled for every article.
    for (const char* fuera : {"FOTO", "OBSERVACIONES", "FECHAMODIFICACION", "USUARIOALTA"})
        EXPECT_FALSE(campos.contains(QLatin1String(fuera))) << fuera;
    // Rows come in IDARTICULOS order, so row 0 is A2, and its accented name must survive the write
    // and read.
    const int nombre = int(campos.indexOf(QStringLiteral("NOMBRE")));
    EXPECT_EQ(p.rows[0][size_t(nombre)].toString(), "Ñandú A2");

    // Photos of every article, whatever the WHERE text; a code that is no file name is passed over.
    EXPECT_EQ(QDir(fichero(QStringLiteral("Fotos"))).entryList(QDir::Files),
              QStringList({QStringLiteral("A1.bmp"), QStringLiteral("A2.bmp")}));
    // The photo file holds exactly the bytes stored in FOTO, with no header added.
    QFile f(fichero(QStringLiteral("Fotos/A1.bmp")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("bmpA1"));
    // A/3 would need a subfolder named A; its photo is written neither there nor under any name in
    // the list checked above.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("salida/Fotos/A/3.bmp"))));
}

TEST_F(Ficheros, NothingSelectedWritesAnEmptyFileOverTheOlderOne)
{
    // The folder must exist before a stale file can be placed in it.
    QDir().mkpath(salida);
    QFile viejo(fichero(QStringLiteral("TABLAIVA.QV")));
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    // The contents are not a packet, so the check below shows the export replaced the file rather
    // than keeping it or appending to it.
    viejo.write("antiguo");
    viejo.close();
    // No VAT code is >= "Z", so the selection is empty; the parameter name here keeps the case
    // used in the WHERE text.
    dt.Ficheros.ExportarTabla(QStringLiteral("TABLAIVA"), QStringLiteral("IVAs"), salida,
                              QStringLiteral("WHERE (1=1) AND (TablaIva.CODIGO >= :ParDesde) "), QString(),
                              {{QStringLiteral("ParDesde"), QStringLiteral("Z")}}, false, dt.Avisos);
    EXPECT_EQ(dt.Ficheros.RegistrosTabla, 0);
    EXPECT_TRUE(guion.mostrados().empty());
    // The older file would be packed again: it gives way to the table's columns and no rows.
    const data::Packet vacio = data::readPacketFile(fichero(QStringLiteral("TABLAIVA.QV")));
    EXPECT_TRUE(vacio.rows.empty());
    ASSERT_FALSE(vacio.fields.empty());
    // An empty result still writes the table's columns, key first.
    EXPECT_EQ(vacio.fields.front().name, "IDTABLAIVA");
    // A table name in lower case is previewed all the same, but gets no photos.
    guion.aceptar();
    // Empty WHERE and ORDER texts with no parameters export every article; the file name below
    // comes out in upper case although the table was named in lower case.
    dt.Ficheros.ExportarTabla(QStringLiteral("articulos"), QStringLiteral("Artículos"), salida, QString(),
                              QString(), {}, true, dt.Avisos);
    EXPECT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(QFile::exists(fichero(QStringLiteral("ARTICULOS.QV"))));
    // Not even an empty Fotos folder is made.
    EXPECT_FALSE(QFile::exists(fichero(QStringLiteral("Fotos"))));
}

TEST_F(Ficheros, ErrorsEndTheTableOrTheRun)
{
    // A statement error is shown by its code and ends only this table.
    guion.aceptar();
    // NOHAY is no table, so the statement fails; the failure is shown as a window and no file is
    // written, without an exception reaching this test.
    dt.Ficheros.ExportarTabla(QStringLiteral("NOHAY"), QStringLiteral("Nada"), salida, QString(), QString(),
                              {}, false, dt.Avisos);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().titulo.startsWith(QLatin1String("Se produjo el error: ")))
        << guion.ultimo().titulo.toStdString();
    EXPECT_TRUE(guion.ultimo().texto.contains(QLatin1String("NOHAY")));
    EXPECT_FALSE(QFile::exists(fichero(QStringLiteral("NOHAY.QV"))));

    // A folder that cannot be made reaches the caller.
    QFile estorbo(QDir(dir.path()).filePath(QStringLiteral("fichero")));
    // A plain file sits where the export will need a folder, so creating the target folder beneath
    // it must fail.
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    const QString imposible = QDir(dir.path()).filePath(QStringLiteral("fichero/sub"));
    try {
        dt.Ficheros.ExportarTabla(QStringLiteral("TABLAIVA"), QStringLiteral("IVAs"), imposible, QString(),
                                  QString(), {}, false, dt.Avisos);
        // Reached only if the export returned without throwing.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message is the fixed Spanish text followed by the full target path, exactly.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("No se pudo crear la carpeta ") + imposible);
    }
}

TEST_F(Ficheros, DamagedOrEmptyTableFilesWriteNothing)
{
    // The map is filled beforehand so that its clearing can be seen when the file is refused.
    dt.Maestros.MapasIds[7] = mapa({{1, 1}});
    QDir().mkpath(salida);
    QFile roto(fichero(QStringLiteral("TABLAIVA.QV")));
    ASSERT_TRUE(roto.open(QIODevice::WriteOnly));
    // An XML packet cut off inside its field list: the file exists but cannot be read as a packet.
    roto.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    roto.close();
    guion.aceptar();
    // The unreadable file is reported in exactly one message, whose text names the file.
    dt.Maestros.ImportarTabla(7, QStringLiteral("TABLAIVA"), QStringLiteral("IVAs"), salida, false, false,
                              true);
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains(QLatin1String("TABLAIVA.QV")))
        << guion.ultimo().texto.toStdString();
    EXPECT_TRUE(dt.Maestros.MapasIds[7].empty());

    // A file with its columns and no rows.
    dt.Ficheros.ExportarTabla(QStringLiteral("GAMAS"), QStringLiteral("Gamas"), salida, QString(), QString(),
                              {}, false, dt.Avisos);
    // GAMAS is empty in the store, so the export writes only its columns.
    EXPECT_TRUE(data::readPacketFile(fichero(QStringLiteral("GAMAS.QV"))).rows.empty());
    // A hand-made packet with the key and a six-character code column and no rows, written over
    // the exported file.
    const data::Packet vacio{{{QStringLiteral("IDGAMAS"), data::FieldType::Integer},
                              {QStringLiteral("CODIGO"), data::FieldType::String, 6}},
                             {}};
    data::writePacketFile(fichero(QStringLiteral("GAMAS.QV")), vacio.fields, {});
    // Importing a file with columns but no rows succeeds without a message: no rows are counted
    // and none are inserted.
    dt.Maestros.ImportarTabla(4, QStringLiteral("GAMAS"), QStringLiteral("Gamas"), salida, false, false,
                              true);
    EXPECT_EQ(dt.Ficheros.RegistrosTabla, 0);
    EXPECT_EQ(entero(tr(), QStringLiteral("SELECT COUNT(*) FROM GAMAS")), 0);
    // The one window counted is still the earlier error message, since the empty import added
    // none.
    EXPECT_EQ(guion.mostrados().size(), 1u);
}
