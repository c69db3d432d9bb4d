#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "viewmodels/messages/group_pinned_list_choice.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The sheet that lists a group's pinned messages as they were when it opened: each row shows the preview (two
// lines at most) and the sender's name; clicking a row goes to that message. Pin managers also get a close button
// per row that unpins it and "取消全部置顶" in the header. Any choice closes the sheet first.
class GroupPinnedMessageListSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    static inline const QString kUnpinAll = QStringLiteral("取消全部置顶");
    static inline const QString kUnpin = QStringLiteral("取消置顶");

    // senderName: the name shown under a pin, or empty to leave the line out.
    using SenderName = std::function<QString(const GroupPinnedMessage &)>;

    GroupPinnedMessageListSheet(QWidget *anchor, GroupMessagePinState pins, bool mayManage, SenderName senderName);

    // Shows the sheet and resolves with the reader's choice once it closed; none when dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<GroupPinnedListChoice>> choose(
        QWidget *anchor, GroupMessagePinState pins, bool mayManage, SenderName senderName);

    // The result the sheet closes with for a choice, and back.
    [[nodiscard]] static int resultFor(GroupPinnedListChoice::Action action, int row);
    [[nodiscard]] static std::optional<GroupPinnedListChoice> choiceFor(
        const GroupMessagePinState &pins, std::optional<int> result);

private:
    QWidget *buildHeader(bool mayManage);
};
