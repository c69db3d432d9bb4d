#pragma once

#include <QString>

class QLineEdit;

// The decoration of the app's boxed text fields: 12 px padding and a 1-px outline (radius 12) in the
// outline colour, accent when focused. The search variant is filled with the background colour, rounded
// 24, without a border at rest, with a leading search icon.
struct NuvoInputDecoration final {
    QString hintText;
    QString labelText; // no floating label in a line edit: it names the field for accessibility
    bool search = false;

    [[nodiscard]] QString styleSheet() const;
    void applyTo(QLineEdit *field) const;
};

[[nodiscard]] NuvoInputDecoration nuvoInputDecoration(
    const QString &hintText = {}, const QString &labelText = {}, bool search = false);
