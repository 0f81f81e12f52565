#pragma once
// Group box with its own thin rounded frame in BorderColor (not the platform's etched one).
// Tagged qvTagSinSkin so the skin leaves its look alone.
#include "components/controls/qvMarco.h"
#include <QGroupBox>

class TqvGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TqvGroupBox(QWidget* parent = nullptr);
    explicit TqvGroupBox(const QString& caption, QWidget* parent = nullptr);

    QColor BorderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor borderColor_;
};
