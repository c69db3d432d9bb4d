/*
 * Shows the sort, category and follower range choices as a thin view over a state holder that
 * keeps them. Clicks and edits call into m_state, its stateChanged signal runs render(), and
 * render() copies the state back into the rows, chips and fields. The confirm button moves between
 * a bar under the body and the end of the scrolling options, depending on the page height. The
 * page does not close itself: it emits confirmed or backRequested, and the handlers set up in
 * registerPages() pop it with or without a result.
 */
#include "pages/hall/home_filter_sort_page.h"

#include "api/interests/interest_catalog_providers.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/hall/hall_filter_style.h"
#include "components/hall/hall_option_chip.h"
#include "components/hall/hall_option_grid.h"
#include "components/hall/hall_sort_option_row.h"
#include "components/mine/mine_section_card.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/hall/home_filter_sort_page_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The order matters: the three sections create the grids, rows and fields that render() uses
// without null checks, so the state is connected and first rendered at the very end.
HomeFilterSortPage::HomeFilterSortPage(std::unique_ptr<HomeFilterSortPageState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    setObjectName(QStringLiteral("home-filter-sort-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("筛选与排序");
    frameOptions.background = s.pageBackground;
    m_frame = NuvoScreenFrame::on(this, frameOptions);
    NuvoSecondaryAppBar *bar = m_frame->appBar();
    auto *reset = new QPushButton(QStringLiteral("重置"));
    reset->setObjectName(QStringLiteral("home-filter-reset"));
    NuvoTheme::setButtonKind(reset, NuvoButtonKind::Text);
    bar->addAction(reset);
    m_frame->setBackAction([this] { Q_EMIT backRequested(); });
    connect(reset, &QPushButton::clicked, this, [this] { m_state->reset(); });

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("home-filter-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    // A press on empty space, or one that a child leaves unhandled, ends up at body, where
    // eventFilter() can take the focus out of the follower fields.
    body->installEventFilter(this);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(s.margin, s.margin, s.margin, s.margin);
    m_content->setSpacing(s.sectionGap);
    m_content->addWidget(buildSortSection());
    m_content->addWidget(buildCategorySection());
    m_content->addWidget(buildFollowerSection());
    m_content->addStretch(1);
    m_scroll->setWidget(body);
    NuvoScreenFrame::showBackgroundThrough(m_scroll);
    m_frame->setBody(m_scroll);

    m_footer = new QWidget;
    m_footer->setObjectName(QStringLiteral("home-filter-footer"));
    // A plain child widget does not paint its palette's Window colour by itself. Without this the
    // footer would have no background of its own.
    m_footer->setAutoFillBackground(true);
    QPalette footerPalette = m_footer->palette();
    footerPalette.setColor(QPalette::Window, s.footerBackground);
    m_footer->setPalette(footerPalette);
    auto *footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(s.margin, s.footerPadding, s.margin, s.footerPadding);
    auto *hairline = new QFrame;
    NuvoTheme::setSurfaceKind(hairline, NuvoSurfaceKind::Divider);
    auto *confirm = new QPushButton(QStringLiteral("确认筛选"));
    confirm->setObjectName(QStringLiteral("home-filter-confirm"));
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    // The selection is asked for at the moment of the click, so it holds the latest choices. The
    // page stays open until a listener pops it.
    connect(confirm, &QPushButton::clicked, this, [this] { Q_EMIT confirmed(m_state->confirmed()); });
    footerLayout->addWidget(confirm);
    // Under the body: the hairline, and the footer while it does not scroll with the options.
    auto *footerSlot = new QWidget;
    // m_root belongs to footerSlot, not to the page. The hairline stays in it for good, while
    // placeFooter() takes m_footer out and puts it back.
    m_root = new QVBoxLayout(footerSlot);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(hairline);
    m_root->addWidget(m_footer);
    m_frame->setBottomBar(footerSlot);

    connect(m_state.get(), &StateHolderBase::stateChanged, this, &HomeFilterSortPage::render);
    // With m_categories still empty this makes the single "全部" chip. It has to come before
    // render(), which marks the chips that exist at that time, and render() is called by hand
    // because the initial state has announced no change.
    rebuildCategoryChips();
    render();
}

// Defined here because the header only forward-declares HomeFilterSortPageState, and the
// unique_ptr needs the complete type to delete it.
HomeFilterSortPage::~HomeFilterSortPage() = default;

// With s = 14 the limit is (5 × 14 + 24) × 2 + 16 = 204: a width of 204 puts the fields side by
// side, 203 stacks them.
bool HomeFilterSortPage::followerFieldsSideBySide(int availableWidth, qreal scaledFourteen)
{
    return availableWidth >= (5 * scaledFourteen + 24) * 2 + 16;
}

// With the header's 1.4 and 160, a 16 px line and no inset, the limit is 22.4 + 160 = 182.4. A
// body of 182 px lets the footer scroll, one of 183 px keeps it pinned.
bool HomeFilterSortPage::footerScrolls(int bodyHeight, qreal scaledSixteen, int bottomInset)
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    return bodyHeight < scaledSixteen * s.footerLineFactor + bottomInset + s.footerPinMinExtra;
}

// Adding content to the layout makes box its parent, so the caller has to place and own only the
// returned box.
QWidget *HomeFilterSortPage::section(const QString &title, QWidget *content)
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.titleGap);
    auto *heading = new NuvoLabel(title);
    heading->setFont(s.sectionTitle.font);
    heading->setStyleSheet(s.sectionTitle.styleSheet());
    layout->addWidget(heading);
    layout->addWidget(content);
    return box;
}

QWidget *HomeFilterSortPage::buildSortSection()
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    auto *wrap = new QWidget;
    auto *layout = new QVBoxLayout(wrap);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.noteGap);
    QList<QWidget *> rows;
    const QList<HomeCreatorSort> sorts = HomeFilterSortPageState::offeredSorts();
    // The rows go into m_sortRows in the order of offeredSorts(). render() pairs the two by index,
    // so a row must not be skipped or moved here.
    for (int i = 0; i < sorts.size(); ++i) {
        const HomeCreatorSort sort = sorts.at(i);
        auto *row = new HallSortOptionRow(m_state->sortLabel(sort));
        row->setObjectName(QStringLiteral("home-filter-sort-") + homeCreatorSortName(sort));
        // True for each row but the last: with three sorts, i = 2 gives 3 < 3, which is false.
        row->setSeparated(i + 1 < sorts.size());
        connect(row, &QAbstractButton::clicked, this, [this, sort] { m_state->chooseSort(sort); });
        m_sortRows.append(row);
        rows.append(row);
    }
    layout->addWidget(new MineSectionCard(MineSectionCardOptions { rows, QMargins(), QMargins(), s.cardRadius,
        QStringLiteral("home-filter-sort-card") }));
    // Asked once, while the page is built. render() neither adds nor removes the note later.
    if (m_state->showsHallNote()) {
        auto *note = new NuvoLabel(HomeFilterSortPageState::hallNote());
        note->setObjectName(QStringLiteral("home-filter-hall-note"));
        note->setWordWrap(true);
        note->setFont(s.note.font);
        note->setStyleSheet(s.note.styleSheet());
        layout->addWidget(note);
    }
    return section(QStringLiteral("排序方式"), wrap);
}

// The grid stays empty here; rebuildCategoryChips() fills it, first from the constructor and again
// with each setCategories().
QWidget *HomeFilterSortPage::buildCategorySection()
{
    m_categoryGrid = new HallOptionGrid;
    m_categoryGrid->setObjectName(QStringLiteral("home-filter-categories"));
    return section(QStringLiteral("内容分类"), m_categoryGrid);
}

QLineEdit *HomeFilterSortPage::followerField(const QString &placeholder, const QString &name)
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    auto *field = new QLineEdit;
    field->setObjectName(name);
    // The placeholder argument becomes the accessible name. What an empty field displays is the
    // same "不限" for both, meaning no limit on that side.
    field->setAccessibleName(placeholder);
    field->setPlaceholderText(QStringLiteral("不限"));
    // This is a hint to input methods and rejects nothing typed on a keyboard. The text goes to
    // the state as it was typed, so the state has to cope with other characters.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMinimumHeight(s.fieldHeight);
    field->setFont(s.fieldText.font);
    // QColor::name() gives #rrggbb without alpha, so a translucent colour in the style would come
    // out opaque here.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px; "
                                        "padding: 0 12px; color: %4; }")
                             .arg(s.fieldBackground.name(), s.fieldBorder.name(), QString::number(s.fieldRadius),
                                 s.fieldText.color.name()));
    // Done: the field lets go of the focus.
    connect(field, &QLineEdit::returnPressed, field, &QWidget::clearFocus);
    return field;
}

QWidget *HomeFilterSortPage::buildFollowerSection()
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    auto *wrap = new QWidget;
    auto *layout = new QVBoxLayout(wrap);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.presetsGap);
    auto *fields = new QWidget;
    // The direction and gap are starting values. resizeEvent() sets both again from the real
    // width, which is why the layout is kept in a member.
    m_fieldsLayout = new QBoxLayout(QBoxLayout::LeftToRight, fields);
    m_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldsLayout->setSpacing(s.fieldGapWide);
    const auto labelled = [&s](const QString &label, QLineEdit *field) {
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(s.titleGap / 2);
        auto *caption = new NuvoLabel(label);
        caption->setFont(s.note.font);
        caption->setStyleSheet(s.note.styleSheet());
        columnLayout->addWidget(caption);
        columnLayout->addWidget(field);
        return column;
    };
    m_minimum = followerField(QStringLiteral("最低粉丝数"), QStringLiteral("home-filter-minimum"));
    m_maximum = followerField(QStringLiteral("最高粉丝数"), QStringLiteral("home-filter-maximum"));
    // The equal stretch of 1 gives both columns the same share of the width while they sit side by
    // side.
    m_fieldsLayout->addWidget(labelled(QStringLiteral("最低粉丝数"), m_minimum), 1);
    m_fieldsLayout->addWidget(labelled(QStringLiteral("最高粉丝数"), m_maximum), 1);
    // textEdited fires for the user's typing but not for setText(). With textChanged, the text
    // that render() writes back would be sent to the state again.
    connect(m_minimum, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->setMinimumText(text); });
    connect(m_maximum, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->setMaximumText(text); });
    layout->addWidget(fields);

    m_presetGrid = new HallOptionGrid;
    m_presetGrid->setObjectName(QStringLiteral("home-filter-presets"));
    QList<HallOptionChip *> presets;
    for (int i = 0; i < HomeFilterSortPageState::presets().size(); ++i) {
        auto *chip = new HallOptionChip(HomeFilterSortPageState::presets().at(i).label, HallOptionChip::Look::Preset);
        chip->setObjectName(QStringLiteral("home-filter-preset-%1").arg(i));
        // The index is the preset's identity: the same i goes to choosePreset() and is compared
        // with current.preset in render(), so the chips must keep the order of presets().
        connect(chip, &QAbstractButton::clicked, this, [this, i] { m_state->choosePreset(i); });
        presets.append(chip);
    }
    m_presetGrid->setChips(presets);
    layout->addWidget(m_presetGrid);
    return section(QStringLiteral("粉丝数范围（位）"), wrap);
}

// Replaces the earlier list, so it can be called again whenever the categories change; an empty
// list leaves just "全部". The new chips carry no selection yet, hence the render() after the
// rebuild.
void HomeFilterSortPage::setCategories(const QList<InterestCategory> &categories)
{
    m_categories = categories;
    rebuildCategoryChips();
    render();
}

void HomeFilterSortPage::rebuildCategoryChips()
{
    QList<HallOptionChip *> chips;
    auto *all = new HallOptionChip(QStringLiteral("全部"), HallOptionChip::Look::Category);
    all->setObjectName(QStringLiteral("home-filter-category-all"));
    // No category at all stands for "全部". It is a state of its own, not a special code.
    connect(all, &QAbstractButton::clicked, this, [this] { m_state->tapCategory(std::nullopt); });
    chips.append(all);
    for (const InterestCategory &category : std::as_const(m_categories)) {
        auto *chip = new HallOptionChip(category.name, HallOptionChip::Look::Category);
        chip->setObjectName(QStringLiteral("home-filter-category-") + category.code);
        // render() finds a chip's category through this property. The "全部" chip is recognised by
        // not having it, so it must not be given one.
        chip->setProperty("categoryCode", category.code);
        // The handler keeps its own copy of the code, because m_categories can be replaced while
        // the page is open.
        const QString code = category.code;
        connect(chip, &QAbstractButton::clicked, this, [this, code] { m_state->tapCategory(code); });
        chips.append(chip);
    }
    m_categoryGrid->setChips(chips);
}

// Brings the widgets in line with the whole state instead of tracking what changed, so it can run
// at any time once the sections and chips exist.
void HomeFilterSortPage::render()
{
    const HomeFilterSortState &current = m_state->state();
    const QList<HomeCreatorSort> sorts = HomeFilterSortPageState::offeredSorts();
    for (int i = 0; i < m_sortRows.size(); ++i)
        m_sortRows[i]->setChosen(sorts.at(i) == current.sort);
    for (HallOptionChip *chip : m_categoryGrid->chips()) {
        const QVariant code = chip->property("categoryCode");
        // A chip with a code is selected when the state holds that code; an empty optional equals
        // no string, so then "全部" alone is selected. If the chosen code is not among the chips,
        // for example before the categories arrive, no chip is marked.
        chip->setSelected(code.isValid() ? current.category == code.toString() : !current.category);
    }
    const QList<HallOptionChip *> &presets = m_presetGrid->chips();
    // When the state's preset matches no index, every preset chip ends up unselected.
    for (int i = 0; i < presets.size(); ++i)
        presets[i]->setSelected(current.preset == i);
    // Only a changed text is written back, so the cursor stays where the user types.
    if (m_minimum->text() != current.minimumText)
        m_minimum->setText(current.minimumText);
    if (m_maximum->text() != current.maximumText)
        m_maximum->setText(current.maximumText);
}

void HomeFilterSortPage::placeFooter()
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    // The desktop has no text scale of its own and no safe-area inset; the body is the page below the bar.
    const int barHeight = m_frame->appBar()->height();
    // Measured from the page, not from the scroll area, whose height changes when the footer
    // moves. Otherwise moving the footer could change the answer and send it back again.
    const bool scrolls = footerScrolls(height() - barHeight, s.footerLinePixels, 0);
    if (scrolls == m_footerInScroll)
        return;
    // The flag records which layout holds m_footer. The early return above relies on it to move
    // the footer only when the answer changes.
    m_footerInScroll = scrolls;
    if (scrolls) {
        m_root->removeWidget(m_footer);
        // Appended after the stretch, so the footer comes last in the content. Adding it also
        // makes the scrolled body its parent.
        m_content->addWidget(m_footer);
    } else {
        m_content->removeWidget(m_footer);
        m_root->addWidget(m_footer);
    }
}

void HomeFilterSortPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const HallFilterStyle &s = HallFilterStyle::standard();
    const int available = width() - 2 * s.margin;
    // pixelSize() is -1 for a font sized in points, so the style must size this font in pixels.
    // With a 14 px font and a margin of 16, for example, the fields go side by side from a page
    // width of 204 + 32 = 236.
    const bool wide = followerFieldsSideBySide(available, s.fieldText.font.pixelSize());
    m_fieldsLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_fieldsLayout->setSpacing(wide ? s.fieldGapWide : s.fieldGapStacked);
    placeFooter();
}

void HomeFilterSortPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc leaves by the same signal as the bar's back button, so no selection is handed over.
        // Returning without the base call keeps the key from travelling on to the parent.
        Q_EMIT backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HomeFilterSortPage::eventFilter(QObject *watched, QEvent *event)
{
    // A click beside the fields takes the focus from them (the phone's tap outside).
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWidget *>(watched)) {
        if (QWidget *focused = focusWidget(); focused == m_minimum || focused == m_maximum)
            focused->clearFocus();
    }
    // The press is only watched, not swallowed: the base returns false and body still handles it.
    return QWidget::eventFilter(watched, event);
}

void HomeFilterSortPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The factory below is kept by the router and runs later, so the navigation is held weakly and
    // checked before each use.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/home/filter-sort"), [navigation, providers](const RouteState &state) -> QWidget * {
        std::optional<HomeCreatorFilterSelection> initial;
        // An extra of another type, or none, leaves initial empty, and the state holder then
        // starts without a selection.
        if (state.extra.metaType() == QMetaType::fromType<HomeCreatorFilterSelection>())
            initial = state.extra.value<HomeCreatorFilterSelection>();
        auto *page = new HomeFilterSortPage(std::make_unique<HomeFilterSortPageState>(initial));
        // The provider callback holds the page through this guard and does nothing once the page
        // is deleted.
        const QPointer<HomeFilterSortPage> guard(page);
        const auto showCategories = [providers, guard] {
            if (!guard)
                return;
            const AsyncValue<QList<InterestCategory>> categories = providers->read(interestCategoriesProvider);
            // A list that comes together with an error counts as failed. Loading and failure both
            // give an empty list, which leaves "全部" as the only chip.
            guard->setCategories(categories.hasValue() && !categories.hasError() ? categories.value()
                                                                                   : QList<InterestCategory>());
        };
        providers->listen(page, interestCategoriesProvider, [showCategories](const auto &...) { showCategories(); });
        // Fills the grid with what the provider holds right now, so categories loaded earlier show
        // at once.
        showCategories();
        connect(page, &HomeFilterSortPage::backRequested, page, [navigation, page] {
            // The check for the current page keeps a repeated signal, such as a second quick
            // click, from popping the page underneath as well.
            if (navigation && navigation->isCurrent(page))
                navigation->pop();
        });
        connect(page, &HomeFilterSortPage::confirmed, page, [navigation, page](const HomeCreatorFilterSelection &selection) {
            // The selection travels back as the pop result in a QVariant. Going back pops without
            // one, and that is how the caller tells the two apart.
            if (navigation && navigation->isCurrent(page))
                navigation->pop(QVariant::fromValue(selection));
        });
        return page;
    });
}
