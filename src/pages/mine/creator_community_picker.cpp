/*
 * Lets the user choose one community, or all of them, from a list that grows page by page. The
 * view model loads pages and signals each change, and render() answers by adding the missing rows
 * and updating the error, spinner and button below them. Further pages come from scrolling near
 * the end or from the button. A tap stores the choice and closes the dialog, and
 * showCreatorCommunityPicker() wraps this into one awaitable call that hands the choice back.
 */
#include "pages/mine/creator_community_picker.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/creator/creator_community_picker_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Share of the host's height from which the list's limits are worked out.
constexpr qreal kPickerHeightShare = 0.6;

// Makes the mark at the end of a row, a filled-in choice or an empty one. The label has no parent
// yet; render() hands it to the row as its trailing widget.
QLabel *pickerMark(bool selected)
{
    const MineStyle &mine = MineStyle::standard();
    auto *mark = new NuvoLabel;
    const int size = mine.settings.chevronSize + 4;
    mark->setPixmap(NuvoIcons::icon(selected ? NuvoIconShape::CheckCircle : NuvoIconShape::RadioCircle,
        selected ? mine.brand : mine.muted, size)
                        .pixmap(size, size));
    mark->setObjectName(selected ? QStringLiteral("creator-community-selected") : QStringLiteral("creator-community-unselected"));
    return mark;
}

} // namespace

// Builds the dialog, then connects, renders and loads, in that order. The render before the load
// puts the "全部社区" row up at once, and the connection must exist before load() because a QCoro task
// starts running inside the call.
CreatorCommunityPicker::CreatorCommunityPicker(
    QWidget *anchor, std::unique_ptr<CreatorCommunityPickerViewModel> viewModel, qint64 selectedId)
    : NuvoDialog(anchor)
    , m_viewModel(std::move(viewModel))
    , m_selectedId(selectedId)
{
    const MineStyle &mine = MineStyle::standard();
    setObjectName(QStringLiteral("creator-community-picker"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, mine.home.dialogPadding / 2, 0, mine.home.dialogPadding / 2);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(mine.home.dialogPadding, 0, mine.home.dialogPadding / 2, 0);
    auto *title = new NuvoLabel(QStringLiteral("选择社区"), content);
    title->setFont(mine.home.dialogTitle.font);
    header->addWidget(title, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("creator-community-picker-close"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    close->setIcon(NuvoIcons::icon(NuvoIconShape::Close, mine.ink, mine.settings.appBarIconSize));
    connect(close, &QToolButton::clicked, this, [this] { reject(); });
    header->addWidget(close);
    column->addLayout(header);

    m_scroll = new QScrollArea(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // The stretch stays the last item, as rows and status widgets are inserted at indexes before
    // it. It takes up the spare height and keeps a short list at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(listHost);
    const QWidget *host = hostFor(anchor);
    // With a host 1000 high this gives 600, and 480 is used when there is no host. If
    // dialogPadding were 20, the list could grow to 600 - 60 = 540.
    const int maxHeight = host ? int(host->height() * kPickerHeightShare) : 480;
    m_scroll->setMaximumHeight(maxHeight - mine.home.dialogPadding * 3);
    // The minimum is capped by the maximum. With a host 300 high and a padding of 20 both are 180
    // - 60 = 120, where a fixed 240 would exceed the limit set above.
    m_scroll->setMinimumHeight(std::min(maxHeight - mine.home.dialogPadding * 3, 240));
    column->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CreatorCommunityPicker::onScrolled);

    // The three status widgets get a parent here but no place in the layout; render() puts them
    // after the rows.
    m_error = new NuvoLabel(listHost);
    m_error->setObjectName(QStringLiteral("creator-community-picker-error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(mine.home.dialogPadding, 8, mine.home.dialogPadding, 8);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(mine.danger.name()));
    m_spinner = new NuvoSpinner(mine.settings.spinnerSize + 4, mine.settings.spinnerStroke, mine.brand, listHost);
    m_more = new QPushButton(listHost);
    m_more->setObjectName(QStringLiteral("creator-community-picker-more"));
    NuvoTheme::setButtonKind(m_more, NuvoButtonKind::Text);
    connect(m_more, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->load()); });
    setContent(content);

    connect(m_viewModel.get(), &CreatorCommunityPickerViewModel::stateChanged, this, &CreatorCommunityPicker::render);
    render();
    fireAndForget(m_viewModel->load());
}

CreatorCommunityPicker::~CreatorCommunityPicker() = default;

// Puts the entry with id 0 in front of the loaded communities, so entry n is community n - 1 of
// the state. Rows, indexes and pick() all count in entries.
QList<ManagedCommunity> CreatorCommunityPicker::entries() const
{
    QList<ManagedCommunity> shown { ManagedCommunity { 0, QStringLiteral("全部社区") } };
    shown.append(m_viewModel->state().communities);
    return shown;
}

// Takes an index into entries(); one outside the list is ignored and the dialog stays open.
void CreatorCommunityPicker::pick(qsizetype entry)
{
    const QList<ManagedCommunity> shown = entries();
    if (entry < 0 || entry >= shown.size())
        return;
    // Stored before finishWith(), because the handler for finished reads chosen() while the dialog
    // closes.
    m_chosen = shown.at(entry);
    finishWith(kPicked);
}

// Adds rows and never rebuilds them. This relies on the communities only being appended to, since
// each row keeps the index it was made with.
void CreatorCommunityPicker::render()
{
    const CreatorCommunityPickerState &state = m_viewModel->state();
    const QList<ManagedCommunity> shown = entries();
    // Rows are added for the communities of a new page; the first ones stay where they are.
    while (m_rows.size() < shown.size()) {
        // The number of rows made so far is the next entry to add. With 3 rows and 5 loaded
        // communities there are 6 entries, so rows 3, 4 and 5 are made. Rows come first in the
        // layout, so the same index is also the position there.
        const qsizetype index = m_rows.size();
        const ManagedCommunity &community = shown.at(index);
        MineSettingRowOptions options;
        options.title = community.name;
        // Decided once per row, which is enough because m_selectedId is const. An id of 0 marks
        // "全部社区".
        options.trailing = pickerMark(community.id == m_selectedId);
        options.showChevron = false;
        options.key = QStringLiteral("creator-community-%1").arg(community.id);
        options.onTap = [this, index] { pick(index); };
        auto *row = new MineSettingRow(std::move(options));
        m_list->insertWidget(int(index), row);
        m_rows.append(row);
    }
    const int after = int(m_rows.size());
    // Taken out and inserted again to keep a fixed order after the last row. With 6 rows the error
    // goes to 6, the spinner to 7 and the button to 8, ahead of the stretch.
    for (QWidget *status : { static_cast<QWidget *>(m_error), static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_more) })
        m_list->removeWidget(status);
    m_list->insertWidget(after, m_error);
    m_list->insertWidget(after + 1, m_spinner, 0, Qt::AlignHCenter);
    m_list->insertWidget(after + 2, m_more, 0, Qt::AlignHCenter);
    m_error->setVisible(state.error.has_value());
    m_error->setText(state.error.value_or(QString()));
    m_spinner->setVisible(state.loading);
    // After an error the button is offered even when hasMore is false, so a failed load can be
    // repeated. The error also decides the label when both hold.
    const bool offerButton = !state.loading && (state.hasMore || state.error);
    m_more->setVisible(offerButton);
    m_more->setText(state.error ? QStringLiteral("重试") : QStringLiteral("加载更多"));
    // Comes last because the new rows and the visibility changes above alter the content's height.
    refitContent();
}

// Loads the next page when at most kLoadMoreDistance remains: with a maximum of 1000, value 820
// loads and 819 does not. The loading test prevents a second request during one, and after an
// error only the button tries again. A list too short to scroll sends no valueChanged, which
// leaves the button as its way to more.
void CreatorCommunityPicker::onScrolled()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const CreatorCommunityPickerState &state = m_viewModel->state();
    if (bar->maximum() - bar->value() <= kLoadMoreDistance && state.hasMore && !state.loading && !state.error)
        fireAndForget(m_viewModel->load());
}

QCoro::Task<std::optional<ManagedCommunity>> showCreatorCommunityPicker(
    QWidget *context, ProviderContainer &container, std::optional<qint64> creatorId, qint64 selectedId)
{
    auto *dialog = new CreatorCommunityPicker(
        context, std::make_unique<CreatorCommunityPickerViewModel>(container, creatorId), selectedId);
    const QPointer<CreatorCommunityPicker> alive(dialog);
    // The dialog deletes itself after it closes: read its choice through a shared copy.
    auto chosen = std::make_shared<std::optional<ManagedCommunity>>();
    // Connected before choose(), so the handler is in place whenever the dialog finishes. The
    // lambda and this coroutine share the optional, so it outlives the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int) { *chosen = dialog->chosen(); });
    auto choosing = dialog->choose();
    const std::optional<int> result = co_await std::move(choosing);
    // An empty result and any code other than kPicked count as closing without a choice.
    if (!result || *result != CreatorCommunityPicker::kPicked)
        co_return std::nullopt;
    co_return *chosen;
}
