/*
 * Shows the state of a mention search as one page of a stack: spinner, empty notice, error with
 * retry, or a scrolling list of candidates. setSearchState() drives it all: it picks the page,
 * rebuilds or clears the rows, fixes the height and shows or hides the panel. A click on a row
 * runs a callback that emits candidateSelected() with that member. The name resolver is read while
 * rows are built, so setting it does not rename rows already on show.
 */
#include "components/messages/conversation_mention_panel.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_elided_label.h"
#include "components/messages/conversation_composer_style.h"
#include "viewmodels/messages/conversation_mention_search.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One candidate row; a click selects the member.
class MentionCandidateRow final : public QWidget {
public:
    MentionCandidateRow(const QString &name, const ChatGroupMember &member, std::function<void()> onClick, QWidget *parent)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        const ConversationComposerStyle &style = ConversationComposerStyle::standard();
        setObjectName(QStringLiteral("im_mention_candidate_%1").arg(member.userId));
        setFixedHeight(style.mentionRowHeight);
        setCursor(Qt::PointingHandCursor);
        // With this attribute Qt repaints the row when the pointer enters or leaves, which lets
        // paintEvent() decide on the highlight from underMouse() alone.
        setAttribute(Qt::WA_Hover);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 12, 0);
        layout->setSpacing(10);
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        // Twice the shown size, so that the image has enough pixels for a display with a ratio of
        // 2.
        options.cacheWidth = style.mentionAvatarSize * 2;
        options.cacheHeight = style.mentionAvatarSize * 2;
        auto *avatar = new NuvoNetworkImage(options, this);
        avatar->setFixedSize(style.mentionAvatarSize, style.mentionAvatarSize);
        // The ellipse on a square widget cuts the avatar to a circle.
        avatar->setMask(QRegion(0, 0, style.mentionAvatarSize, style.mentionAvatarSize, QRegion::Ellipse));
        avatar->setUrl(member.avatarUrl);
        layout->addWidget(avatar);
        auto *label = new NuvoElidedLabel(this);
        label->setStyleSheet(style.mentionName.styleSheet());
        label->setFullText(name);
        // The stretch gives the name all the spare width, which pushes a badge to the right edge.
        layout->addWidget(label, 1);
        // A role other than these two exact strings leaves the text empty, and the row then gets
        // no badge.
        const QString role = member.role == QLatin1String("owner") ? QStringLiteral("群主")
            : member.role == QLatin1String("admin")                 ? QStringLiteral("管理员")
                                                                    : QString();
        if (!role.isEmpty()) {
            auto *badge = new NuvoLabel(role, this);
            badge->setStyleSheet(style.mentionRole.styleSheet());
            layout->addWidget(badge);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), ConversationComposerStyle::standard().mentionHover);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row does not count, so a press can be cancelled by dragging away.
        // An empty callback is skipped, as calling it would throw.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// Centres the content horizontally between two equal stretches. Adding it to the layout makes the
// new page its parent, whatever parent it was created with.
QWidget *mentionStatusPage(QWidget *parent, QWidget *content)
{
    auto *page = new QWidget(parent);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addStretch(1);
    layout->addWidget(content);
    layout->addStretch(1);
    return page;
}

} // namespace

ConversationMentionPanel::ConversationMentionPanel(QWidget *parent)
    : QFrame(parent)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setObjectName(QStringLiteral("im_mention_panel"));
    // Selecting by object name keeps these rules off the other children; the child selector
    // reaches the scroll area's viewport. The first arg() fills both places marked %1.
    setStyleSheet(QStringLiteral("#im_mention_panel { background: %1; border-radius: %2px; }"
                                 " #im_mention_list, #im_mention_candidates, #im_mention_candidates > QWidget"
                                 " { background: %1; border: none; }")
                      .arg(nuvoCssColor(style.mentionSurface))
                      .arg(style.mentionRadius));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(style.mentionShadowBlur);
    shadow->setOffset(0, 2);
    shadow->setColor(style.mentionShadow);
    setGraphicsEffect(shadow);
    // This limit lasts until the first setFixedHeight(), which replaces it; setSearchState()
    // therefore applies the cap again for the list.
    setMaximumHeight(style.mentionMaxHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_spinnerPage = mentionStatusPage(m_stack, new NuvoSpinner(20, 2, style.mentionHighlightText, this));
    auto *empty = new NuvoLabel(QStringLiteral("没有匹配的群成员"), this);
    empty->setStyleSheet(style.mentionStatus.styleSheet());
    m_emptyPage = mentionStatusPage(m_stack, empty);
    auto *errorBox = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    auto *errorText = new NuvoLabel(QStringLiteral("成员加载失败"), errorBox);
    errorText->setStyleSheet(style.mentionStatus.styleSheet());
    auto *retry = new QPushButton(QStringLiteral("重试"), errorBox);
    NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
    connect(retry, &QPushButton::clicked, this, &ConversationMentionPanel::retryRequested);
    errorLayout->addWidget(errorText);
    errorLayout->addWidget(retry);
    m_errorPage = mentionStatusPage(m_stack, errorBox);
    for (QWidget *page : { m_spinnerPage, m_emptyPage, m_errorPage })
        page->setFixedHeight(style.mentionStatusHeight);

    m_listPage = new QScrollArea(m_stack);
    m_listPage->setObjectName(QStringLiteral("im_mention_candidates"));
    m_listPage->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so with the horizontal bar off long names are
    // shortened instead of running out of reach.
    m_listPage->setWidgetResizable(true);
    m_listPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(m_listPage);
    m_list->setObjectName(QStringLiteral("im_mention_list"));
    m_list->setAttribute(Qt::WA_StyledBackground);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_listPage->setWidget(m_list);
    for (QWidget *page : { m_spinnerPage, m_emptyPage, m_errorPage, static_cast<QWidget *>(m_listPage) })
        m_stack->addWidget(page);
    // The panel stays hidden until a state with a query arrives.
    hide();
}

// Tests isHidden() and not isVisible(), so the text is also reported while a parent window is not
// on screen. The spinner and list pages have no status text.
QString ConversationMentionPanel::statusText() const
{
    if (isHidden())
        return QString();
    if (m_stack->currentWidget() == m_emptyPage)
        return QStringLiteral("没有匹配的群成员");
    if (m_stack->currentWidget() == m_errorPage)
        return QStringLiteral("成员加载失败");
    return QString();
}

void ConversationMentionPanel::setSearchState(const ConversationMentionSearchState &state)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    // Closing the query also drops the rows, so candidateCount() is 0 while the panel is hidden.
    if (!state.query) {
        clearRows();
        hide();
        return;
    }
    QWidget *page = nullptr;
    // Candidates win over the other flags: a list stays up during a further load or after an
    // error. With no candidates, loading comes first, then the error, and the empty notice is left
    // for a finished search without one.
    if (state.loading && state.candidates.isEmpty())
        page = m_spinnerPage;
    else if (!state.error || !state.candidates.isEmpty())
        page = state.candidates.isEmpty() ? m_emptyPage : m_listPage;
    else
        page = m_errorPage;
    if (page == m_listPage) {
        showRows(state.candidates);
        const int dividers = int(state.candidates.size()) - 1;
        // Three candidates need three row heights plus 2 pixels of dividers. This page is chosen
        // only for a non-empty list, so dividers is at least 0; past the cap the list scrolls.
        setFixedHeight(std::min(style.mentionMaxHeight, int(state.candidates.size()) * style.mentionRowHeight + dividers));
    } else {
        clearRows();
        setFixedHeight(style.mentionStatusHeight);
    }
    m_stack->setCurrentWidget(page);
    show();
    // Keeps the panel above siblings that it overlaps.
    raise();
}

void ConversationMentionPanel::clearRows()
{
    // Deletion is deferred because a row may still be inside its mouse handler: its click emits
    // candidateSelected(), and a receiver may set a new state and so end up here.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    m_candidateCount = 0;
    // takeAt() passes ownership of the item to the caller. Deleting it frees the layout entry and
    // not the widget, and this loop also removes the trailing stretch, which m_rows does not hold.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
}

void ConversationMentionPanel::showRows(const QList<ChatGroupMember> &candidates)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    clearRows();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const ChatGroupMember &member = candidates[i];
        // A divider goes before each row but the first, so the count matches the height worked out
        // in setSearchState().
        if (i > 0) {
            auto *divider = new QFrame(m_list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(style.mentionDivider)));
            m_listLayout->addWidget(divider);
            m_rows.append(divider);
        }
        const QString name = m_nameResolver ? m_nameResolver(member) : member.nickname;
        // The lambda copies the member, since the candidate list may be gone by the time of the
        // click.
        auto *row = new MentionCandidateRow(name, member, [this, member] { Q_EMIT candidateSelected(member); }, m_list);
        m_listLayout->addWidget(row);
        m_rows.append(row);
        // Counted apart from m_rows, which holds dividers as well: three candidates make five
        // entries there.
        ++m_candidateCount;
    }
    // Takes up leftover height, so the rows stay packed at the top.
    m_listLayout->addStretch(1);
}
