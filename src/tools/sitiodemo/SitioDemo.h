#pragma once
// The two databases of a site (head office or store "0001"), empty or with demo rows, and the
// "Envio_TPV.ini" that points the program at them.
#include "platform/fb/Fb.h"
#include <QDate>
#include <QString>

namespace sitiodemo {

enum class TipoSitio { Central, Tienda };

struct OpcionesSitio {
    TipoSitio tipo = TipoSitio::Central;
    bool conDatos = true;           // demo rows; false leaves the layouts with their seed rows
    bool escriturasForzadas = true; // off only for throwaway databases (tests)
    QDate fechaBase;                // last day of the store's tickets; null: today
};

struct RutasSitio {
    QString gestion;   // management database (Vorlan7 SQL)
    QString historico; // history database
};

inline const char* const kFicheroGestion = "VORLAN7.FDB";
inline const char* const kFicheroHistorico = "HISTORICO.FDB";
inline const char* const kCodigoCentral = "0000";
inline const char* const kCodigoTienda = "0001";
// Ids of the store's new rows start above this value, the head office's at 1.
constexpr int kBaseIdsTienda = 5000;

RutasSitio rutasSitio(const QString& carpeta);

// Creates the folder when missing and both databases in it. Refuses (scriptbd::ErrorScript,
// nothing touched) when either database file exists; on any failure removes what it made.
RutasSitio crearBasesSitio(const QString& carpeta, const OpcionesSitio& opciones);

// Demo rows of an empty layout, in one transaction each.
void cargarDemoGestion(fb::Database& db, TipoSitio tipo);
void cargarDemoHistorico(fb::Database& db, TipoSitio tipo, const QDate& fechaBase);

// The demo store's own folder on the FTP server: where its packages go and what the head office
// polls.
inline const char* const kCarpetaFtpTienda = "TIENDA0001";

// Writes "Envio_TPV.ini" into the program folder for the site (UTF-8, "\r\n" lines); the
// exchange folder becomes the folder of the package name and of the scale file. The store gets
// the FTP folder as its FTP_Carpeta, the head office as its first folder to poll (empty: the
// demo store's). Refuses to replace an existing file (scriptbd::ErrorScript).
void escribirEnvioTPV(const QString& carpetaPrograma, const RutasSitio& rutas, TipoSitio tipo,
                      const QString& carpetaIntercambio, const QString& carpetaFtp = {});

// Sets the store's FTP_Carpeta in the "Envio_TPV.ini" of the program folder, which must exist;
// every other setting stays (scriptbd::ErrorScript on failure).
void escribirCarpetaFtp(const QString& carpetaPrograma, const QString& carpetaFtp);

} // namespace sitiodemo
