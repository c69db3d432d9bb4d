#pragma once

#include <QLabel>

// The kit's label, and the only one the client builds: it shows its text as plain text. QLabel's own default
// (Qt::AutoText) renders any text that merely looks like markup, so a name, a bio or a message from the server or
// another user could restyle the screen or make the client read a local file (`<img src=...>`).
class NuvoLabel : public QLabel {
    Q_OBJECT

public:
    explicit NuvoLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    explicit NuvoLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
};

// Turns `label` to rich text, for markup the client builds itself (links, emphasis, line height) in which every
// outside text was escaped (`toHtmlEscaped`). The one way a label shows markup, so each such label is named here.
void nuvoUseOwnMarkup(QLabel *label);

// The tooltip that shows `text` literally. Qt renders a tooltip as rich text when it looks like markup, so text
// from the server or another user is handed to setToolTip and QToolTip through this; other text is unchanged.
[[nodiscard]] QString nuvoPlainToolTip(const QString &text);
