// Loads the all-members sheet of a full group (the platform's limit of 200 members by default: 1 owner, 9 admins,
// the rest members, pages of 50 from a loopback server) and scrolls its list from top to bottom, repainting every
// step; the same members as one widget row each in a scroll area are the baseline. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/chat_group_members_benchmark [members]
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client.h"
#include "benchmarks/bench_timing.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/messages/chat_group_members_sheet.h"
#include "components/mine/mine_setting_row.h"
#include "platform/http/http_client.h"
#include "platform/session/session_identity.h"
#include "stores/paging/paged_store.h"
#include "support/fake_api_server.h"
#include "viewmodels/messages/chat_group_all_members_paging.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Used when no count is given on the command line. Any count given there replaces it after
// clamping.
constexpr int kMembersBenchDefault = 200;
// Shared by the page slice, the has_more test and the cursor step, so the three must keep using
// the same value or pages would overlap or leave gaps.
constexpr int kMembersBenchPageSize = 50;
// Compared with the worst scroll step, not the mean, and it decides the exit status.
constexpr double kMembersBenchStepGoalMs = 16.0;

// Roles depend on position alone: index 0 is the owner, 1 to 9 are admins and 10 upwards are
// members.
const char *membersBenchRole(int index)
{
    return index == 0 ? "owner" : index < 10 ? "admin" : "member";
}

// Answers one role's page from its arguments alone, so requests may come in any order. The offset
// counts within that role's members, not within the whole group. With 200 members the member role
// holds 190 ids: offset 100 gives 50 items and cursor "150", and offset 150 gives the last 40 with
// has_more false.
Json membersBenchPage(int total, const QString &role, int offset)
{
    // Positions of the members holding the role, in ascending order. An empty or unknown role
    // matches none, which yields an empty last page.
    QList<int> ids;
    for (int i = 0; i < total; ++i) {
        if (role == QLatin1String(membersBenchRole(i)))
            ids << i;
    }
    Json items = Json::array();
    for (int i = offset; i < std::min<int>(ids.size(), offset + kMembersBenchPageSize); ++i) {
        const int id = 30000 + ids.at(i);
        items.push_back(Json { { "user_id", id }, { "role", role.toStdString() }, { "status", "active" },
            { "nickname", QStringLiteral("群成员%1").arg(id).toStdString() }, { "version", 1 } });
    }
    // Strictly less, so a role whose members exactly fill the page does not announce an empty one
    // after it.
    const bool more = offset + kMembersBenchPageSize < ids.size();
    return Json { { "items", std::move(items) }, { "has_more", more },
        { "next_cursor", more ? Json(std::to_string(offset + kMembersBenchPageSize)) : Json() } };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Text that is not a number parses as 0 and so becomes 10, the smallest group that still has
    // the owner and all nine admins.
    const int total = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 10, 5000) : kMembersBenchDefault;

    FakeApiServer server;
    // A request without a cursor starts at offset 0; later ones send back the next_cursor text,
    // which is parsed as the offset.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302/members"), [total](const RecordedRequest &request) {
        return FakeResponse::envelope(membersBenchPage(total, request.queryValue(QStringLiteral("role")).value_or(QString()),
            request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt()));
    });
    HttpClientOptions options;
    options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
    NetworkClientSettings settings;
    settings.httpClient = std::make_shared<HttpClient>(std::move(options));
    const auto repository = std::make_shared<NetworkChatGroupRepository>(std::make_shared<NetworkClient>(std::move(settings)));

    QWidget host;
    host.resize(440, 844);
    host.show();
    QElapsedTimer timer;
    // Started before the store and sheet exist, so the fill time covers building them as well as
    // loading the pages.
    timer.start();
    // The group id has to match the 302 in the path the server answers above.
    const std::shared_ptr<PagedStore> store = makeChatGroupAllMembersStore(
        repository, 302, SessionIdentity { 1, QStringLiteral("10002") }, [] { return true; });
    auto *sheet = new ChatGroupMembersSheet(&host, total, store, {});
    auto showing = sheet->result();
    // Paging follows the scroll position: the end of the list is reached until every member is in.
    const bool filled = benchtiming::until([&] {
        if (store->count() >= total)
            return true;
        // The maximum is read afresh on each poll because the list grows as pages arrive, which
        // moves its end further down.
        QScrollBar *bar = sheet->list()->listView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        return false;
    }, 60000, 10);
    // Scroll figures from a partly filled list would not describe the stated member count, so the
    // run fails here.
    if (!filled) {
        std::fprintf(stderr, "the sheet never showed %d members (%lld)\n", total, qlonglong(store->count()));
        return 1;
    }
    const double fillMs = benchtiming::ms(timer);
    const benchtiming::ScrollFigures painted = benchtiming::scrollThrough(sheet->list()->listView());

    // Baseline: one widget row per member in a scroll area of the sheet's size.
    QScrollArea area;
    // An equal viewport keeps the two scroll measurements comparable.
    area.resize(sheet->list()->listView()->size());
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setSpacing(0);
    for (int i = 0; i < total; ++i) {
        MineSettingRowOptions row;
        // Gives the same text as the nickname the server sends for position i, so both lists draw
        // the same names.
        row.title = QStringLiteral("群成员%1").arg(30000 + i);
        row.subtitle = QStringLiteral("群成员");
        row.showChevron = false;
        column->addWidget(new MineSettingRow(row));
    }
    // Set only once the layout holds its rows; the scroll area takes ownership of the widget.
    area.setWidget(rows);
    area.setWidgetResizable(true);
    area.show();
    // Lets pending show and layout events run first, so that they do not count towards the first
    // scroll step.
    QCoreApplication::processEvents();
    const benchtiming::ScrollFigures widgets = benchtiming::scrollThrough(&area);

    std::printf("chat group members benchmark: %d members in pages of %d\n", total, kMembersBenchPageSize);
    std::printf("  fill the sheet                %9.1f ms\n", fillMs);
    std::printf("  scroll step, mean             %9.3f ms   baseline (widget rows) %9.3f ms\n", painted.meanMs, widgets.meanMs);
    std::printf("== one scroll step, worst    %8.2f ms   goal <= %.0f ms   baseline (widget rows, %d) %8.2f ms   ratio %6.2fx\n",
        painted.worstMs, kMembersBenchStepGoalMs, total, widgets.worstMs, widgets.worstMs > 0 ? painted.worstMs / widgets.worstMs : 0.0);
    // The baseline is only printed; the painted list's worst step alone decides between success
    // and failure here.
    return painted.worstMs <= kMembersBenchStepGoalMs ? 0 : 1;
}
