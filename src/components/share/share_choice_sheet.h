#pragma once

#include "components/common/nuvo_overlay.h"
#include "models/share/share_capabilities.h"

#include <QList>
#include <QString>

class QAbstractButton;
class QGridLayout;
class QVBoxLayout;

// The choices of the share sheet, in the order they are laid out.
enum class ShareChoice { chat, link, poster, copy };

// The share sheet: a handle, the title, sending to chats as a full-width row, then WeChat, the poster and
// copying as half-width tiles; each only while its capability is on. At most 560 wide, centred on the bottom
// edge, at most 85 % of the window high and scrollable. A tile closes the sheet with int(ShareChoice).
class ShareChoiceSheet final : public NuvoOverlay {
    Q_OBJECT

public:
    ShareChoiceSheet(QWidget *anchor, const QString &title, const ShareCapabilities &capabilities);

    // The tiles follow the capabilities while the sheet is open.
    void setCapabilities(const ShareCapabilities &capabilities);
    // The tile of a choice ("share-choice-<name>"), or null while it is hidden.
    [[nodiscard]] QAbstractButton *tile(ShareChoice choice) const;

    [[nodiscard]] static QString choiceName(ShareChoice choice);
    [[nodiscard]] static QString choiceText(ShareChoice choice);

protected:
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    void rebuildTiles();

    ShareCapabilities m_capabilities;
    QWidget *m_sheet = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_tiles = nullptr;
    QList<QAbstractButton *> m_tileButtons;
};
