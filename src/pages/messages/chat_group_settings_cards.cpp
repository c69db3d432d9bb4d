// The four cards of the group settings page and their rows.
#include "pages/messages/chat_group_settings_page.h"

#include "async/fire_and_forget.h"
#include "components/chat/chat_group_number_rows.h"
#include "components/chat/group_composite_avatar.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/painted_avatars.h"
#include "components/messages/group_member_preview.h"
#include "components/messages/group_settings_style.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "constants/theme/nuvo_theme.h"
#include "models/chat/chat_group_summary.h"
#include "viewmodels/messages/chat_group_settings_admin_holder.h"
#include "viewmodels/messages/chat_group_settings_switches_holder.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Set on a row that draws its own divider below it.
constexpr const char *kEndsWithDivider = "chatGroupSettingsEndsWithDivider";

// A white card with a light border and rounded corners around its rows, a hairline between them.
QWidget *chatGroupSettingsCard(const QList<QWidget *> &rows, const QString &name)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    auto *card = new QFrame;
    card->setObjectName(name);
    // The object name serves as the id selector, so the border and rounding apply to this frame
    // alone and not to frames inside the rows. The first arg call fills %1 to %3 with strings; the
    // second then fills the remaining %4 with the radius.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                            .arg(name, s.card.name(), s.cardBorder.name())
                            .arg(s.cardRadius));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(1, 4, 1, 4);
    column->setSpacing(0);
    // Each hairline is laid above its row rather than below the previous one, so neither the first
    // nor the last row gets an outer line. A previous row flagged with kEndsWithDivider suppresses
    // it: for rows A, numbers, B there is a line between A and numbers, but the card adds none
    // between numbers and B.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0 && !rows.at(i - 1)->property(kEndsWithDivider).toBool()) {
            auto *line = new QWidget(card);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(s.cardBorder.name()));
            auto *indent = new QHBoxLayout;
            // Only the left side is inset, so the hairline starts level with the row text and runs
            // to the card's right edge.
            indent->setContentsMargins(s.pageInset, 0, 0, 0);
            indent->addWidget(line);
            column->addLayout(indent);
        }
        // The rows arrive without a parent. Adding them to this layout makes them children of the
        // card, which then deletes them with itself.
        column->addWidget(rows.at(i));
    }
    return card;
}

// Builds one title/value row. Whether it can be tapped and whether it is enabled are separate: an
// empty onTap removes the chevron, while enabled is passed on unchanged. A read-only row can
// therefore stay enabled and merely lack an action.
MineSettingRow *chatGroupValueRow(const QString &title, const QString &value, std::function<void()> onTap, bool enabled,
    const QString &key, QWidget *trailing = nullptr, bool busy = false)
{
    MineSettingRowOptions options;
    options.title = title;
    options.value = value;
    options.onTap = std::move(onTap);
    options.enabled = enabled;
    // Tests options.onTap, not the parameter, because the parameter has already been moved from
    // two lines above.
    options.showChevron = bool(options.onTap);
    options.trailing = trailing;
    options.busy = busy;
    options.key = key;
    options.horizontalInset = GroupSettingsStyle::standard().pageInset;
    return new MineSettingRow(options);
}

// The group's composite picture, painted from its avatar address and the members shown.
class ChatGroupSettingsAvatar final : public QWidget {
public:
    // Keeps its own copy of the content, so a later change of the group state does not reach this
    // widget; a new picture needs a new widget.
    explicit ChatGroupSettingsAvatar(GroupCompositeAvatar::Content content)
        : m_content(std::move(content))
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        setFixedSize(s.groupAvatar, s.groupAvatar);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        // The loader is looked up on painting rather than in the constructor, because the widget
        // is created without a parent and only later placed in a row. As long as no loader is
        // bound, each paint tries again.
        if (!m_pictures.hasLoader())
            m_pictures.bind(ImageLoaderScope::loaderFor(this), this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), s.groupAvatarRadius, s.groupAvatarRadius);
        painter.setClipPath(clip);
        // A blank address or a missing loader yields a null image for that picture. The address is
        // trimmed both for the test and for the lookup, so surrounding spaces make no difference.
        GroupCompositeAvatar::paint(painter, QRectF(rect()), m_content, [this](const QString &address, QSize size) {
            return address.trimmed().isEmpty() || !m_pictures.hasLoader() ? QImage() : m_pictures.picture(address.trimmed(), size);
        });
    }

private:
    GroupCompositeAvatar::Content m_content;
    PaintedAvatars m_pictures;
};

// A small QR mark in place of a value: three finder squares and a few modules.
class ChatGroupQrGlyph final : public QWidget {
public:
    ChatGroupQrGlyph()
    {
        const int size = GroupSettingsStyle::standard().qrIcon;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        QPainter painter(this);
        // The mark is drawn on a 7 by 7 grid. Finder squares are 3 units wide and start at 0 or 4,
        // which leaves a one-unit gap between them and ends exactly at the edge. At a width of 21,
        // a unit is 3 pixels and a finder 9.
        const qreal unit = width() / 7.0;
        // Three squares are painted over each other, so their order matters: the ink block, a
        // white square inset by 0.75 units, then a one-unit ink centre. This leaves an outer ring
        // 0.75 units thick and a white gap of 0.25 units around the centre.
        const auto finder = [&](qreal x, qreal y) {
            painter.fillRect(QRectF(x, y, unit * 3, unit * 3), s.ink);
            painter.fillRect(QRectF(x + unit * 0.75, y + unit * 0.75, unit * 1.5, unit * 1.5), Qt::white);
            painter.fillRect(QRectF(x + unit, y + unit, unit, unit), s.ink);
        };
        finder(0, 0);
        finder(unit * 4, 0);
        finder(0, unit * 4);
        // Three loose modules fill the quarter without a finder, at grid cells (4,4), (6,5) and
        // (5,6). They are fixed decoration and carry no group data.
        painter.fillRect(QRectF(unit * 4, unit * 4, unit, unit), s.ink);
        painter.fillRect(QRectF(unit * 6, unit * 5, unit, unit), s.ink);
        painter.fillRect(QRectF(unit * 5, unit * 6, unit, unit), s.ink);
    }
};

} // namespace

// Needs state.detail to be set, since it is dereferenced without a check. The member count comes
// from the detail and the tiles from the preview members, so the two numbers need not agree.
QWidget *ChatGroupSettingsPage::buildMembersCard(const ChatGroupSettingsState &state)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    QList<GroupMemberTile> tiles;
    for (const ChatGroupMember &member : state.previewMembers()) {
        const ChatGroupMember shown = member;
        tiles.append(GroupMemberTile { member.userId, memberName(member, member.nickname), member.avatarUrl });
    }
    auto *preview = new GroupMemberPreview(state.detail->memberCount, tiles, state.mayInvite(), state.isActive());
    connect(preview, &GroupMemberPreview::memberTapped, this, [this](qint64 userId) { openMemberProfile(userId); });
    connect(preview, &GroupMemberPreview::inviteTapped, this, [this] { invite(); });
    connect(preview, &GroupMemberPreview::viewAllTapped, this, [this] { showAllMembers(); });
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    // The card gives its rows no page inset of their own. Value and switch rows bring it through
    // horizontalInset, so the preview gets it from this box.
    column->setContentsMargins(s.pageInset, s.cardPadding, s.pageInset, s.cardPadding);
    column->addWidget(preview);
    return chatGroupSettingsCard({ box }, QStringLiteral("chat_group_settings_members_card"));
}

// Needs both state.detail and state.preference. The viewer's role decides what each row can do:
// the owner edits name, picture and admins and can transfer the group; a manager edits the notice
// and opens management and the QR code; the remark is open to every viewer. Rows without the right
// mostly stay visible as plain values.
QWidget *ChatGroupSettingsPage::buildProfileCard(const ChatGroupSettingsState &state)
{
    const ChatGroupDetail &detail = *state.detail;
    const bool owner = state.isOwner();
    const bool manager = state.isManager();
    // The pending flag comes from the administration holder, not from the state passed in. It
    // blocks the admin row, takes the action off the transfer row and adds the governance row
    // further down.
    const bool pending = m_viewModel->administration().governancePending();
    QList<QWidget *> rows;
    rows.append(chatGroupValueRow(QStringLiteral("群名称"), detail.name, owner ? std::function<void()>([this] { editName(); }) : nullptr,
        true, QStringLiteral("chat_group_settings_name")));
    // Asks for the rows first, so that a group with none to show gets no empty block, which would
    // also suppress the card's hairline.
    if (!ChatGroupNumberRows::rowsFor(detail.groupCode, detail.groupHandle).isEmpty()) {
        // The rows draw their own divider after each one, the last included: the card adds none after them.
        auto *numbers = new QWidget;
        numbers->setObjectName(QStringLiteral("chat_group_settings_numbers"));
        numbers->setProperty(kEndsWithDivider, true);
        auto *inset = new QVBoxLayout(numbers);
        inset->setContentsMargins(GroupSettingsStyle::standard().pageInset, 0, GroupSettingsStyle::standard().pageInset, 0);
        inset->addWidget(new ChatGroupNumberRows(detail.groupCode, detail.groupHandle, true, true, numbers));
        rows.append(numbers);
    }

    GroupCompositeAvatar::Content avatar;
    avatar.imageUrl = detail.avatarUrl;
    // Caps the list at what the composite can show; a shorter list is taken whole.
    for (const ChatGroupMember &member : state.previewMembers().mid(0, GroupCompositeAvatar::kMaxMembers))
        avatar.members.append(ChatGroupAvatarMember { member.userId, member.nickname, member.avatarUrl });
    // Being busy matters only to the owner, whose row is then disabled and marked busy. For others
    // the row stays enabled but has no action, so their view does not change while a request runs.
    rows.append(chatGroupValueRow(QStringLiteral("群头像"), {}, owner ? std::function<void()>([this] { changeAvatar(); }) : nullptr,
        !owner || !state.busy, QStringLiteral("chat_group_settings_avatar"), new ChatGroupSettingsAvatar(avatar),
        owner && state.busy));
    rows.append(chatGroupValueRow(QStringLiteral("群公告"),
        detail.pinnedNotice.isEmpty() ? QStringLiteral("暂未发布群公告") : detail.pinnedNotice,
        manager ? std::function<void()>([this] { editNotice(); }) : nullptr, true, QStringLiteral("chat_group_settings_notice")));
    // There may be no owner among the loaded members; the row then shows the role word in place of
    // a name.
    const std::optional<ChatGroupMember> firstOwner = state.firstOwner();
    rows.append(chatGroupValueRow(QStringLiteral("群主"),
        firstOwner ? memberName(*firstOwner, QStringLiteral("群主")) : QStringLiteral("群主"), nullptr, false,
        QStringLiteral("chat_group_settings_owner")));

    const QList<ChatGroupMember> admins = state.admins();
    QWidget *adminAvatars = nullptr;
    if (!admins.isEmpty()) {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        adminAvatars = new QWidget;
        // At least 1 because the list is not empty here, and at most 3. The explicit template type
        // is needed because the literal is an int and size() is a qsizetype.
        const int shown = int(std::min<qsizetype>(3, admins.size()));
        // One full avatar plus one step for each further one. With an avatar of 24 and a step of
        // 16, three pictures would need 24 + 2 * 16 = 56.
        adminAvatars->setFixedSize(s.smallAvatar + (shown - 1) * s.smallAvatarStep, s.smallAvatar);
        for (int i = 0; i < shown; ++i) {
            // Later children stack above earlier ones, so where the pictures overlap, the next
            // admin covers the edge of the previous one.
            QWidget *picture = makeGroupMemberAvatar(admins.at(i).avatarUrl, s.smallAvatar / 2, adminAvatars);
            picture->move(i * s.smallAvatarStep, 0);
        }
    }
    const bool adminEditable = owner && !pending;
    // The text stands in only when there are no admins; otherwise the pictures take the value's
    // place. The owner keeps the callback, and thus the chevron, even while busy or pending, when
    // the row is merely disabled.
    rows.append(chatGroupValueRow(QStringLiteral("群管理员"), admins.isEmpty() ? QStringLiteral("暂无") : QString(),
        owner ? std::function<void()>([this] { editAdmins(); }) : nullptr, adminEditable && !state.busy,
        QStringLiteral("chat_group_settings_admins"), adminAvatars, owner && (state.busy || pending)));
    // While a governance change is pending, the row stays but has no callback, so it also loses
    // its chevron. Being busy only disables it.
    if (owner)
        rows.append(chatGroupValueRow(QStringLiteral("转让群主"), {}, pending ? nullptr : std::function<void()>([this] { transferOwner(); }),
            !state.busy, QStringLiteral("chat_group_settings_transfer")));
    // Shown to every role while a change is pending. Both texts lead to the same resumeGovernance
    // call; only the wording depends on needsAttention.
    if (pending)
        rows.append(chatGroupValueRow(QStringLiteral("群管理变更"),
            m_viewModel->administration().needsAttention() ? QStringLiteral("同步未完成，点击重试") : QStringLiteral("同步中，点击刷新"),
            [this] { resumeGovernance(); }, !state.busy, QStringLiteral("chat_group_settings_governance")));
    if (manager)
        rows.append(chatGroupValueRow(QStringLiteral("群管理"), {}, [this] { openManagement(); }, !state.busy,
            QStringLiteral("chat_group_settings_management")));
    // A manager gets the glyph and the action. Other viewers get a text naming who may create the
    // code, with neither glyph nor chevron.
    rows.append(chatGroupValueRow(QStringLiteral("群二维码"), manager ? QString() : QStringLiteral("仅群主或群管可生成"),
        manager ? std::function<void()>([this] { showInviteCode(); }) : nullptr, true, QStringLiteral("chat_group_settings_qr"),
        manager ? new ChatGroupQrGlyph : nullptr));
    rows.append(chatGroupValueRow(QStringLiteral("群备注"), state.preference->conversationRemark.value_or(QString()),
        [this] { editRemark(); }, true, QStringLiteral("chat_group_settings_remark")));
    return chatGroupSettingsCard(rows, QStringLiteral("chat_group_settings_profile_card"));
}

// Needs both state.detail and state.preference. The switch callbacks hold a guarded page pointer
// instead of the state, because they run long after this call has returned.
QWidget *ChatGroupSettingsPage::buildChatCard(const ChatGroupSettingsState &state)
{
    const ChatGroupDetail &detail = *state.detail;
    const bool owner = state.isOwner();
    const bool manager = state.isManager();
    // The page can be destroyed while a confirmation or request is still under way. The callbacks
    // and the coroutines they start therefore test this pointer before touching the page.
    const QPointer<ChatGroupSettingsPage> self(this);
    // Captures the state by reference, which holds only because the helper is used within this
    // call. Do not store it or call it from a callback.
    const auto switchRow = [&state](const QString &title, bool value, const QString &key, std::function<void(bool)> change,
                               bool enabled = true) {
        MineSettingSwitchRowOptions options;
        options.title = title;
        options.value = value;
        options.busy = state.busy;
        options.key = key;
        options.horizontalInset = GroupSettingsStyle::standard().pageInset;
        // While busy, or when the caller passes enabled as false, the change callback is left
        // unset, so the switch has nothing to call. Only busy is also passed to the row as such.
        if (!state.busy && enabled)
            options.onChanged = std::move(change);
        return new MineSettingSwitchRow(options);
    };
    QList<QWidget *> rows;
    if (owner && manager) {
        rows.append(switchRow(QStringLiteral("允许通过群号找到本群"), detail.searchByCodeEnabled,
            QStringLiteral("chat_group_settings_discovery"), [self](bool next) {
                if (!self)
                    return;
                // The policy is copied when the switch is flipped, so the confirmation text
                // matches the rule in force at that moment, even if the state is replaced before
                // the dialog opens.
                const QString policy = self->m_viewModel->state().detail->joinPolicy;
                // The holder receives the question as a coroutine callback and gets its answer as
                // a bool. The captures live in the callable, not in the coroutine frame, so the
                // callable has to outlive the task it returns.
                fireAndForget(self->m_viewModel->switches().setDiscovery(next, [self, policy]() -> QCoro::Task<bool> {
                    if (!self)
                        co_return false;
                    // The neutral text covers every policy other than "approval" and "open", so an
                    // unknown value makes no promise about how joining works.
                    QString text = QStringLiteral("开启后，其他用户可以通过完整群号找到本群。是否可以加入以社群详情中的当前规则为准。");
                    if (policy == u"approval")
                        text = QStringLiteral("开启后，其他用户可以通过完整群号找到本群，入群仍需审核。");
                    else if (policy == u"open")
                        text = QStringLiteral("开启后，其他用户可以通过完整群号找到本群，并在符合入群条件时直接加入，无需审核。");
                    co_return co_await self->confirm(QStringLiteral("允许通过群号找到本群？"), text, QStringLiteral("开启"), false);
                }));
            }));
        // The switch is on only when the policy is exactly "approval"; "open" and any other value
        // show as off. Unlike the discovery and read receipt switches, this one passes no
        // confirmation callback.
        rows.append(switchRow(QStringLiteral("群审核"), detail.joinPolicy == u"approval", QStringLiteral("chat_group_settings_approval"),
            [self](bool next) {
                if (self)
                    fireAndForget(self->m_viewModel->switches().setApproval(next));
            }));
    }
    // Managers get a switch, which is inactive while a governance change is pending. Everyone else
    // gets the same setting as plain text without an action.
    if (manager) {
        rows.append(switchRow(QStringLiteral("群消息已读回执"), detail.readReceiptsEnabled,
            QStringLiteral("chat_group_settings_read_receipts"),
            [self](bool next) {
                if (!self)
                    return;
                // The new value is captured as well, since the question is worded differently for
                // switching on and off. A page that is gone by then answers false, the same as a
                // refusal.
                fireAndForget(self->m_viewModel->switches().setReadReceipts(next, [self, next]() -> QCoro::Task<bool> {
                    if (!self)
                        co_return false;
                    const QString title
                        = next ? QStringLiteral("开启群消息已读回执？") : QStringLiteral("关闭群消息已读回执？");
                    co_return co_await self->confirm(title,
                        QStringLiteral(
                            "对全群新消息生效，已有消息的已读状态和成员名单不受影响。旧版本客户端可能不支持此设置。"),
                        QStringLiteral("确定"), false);
                }));
            },
            !m_viewModel->administration().governancePending()));
    } else {
        rows.append(chatGroupValueRow(QStringLiteral("群消息已读回执"),
            detail.readReceiptsEnabled ? QStringLiteral("已开启") : QStringLiteral("已关闭"), nullptr, true,
            QStringLiteral("chat_group_settings_read_receipts_value")));
    }
    // The second position of the change carries the mute value and the third the pin value. Each
    // switch leaves the other positions as nullopt, so a flip sends only its own setting.
    rows.append(switchRow(QStringLiteral("消息免打扰"), state.preference->muteNotifications, QStringLiteral("chat_group_settings_mute"),
        [self](bool next) {
            if (self)
                fireAndForget(self->m_viewModel->switches().updatePreference(ChatGroupPreferenceChange { std::nullopt, next, std::nullopt }));
        }));
    rows.append(switchRow(QStringLiteral("置顶聊天"), state.preference->pinned, QStringLiteral("chat_group_settings_pin"),
        [self](bool next) {
            if (self)
                fireAndForget(self->m_viewModel->switches().updatePreference(ChatGroupPreferenceChange { std::nullopt, std::nullopt, next }));
        }));
    // Makes a text button that is placed in the card like any other row. The retry action is
    // copied into the click handler, so it outlives this call.
    const auto retryButton = [this](const QString &text, const QString &key, std::function<void()> retry) {
        auto *button = new QPushButton(text);
        button->setObjectName(key);
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        connect(button, &QPushButton::clicked, this, [retry] { retry(); });
        return button;
    };
    // The two retry rows are independent, so none, one or both can appear. Their flags come from
    // the switches holder, not from the state passed in.
    if (m_viewModel->switches().state().pinPending)
        rows.append(retryButton(QStringLiteral("置顶设置待同步，点此重试"), QStringLiteral("chat_group_settings_pin_retry"),
            [this] { m_viewModel->switches().retryPin(); }));
    if (m_viewModel->switches().state().notificationPending)
        rows.append(retryButton(QStringLiteral("提醒设置待同步，点此重试"), QStringLiteral("chat_group_settings_notification_retry"),
            [this] { m_viewModel->switches().retryNotification(); }));
    return chatGroupSettingsCard(rows, QStringLiteral("chat_group_settings_chat_card"));
}

QWidget *ChatGroupSettingsPage::buildActionsCard(const ChatGroupSettingsState &state)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    // The style reference is used only while the button is built; the click handler copies onTap
    // and keeps nothing else from this scope.
    const auto actionRow = [this, &s](const QString &label, const QString &key, std::function<void()> onTap, bool destructive) {
        auto *button = new QPushButton(label);
        button->setObjectName(key);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(s.rowMinHeight);
        button->setFont(s.actionLabel.font);
        // The two strings fill %1 and %2, then the number fills %3. A destructive action is
        // centred in the danger colour, the others are left-aligned in ink.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: %2; border: none; padding: 0 %3px; background: transparent; }")
                                  .arg((destructive ? s.danger : s.ink).name(), destructive ? QStringLiteral("center") : QStringLiteral("left"))
                                  .arg(s.pageInset));
        connect(button, &QPushButton::clicked, this, [onTap] { onTap(); });
        return button;
    };
    // The last row is worded for the owner or for other members, but both wordings call
    // leaveOrDissolve, so that method's own choice has to agree with the isOwner test made here.
    QList<QWidget *> rows {
        actionRow(QStringLiteral("查找聊天记录"), QStringLiteral("chat_group_settings_search"), [this] { searchMessages(); }, false),
        actionRow(QStringLiteral("清空聊天记录"), QStringLiteral("chat_group_settings_clear"), [this] { clearHistory(); }, false),
        actionRow(QStringLiteral("投诉举报"), QStringLiteral("chat_group_settings_report"), [this] { report(); }, false),
        actionRow(state.isOwner() ? QStringLiteral("解散群聊") : QStringLiteral("退出群聊"), QStringLiteral("chat_group_settings_exit"),
            [this] { leaveOrDissolve(); }, true),
    };
    return chatGroupSettingsCard(rows, QStringLiteral("chat_group_settings_actions_card"));
}
