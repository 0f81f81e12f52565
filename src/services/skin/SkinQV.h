#pragma once
// The program's skin: a style sheet per kind of control, given to the controls of a window
// when the skin is applied to it. Controls whose "Tag" property equals DisableTag keep their
// own look. The library's radio groups (TqvRadioGroup, TqvDBRadioGroup) keep the frame they
// paint themselves while their buttons take the skin's radio-button look.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

enum TSkinControl { xcButton, xcCheckBox, xcRadioButton, xcGroupBox, xcEdit, xcComboBox };

class TSkinQV : public QObject {
    Q_OBJECT
public:
    explicit TSkinQV(QObject* parent = nullptr);

    // Kinds the skin draws; every kind by default.
    QSet<TSkinControl> SkinControls;
    int DisableTag = 9999;
    // Further classes drawn as a given kind: "ClassName=kind" (kind: edit, combobox, button,
    // checkbox, radiobutton, groupbox; case ignored).
    QStringList AddedControls;

    // Style sheet of a kind ("radiobutton", "groupbox", ...).
    QString hoja(const QString& tipo) const { return hojas_.value(tipo); }
    void setHoja(const QString& tipo, const QString& hoja) { hojas_[tipo] = hoja; }

    // Walks every control of the window and gives each known one its skinned look.
    void AplicarSkin(QWidget* ventana);

    // The kind a control was skinned as ("" when the skin left it alone).
    static QString tipoSkin(const QWidget* control);

private:
    void tratar(QWidget* c);
    void hijos(QWidget* w);
    void dar(QWidget* c, const QString& tipo);
    QString tipoDe(const QWidget* c) const;
    bool lista(const QString& tipo) const;

    QHash<QString, QString> hojas_;
};
