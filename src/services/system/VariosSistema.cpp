/*
 * Gathers small services on top of the sys and ini helpers. Settings are read from a per-user INI
 * file first and fall back to a read-only machine-wide file keyed like registry paths; writes go
 * only to the per-user file. MostrarAyuda uses PaginaAyuda and the settings to pick the internal
 * help window or an outside program. IrAtras works with the main window's form container and skin,
 * and the printer routines share one file-scope choice that affects only the program's own jobs.
 */
#include "services/system/VariosSistema.h"
#include "platform/error/Error.h"
#include "services/system/FormAyuda.h"

#include "services/settings/ParametrosEnvio.h"
#include "services/progress/HostPrincipal.h"
#include "services/skin/SkinQV.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/formcontainer/qvFormContainer.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>

#include <charconv>
#include <stdexcept>
#include <cmath>
#include <malloc.h>

namespace {

// Set only by the two Fijar routines; ImpresoraSeleccionada reads it.
QString impresoraElegida; // printer of the program's print jobs; "" = the machine's default

const QString kSeccionTPV = QStringLiteral("ConfiguracionTPV");

} // namespace

// --- user and folders -------------------------------------------------------------------

QString NombreUsuarioWindows()
{
    return sys::userName();
}

QString CarpetaMisDocumentos()
{
    return sys::documentsFolder();
}

// --- per-user settings ------------------------------------------------------------------

QString FicheroConfiguracionUsuario()
{
    QString carpeta = CarpetaMisDocumentos();
    if (carpeta.isEmpty())
        carpeta = sys::programFolder();
    return sys::resolveIgnoringCase(
        carpeta, QStringLiteral("CONFIG_V7SQL_") + NombreUsuarioWindows() + QStringLiteral(".INI"));
}

QString FicheroConfiguracionMaquina()
{
    // An empty or unset variable falls back to the fixed path.
    const QString ruta = qEnvironmentVariable("TRAMEXA_MACHINE_CONFIG");
    return ruta.isEmpty() ? QStringLiteral("/etc/tramexa/CONFIG_V7SQL.INI") : ruta;
}

QVariant LeerRegistro(const QString& rutaClave, const QString& nombreValor)
{
    const QString ruta = FicheroConfiguracionMaquina();
    if (!QFileInfo(ruta).isFile())
        return QVariant();
    QString seccion = rutaClave;
    // Key paths are given in registry form with backslashes at the ends; the file's sections omit
    // them, so ClaveRegistroV7 becomes a section name without its leading backslash.
    while (seccion.startsWith(QLatin1Char('\\')))
        seccion.remove(0, 1);
    while (seccion.endsWith(QLatin1Char('\\')))
        seccion.chop(1);
    try {
        const ini::IniFile f(ruta);
        if (!f.valueExists(seccion, nombreValor))
            return QVariant();
        const QString valor = f.readString(seccion, nombreValor);
        // "dword:" values are hexadecimal: "dword:0000000a" gives 10, values above the int range
        // wrap, so "dword:ffffffff" gives -1, and a malformed number gives null rather than text.
        if (valor.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            bool ok = false;
            const uint numero = valor.mid(6).toUInt(&ok, 16);
            return ok ? QVariant(int(numero)) : QVariant();
        }
        return valor;
    } catch (const ini::IniError&) {
        return QVariant(); // an unreadable machine file counts as missing
    }
}

QVariant LeerConfiguracion(const QString& seccion, const QString& clave, bool protegido)
{
    QVariant resultado;
    try {
        const ini::IniFile f(FicheroConfiguracionUsuario());
        // The per-user file counts only when the section is there; an empty text from it also
        // counts as missing.
        if (f.sectionExists(seccion)) {
            const QString texto = f.readString(seccion, clave);
            resultado = protegido ? DecodificarClave(texto) : texto;
        }
    } catch (const ini::IniError&) {
        // an unreadable per-user file reads as missing values
    }
    // The fallback looks the key up under ClaveRegistroV7 whatever seccion was asked for, and its
    // value is never decoded.
    if (resultado.isNull() || resultado.toString().isEmpty())
        resultado = LeerRegistro(ClaveRegistroV7, clave);
    return resultado;
}

void GrabarConfiguracion(const QString& seccion, const QString& clave, const QString& valor, bool protegido)
{
    ini::IniFile f(FicheroConfiguracionUsuario());
    // Saved at once, so each call rewrites the file; errors propagate to the caller.
    f.writeString(seccion, clave, protegido ? CodificarClave(valor) : valor);
    f.save();
}

// --- help and windows -------------------------------------------------------------------

QString PaginaAyuda(const QString& pagina)
{
    const QString relativa = QStringLiteral("Ayuda/") + pagina;
    const QString propia = sys::programFile(relativa);
    if (QFileInfo(propia).isFile())
        return propia;
    // A program folder set up by hand has none: the pages the program ships, where it is installed.
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        // Two install layouts: pages beside the executable, or in the share folder one level up;
        // cleanPath removes the ".." step.
        for (const QString& base : {exe, exe + QStringLiteral("/../share/tramexa")}) {
            const QString instalada = sys::resolveIgnoringCase(QDir::cleanPath(base), relativa);
            if (QFileInfo(instalada).isFile())
                return instalada;
        }
    }
    // Returned even when missing, so the caller's notice names the path the program expected
    // first.
    return propia;
}

void MostrarAyuda(const QString& pagina)
{
    try {
        const QVariant leido = LeerConfiguracion(kSeccionTPV, QStringLiteral("Navegador"), false);
        QString navegador = leido.toString();
        // Null only when neither settings file has a Navegador value; the default name is then
        // stored for next time.
        if (leido.isNull()) {
            navegador = QStringLiteral("IExplore");
            // Remembering it is a courtesy: a settings file that cannot be written keeps no help shut.
            try {
                GrabarConfiguracion(kSeccionTPV, QStringLiteral("Navegador"), navegador, false);
            } catch (const std::exception&) {
            }
        }
        const QString fichero = PaginaAyuda(pagina);
        if (!QFileInfo(fichero).isFile()) {
            MostrarAviso(QStringLiteral("Error"),
                         QStringLiteral("No se encuentra la página de ayuda %1")
                             .arg(QDir::toNativeSeparators(fichero)));
            return;
        }
        // "IExplore" is the family's Windows default, always there; here the program's own help
        // window stands in, as a desktop may have no browser at all.
        const QString nombre = QFileInfo(navegador).completeBaseName();
        // Only the file's base name counts, compared without case, so any folder or extension
        // around the default name still opens the internal window, as does a blank setting.
        if (navegador.trimmed().isEmpty() ||
            nombre.compare(QLatin1String("IExplore"), Qt::CaseInsensitive) == 0)
            TFormAyuda::Mostrar(fichero);
        else if (!sys::startProgram(navegador, {fichero}, sys::programFolder()))
            throw Error(QStringLiteral("no se pudo iniciar el navegador"));
    } catch (const std::exception&) {
        MostrarAviso(QStringLiteral("Error"),
                     QStringLiteral("No es posible visualizar el fichero de Ayuda ..."));
    }
}

void IrAtras(QWidget* ventana)
{
    if (!ventana)
        return;
    try {
        HostPrincipal* host = HostPrincipal::Actual();
        TqvFormContainer* contenedor = host ? host->FormContainer() : nullptr;
        // Windows that the container's history does not hold are simply closed; no memory trim
        // happens on that path.
        if (!contenedor || !contenedor->Historial.contains(ventana)) {
            ventana->close();
            return;
        }
        contenedor->QuitarFormulario(ventana);
        // A container left with no current form shows nothing further but still trims memory.
        if (QWidget* actual = contenedor->FormularioActual()) {
            const QVariant modo = actual->property("ModoMostrar");
            contenedor->MostrarFormulario(actual, false, quint8(modo.isValid() ? modo.toInt() : 2));
            if (auto* skin = qobject_cast<TSkinQV*>(host->SkinDataQV())) {
                skin->AplicarSkin(actual);
                // and once more when the window has settled, as the skin pack did
                QTimer::singleShot(250, skin, [skin, w = QPointer<QWidget>(actual)] {
                    if (w)
                        skin->AplicarSkin(w);
                });
            }
            if (QWidget* mostrado = contenedor->FormularioMostrado())
                mostrado->update();
        }
        LiberarMemoria();
    } catch (const std::exception& e) {
        ConfirmarProceso(QStringLiteral("Error en Ir atrás"), QString::fromLocal8Bit(e.what()));
    }
}

// --- dates and numbers ------------------------------------------------------------------

QString Redondear(double valor, int decimales)
{
    // NaN and infinities have no digits to round and get fixed texts.
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // The shortest decimal that reads back as the value: digits d1 d2 ... and the number of
    // them before the decimal point.
    char buf[64];
    // The sign is put back at the end, so rounding works on the magnitude only; "2.675e+00" gives
    // digits 2675 with 1 before the point.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific);
    const QByteArray texto(buf, r.ptr - buf);
    const qsizetype e = texto.indexOf('e');
    QByteArray digitos = texto.left(e);
    digitos.replace(".", "");
    int enteros = texto.mid(e + 1).toInt() + 1;

    // Half away from zero at the last digit kept; never more than 15 significant digits.
    const long long pedido = (long long)enteros + decimales;
    // guardar is how many leading digits survive: for 2.675 with 2 decimals it is 1 + 2 = 3, so
    // 267 is kept and the dropped 5 rounds it up to 268, giving "2,68".
    const int guardar = int(std::min<long long>(pedido, 15));
    if (guardar < int(digitos.size())) {
        const bool arriba = guardar >= 0 && digitos[guardar] >= '5';
        // Nothing survives, so the value becomes 0 or one unit at the last kept place: 0.005 with
        // 2 decimals has enteros -2, rounds up to digit 1 with enteros -1 and gives "0,01"; 0.004
        // gives "0".
        if (guardar <= 0) {
            digitos = arriba ? "1" : "";
            if (arriba)
                enteros += 1 - guardar;
        } else {
            digitos.truncate(guardar);
            if (arriba) {
                int i = guardar - 1;
                // A carry through nines, e.g. 9.996 to 2 decimals: 999 becomes 000, a 1 is
                // prepended and enteros rises to 2, ending as "10".
                while (i >= 0 && digitos[i] == '9')
                    digitos[i--] = '0';
                if (i >= 0) {
                    digitos[i] = char(digitos[i] + 1);
                } else {
                    digitos.prepend('1');
                    ++enteros;
                }
            }
        }
    }
    while (!digitos.isEmpty() && digitos.back() == '0')
        digitos.chop(1);
    if (digitos.isEmpty())
        return QStringLiteral("0");

    const QString s = QString::fromLatin1(digitos);
    QString salida;
    if (enteros > 15) {
        salida = s.left(1) + (s.size() > 1 ? QLatin1Char(',') + s.mid(1) : QString()) + QLatin1Char('E') +
            QString::number(enteros - 1);
    } else if (enteros <= 0) {
        salida = QStringLiteral("0,") + QString(-enteros, QLatin1Char('0')) + s;
    } else if (s.size() <= enteros) {
        // Negative decimales can leave fewer digits than integer places: 1234 with -2 keeps 12 and
        // prints "1200".
        salida = s + QString(enteros - s.size(), QLatin1Char('0'));
    } else {
        salida = s.left(enteros) + QLatin1Char(',') + s.mid(enteros);
    }
    return valor < 0 ? QLatin1Char('-') + salida : salida;
}

// --- controls ---------------------------------------------------------------------------

void HabilitarEditLookup(QWidget* edit, bool deshabilitar)
{
    if (!edit)
        return;
    // Enabling only restores colour and state; the text is cleared only when disabling.
    edit->setEnabled(!deshabilitar);
    const QPalette sistema = QApplication::palette();
    QPalette pal = edit->palette();
    // Colours come from the application palette, not from the edit's current one, so repeated
    // calls do not drift.
    pal.setColor(QPalette::Base,
                 deshabilitar ? sistema.color(QPalette::Button) : sistema.color(QPalette::ToolTipBase));
    edit->setPalette(pal);
    if (!deshabilitar)
        return;
    // The first way that fits is used: a QLineEdit itself, a declared text property, else the
    // first QLineEdit found among its descendants.
    if (auto* linea = qobject_cast<QLineEdit*>(edit))
        linea->clear();
    else if (edit->metaObject()->indexOfProperty("text") >= 0)
        edit->setProperty("text", QString());
    else if (auto* hija = edit->findChild<QLineEdit*>())
        hija->clear();
}

void MarcarCheckTodos(QWidget* checkBox, QWidget* edit1, QWidget* edit2)
{
    auto* caja = qobject_cast<QCheckBox*>(checkBox);
    if (!caja)
        return;
    const bool marcada = caja->isChecked();
    QPalette pal = caja->palette();
    const QColor color = marcada ? QColor(Qt::red) : QColor(Qt::black);
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    caja->setPalette(pal);
    // Unticking enables the edits again but leaves them empty.
    for (QWidget* edit : {edit1, edit2})
        if (edit)
            HabilitarEditLookup(edit, marcada);
}

// --- printers ---------------------------------------------------------------------------

QStringList ListaImpresoras()
{
    return QPrinterInfo::availablePrinterNames();
}

QString ImpresoraSeleccionada()
{
    return impresoraElegida.isEmpty() ? QPrinterInfo::defaultPrinterName() : impresoraElegida;
}

int IndiceImpresoraSeleccionada()
{
    // -1 when the chosen or default name is not among the listed printers.
    return int(ListaImpresoras().indexOf(ImpresoraSeleccionada()));
}

void FijarImpresoraPorDefecto(int indice)
{
    const QStringList lista = ListaImpresoras();
    if (indice < 0 || indice >= lista.size())
        return;
    QString nombre = lista.at(indice);
    // A "name en port" entry keeps only the part before " en ", e.g. "Laser en LPT1" becomes
    // "Laser".
    const qsizetype en = nombre.indexOf(QLatin1String(" en "));
    if (en >= 0)
        nombre = nombre.left(en);
    impresoraElegida = nombre;
}

bool FijarImpresoraPorDefectoWinIni(int indice)
{
    const QStringList lista = ListaImpresoras();
    if (indice < 0 || indice >= lista.size() || lista.at(indice).trimmed().isEmpty())
        return false;
    // Stores the full entry, and only for a name Qt can describe as a printer.
    if (QPrinterInfo::printerInfo(lista.at(indice)).isNull())
        return false;
    impresoraElegida = lista.at(indice);
    return true;
}

// --- system -----------------------------------------------------------------------------

QString ObtenerInfoVersion(const QString& fichero, const QString& clave)
{
    const QString propio = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, and resolving links on both sides lets a
    // linked path to the executable still match.
    const QString pedido = QFileInfo(fichero).canonicalFilePath();
    if (pedido.isEmpty() || pedido != propio) {
        MensajeDlg(QStringLiteral("Lo siento, no hay Información disponible sobre la Versión en "
                                  "este ejecutable. "),
                   mtInformation, mbOK);
        return QString();
    }
    // The family's four parts: the databases' layout version (BDV7.VERSION of db/historico.sql,
    // 1.0) first, then the program's major and minor version.
    QStringList programa = sys::version().split(QLatin1Char('.'));
    while (programa.size() < 2)
        programa << QStringLiteral("0");
    const QString version = QStringLiteral("1.0.%1.%2").arg(programa.at(0), programa.at(1));
    const std::pair<const char*, QString> datos[] = {
        {"FileVersion", version},
        {"ProductVersion", version},
        {"ProductName", QStringLiteral("Tramexa")},
        {"FileDescription", QStringLiteral("Comunicaciones TPV")},
        {"InternalName", QStringLiteral("tramexa")},
        {"OriginalFilename", QStringLiteral("tramexa")},
        {"Comments", QStringLiteral("Tramexa")},
    };
    // Key names match without case; the text is cut to 261 characters.
    for (const auto& [nombre, valor] : datos)
        if (clave.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0)
            return valor.left(261);
    MensajeDlg(QStringLiteral("No existe esa información en este ejecutable "), mtInformation, mbOK);
    return QString();
}

bool EsWindowsNT()
{
    return false;
}

void LiberarMemoria()
{
    // Asks the C library allocator to return free heap memory to the system, keeping no extra
    // padding at the top.
    malloc_trim(0);
}

void EscribirLog(const QString&, const QString&, bool) {}
