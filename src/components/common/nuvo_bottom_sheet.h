#pragma once

#include "components/common/nuvo_overlay.h"

#include <QColor>

#include <qcoro/qcorotask.h>

// A modal sheet along the bottom edge of the host window: its height follows its content up to a limit,
// its top corners are rounded, and the barrier above it dismisses it. Subclasses and callers put the
// content in with setContent() and close it with finish(). Escape and a click outside the sheet leave (see
// leave()); a sheet whose leaving may lose something says so through leaveNeedsConfirmation().
class NuvoBottomSheet : public NuvoOverlay {
    Q_OBJECT

public:
    NuvoBottomSheet(QWidget *anchor, QColor background, QColor barrier, int topCornerRadius, qreal maxHeightFraction);

    void setContent(QWidget *content);
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    // Fits the sheet to its content again, for content whose height changes while the sheet shows.
    void refitContent() { layoutContent(); }
    // What Escape, a click outside the sheet and a sheet's own cancel button do: close at once, or, while
    // leaveNeedsConfirmation() holds, ask confirmLeave() first and close only when the user agreed. One leave
    // runs at a time; nothing happens while the sheet is not dismissible.
    void leave();

protected:
    // Whether leaving now needs the user's word (a change pending); never by default.
    [[nodiscard]] virtual bool leaveNeedsConfirmation() const { return false; }
    // Asks whether to leave; true leaves.
    [[nodiscard]] virtual QCoro::Task<bool> confirmLeave();
    // Called just before leave() closes the sheet.
    virtual void aboutToLeave() { }

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    QCoro::Task<void> runLeave();

    QWidget *m_sheet = nullptr;
    bool m_leaving = false;
    QWidget *m_content = nullptr;
    qreal m_maxHeightFraction;
};
