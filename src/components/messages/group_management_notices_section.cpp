/*
 * Renders the block of management notices from a state value. Each setState builds a complete new
 * content widget and swaps it for the former one, so no child is updated in place. The rows go to
 * a GroupManagementNoticeList, whose mark requests are passed on unchanged, while the paging and
 * the retry button both emit loadMoreRequested. The static text functions turn a notice's JSON
 * into rich text and a local time, and the list calls them while it builds its rows.
 */
#include "components/messages/group_management_notices_section.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/group_management_notice_list.h"
#include "components/messages/group_notice_card.h"
#include "components/messages/group_notice_section_header.h"
#include "components/messages/group_notice_style.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/instant.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The person's shown name: the viewer's remark by user id, else the name the notice carries (or the default).
QString managementNoticeName(const Json &notice, std::string_view nameKey, std::string_view idKey, const QString &fallback, QWidget *view)
{
    const Json *nameField = JsonRead::find(notice, nameKey);
    QString name = nameField ? Text::trim(JsonRead::lenientText(*nameField)) : QString();
    // Also covers a name of blanks only, which the trim above leaves empty.
    if (name.isEmpty())
        name = fallback;
    UserDisplayNameArgs person;
    // An id that is absent or not a whole number leaves person.userId at its default, and the name
    // from the notice is passed along in either case.
    if (const Json *id = JsonRead::find(notice, idKey))
        if (const std::optional<qint64> parsed = Text::parseDecimalInt(JsonRead::textForm(*id)))
            person.userId = *parsed;
    const QString shown = view ? UserDisplayNameContext::userName(view, name, person) : name;
    // Escaped after the lookup, so a remark is covered as well as the notice's own name: the
    // result is set as HTML, and a name with an angle bracket has to show as typed.
    return QStringLiteral("<b>%1</b>").arg(shown.toHtmlEscaped());
}

// Inserts the text without escaping it, so pass fixed wording here and never a name.
QString managementNoticeMarked(const QString &text)
{
    return QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(GroupNoticeStyle::standard().accent.name(), text);
}

// The button is returned without a parent; adding it to a layout that belongs to a widget hands
// over the ownership.
QPushButton *managementNoticeTextButton(const QString &text, const QString &name)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(style.body.font);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 6px; }"
                                         " QPushButton:disabled { color: %2; }")
                              .arg(style.accent.name(), style.muted.name()));
    return button;
}

} // namespace

// Creates only the heading. The content below it appears with the first setState.
GroupManagementNoticesSection::GroupManagementNoticesSection(QWidget *parent)
    : QWidget(parent)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, style.sectionBottomGap);
    m_outer->setSpacing(style.headerBottomGap);
    m_outer->addWidget(new GroupNoticeSectionHeader(QStringLiteral("管理变更")));
}

// The action picks the sentence, and the word order differs with it: "admin" with 甲 and 乙 reads
// 甲将乙设为管理员, while "member" says that 甲 took the administrator role from 乙.
QString GroupManagementNoticesSection::noticeSpan(const Json &notice, QWidget *view)
{
    const QString operatorName = managementNoticeName(notice, "operator_name", "operator_user_id", QStringLiteral("群主"), view);
    const QString targetName = managementNoticeName(notice, "target_name", "target_user_id", QStringLiteral("群成员"), view);
    const QString action = JsonRead::lenientText(notice, "action");
    if (action == QLatin1String("transfer"))
        return operatorName + QStringLiteral("将") + managementNoticeMarked(QStringLiteral("群主转让")) + QStringLiteral("给了") + targetName;
    if (action == QLatin1String("admin"))
        return operatorName + QStringLiteral("将") + targetName + managementNoticeMarked(QStringLiteral("设为管理员"));
    if (action == QLatin1String("member"))
        return operatorName + managementNoticeMarked(QStringLiteral("取消了")) + targetName + QStringLiteral("的")
            + managementNoticeMarked(QStringLiteral("管理员身份"));
    // Any other action gets a neutral sentence without names, so an unfamiliar kind of notice
    // still shows a row.
    return QStringLiteral("群管理身份已更新");
}

QString GroupManagementNoticesSection::formatTime(const Json &notice)
{
    const Json *value = JsonRead::find(notice, "occurred_at");
    if (!value)
        return {};
    const std::optional<Instant> time = Instant::parseIso(JsonRead::lenientText(*value));
    // The conversion can change the day: 16:30 UTC shows as 00:30 of the next day at UTC+8.
    return time ? time->toLocalDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QString();
}

void GroupManagementNoticesSection::setState(const GroupManagementNoticesState &state)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    // Filled completely before the former content is removed at the end.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.cardGap);
    // Independent of the branches below, so notices already loaded stay visible during loading or
    // after a failure.
    if (!state.items.isEmpty()) {
        auto *card = new GroupNoticeCard;
        card->setObjectName(QStringLiteral("group_management_notice_card"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        auto *list = new GroupManagementNoticeList;
        list->setNotices(state.items, state.marking);
        connect(list, &GroupManagementNoticeList::markReadRequested, this, &GroupManagementNoticesSection::markReadRequested);
        rows->addWidget(list);
        column->addWidget(card);
    }
    // At most one of these follows the card, and the order decides: loading hides a failure, and a
    // failure hides the button for more. With no items and loading set, only the spinner shows;
    // the empty card needs all three flags to be off. Three items with nothing more to load show
    // the card alone.
    if (state.loading) {
        column->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.accent), 0, Qt::AlignHCenter);
    } else if (state.failed) {
        QPushButton *retry = managementNoticeTextButton(QStringLiteral("加载失败，点击重试"), QStringLiteral("group_management_notice_retry"));
        // A retry sends the same request as loading more, so the receiver needs no separate case
        // for it.
        connect(retry, &QPushButton::clicked, this, &GroupManagementNoticesSection::loadMoreRequested);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else if (state.hasMore) {
        QPushButton *more = managementNoticeTextButton(QStringLiteral("加载更多"), QStringLiteral("group_management_notice_more"));
        connect(more, &QPushButton::clicked, this, &GroupManagementNoticesSection::loadMoreRequested);
        column->addWidget(more, 0, Qt::AlignHCenter);
    } else if (state.items.isEmpty()) {
        auto *card = new GroupNoticeCard;
        card->setObjectName(QStringLiteral("group_management_notice_empty"));
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(0, 0, 0, 0);
        auto *text = new NuvoLabel(QStringLiteral("暂无管理变更通知"));
        text->setAlignment(Qt::AlignCenter);
        text->setFont(style.body.font);
        text->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(style.muted.name()));
        inner->addWidget(text);
        column->addWidget(card);
    }
    // Null on the first call, when there is nothing to replace.
    if (m_content) {
        // Out of the tree at once, deleted once the event that changed the state is over.
        m_outer->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = content;
    // Adding it to the layout makes this section its parent and owner.
    m_outer->addWidget(content);
}
