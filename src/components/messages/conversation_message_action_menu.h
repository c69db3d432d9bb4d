#pragma once

#include "components/common/nuvo_overlay.h"
#include "viewmodels/messages/conversation_message_action.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QStringList>

class QFrame;

// Where the message menu goes, in the host window's coordinates: as many columns as fit between the 12-px margins
// (at least one, at most one per action), each 58 px or as wide as the longest label needs, rows of 58 px filled
// in order; centred on the pointer
// horizontally and kept inside the margins; above the pointer unless that reaches into the top margin, then
// below it.
struct ConversationMessageActionMenuGeometry final {
    int columns = 0;
    int rows = 0;
    QRect panel;

    [[nodiscard]] static ConversationMessageActionMenuGeometry place(
        int actionCount, QPointF pointer, int windowWidth, int topInset = 0, int cellWidth = 0);
    // The column width that shows every label whole in the menu's label font: at least the 58-px cell.
    [[nodiscard]] static int cellWidthFor(const QStringList &labels);
};

// The floating menu over a transparent barrier ("关闭消息操作菜单"); resolves with the clicked cell's index,
// or none when the barrier or Escape closed it. Use ConversationMessageActionMenuPresenter.
class ConversationMessageActionMenu final : public NuvoOverlay {
    Q_OBJECT

public:
    // The pointer is the global position of the click that opened the menu.
    ConversationMessageActionMenu(QWidget *anchor, const QList<ConversationMessageAction> &actions, QPoint pointer);

    [[nodiscard]] QFrame *panel() const { return m_panel; }
    [[nodiscard]] const ConversationMessageActionMenuGeometry &geometryNow() const { return m_geometry; }

protected:
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    QPoint m_pointer; // in the host's coordinates, taken once
    int m_count = 0;
    ConversationMessageActionMenuGeometry m_geometry;
    QFrame *m_panel = nullptr;
};
