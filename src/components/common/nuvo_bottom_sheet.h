#pragma once

#include "components/common/nuvo_overlay.h"

#include <QColor>

// A modal sheet along the bottom edge of the host window: its height follows its content up to a limit,
// its top corners are rounded, and the barrier above it dismisses it. Subclasses and callers put the
// content in with setContent() and close it with finish().
class NuvoBottomSheet : public NuvoOverlay {
    Q_OBJECT

public:
    NuvoBottomSheet(QWidget *anchor, QColor background, QColor barrier, int topCornerRadius, qreal maxHeightFraction);

    void setContent(QWidget *content);
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    // Fits the sheet to its content again, for content whose height changes while the sheet shows.
    void refitContent() { layoutContent(); }

protected:
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    QWidget *m_sheet = nullptr;
    QWidget *m_content = nullptr;
    qreal m_maxHeightFraction;
};
