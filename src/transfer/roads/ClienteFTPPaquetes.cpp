#include "transfer/roads/ClienteFTPPaquetes.h"
#include "platform/error/Error.h"
#include "platform/net/FtpListado.h"
#include "services/delivery/VariosEnvios.h"
#include "platform/sys/Senales.h"
#include "services/zip/UnZip.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/DecisionesFTP.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

QString rutaRemota(const QString& carpeta, const QString& nombre)
{
    return carpeta == QLatin1String("/") ? QLatin1Char('/') + nombre : carpeta + QLatin1Char('/') + nombre;
}

Error fallo(const QString& texto)
{
    return Error(texto);
}

bool mismoContenido(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

// Every member of the archive unpacked and its CRC checked, into a hidden folder beside the
// archive (inside the program's folder): "" when sound, else why not. A sound archive's folder
// is kept in `tablas` for its import, which reads it instead of unpacking it again.
QString desempaquetar(const QString& archivo, std::shared_ptr<QTemporaryDir>& tablas)
{
    tablas.reset();
    const QDir junto = QFileInfo(archivo).dir();
    auto destino = std::make_shared<QTemporaryDir>(junto.filePath(QStringLiteral(".importacion-XXXXXX")));
    if (!destino->isValid())
        return QStringLiteral("no se ha podido crear una carpeta temporal");
    QStringList errores;
    TUnZip unzip;
    unzip.OnError = [&errores](QObject*, const QString& t) { errores << t; };
    unzip.setArcName(archivo);
    unzip.setExtrPath(destino->path());
    bool bien = false;
    try {
        bien = unzip.Execute();
    } catch (const std::exception& e) {
        errores << QString::fromUtf8(e.what());
    }
    if (!bien)
        return errores.isEmpty() ? QStringLiteral("el archivo ZIP está dañado")
                                 : errores.join(QStringLiteral("; "));
    if (QDir(destino->path()).isEmpty())
        return QStringLiteral("el archivo no contiene ningún fichero");
    tablas = std::move(destino);
    return {};
}

} // namespace

QString HuellaFichero(const QString& fichero)
{
    QFile f(fichero);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return QString::fromLatin1(h.result().toHex());
}

QString RespuestaDe(const net::ErrorRed& error)
{
    return error.respuesta().isEmpty() ? error.message() : error.respuesta();
}

QString SinEspacio(const QString& carpetaLocal, const QString& texto)
{
    const bool dicho = texto.contains(QLatin1String("Disco lleno")) ||
        texto.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    const QStorageInfo disco(carpetaLocal);
    // A disk this full cannot take an unpacked package either, whatever the error said.
    const bool lleno = disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < 4096;
    if (!dicho && !lleno)
        return {};
    return QStringLiteral("No hay espacio en %1: el paquete queda en el servidor.")
        .arg(QDir::toNativeSeparators(carpetaLocal));
}

TClienteFTPPaquetes::~TClienteFTPPaquetes()
{
    if (ftp_)
        ftp_->desconectar();
}

net::FtpCliente& TClienteFTPPaquetes::cliente()
{
    if (!ftp_)
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor FTP."));
    return *ftp_;
}

QString ResolverCarpetaFTP(const QString& actual, const QString& carpeta)
{
    QString c = carpeta.trimmed();
    if (c.isEmpty())
        return actual;
    if (!c.startsWith(QLatin1Char('/')))
        c = actual + QLatin1Char('/') + c;
    c = QDir::cleanPath(c);
    return c.isEmpty() || c == QLatin1String("..") ? QStringLiteral("/") : c;
}

QString TClienteFTPPaquetes::resolver(const QString& carpeta) const
{
    return ResolverCarpetaFTP(carpetaActual_, carpeta);
}

void TClienteFTPPaquetes::cambiarCarpeta(const QString& carpeta)
{
    net::FtpCliente& ftp = cliente();
    const QString destino = resolver(carpeta);
    ftp.comprobarCarpeta(destino);
    detalle_ = ftp.listarDetalle(destino);
    carpetaActual_ = destino;
}

void TClienteFTPPaquetes::Conectar(const QString& servidor, const QString& usuario, const QString& clave)
{
    if (ftp_) { // a fresh session for these values
        ftp_->desconectar();
        ftp_.reset();
    }
    carpetaActual_ = QStringLiteral("/");
    detalle_.clear();
    net::CuentaFtp cuenta;
    SepararServidorFTP(servidor, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = usuario;
    cuenta.clave = clave;
    cuenta.tiempos = Tiempos;
    // Nobody is there to choose: passive, the mode the stores' sends use and the one that
    // passes the firewalls in front of a head office.
    cuenta.pasivo = true;
    if (cuenta.servidor.isEmpty())
        throw net::ErrorRed(QStringLiteral("No se ha indicado el servidor FTP."));
    auto ftp = std::make_unique<net::FtpCliente>(cuenta);
    // A stop signal ends the call under way (libcurl asks at least once a second).
    ftp->setProgreso([](qint64, qint64) { return sys::stopSignal() == 0; });
    ftp->comprobarCarpeta(QStringLiteral("/"));
    ftp_ = std::move(ftp);
    cambiarCarpeta(QStringLiteral("/"));
}

bool TClienteFTPPaquetes::EsPaqueteTienda(const QString& nombre)
{
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    if (nombre.compare(QLatin1String("Articulos_y_Precios.zip"), Qt::CaseInsensitive) == 0 ||
        nombre.compare(QLatin1String("Clientes.zip"), Qt::CaseInsensitive) == 0)
        return false;
    if (nombre.contains(QLatin1String(".PROCESADO"), Qt::CaseInsensitive) ||
        nombre.compare(QLatin1String("PROCESADOS"), Qt::CaseInsensitive) == 0) // the archive folder
        return false;
    // A store's upload under way travels under its temporary name.
    if (nombre.startsWith(QLatin1Char('.')) && nombre.endsWith(QLatin1String(".part")))
        return false;
    return true;
}

// One store folder's download under way.
struct TClienteFTPPaquetes::TDescargaCarpeta {
    QString remota, carpetaLocal;
    TCuentasDescarga& cuentas;
    TMemoriaPaquetesFTP* memoria;
    QList<net::EntradaListado> entradas;
    QString temporal; // the one temporary name of this process in the local folder
    QList<TPaqueteFTP> r;
};

// One listed entry on its way through its steps.
struct TClienteFTPPaquetes::TEntradaDescarga {
    qsizetype i = 0;
    QString local, origen;
    TPaqueteListado p;
    std::shared_ptr<TTomaPaquete> toma;
    std::shared_ptr<QTemporaryDir> tablas; // its members, unpacked by its check
};

QString TClienteFTPPaquetes::entrarEnCarpeta(const QString& carpeta)
{
    try {
        cambiarCarpeta(QStringLiteral("/"));
    } catch (const net::ErrorRed& e) {
        // A connection that died while the last folder's packages were imported.
        if (!e.conexionRota())
            throw;
        carpetaActual_ = QStringLiteral("/");
        Reconectar();
    }
    try {
        cambiarCarpeta(carpeta);
    } catch (const net::ErrorRed& e) {
        if (e.sesionCerrada()) {
            Reconectar();
            cambiarCarpeta(carpeta);
        } else {
            if (e.esDeConexion())
                throw;
            cliente().crearCarpeta(resolver(carpeta));
            cambiarCarpeta(carpeta);
        }
    }
    return carpetaActual_;
}

QList<TPaqueteFTP> TClienteFTPPaquetes::DescargarFicherosCarpeta(const QString& carpeta,
                                                                 const QString& carpetaLocal,
                                                                 TCuentasDescarga& cuentas,
                                                                 TMemoriaPaquetesFTP* memoria)
{
    const QString remota = entrarEnCarpeta(carpeta);
    // The names before the details: a folder another poll made in between (its PROCESADOS) is
    // in both lists, so it is known as a folder and never fetched as a package.
    const QStringList nombres = cliente().listarNombres(remota);
    detalle_ = cliente().listarDetalle(remota);
    if (!QDir().mkpath(carpetaLocal))
        throw fallo(QStringLiteral("No se ha podido crear la carpeta %1.").arg(carpetaLocal));
    // A short temporary name of this process: a long package name plus a suffix would pass the
    // file system's limit, and a second poll (another process on this folder) has its own.
    TDescargaCarpeta d{
        remota,
        carpetaLocal,
        cuentas,
        memoria,
        net::CombinarListados(nombres, detalle_),
        QDir(carpetaLocal)
            .filePath(QStringLiteral(".descarga-%1-%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))),
        {}};
    for (qsizetype i = 0; i < d.entradas.size(); ++i)
        if (!descargarEntrada(d, i))
            break;
    return d.r;
}

bool TClienteFTPPaquetes::descargarEntrada(TDescargaCarpeta& d, qsizetype i)
{
    const net::EntradaListado& e = d.entradas[i];
    TEntradaDescarga en;
    en.i = i;
    en.local = QDir(d.carpetaLocal).filePath(e.nombre);
    en.origen = rutaRemota(d.remota, e.nombre);
    en.p.nombre = e.nombre;
    en.p.carpeta = e.carpeta;
    en.p.carpetaLocal = d.carpetaLocal;
    // Asked once, before the package is taken: a stop later on ends the download under way.
    en.p.detenido = sys::stopSignal() != 0;
    try {
        QFile::remove(d.temporal);
        for (;;) {
            const TDecisionDescarga decision = DecidirDescarga(en.p);
            const TSiguePaso sigue = darPaso(d, en, decision);
            if (sigue != TSiguePaso::Otro)
                return sigue == TSiguePaso::Hecho;
        }
    } catch (const net::ErrorRed& err) {
        QFile::remove(d.temporal);
        return falloDescarga(d, en, err);
    } catch (const std::exception& err) {
        QFile::remove(d.temporal);
        ++d.cuentas.fallidos;
        avisos_.Fallo(err);
        return true;
    }
}

TClienteFTPPaquetes::TSiguePaso TClienteFTPPaquetes::darPaso(TDescargaCarpeta& d, TEntradaDescarga& en,
                                                             const TDecisionDescarga& decision)
{
    using S = TSiguePaso;
    TPaqueteListado& p = en.p;
    switch (decision.paso) {
    case TPasoDescarga::Ignorar:
        return S::Hecho;
    case TPasoDescarga::Rechazar:
        avisos_.Advertencia(decision.linea);
        return S::Hecho;
    case TPasoDescarga::Detenerse:
        QFile::remove(d.temporal);
        d.cuentas.quedan += PaquetesPendientes(d.entradas, en.i);
        return S::Fin;
    case TPasoDescarga::Tomar:
        p.memoria = tomar(d.memoria, d.remota, p.nombre, en.toma);
        if (en.toma)
            if (const TPaqueteRecordado* ya = en.toma->Recordado())
                p.recordado = *ya;
        return S::Otro;
    case TPasoDescarga::DejarAOtra:
        ++d.cuentas.deOtra;
        avisos_.Aviso(decision.linea);
        return S::Hecho;
    case TPasoDescarga::Fallar:
        ++d.cuentas.fallidos;
        return S::Hecho;
    case TPasoDescarga::Descargar:
        cliente().descargar(en.origen, d.temporal);
        p.huella = HuellaFichero(d.temporal);
        return S::Otro;
    case TPasoDescarga::Comprobar:
        comprobarBajado(d, en);
        return S::Otro;
    case TPasoDescarga::SoloArchivar:
        return soloArchivar(d, en);
    case TPasoDescarga::Archivado:
        ++d.cuentas.archivados;
        QFile::remove(d.temporal);
        try {
            en.toma->Terminar();
        } catch (const ErrorMemoriaPaquetes& m) {
            d.memoria->Avisar(m);
        }
        avisos_.Aviso(decision.linea);
        return S::Hecho;
    case TPasoDescarga::SigueEnServidor: // said where the archiving failed
        return S::Hecho;
    case TPasoDescarga::Quedar:
        QFile::remove(d.temporal);
        ++d.cuentas.quedan;
        avisos_.Advertencia(decision.linea);
        return S::Hecho;
    case TPasoDescarga::UsarLocal:
        QFile::remove(d.temporal);
        d.r << TPaqueteFTP{d.remota, p.nombre, en.local, *p.huella, en.toma, en.tablas};
        return S::Hecho;
    case TPasoDescarga::Guardar:
        if (!QFile::rename(d.temporal, en.local)) {
            QFile::remove(d.temporal);
            throw fallo(QStringLiteral("No se ha podido guardar el paquete en %1.").arg(en.local));
        }
        d.r << TPaqueteFTP{d.remota, p.nombre, en.local, *p.huella, en.toma, en.tablas};
        return S::Hecho;
    }
    return S::Hecho;
}

void TClienteFTPPaquetes::comprobarBajado(const TDescargaCarpeta& d, TEntradaDescarga& en)
{
    TPaqueteListado& p = en.p;
    QString dano = desempaquetar(d.temporal, en.tablas);
    if (!dano.isEmpty()) {
        p.sinEspacio = SinEspacio(d.carpetaLocal, dano);
        // The reader's texts name the file it read: the package's own name instead.
        dano.replace(QDir::toNativeSeparators(d.temporal), p.nombre)
            .replace(d.temporal, p.nombre)
            .replace(QFileInfo(d.temporal).fileName(), p.nombre);
    } else if (!QFileInfo::exists(en.local))
        p.local = TSitioLocal::Libre;
    else
        p.local = mismoContenido(en.local, d.temporal) ? TSitioLocal::MismoPaquete : TSitioLocal::OtroPaquete;
    p.dano = dano;
}

TClienteFTPPaquetes::TSiguePaso TClienteFTPPaquetes::soloArchivar(TDescargaCarpeta& d, TEntradaDescarga& en)
{
    TPaqueteListado& p = en.p;
    TPaqueteRecordado estado = *p.recordado;
    try {
        ArchivarPaquete({d.remota, p.nombre, d.temporal, p.huella.value_or(QString()), en.toma}, estado);
        p.archivado = QString();
        return TSiguePaso::Otro;
    } catch (const net::ErrorRed& err) {
        p.archivado = err.message();
        QFile::remove(d.temporal);
        ++d.cuentas.siguen;
        try {
            en.toma->Recordar(estado);
        } catch (const ErrorMemoriaPaquetes& m) {
            d.memoria->Avisar(m);
        }
        avisos_.Advertencia(DecidirDescarga(p).linea);
        if (err.conexionRota() && !reconectarTrasCorte(&d.cuentas.sinServidor)) {
            d.cuentas.quedan += PaquetesPendientes(d.entradas, en.i + 1);
            return TSiguePaso::Fin;
        }
        return TSiguePaso::Hecho;
    }
}

bool TClienteFTPPaquetes::falloDescarga(TDescargaCarpeta& d, const TEntradaDescarga& en,
                                        const net::ErrorRed& err)
{
    TFalloDescargaFTP f;
    f.nombre = en.p.nombre;
    f.detenido = sys::stopSignal() != 0;
    f.conexionRota = err.conexionRota();
    f.mensaje = err.message();
    // Asked only when the rest does not decide it.
    if (!f.detenido)
        f.sinEspacio = SinEspacio(d.carpetaLocal, err.message());
    TDecisionFalloDescarga decision = DecidirFalloDescarga(f);
    if (decision.paso == TPasoFalloDescarga::PreguntarSiSigue) {
        f.sigueEnServidor = sigueEnServidor(d.remota, en.p.nombre);
        decision = DecidirFalloDescarga(f);
    }
    switch (decision.paso) {
    case TPasoFalloDescarga::Detenerse:
        d.cuentas.quedan += PaquetesPendientes(d.entradas, en.i);
        return false;
    case TPasoFalloDescarga::YaNoEsta:
        avisos_.Aviso(decision.linea);
        return true;
    case TPasoFalloDescarga::Quedar:
        ++d.cuentas.quedan;
        avisos_.Advertencia(decision.linea);
        return true;
    case TPasoFalloDescarga::QuedarConFallo:
    case TPasoFalloDescarga::PreguntarSiSigue:
        ++d.cuentas.fallidos;
        avisos_.Fallo(decision.linea);
        // One broken download does not end the folder: a fresh session for the rest.
        if (decision.reconectar && !reconectarTrasCorte(&d.cuentas.sinServidor)) {
            d.cuentas.quedan += PaquetesPendientes(d.entradas, en.i + 1);
            return false;
        }
        return true;
    }
    return true;
}

TMemoriaFTP TClienteFTPPaquetes::tomar(TMemoriaPaquetesFTP* memoria, const QString& carpeta,
                                       const QString& nombre, std::shared_ptr<TTomaPaquete>& toma)
{
    if (!memoria)
        return TMemoriaFTP::SinMemoria;
    // A memory that failed once in this poll is not trusted with more packages: without it a
    // package imported and kept on the server would be fetched, imported and archived again.
    if (memoria->Fallida())
        return TMemoriaFTP::Fallida;
    try {
        toma = memoria->Tomar(carpeta, nombre);
    } catch (const ErrorMemoriaPaquetes& m) {
        memoria->Avisar(m);
        return TMemoriaFTP::Fallida;
    }
    return toma ? TMemoriaFTP::Tomado : TMemoriaFTP::DeOtra;
}

bool TClienteFTPPaquetes::reconectarTrasCorte(bool* sinServidor)
{
    try {
        Reconectar();
        return true;
    } catch (const net::ErrorRed& otra) {
        avisos_.Fallo(
            QStringLiteral("No se ha podido volver a conectar con el servidor FTP. %1").arg(otra.message()));
        if (sinServidor)
            *sinServidor = true;
        return false;
    }
}

bool TClienteFTPPaquetes::sigueEnServidor(const QString& carpeta, const QString& nombre)
{
    // When the folder cannot be listed either, the package is taken as still there.
    try {
        return cliente().listarNombres(carpeta).contains(nombre);
    } catch (const std::exception&) {
        return true;
    }
}

QString TClienteFTPPaquetes::NombreArchivado(const QString& nombre, int maximo, const QString& extra)
{
    // File names of the servers and of our own disk end at 255 bytes: a long name is cut, so
    // that the archived copy still gets its place and the package leaves the store folder.
    const QString sufijo = extra + QStringLiteral(".PROCESADO");
    QString base = nombre;
    while (!base.isEmpty() && (base + sufijo).toUtf8().size() > maximo)
        base.chop(1);
    return base + sufijo;
}

namespace {

// One sentence: the step that failed and what the server said.
net::ErrorRed pasoFallido(const QString& paso, const net::ErrorRed& e)
{
    QString respuesta = RespuestaDe(e).trimmed();
    if (!respuesta.endsWith(QLatin1Char('.')))
        respuesta += QLatin1Char('.');
    return net::ErrorRed(paso + QStringLiteral(": ") + respuesta, e.codigo(), e.respuesta());
}

} // namespace

bool TClienteFTPPaquetes::copiaVista(const QString& procesados, const QStringList& ya, const QString& copia,
                                     qint64 tamano)
{
    if (copia.isEmpty() || !ya.contains(copia))
        return false;
    // A server that does not say the size still listed it; one that says another size holds
    // other bytes under that name.
    try {
        const qint64 suyo = cliente().datosFichero(rutaRemota(procesados, copia)).tamano;
        return suyo < 0 || suyo == tamano;
    } catch (const net::ErrorRed& e) {
        if (e.esDeConexion())
            throw;
        return true;
    }
}

QString TClienteFTPPaquetes::copiaIgual(const TPaqueteFTP& paquete, const QString& procesados,
                                        const QStringList& ya)
{
    // The names an earlier copy of this package may have: its own, or with a time stamp.
    const QString sufijo = QStringLiteral(".PROCESADO");
    const QString sello = QStringLiteral("_00000000-000000_000");
    const QString raiz = NombreArchivado(paquete.nombre, 255, sello).chopped(sufijo.size() + sello.size());
    const qint64 tamano = QFileInfo(paquete.rutaLocal).size();
    const QString huella = paquete.huella.isEmpty() ? HuellaFichero(paquete.rutaLocal) : paquete.huella;
    for (const QString& copia : ya) {
        if (!copia.startsWith(raiz) || !copia.endsWith(sufijo))
            continue;
        qint64 suyo = -1;
        try {
            suyo = cliente().datosFichero(rutaRemota(procesados, copia)).tamano;
        } catch (const net::ErrorRed& e) {
            if (e.esDeConexion())
                throw;
        }
        if (suyo >= 0 && suyo != tamano)
            continue;
        QTemporaryFile leida(
            QDir(QFileInfo(paquete.rutaLocal).path()).filePath(QStringLiteral(".copia-XXXXXX")));
        if (!leida.open())
            throw net::ErrorRed(
                QStringLiteral("no se ha podido leer la copia %1: %2").arg(copia, leida.errorString()));
        leida.close();
        cliente().descargar(rutaRemota(procesados, copia), leida.fileName());
        if (HuellaFichero(leida.fileName()) == huella)
            return copia;
    }
    return {};
}

void TClienteFTPPaquetes::ArchivarPaquete(const TPaqueteFTP& paquete, TPaqueteRecordado& estado)
{
    net::FtpCliente& ftp = cliente();
    const QString procesados = rutaRemota(paquete.carpeta, QStringLiteral("PROCESADOS"));
    const qint64 tamano = QFileInfo(paquete.rutaLocal).size();
    try {
        QStringList ya;
        try {
            ftp.comprobarCarpeta(procesados);
            ya = ftp.listarNombres(procesados);
        } catch (const net::ErrorRed& e) {
            if (e.esDeConexion())
                throw;
            try {
                ftp.crearCarpeta(procesados);
            } catch (const net::ErrorRed&) {
                ftp.comprobarCarpeta(procesados); // another poll made it at that moment
            }
        }
        // The package leaves the store folder only once this poll has seen its copy there,
        // whatever the memory says of it: a copy it names but the folder lacks goes up again.
        if (estado.archivado && !copiaVista(procesados, ya, estado.nombreArchivado, tamano)) {
            estado.archivado = false;
            estado.nombreArchivado.clear();
        }
        // A copy of the same bytes that a poll could not remember is that package's copy: no
        // second one.
        if (!estado.archivado)
            if (const QString igual = copiaIgual(paquete, procesados, ya); !igual.isEmpty()) {
                estado.archivado = true;
                estado.nombreArchivado = igual;
            }
        if (!estado.archivado) {
            // An earlier package of that name keeps its copy: this one gets a name of its own.
            QString archivado = NombreArchivado(paquete.nombre);
            if (ya.contains(archivado)) {
                const QString sello = QDateTime::currentDateTimeUtc().toString(
                    QStringLiteral("_yyyyMMdd-HHmmss"));
                archivado = NombreArchivado(paquete.nombre, 255, sello);
                for (int n = 2; ya.contains(archivado); ++n)
                    archivado = NombreArchivado(paquete.nombre, 255, sello + QStringLiteral("_%1").arg(n));
            }
            ftp.subir(paquete.rutaLocal, procesados, archivado);
            // Deleted only once its copy is seen there.
            if (!copiaVista(procesados, ftp.listarNombres(procesados), archivado, tamano))
                throw net::ErrorRed(QStringLiteral("la copia no aparece en %1").arg(procesados));
            estado.archivado = true;
            estado.nombreArchivado = archivado;
        }
    } catch (const net::ErrorRed& e) {
        throw pasoFallido(QStringLiteral("No se ha podido copiar el paquete en PROCESADOS"), e);
    }
    try {
        ftp.borrar(rutaRemota(paquete.carpeta, paquete.nombre));
    } catch (const net::ErrorRed& e) {
        throw pasoFallido(QStringLiteral("No se ha podido borrar el paquete del servidor"), e);
    }
}

void TClienteFTPPaquetes::Reconectar()
{
    if (!ftp_)
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor FTP."));
    ftp_->desconectar(); // the next call logs in anew on a fresh connection
    cambiarCarpeta(carpetaActual_);
}
