#pragma once

#include "components/common/nuvo_label.h"

// A small light-green chip with bold accent-green text on one line, ellipsised within 88 px; hidden while the
// trimmed text is empty.
class MinePill final : public NuvoLabel {
    Q_OBJECT

public:
    explicit MinePill(const QString &text = {}, QWidget *parent = nullptr);

    void setPillText(const QString &text);
    [[nodiscard]] QString pillText() const { return m_text; }

private:
    QString m_text;
};
