#pragma once
// Colours as the settings files of the product family write them: a colour name ("clBlack",
// "clRed", ...) or a number, decimal or "$" hexadecimal, in the platform's 0x00BBGGRR order.
#include <QColor>
#include <QString>
#include <optional>

// The name of a named colour, else "$00BBGGRR".
QString ColorATexto(const QColor& color);
// The colour of a name (ignoring case) or number; nothing when the text is neither.
std::optional<QColor> TextoAColor(const QString& texto);
