#pragma once

#include "components/common/nuvo_label.h"

// A tab label whose box is measured in bold, so turning the selected label bold does not move its neighbours.
// The caller's font weight and colour decide how it is drawn.
class StableTabLabel final : public NuvoLabel {
    Q_OBJECT

public:
    StableTabLabel(const QString &text, qreal fontSize, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    // The least width of a label at the font size: one font size for every wide (CJK) character, whatever the
    // font's own advance says. Latin letters count at their own width, so "travel" is no wider than its text.
    [[nodiscard]] static qreal wideCharacterFloor(const QString &text, qreal fontSize);
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    qreal m_fontSize;
};
