#pragma once
// Internal helpers shared by the FTP, SMTP and POP3 clients.
#include "platform/net/ErrorRed.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <curl/curl.h>

namespace net::detalle {

void iniciarCurl();

// Owns an easy handle; reset between calls keeps the live connection.
class Curl {
public:
    Curl();
    ~Curl();
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;
    CURL* h() const { return h_; }
    // Clears every option, then sets the error buffer, time-outs and the progress hook.
    void preparar(const TiemposRed& tiempos, const ProgresoRed* progreso, const TrazaRed* traza = nullptr);
    const char* errorBuf() const { return error_; }
    void setError(const QByteArray& e) { qstrncpy(error_, e.constData(), sizeof error_); }
    // The server's last refusal (4xx, 5xx) not followed by a success; cleared by preparar.
    const QByteArray& respuesta() const { return respuesta_; }
    void setRespuesta(const QByteArray& r) { respuesta_ = r; }
    // The call was ended by our own idle check (a transfer that moved bytes, then stopped for
    // the idle time-out); comprobar reports it as a time-out. Cleared by preparar.
    bool sinDatos() const { return sinDatos_; }
    void setSinDatos(bool s) { sinDatos_ = s; }
    int inactividad() const { return inactividad_; }
    void cerrar(); // ends the connection (QUIT where the protocol has one)

    // Runs the prepared call on a multi handle of this object's own, waking every few ms:
    // curl_easy_perform can sit out a whole second of its own wait before it opens a data
    // connection on a busy machine. The multi handle keeps the connection between calls.
    CURLcode ejecutar();

    // The final reply line to each command sent in the last call, in order (commands as sent,
    // a password masked). Cleared by preparar.
    struct Intercambio {
        QByteArray orden;
        QByteArray respuesta;
    };
    const QList<Intercambio>& intercambios() const { return intercambios_; }

private:
    CURL* h_ = nullptr;
    CURLM* m_ = nullptr;
    QList<Intercambio> intercambios_;
    char error_[CURL_ERROR_SIZE] = {};
    const ProgresoRed* progreso_ = nullptr;
    const TrazaRed* traza_ = nullptr;
    QByteArray respuesta_;
    int inactividad_ = 0;
    curl_off_t hechos_ = 0;
    qint64 desde_ = 0; // ms of the monotonic clock when hechos_ last changed
    bool sinDatos_ = false;
    static int alResponder(CURL* h, curl_infotype tipo, char* p, size_t n, void* u);
    static int alProgresar(void* p, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                           curl_off_t ulNow);
};

class ListaCurl {
public:
    ListaCurl() = default;
    ~ListaCurl() { curl_slist_free_all(l_); }
    ListaCurl(const ListaCurl&) = delete;
    ListaCurl& operator=(const ListaCurl&) = delete;
    void anadir(const QByteArray& s);
    curl_slist* get() const { return l_; }

private:
    curl_slist* l_ = nullptr;
};

// The readers of the protocol lines libcurl hands to its trace, free of the handle so they can
// be fuzzed. Commands we sent, to the trace with a password masked ("PASS ****"):
void leerLineasEnviadas(const QByteArray& trozo, const TrazaRed& traza);
// Reply lines: each to the trace (when given); rechazo keeps the last 4xx or 5xx reply (its
// first 300 bytes) until a later 2xx or 3xx clears it.
void leerLineasRespuesta(const QByteArray& trozo, QByteArray& rechazo, const TrazaRed* traza);
// The SMTP server's refusal in rechazo as a Spanish text (temporary for 4xx), empty when
// rechazo holds none.
QString textoRechazoSmtp(const QString& rechazo, const QString& servidor, int puerto);

// The trusted certificates of one call: the system's store, and `fichero` (the account's own,
// which starts as ficheroCAPorDefecto()), else the environment's file (see ErrorRed.h).
// A file that cannot be read or holds no certificate is left out (the system's store alone) and
// said once on the warning log and in the call's TLS error.
void confiarCertificados(CURL* h, const QString& fichero);
// The Spanish sentence that names that file and why it is left out; "" when it is fine or none is set.
QString avisoFicheroCA(const QString& fichero);

size_t escribirEnByteArray(char* p, size_t t, size_t n, void* destino);

// Throws ErrorRed with a clear Spanish text when code is not CURLE_OK.
void comprobar(CURLcode codigo, const Curl& c, const QString& servidor, int puerto,
               const QString& objeto = {});

// Names sent inside protocol commands may not carry line breaks or NUL (they would smuggle in
// another command).
void comprobarNombre(const QString& nombre);

} // namespace net::detalle
