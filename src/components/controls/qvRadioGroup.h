#pragma once
// Radio group (a framed list of radio buttons, one item per button) with the library's own
// rounded frame. Tagged qvTagSinSkin: the skin leaves the frame alone and skins the buttons.
#include "components/controls/qvMarco.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

class TqvRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TqvRadioGroup(QWidget* parent = nullptr);

    QColor BorderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);

    QStringList Items() const { return items_; }
    void setItems(const QStringList& items);
    int ItemIndex() const; // -1 when none is chosen
    void setItemIndex(int i);
    QRadioButton* boton(int i) const;

signals:
    void itemIndexChanged(int index); // chosen by the user or by code

protected:
    void paintEvent(QPaintEvent*) override;
    QButtonGroup* grupo_;

private:
    QColor borderColor_;
    QStringList items_;
};
