/*
 * Builds a fixed-width modal credits dialog with version labels, links whose targets come from
 * ConfiguracionTPV settings, support texts and a start-up check box. Links are QLabels that carry
 * their target in the HelpKeyword property. The dialog filters their left-button releases and
 * hands the target to the desktop. On a show that is not spontaneous, FormShow fills the check box
 * from VerCreditos and the version labels from the executable's version information. done runs
 * FormClose once, which writes the check box back to VerCreditos.
 */
#include "services/credits/FormCreditos.h"
#include "platform/sys/Sistema.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/system/VariosSistema.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Where the links lead: settings of [ConfiguracionTPV] (per-user file, else machine-wide); a
// link without its target is not shown, so no dead address is offered.
const char* const kSeccion = "ConfiguracionTPV";
const char* const kWeb = "WebProducto";
const char* const kBoletines = "WebBoletines";
const char* const kSoporte1 = "WebSoporteOnline";
const char* const kSoporte2 = "WebAsistenciaRemota";

// The value is trimmed, so a setting of only spaces counts as empty and hides its link.
QString destino(const char* clave)
{
    return LeerConfiguracion(QLatin1String(kSeccion), QLatin1String(clave), false).toString().trimmed();
}

const int kEtiquetaPropia = 9999; // keeps its own look under the skin

// A part that is missing or blank becomes "0"; with "1.2", parts 2 and 3 both give "0".
QString parte(const QStringList& partes, int i)
{
    const QString p = partes.value(i).trimmed();
    return p.isEmpty() ? QStringLiteral("0") : p;
}

// Word wrap lets long texts fit the fixed 420-pixel width by growing in height.
QLabel* texto(QWidget* padre, const QString& t, int px, bool negrita = false)
{
    auto* l = new QLabel(t, padre);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    f.setBold(negrita);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

} // namespace

TFormCreditos::TFormCreditos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCreditos"));
    setWindowTitle(QStringLiteral("Créditos de Vorlan7 SQL"));
    // CustomizeWindowHint with only a title hint shows no close button, so the dialog closes
    // through Aceptar or Escape, both of which go through done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // The style sheet is scoped by object name, so child widgets do not inherit the white
    // background rule.
    setStyleSheet(QStringLiteral("QDialog#FormCreditos { background: white; }"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);

    auto* serie = new QLabel(QStringLiteral("Tramexa\nDED IDI"), this);
    serie->setObjectName(QStringLiteral("fcLabelSerieProducto"));
    serie->setProperty("Tag", kEtiquetaPropia);
    serie->setStyleSheet(QStringLiteral("color: #1f3f7a; font: bold italic 28px 'Arial';"));
    v->addWidget(serie);

    auto* versiones = new QGridLayout;
    versiones->addWidget(texto(this, QStringLiteral("Versión Programa: "), 13, true), 0, 0);
    LabelVersionPrograma2 = texto(this, QString(), 13);
    LabelVersionPrograma2->setObjectName(QStringLiteral("LabelVersionPrograma2"));
    versiones->addWidget(LabelVersionPrograma2, 0, 1);
    versiones->addWidget(texto(this, QStringLiteral("Versión B.D. : "), 13, true), 1, 0);
    LabelVersionBD2 = texto(this, QString(), 13);
    LabelVersionBD2->setObjectName(QStringLiteral("LabelVersionBD2"));
    versiones->addWidget(LabelVersionBD2, 1, 1);
    versiones->setColumnStretch(1, 1);
    v->addLayout(versiones);

    const QString web = destino(kWeb);
    QString textoWeb = web;
    textoWeb.remove(QRegularExpression(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://")))
        .remove(QRegularExpression(QStringLiteral("/$")));
    v->addWidget(enlace(QStringLiteral("LabelWeb"), textoWeb, web));
    const QString boletines = destino(kBoletines);
    v->addWidget(enlace(QStringLiteral("LabelBoletines"),
                        QStringLiteral("Boletines de Ultimas Actualizaciones"), boletines));
    QLabel* textoBoletines = texto(
        this,
        QStringLiteral("Conecta con la página web de Vorlan7 SQL, donde aparecen las "
                       "últimas actualizaciones."),
        12);
    // The explanation belongs to the bulletin link, so it is shown only when that link is.
    textoBoletines->setVisible(!boletines.isEmpty());
    v->addWidget(textoBoletines);
    const QString soporte1 = destino(kSoporte1);
    const QString soporte2 = destino(kSoporte2);
    const bool haySoporte = !soporte1.isEmpty() || !soporte2.isEmpty();
    QList<QLabel*> soporte;
    soporte << texto(this, QStringLiteral("Soporte Técnico On-Line"), 14, true)
            << texto(this, QStringLiteral("Descargue y ejecute el fichero "), 12);
    // The heading and the instruction come before the two links; the closing text is appended
    // after them.
    for (QLabel* l : soporte)
        v->addWidget(l);
    v->addWidget(enlace(QStringLiteral("Label1"), QStringLiteral("1) Soporte Tecnico Online"), soporte1));
    v->addWidget(enlace(QStringLiteral("Label2"), QStringLiteral("2) Asistencia Remota"), soporte2));
    soporte << texto(this,
                     QStringLiteral("Con el programa de soporte en ejecución, nuestro servicio técnico podrá "
                                    "ver su pantalla y ayudarle, siempre con su permiso y solo mientras el "
                                    "programa esté abierto."),
                     12);
    v->addWidget(soporte.last());
    // All three support texts are shown only when at least one support link has a target; each
    // link's own visibility depends on its target alone.
    for (QLabel* l : soporte)
        l->setVisible(haySoporte);

    auto* pie = new QHBoxLayout;
    CheckBoxVerCreditos = new QCheckBox(QStringLiteral("Ver esta pantalla en el inicio "), this);
    CheckBoxVerCreditos->setObjectName(QStringLiteral("CheckBoxVerCreditos"));
    // This is only the initial state; FormShow overwrites it from the setting.
    CheckBoxVerCreditos->setChecked(true);
    pie->addWidget(CheckBoxVerCreditos);
    pie->addStretch(1);
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    aceptar->setDefault(true);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    pie->addWidget(aceptar);
    v->addLayout(pie);
    // With a fixed width, wrapped labels add height instead of widening the dialog.
    setFixedWidth(420);
}

// Makes a link label. An empty target hides it, and the event filter routes its clicks to
// LabelWebClick.
QLabel* TFormCreditos::enlace(const QString& nombre, const QString& t, const QString& destino)
{
    auto* l = texto(this, t, 13, true);
    l->setObjectName(nombre);
    l->setProperty("HelpKeyword", destino);
    l->setProperty("Tag", kEtiquetaPropia);
    l->setStyleSheet(QStringLiteral("color: #0000c0; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    l->setVisible(!destino.isEmpty());
    return l;
}

// Only labels made by enlace have this filter, so every QLabel seen here is a link. Consuming the
// release keeps QLabel from handling it further.
bool TFormCreditos::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton)
        if (auto* l = qobject_cast<QLabel*>(objeto)) {
            LabelWebClick(l);
            return true;
        }
    return QDialog::eventFilter(objeto, evento);
}

void TFormCreditos::LabelWebClick(QLabel* etiqueta)
{
    // A link that cannot be opened shows nothing.
    sys::openWithDesktop(etiqueta->property("HelpKeyword").toString());
}

QString TFormCreditos::VersionPrograma(const QString& versionFichero, const QString& comentarios)
{
    const QStringList p = versionFichero.split(QLatin1Char('.'));
    return parte(p, 2) + QLatin1Char('.') + parte(p, 3) + QStringLiteral(" de ") + comentarios;
}

QString TFormCreditos::VersionBD(const QString& versionFichero)
{
    const QStringList p = versionFichero.split(QLatin1Char('.'));
    return parte(p, 0) + QLatin1Char('.') + parte(p, 1);
}

void TFormCreditos::FormShow()
{
    const QVariant valor = LeerConfiguracion(QStringLiteral("ConfiguracionTPV"),
                                             QStringLiteral("VerCreditos"), false);
    // A missing or empty setting counts as 1, which means show the dialog. Otherwise the trimmed
    // text is read as an integer, and text that is not a number gives 0, which leaves the box
    // unchecked.
    const int ver = valor.isNull() || valor.toString().isEmpty() ? 1 : valor.toString().trimmed().toInt();
    CheckBoxVerCreditos->setChecked(ver == 1);

    const QString programa = QCoreApplication::applicationFilePath();
    const QString version = ObtenerInfoVersion(programa, QStringLiteral("FileVersion"));
    const QString comentarios = ObtenerInfoVersion(programa, QStringLiteral("Comments"));
    LabelVersionPrograma2->setText(VersionPrograma(version, comentarios));
    LabelVersionBD2->setText(VersionBD(version));
}

void TFormCreditos::FormClose()
{
    // A save error is shown instead of propagated, so the dialog still closes.
    try {
        GrabarConfiguracion(QStringLiteral("ConfiguracionTPV"), QStringLiteral("VerCreditos"),
                            CheckBoxVerCreditos->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                            false);
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TFormCreditos::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows, such as the window system restoring the window, do not reload the
    // settings.
    if (!e->spontaneous())
        FormShow();
}

void TFormCreditos::done(int r)
{
    // cerrado_ is never reset, so FormClose saves only on the first done call of this dialog
    // object.
    if (!cerrado_) {
        cerrado_ = true;
        FormClose();
    }
    QDialog::done(r);
}
