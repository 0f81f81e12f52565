/*
 * Skins a window's controls by giving each one a style sheet for its kind and recording that kind
 * in a dynamic property. AplicarSkin walks the widget tree depth first: tratar picks each
 * control's kind (AddedControls before its Qt class), lista checks it against SkinControls, and
 * dar applies the sheet from hojas_. Radio groups are handled as one unit, and the walk does not
 * go below edits and combo boxes.
 */
#include "services/skin/SkinQV.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace {
// Dynamic property name under which dar records the kind; tipoSkin reads it back.
const char* const kPropiedad = "skinQV";

// A group box holding only radio buttons is a radio group.
bool esGrupoDeRadios(const QWidget* c)
{
    if (!qobject_cast<const QGroupBox*>(c))
        return false;
    bool alguno = false;
    for (QObject* o : c->children()) {
        // Layouts and other non-widget children are ignored, so a box with no child widget is no
        // radio group.
        if (!o->isWidgetType())
            continue;
        if (!qobject_cast<QRadioButton*>(o))
            return false;
        alguno = true;
    }
    return alguno;
}
} // namespace

TSkinQV::TSkinQV(QObject* parent) : QObject(parent)
{
    SkinControls = {xcButton, xcCheckBox, xcRadioButton, xcGroupBox, xcEdit, xcComboBox};
    AddedControls = {QStringLiteral("TqvDBEditLookup=edit"), QStringLiteral("TqvDBEdit=Edit"),
                     QStringLiteral("TqvDBLookupCombo=combobox"),
                     QStringLiteral("TqvDBDateTimePicker=combobox")};
    const QString texto = QStringLiteral("color: rgb(42, 42, 42);");
    // Keys must be the lowercase kind names tipoDe returns; the shared text colour goes into each
    // sheet through %1.
    hojas_[QStringLiteral("button")] =
        QStringLiteral("QPushButton { background: rgb(239, 235, 222); border: 1px solid rgb(160, 152, 128); "
                       "border-radius: 3px; padding: 3px 8px; %1 }")
            .arg(texto);
    hojas_[QStringLiteral("checkbox")] = QStringLiteral("QCheckBox { %1 }").arg(texto);
    hojas_[QStringLiteral("radiobutton")] = QStringLiteral("QRadioButton { %1 }").arg(texto);
    hojas_[QStringLiteral("groupbox")] =
        QStringLiteral("QGroupBox { border: 1px solid rgb(160, 152, 128); margin-top: 6px; %1 }").arg(texto);
    hojas_[QStringLiteral("edit")] =
        QStringLiteral("QLineEdit { border: 1px solid rgb(160, 152, 128); background: white; %1 }")
            .arg(texto);
    hojas_[QStringLiteral("combobox")] =
        QStringLiteral(
            "QComboBox, QDateTimeEdit { border: 1px solid rgb(160, 152, 128); background: white; %1 }")
            .arg(texto);
}

QString TSkinQV::tipoSkin(const QWidget* c)
{
    return c->property(kPropiedad).toString();
}

bool TSkinQV::lista(const QString& tipo) const
{
    static const QHash<QString, TSkinControl> kinds = {{QStringLiteral("button"), xcButton},
                                                       {QStringLiteral("checkbox"), xcCheckBox},
                                                       {QStringLiteral("radiobutton"), xcRadioButton},
                                                       {QStringLiteral("groupbox"), xcGroupBox},
                                                       {QStringLiteral("edit"), xcEdit},
                                                       {QStringLiteral("combobox"), xcComboBox}};
    auto it = kinds.find(tipo);
    // A kind from AddedControls that is not one of these six names finds no entry and is refused,
    // so such a control stays unskinned.
    return it != kinds.end() && SkinControls.contains(it.value());
}

QString TSkinQV::tipoDe(const QWidget* c) const
{
    // AddedControls is searched first, so a listed class takes its listed kind even if it derives
    // from a Qt class tested below; lines without '=' or starting with it are skipped.
    for (const QString& linea : AddedControls) {
        const int igual = linea.indexOf(QLatin1Char('='));
        if (igual > 0 && c->inherits(linea.left(igual).trimmed().toLatin1().constData()))
            return linea.mid(igual + 1).trimmed().toLower();
    }
    if (qobject_cast<const QPushButton*>(c))
        return QStringLiteral("button");
    if (qobject_cast<const QCheckBox*>(c))
        return QStringLiteral("checkbox");
    if (qobject_cast<const QRadioButton*>(c))
        return QStringLiteral("radiobutton");
    if (qobject_cast<const QGroupBox*>(c))
        return QStringLiteral("groupbox");
    if (qobject_cast<const QLineEdit*>(c))
        return QStringLiteral("edit");
    if (qobject_cast<const QComboBox*>(c) || qobject_cast<const QDateTimeEdit*>(c))
        return QStringLiteral("combobox");
    return {};
}

void TSkinQV::dar(QWidget* c, const QString& tipo)
{
    c->setProperty(kPropiedad, tipo);
    // A kind with no sheet in hojas_ gives an empty string, which clears any sheet the control had
    // of its own.
    c->setStyleSheet(hojas_.value(tipo));
}

void TSkinQV::AplicarSkin(QWidget* ventana)
{
    // Only the window's children are skinned, never the window itself; a null window does nothing.
    if (ventana)
        hijos(ventana);
}

void TSkinQV::hijos(QWidget* w)
{
    for (QObject* o : w->children())
        if (o->isWidgetType())
            tratar(static_cast<QWidget*>(o));
}

void TSkinQV::tratar(QWidget* c)
{
    const bool nuestro = c->inherits("TqvRadioGroup");
    // Radio groups are tested before the Tag check below, so only other controls can be exempted
    // by DisableTag, and nothing inside a radio group is walked further.
    if ((nuestro || esGrupoDeRadios(c)) && SkinControls.contains(xcRadioButton)) {
        for (QObject* o : c->children())
            if (o->isWidgetType())
                dar(static_cast<QWidget*>(o), QStringLiteral("radiobutton"));
        if (!nuestro)
            dar(c, QStringLiteral("groupbox"));
        return;
    }
    // Exempt controls keep their look, but their children are still walked below.
    const bool exento = c->property("Tag").isValid() && c->property("Tag").toInt() == DisableTag;
    if (!exento) {
        const QString tipo = tipoDe(c);
        if (!tipo.isEmpty() && lista(tipo))
            dar(c, tipo);
    }
    // Edits and combo boxes hold inner widgets of their own: their look comes with them.
    if (tipoSkin(c) != QLatin1String("edit") && tipoSkin(c) != QLatin1String("combobox"))
        hijos(c);
}
