/*
 * Shows a titled card with a state line, a retry button and one clickable tile per group. The
 * constructor builds the fixed parts once; setContent then updates the line and the button on each
 * call, but rebuilds the tiles only when the list of groups differs from the one shown. The card
 * loads nothing itself: taps leave it as groupClicked or retryRequested, and the owner answers
 * with new content.
 */
#include "components/messages/chat_group_sources_card.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/theme/nuvo_css.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

ChatGroupSourcesCard::ChatGroupSourcesCard(const QString &name, const QString &tileName, QWidget *parent)
    : QWidget(parent)
    , m_tileName(tileName)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    style.makeCard(this, name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    QLabel *title = GroupInviteePickerStyle::label(style.cardTitle, name + QStringLiteral("_title"), this);
    title->setText(QStringLiteral("从群聊中添加"));
    column->addWidget(title);
    m_state = GroupInviteePickerStyle::label(style.note, name + QStringLiteral("_state"), this);
    column->addWidget(m_state);
    m_retry = new QPushButton(QStringLiteral("重试"), this);
    m_retry->setObjectName(name + QStringLiteral("_retry"));
    connect(m_retry, &QPushButton::clicked, this, &ChatGroupSourcesCard::retryRequested);
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    // m_shown is still false here, so this first call runs to the end: it hides the state line and
    // the retry button and records the empty list as shown.
    setContent({});
}

void ChatGroupSourcesCard::setContent(const ChatGroupSourcesContent &content)
{
    m_state->setText(content.state);
    m_state->setVisible(!content.state.isEmpty());
    m_retry->setVisible(content.retry);
    // The tiles stay while the groups do: a tap in flight keeps its button.
    const auto sameGroups = [](const QList<ChatGroupSourceTile> &a, const QList<ChatGroupSourceTile> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
            return x.id == y.id && x.name == y.name && x.count == y.count;
        });
    };
    // Order counts in the comparison, and one count going from "4人" to "5人" rebuilds all tiles. On
    // this early return m_content keeps its older state and retry, so only its groups may be
    // relied on.
    if (m_shown && sameGroups(content.groups, m_content.groups))
        return;
    m_shown = true;
    m_content = content;
    // takeAt gives up the layout item but leaves its widget alive, so both are deleted; the tile
    // takes its inner row and labels with it.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    for (const ChatGroupSourceTile &group : content.groups) {
        auto *tile = new QPushButton(this);
        tile->setObjectName(m_tileName.arg(group.id));
        tile->setFlat(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // The id is copied for the lambda, because group refers into the caller's content and the
        // tap comes long after this call.
        const qint64 id = group.id;
        connect(tile, &QPushButton::clicked, this, [this, id] { Q_EMIT groupClicked(id); });
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, style.rowPadding.top(), 0, style.rowPadding.bottom());
        QLabel *name = GroupInviteePickerStyle::label(style.name, objectName() + QStringLiteral("_source_name"), tile);
        name->setWordWrap(false);
        name->setText(group.name);
        row->addWidget(name, 1);
        QLabel *members = GroupInviteePickerStyle::label(style.note, objectName() + QStringLiteral("_source_count"), tile);
        members->setWordWrap(false);
        members->setText(group.count);
        row->addWidget(members);
        auto *chevron = new NuvoLabel(tile);
        chevron->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, style.chevron, style.chevronSize)
                               .pixmap(style.chevronSize, style.chevronSize));
        row->addWidget(chevron);
        // The labels cover most of the button, so they let the mouse through and the tap reaches
        // the tile itself.
        for (QWidget *inside : { static_cast<QWidget *>(name), static_cast<QWidget *>(members), static_cast<QWidget *>(chevron) })
            inside->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button works out its size hint from its own text and icon, not from a layout
        // placed inside it; without this minimum the row could be squeezed.
        tile->setMinimumHeight(row->sizeHint().height());
        m_rows->addWidget(tile);
    }
}
