/*
 * Shows a staff member's schedule one month at a time, with the selected day's entries below the
 * grid and a button for adding available dates. The state holds the month, the selection and the
 * entries, and the page hands it dialogs to ask through, so that adding and removing can wait for
 * an answer. User input goes to the state, whose notifications lead back to render. Render updates
 * the fixed frame and gives the month view a builder, buildContent, which makes the panels afresh
 * from the current state.
 */
#include "pages/companion/companion_calendar_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_month_calendar.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_calendar_views.h"
#include "components/companion/companion_date_range_sheet.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_calendar_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// Resolves to true only for the confirming button. A dialog that ends without a choice leaves the
// optional empty, which compares unequal to kConfirmed, and a destroyed anchor also counts as a
// refusal, so nothing is removed without a clear yes.
QCoro::Task<bool> calendarConfirmRemoval(QPointer<QWidget> anchor, QString title, QString text)
{
    if (!anchor)
        co_return false;
    auto *dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("calendar-remove-dialog"));
    dialog->setTitle(title);
    dialog->setMessage(text);
    dialog->addAction(QStringLiteral("保留"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("确认移除"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    const std::optional<int> chosen = co_await std::move(choosing);
    co_return chosen == NuvoAlertDialog::kConfirmed;
}

// Finishes when the dialog has been answered, so a caller that awaits it continues only after the
// message is closed. With the anchor gone the message is dropped.
QCoro::Task<void> calendarShowError(QPointer<QWidget> anchor, QString message)
{
    if (!anchor)
        co_return;
    auto *dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("calendar-error-dialog"));
    dialog->setTitle(QStringLiteral("排期操作未完成"));
    dialog->setMessage(message);
    dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    (void)co_await std::move(choosing);
}

// An empty result stands for no range chosen, and a destroyed anchor gives the same, so the caller
// has a single case to handle.
QCoro::Task<std::optional<CompanionDateRange>> calendarPickRange(
    QPointer<QWidget> anchor, QDate first, QDate initial, QDate last)
{
    if (!anchor)
        co_return std::nullopt;
    auto showing = showCompanionDateRangeSheet(anchor, first, initial, last);
    co_return co_await std::move(showing);
}

} // namespace

// The prompts are installed before the subscription and before any button can be pressed, so that
// no command of the state runs without them.
CompanionCalendarPage::CompanionCalendarPage(
    std::unique_ptr<CompanionCalendarState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-calendar-page"));
    // The prompts are stored in the state and may be called from a coroutine that resumes late, so
    // they hold the page weakly and each helper checks the pointer before it creates a dialog.
    const QPointer<QWidget> anchor(this);
    CompanionCalendarPrompts prompts;
    prompts.pickRange = [anchor](QDate first, QDate initial, QDate last) {
        return calendarPickRange(anchor, first, initial, last);
    };
    prompts.confirm = [anchor](QString title, QString text) {
        return calendarConfirmRemoval(anchor, std::move(title), std::move(text));
    };
    prompts.showError = [anchor](QString message) { return calendarShowError(anchor, std::move(message)); };
    m_state->setPrompts(std::move(prompts));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(0);
    // This view stays for the life of the page while its content is replaced, so the scroll area,
    // the add button and the scaffold around it are not rebuilt on a change of month.
    m_month = new CompanionAsyncView;
    m_month->setObjectName(QStringLiteral("calendar-month"));
    connect(m_month, &CompanionAsyncView::retryRequested, this, [this] { m_state->refresh(); });
    column->addWidget(m_month);
    // The scroll area stretches its content to the viewport; the trailing stretch takes the spare
    // height and keeps a short month at the top.
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    m_refresh = companionRefreshButton(QStringLiteral("刷新排期"), QStringLiteral("calendar-refresh"));
    // The click is connected here directly, and the scaffold options below carry no refresh
    // callback.
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state->refresh(); });

    auto *bottom = new QWidget;
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(16, 10, 16, 12);
    bottomColumn->setSpacing(8);
    m_add = new QPushButton(QStringLiteral("设置可接时段"));
    m_add->setObjectName(QStringLiteral("calendar-add"));
    m_add->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, Qt::white, 18));
    NuvoTheme::setButtonKind(m_add, NuvoButtonKind::Filled);
    connect(m_add, &QPushButton::clicked, this, [this] { fireAndForget(m_state->add()); });
    bottomColumn->addWidget(m_add);
    bottomColumn->addWidget(companionCalendarText(QStringLiteral("未设置可接时段时，默认全天可接；全部移除后也恢复全天。有设置时按所选日期接单，"
                                                            "包含首尾日期全天，已有预约不能重复接单。"),
        CompanionStyle::standard().calendarFootnote));

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("我的排期");
    frame.body = scroll;
    frame.actions = { m_refresh };
    frame.bottom = bottom;
    // The scaffold shows no command errors here: this is switched off and render passes a null
    // failure, while the showError prompt gives the state a dialog for its messages.
    frame.showsCommandError = false;
    frame.key = QStringLiteral("companion-calendar-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // Subscribed only after the scaffold, the add button and the month view exist, because render
    // dereferences all three.
    m_state->subscribe(this, [this](const CompanionCalendarView &) { render(); });
    render();
    // An error an earlier page left in the runner is not this page's to show.
    QTimer::singleShot(0, this, [this] { m_state->dismissCommandError(); });
}

CompanionCalendarPage::~CompanionCalendarPage() = default;

// Runs on each state notification. The add button is disabled while a command runs, so a second
// one cannot be started from it.
void CompanionCalendarPage::render()
{
    const CompanionCalendarView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, nullptr);
    m_add->setEnabled(!view.commandRunning);
    // The builder ignores the page it is given, since buildContent reads the same entries from the
    // state along with the month and selection.
    m_month->show(view.entries, [this](const CompanionPage<CompanionCalendarEntry> &) { return buildContent(); });
}

// Call it only while the entries hold a loaded value, as it takes value() without checking; the
// month view's builder is its one caller. It returns a new box without a parent for that view to
// place.
QWidget *CompanionCalendarPage::buildContent()
{
    const CompanionCalendarView &view = m_state->state();
    const QList<CompanionCalendarEntry> &entries = view.entries.value().items;
    // One flag drives the warning panel and both texts of an empty day, so that a partly loaded
    // month never describes a day without entries as free.
    const bool incomplete = view.incomplete();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    if (incomplete) {
        auto *warning = new CompanionPanel;
        warning->setObjectName(QStringLiteral("calendar-incomplete"));
        warning->addView(companionCalendarText(QStringLiteral("本月排期尚未完整显示"), CompanionStyle::standard().calendarWarning));
        warning->addView(companionCalendarText(
            QStringLiteral("记录较多，未显示的时段也可能已有预约。请在服务订单中核对安排，联系平台处理剩余排期。"),
            CompanionStyle::standard().calendarText));
        column->addWidget(warning);
    }

    auto *monthPanel = new CompanionPanel;
    auto *header = new QHBoxLayout;
    QToolButton *previous = companionCalendarIconButton(NuvoIconShape::ChevronLeft, QStringLiteral("上一月"), QStringLiteral("calendar-previous"));
    QToolButton *next = companionCalendarIconButton(NuvoIconShape::ChevronRight, QStringLiteral("下一月"), QStringLiteral("calendar-next"));
    // The arrows move by whole months, -1 and +1. They belong to this build of the content, so
    // their connections end when the buttons are replaced.
    connect(previous, &QToolButton::clicked, this, [this] { m_state->moveMonth(-1); });
    connect(next, &QToolButton::clicked, this, [this] { m_state->moveMonth(1); });
    NuvoLabel *title = companionCalendarText(companionMonthTitle(view.month), CompanionStyle::standard().calendarMonthTitle);
    title->setObjectName(QStringLiteral("calendar-month-title"));
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(previous);
    header->addWidget(title, 1);
    header->addWidget(next);
    monthPanel->column()->addLayout(header);
    // The grid asks for marks date by date against all loaded entries, while the slots further
    // down cover the selected day only.
    NuvoMonthCalendar *grid = companionCalendarGrid(
        view.month, view.selected, [&entries](QDate date) { return companionCalendarMarks(entries, date); });
    connect(grid, &NuvoMonthCalendar::dayChosen, this, [this](QDate date) { m_state->select(date); });
    monthPanel->addView(grid);
    monthPanel->addView(companionCalendarLegend());
    column->addWidget(monthPanel);

    NuvoLabel *heading
        = companionCalendarText(companionCalendarDayHeading(view.selected), CompanionStyle::standard().calendarDayHeading);
    heading->setObjectName(QStringLiteral("calendar-day-heading"));
    column->addWidget(heading);

    // With no entries for the day the loop below adds nothing and the panel stands in for it; with
    // two entries the panel is skipped and two slots follow the heading.
    const QList<CompanionCalendarEntry> day = companionCalendarDayEntries(entries, view.selected);
    if (day.isEmpty()) {
        auto *empty = new CompanionPanel;
        empty->setObjectName(QStringLiteral("calendar-day-empty"));
        empty->addView(companionCalendarText(
            incomplete ? QStringLiteral("当前已加载记录中未找到当天时段") : QStringLiteral("当天暂无排期"),
            CompanionStyle::standard().calendarEmpty));
        empty->addView(companionCalendarText(incomplete ? QStringLiteral("记录未完整显示，不能据此确认时段空闲。")
                                                   : QStringLiteral("未设置可接日期或已全部移除时，默认全天可接；有设置时按所选日期接单。"),
            CompanionStyle::standard().calendarNote));
        column->addWidget(empty);
    }
    for (const CompanionCalendarEntry &entry : day) {
        // The flag is fixed when the slot is made: a build during a running command passes false,
        // and a later build is needed to pass true again.
        auto *slot = new CompanionCalendarSlot(entry, !view.commandRunning);
        // The entry is captured by copy because the loop variable and the day list are gone by the
        // time the button is pressed.
        connect(slot, &CompanionCalendarSlot::removeRequested, this,
            [this, entry] { fireAndForget(m_state->remove(entry)); });
        connect(slot, &CompanionCalendarSlot::bookingRequested, this, &CompanionCalendarPage::openBooking);
        column->addWidget(slot);
    }
    column->addWidget(companionCalendarText(QStringLiteral("所有时段均按北京时间显示。空白日期为未设置。可用声明与已有预约可能重叠，"
                                                      "已有预约及锁定时段不能重复接单。"),
        CompanionStyle::standard().calendarFootnote));
    return box;
}

// Does nothing once the router is gone. Otherwise the navigator is found from this page's place in
// the widget tree, and the push runs without being waited for.
void CompanionCalendarPage::openBooking(const QString &bookingId)
{
    if (m_router)
        fireAndForget(GuardedNavigation::pushGuarded(m_router->navigatorOf(this), AppRoutes::companionBookingPath(bookingId)));
}

void CompanionCalendarPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The factory outlives this call. It holds the router weakly but the container by plain
    // pointer, so the container must live as long as pages can be opened.
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    // Each opening gets a new page with its own state on the system clock, so the month and
    // selection are not shared between openings. The route state is unused because the path has no
    // parameters.
    router.registerPage(QStringLiteral("/companion/provider/calendar"), [owner, providers](const RouteState &) -> QWidget * {
        return new CompanionCalendarPage(std::make_unique<CompanionCalendarState>(*providers, Clock::system()), owner);
    });
}
