/*
 * Implements the notice receivers declared in Avisos.h. The base turns an exception into failure
 * texts and hands them to the receiver's Anotar. AvisosDe stops the program when a road has no
 * receiver. TAvisosReenviados passes everything on through the target's public calls, and TEspera
 * keeps wait-window opens and closes paired. The dialogs, log and test receivers each render the
 * three notice kinds their own way.
 */
#include "transfer/engine/Avisos.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/progress/VariosProgreso.h"
#include "platform/fb/FbError.h"
#include <QStringList>
#include <QtGlobal>

namespace traspasos {

namespace {
TextosAviso TextosFallo(const std::exception& e)
{
    // Only a database error with a non-zero ISC code gets the database texts; code 0 and every
    // other exception get the generic ones.
    if (auto* bd = dynamic_cast<const fb::FbError*>(&e); bd && bd->iscCode() != 0)
        return TextosErrorBD(*bd);
    return TextosError(e);
}

QString Unir(const TextosAviso& t)
{
    // Joins with CRLF only when the long text adds something. For example, corto "X" with largo
    // "X" or "" gives "X", and corto "X" with largo "Y" gives "X\r\nY".
    return t.largo.isEmpty() || t.largo == t.corto ? t.corto : t.corto + QStringLiteral("\r\n") + t.largo;
}
} // namespace

TReceptorAvisos::~TReceptorAvisos() = default;

void TReceptorAvisos::Fallo(const std::exception& e)
{
    const TextosAviso t = TextosFallo(e);
    // A long text equal to the short one is dropped as a cause, so the receiver shows a plain
    // error instead of a detail window that repeats it.
    Anotar(tFallo, t.corto, t.largo == t.corto ? QString() : t.largo);
}

TReceptorAvisos& AvisosDe(TReceptorAvisos* receptor)
{
    // qFatal aborts the process here, so the reference below is never taken from null.
    if (!receptor)
        qFatal("A transfer road was given no notice receiver");
    return *receptor;
}

QString TextoFallo(const QString& texto, const QString& causa)
{
    if (causa.isEmpty())
        return texto;
    // A text equal to the short text of a bare std::exception carries only the error's kind, so
    // the cause stands in for it.
    if (texto == TextosError(std::exception()).corto)
        return causa;
    return texto + QStringLiteral("\r\n") + causa;
}

void TAvisosReenviados::Progreso(int indice, int total, const QString& titulo, bool exportando)
{
    AvisosDe(Receptor).Progreso(indice, total, titulo, exportando);
}

void TAvisosReenviados::Espera(bool abierta)
{
    AvisosDe(Receptor).Espera(abierta);
}

void TAvisosReenviados::VistaPrevia(QAbstractItemModel* filas, const QString& sentencia)
{
    AvisosDe(Receptor).VistaPrevia(filas, sentencia);
}

void TAvisosReenviados::Reenviar(Tipo tipo, const QString& texto, const QString& causa)
{
    // Goes through the target's public Aviso, Advertencia and Fallo because Anotar is protected
    // and cannot be called on another object.
    TReceptorAvisos& destino = AvisosDe(Receptor);
    switch (tipo) {
    case tAviso:
        destino.Aviso(texto);
        break;
    case tAdvertencia:
        destino.Advertencia(texto);
        break;
    case tFallo:
        destino.Fallo(texto, causa);
        break;
    }
}

TEspera::TEspera(TReceptorAvisos& avisos) : avisos_(avisos)
{
    // abierta_ starts true, so this open is closed exactly once by Cerrar or the destructor.
    avisos_.Espera(true);
}

TEspera::~TEspera()
{
    Cerrar();
}

void TEspera::Cerrar()
{
    // The flag makes a second Cerrar, or the destructor after Cerrar, send nothing, so every
    // Espera(true) is matched by exactly one Espera(false).
    if (abierta_) {
        abierta_ = false;
        avisos_.Espera(false);
    }
}

void TAvisosDialogos::Anotar(Tipo tipo, const QString& texto, const QString& causa)
{
    switch (tipo) {
    case tAviso:
        MensajeDlg(texto, mtInformation, mbOK);
        break;
    case tAdvertencia:
        MostrarMensajeDlg(texto, mtWarning, mbOK);
        break;
    case tFallo:
        // With no cause, a plain error box is shown; with a cause, the "Aviso" window with the
        // short text and details.
        if (causa.isEmpty())
            MostrarMensajeDlg(texto, mtError, mbOK);
        else
            MostrarAviso(texto, causa);
        break;
    }
}

void TAvisosDialogos::Progreso(int indice, int total, const QString& titulo, bool exportando)
{
    MostrarProgresoTraspaso(indice, total, titulo, exportando);
}

void TAvisosDialogos::Espera(bool abierta)
{
    abierta ? MostrarEspera() : OcultarEspera();
}

void TAvisosDialogos::VistaPrevia(QAbstractItemModel* filas, const QString& sentencia)
{
    MostrarSQL(filas, sentencia);
}

TAvisosDiario::TAvisosDiario(QString prefijo) : prefijo_(std::move(prefijo)) {}

void TAvisosDiario::Anotar(Tipo tipo, const QString& texto, const QString& causa)
{
    switch (tipo) {
    case tAviso:
        EscribirDiario(prefijo_ + texto);
        break;
    case tAdvertencia:
        // Only warnings and failures are counted; every kind is written as one line with the
        // prefix.
        ++advertencias_;
        EscribirDiario(prefijo_ + texto);
        break;
    case tFallo:
        ++errores_;
        EscribirDiario(prefijo_ +
                       (causa.isEmpty() ? LineaMensajeError(texto) : LineaAvisoError(texto, causa)));
        break;
    }
}

QString TAvisosDiario::LineaAvisoError(const QString& corto, const QString& detalle)
{
    // Renders the line as an unattended record of the "Aviso" window: short text as title, cause
    // as text.
    dialogos_prueba::DialogoMostrado d;
    d.ventana = QStringLiteral("TFormDialogoAvisoError");
    d.caption = QStringLiteral("Aviso");
    d.titulo = corto;
    d.texto = detalle;
    return TDialogosDesatendidos::Linea(d);
}

QString TAvisosDiario::LineaMensajeError(const QString& texto)
{
    dialogos_prueba::DialogoMostrado d;
    d.ventana = QStringLiteral("MensajeDlg");
    d.caption = QStringLiteral("Error");
    d.texto = texto;
    d.tipo = mtError;
    d.botones = mbOK;
    return TDialogosDesatendidos::Linea(d);
}

void TAvisosDiario::Progreso(int indice, int total, const QString& titulo, bool exportando)
{
    MostrarProgresoTraspaso(indice, total, titulo, exportando);
}

void TAvisosRegistrados::Anotar(Tipo tipo, const QString& texto, const QString& causa)
{
    // Stores the text joined by Unir, so a failure with a cause is kept as the text, CRLF, then
    // the cause.
    registros.push_back({tipo, Unir({texto, causa})});
}

int TAvisosRegistrados::Cuantos(Tipo tipo) const
{
    int n = 0;
    for (const Registro& r : registros)
        n += r.tipo == tipo;
    return n;
}

QString TAvisosRegistrados::Todo() const
{
    QStringList l;
    for (const Registro& r : registros)
        l << r.texto;
    // Records are joined with '\n', while a single record may itself hold a CRLF.
    return l.join(QLatin1Char('\n'));
}

} // namespace traspasos
