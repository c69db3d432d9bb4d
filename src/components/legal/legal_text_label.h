#pragma once

#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_text_style.h"

// A wrapping label of the legal screens that draws its plain text with the style's line height (as rich
// text) and keeps the plain text for assistive technologies and for whoever reads it back.
class LegalTextLabel final : public NuvoLabel {
    Q_OBJECT

public:
    LegalTextLabel(const NuvoTextStyle &style, const QString &text = QString(), QWidget *parent = nullptr);

    void setPlainText(const QString &text);
    [[nodiscard]] QString plainText() const { return m_plain; }
    // Tells assistive technologies about the text now shown (an error, a refusal).
    void announce();

private:
    NuvoTextStyle m_style;
    QString m_plain;
};
