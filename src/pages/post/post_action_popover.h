#pragma once

#include "components/common/nuvo_overlay.h"
#include "viewmodels/post/post_detail_page_state.h"

#include <QList>
#include <QRect>

class QFrame;
class QScrollArea;

// The card of the post's further actions ("post-action-popover"), 172 px wide, below the "更多" button and
// right-aligned with it, over a black barrier at 32 %; resolves with the chosen row's index.
class PostActionPopover final : public NuvoOverlay {
    Q_OBJECT

public:
    PostActionPopover(QWidget *anchor, const QList<PostDetailActionItem> &items);

    // Where the card goes: its top 4 px below the button (56 + 4 below the top inset without one), its right
    // edge as far from the window's as the button's, kept between 12 and width - 184; at most as tall as the
    // window allows above the bottom inset less 12 (never below 0).
    [[nodiscard]] static QRect cardRect(const QRect &button, const QSize &window, int rows, int topInset = 0,
        int bottomInset = 0);

    [[nodiscard]] QFrame *card() const { return m_card; }

protected:
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    QRect m_button;
    int m_rows = 0;
    QFrame *m_card = nullptr;
    QScrollArea *m_scroll = nullptr;
};
