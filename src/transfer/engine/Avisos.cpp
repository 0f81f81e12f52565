#include "transfer/engine/Avisos.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/progress/VariosProgreso.h"
#include "platform/fb/FbError.h"
#include <QStringList>

namespace traspasos {

namespace {
TAvisosDialogos porDefecto;
TReceptorAvisos* instalado = nullptr;

TextosAviso TextosFallo(const std::exception& e)
{
    if (auto* bd = dynamic_cast<const fb::FbError*>(&e); bd && bd->iscCode() != 0)
        return TextosErrorBD(*bd);
    return TextosError(e);
}

QString Unir(const TextosAviso& t)
{
    return t.largo.isEmpty() || t.largo == t.corto ? t.corto : t.corto + QStringLiteral("\r\n") + t.largo;
}
} // namespace

TReceptorAvisos::~TReceptorAvisos() = default;

void TReceptorAvisos::Fallo(const std::exception& e)
{
    if (dynamic_cast<const fb::FbError*>(&e))
        ErrorBD(e);
    else
        Error(e);
}

void TReceptorAvisos::AvisoFallo(const std::exception& e)
{
    const TextosAviso t = TextosFallo(e);
    AvisoError(t.corto, t.largo);
}

void TReceptorAvisos::AvisoExcepcion(const std::exception& e)
{
    const TextosAviso t = TextosError(e);
    AvisoError(t.corto, t.largo);
}

TReceptorAvisos& Avisos()
{
    return instalado ? *instalado : porDefecto;
}

TAvisosInstalados::TAvisosInstalados(TReceptorAvisos& receptor) : anterior_(instalado)
{
    instalado = &receptor;
}

TAvisosInstalados::~TAvisosInstalados()
{
    instalado = anterior_;
}

TEspera::TEspera()
{
    Avisos().Espera(true);
}

TEspera::~TEspera()
{
    Cerrar();
}

void TEspera::Cerrar()
{
    if (abierta_) {
        abierta_ = false;
        Avisos().Espera(false);
    }
}

void TAvisosDialogos::Aviso(const QString& texto)
{
    MensajeDlg(texto, mtInformation, mbOK);
}

void TAvisosDialogos::Advertencia(const QString& texto)
{
    MostrarMensajeDlg(texto, mtWarning, mbOK);
}

void TAvisosDialogos::Error(const std::exception& e)
{
    MostrarError(e);
}

void TAvisosDialogos::ErrorBD(const std::exception& e)
{
    MostrarErrorBD(e);
}

void TAvisosDialogos::Progreso(int indice, int total, const QString& titulo, bool exportando)
{
    MostrarProgresoTraspaso(indice, total, titulo, exportando);
}

void TAvisosDialogos::Espera(bool abierta)
{
    abierta ? MostrarEspera() : OcultarEspera();
}

void TAvisosDialogos::AvisoError(const QString& corto, const QString& detalle)
{
    MostrarAviso(corto, detalle);
}

void TAvisosDialogos::MensajeError(const QString& texto)
{
    MostrarMensajeDlg(texto, mtError, mbOK);
}

void TAvisosDialogos::VistaPrevia(QAbstractItemModel* filas, const QString& sentencia)
{
    MostrarSQL(filas, sentencia);
}

TAvisosDiario::TAvisosDiario(QString prefijo) : prefijo_(std::move(prefijo)) {}

void TAvisosDiario::Aviso(const QString& texto)
{
    EscribirDiario(prefijo_ + texto);
}

void TAvisosDiario::Advertencia(const QString& texto)
{
    ++advertencias_;
    EscribirDiario(prefijo_ + texto);
}

void TAvisosDiario::Error(const std::exception& e)
{
    ++errores_;
    EscribirDiario(prefijo_ + Unir(TextosError(e)));
}

void TAvisosDiario::ErrorBD(const std::exception& e)
{
    ++errores_;
    EscribirDiario(prefijo_ + Unir(TextosFallo(e)));
}

QString TAvisosDiario::LineaAvisoError(const QString& corto, const QString& detalle)
{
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

void TAvisosDiario::AvisoError(const QString& corto, const QString& detalle)
{
    ++errores_;
    EscribirDiario(prefijo_ + LineaAvisoError(corto, detalle));
}

void TAvisosDiario::MensajeError(const QString& texto)
{
    ++errores_;
    EscribirDiario(prefijo_ + LineaMensajeError(texto));
}

void TAvisosDiario::Progreso(int indice, int total, const QString& titulo, bool exportando)
{
    MostrarProgresoTraspaso(indice, total, titulo, exportando);
}

void TAvisosRegistrados::Error(const std::exception& e)
{
    registros.push_back({tError, Unir(TextosError(e))});
}

void TAvisosRegistrados::ErrorBD(const std::exception& e)
{
    registros.push_back({tErrorBD, Unir(TextosFallo(e))});
}

void TAvisosRegistrados::AvisoError(const QString& corto, const QString& detalle)
{
    registros.push_back({tError, Unir({corto, detalle})});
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
    return l.join(QLatin1Char('\n'));
}

} // namespace traspasos
