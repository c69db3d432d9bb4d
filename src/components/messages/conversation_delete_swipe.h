#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVariantAnimation;

// The delete action behind one conversation row: dragging the row to the left uncovers a red action on its right
// edge, and activating the action deletes at once. The owner decides whether the row is open (setOpen, at most
// one open row in a list) and is told when a drag ends open or closed; this object only follows a drag under way,
// animates the row to its resting place and holds the busy state of a running delete. Painted rows drive it from
// their view's mouse events.
class ConversationDeleteSwipe final : public QObject {
    Q_OBJECT

public:
    static constexpr qreal kActionWidth = 76;
    static constexpr qreal kOpenDistance = 28; // a drag ending at -28 or further opens
    static constexpr qreal kFlingVelocity = 350; // px/s to the left
    static constexpr int kSettleMs = 180;

    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void()> onClose;
        // True when the conversation was removed; reports every failure as false and never throws.
        std::function<QCoro::Task<bool>()> onDelete;
    };

    explicit ConversationDeleteSwipe(Callbacks callbacks, QObject *parent = nullptr);
    ~ConversationDeleteSwipe() override;

    // The owner's decision; the row animates to -76 or 0 unless a drag is under way.
    void setOpen(bool open);
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool isDeleting() const { return m_deleting; }
    [[nodiscard]] bool isDragging() const { return m_dragOffset.has_value(); }
    // The row's target offset: the drag's while one is under way, else the resting one.
    [[nodiscard]] qreal offset() const;
    // Where the row is drawn now (the settle animation included).
    [[nodiscard]] qreal shownOffset() const { return m_shown; }
    [[nodiscard]] bool isSettled() const;

    // A horizontal drag; ignored while deleting.
    void dragStart();
    void dragUpdate(qreal dx);
    // velocity: px/s when known (negative to the left).
    void dragEnd(std::optional<qreal> velocity);
    void dragCancel();

    // A click on the row: closes an open row (true) and swallows it while deleting (true); false when the row's
    // content should take it.
    bool rowClicked();
    // A click on the uncovered action.
    QCoro::Task<void> activateDelete();

Q_SIGNALS:
    // The shown offset or the busy state changed: repaint.
    void changed();

private:
    void settle();
    void setShown(qreal offset);

    Callbacks m_callbacks;
    bool m_open = false;
    bool m_deleting = false;
    std::optional<qreal> m_dragOffset;
    qreal m_shown = 0;
    QVariantAnimation *m_animation = nullptr;
};
