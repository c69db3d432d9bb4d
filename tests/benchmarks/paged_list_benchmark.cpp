// Fills a painted paged list with 10,000 rows from an instant source, then scrolls the view through them,
// and prints the time to fill, the time per scroll step (a full repaint of the viewport) and the growth of
// the resident memory. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/paged_list_benchmark [rows] [page size] [plain]
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "stores/paging/paged_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

struct BenchPost {
    QString id;
    QString author;
    QString text;
    int likes = 0;
};

// Two lines: author and a wrapped text, measured with the font like a real feed row. Plain: one line
// of fixed height, which leaves the list's own cost.
class BenchPostDelegate final : public QStyledItemDelegate {
public:
    explicit BenchPostDelegate(bool plain)
        : m_plain(plain)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const BenchPost *post = pagedValue<BenchPost>(index.data(PagedListModel::ItemRole));
        if (!post)
            return;
        const QRect box = option.rect.adjusted(12, 6, -12, -6);
        painter->drawText(box, Qt::AlignTop | Qt::AlignLeft, post->author);
        if (m_plain)
            return;
        painter->drawText(box.adjusted(0, option.fontMetrics.height(), 0, 0), Qt::TextWordWrap, post->text);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_plain)
            return { option.rect.width(), option.fontMetrics.height() + 12 };
        const BenchPost *post = pagedValue<BenchPost>(index.data(PagedListModel::ItemRole));
        const int width = std::max(1, option.rect.width() - 24);
        const QRect text = option.fontMetrics.boundingRect(
            QRect(0, 0, width, 0), Qt::TextWordWrap, post ? post->text : QString());
        return { option.rect.width(), option.fontMetrics.height() + text.height() + 12 };
    }

private:
    bool m_plain;
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QCoro::Task<CursorPage<BenchPost>> benchPage(std::optional<QString> cursor, int pageSize, int rows)
{
    const int first = cursor ? cursor->toInt() : 0;
    CursorPage<BenchPost> page;
    for (int i = first; i < std::min(rows, first + pageSize); ++i) {
        page.items.append(BenchPost { QStringLiteral("post-%1").arg(i), QStringLiteral("作者 %1").arg(i % 97),
            QStringLiteral("第 %1 条动态：今天去了湖边散步，风很大，拍了很多照片，晚上整理好了再发。").arg(i)
                .repeated(1 + i % 3),
            i % 50 });
    }
    page.hasMore = first + pageSize < rows;
    page.nextCursor = QString::number(first + pageSize);
    co_return page;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pageSize = argc > 2 ? std::atoi(argv[2]) : 50;
    const bool plain = argc > 3 && qstrcmp(argv[3], "plain") == 0;

    BenchPostDelegate delegate(plain);
    NuvoPagedListOptions<BenchPost> options;
    options.loader = [pageSize, rows](std::optional<QString> cursor) { return benchPage(cursor, pageSize, rows); };
    options.keyOf = [](const BenchPost &post) { return post.id; };
    options.itemDelegate = &delegate;
    options.pageSize = pageSize;
    const double memoryBefore = residentMegabytes();

    QElapsedTimer fill;
    fill.start();
    NuvoPagedList<BenchPost> list(std::move(options));
    list.resize(420, 800);
    list.show();
    QApplication::processEvents();
    const QString shot = qEnvironmentVariable("MAROVANE_LIST_SHOT");
    if (!shot.isEmpty()) {
        list.listView()->verticalScrollBar()->setValue(list.listView()->verticalScrollBar()->maximum());
        list.grab().save(shot + QStringLiteral("-first.png"));
        list.listView()->verticalScrollBar()->setValue(0);
    }
    while (list.store().count() < rows && list.rows().end == PagedListStatus::End::LoadMore) {
        list.more();
        QApplication::processEvents();
    }
    const qint64 fillMs = fill.elapsed();
    const double memoryAfter = residentMegabytes();

    NuvoListView *view = list.listView();
    QScrollBar *bar = view->verticalScrollBar();
    // MAROVANE_LIST_SHOT=prefix saves the end of the first page and the top and end of the full list.
    if (!shot.isEmpty()) {
        list.grab().save(shot + QStringLiteral("-top.png"));
        bar->setValue(bar->maximum());
        list.grab().save(shot + QStringLiteral("-end.png"));
        bar->setValue(0);
    }
    const int step = view->viewport()->height() / 4;
    QList<qint64> steps;
    QElapsedTimer frame;
    for (int value = 0; value <= bar->maximum(); value += step) {
        frame.start();
        bar->setValue(value);
        view->viewport()->repaint();
        steps.append(frame.nsecsElapsed());
    }
    std::sort(steps.begin(), steps.end());
    qint64 total = 0;
    for (const qint64 ns : std::as_const(steps))
        total += ns;
    const double mean = steps.isEmpty() ? 0 : double(total) / double(steps.size()) / 1000.0;
    const double median = steps.isEmpty() ? 0 : double(steps.at(steps.size() / 2)) / 1000.0;
    const double worst = steps.isEmpty() ? 0 : double(steps.back()) / 1000.0;

    std::printf("rows                %lld (pages of %d, %s rows)\n", static_cast<long long>(list.store().count()),
        pageSize, plain ? "one-line" : "wrapped two-line");
    std::printf("content height      %d px\n", view->contentHeight());
    std::printf("fill                %lld ms\n", static_cast<long long>(fillMs));
    std::printf("scroll steps        %lld of %d px\n", static_cast<long long>(steps.size()), step);
    std::printf("per step (repaint)  mean %.0f us, median %.0f us, worst %.0f us\n", mean, median, worst);
    std::printf("memory growth       %.1f MB resident (%.0f bytes per row)\n", memoryAfter - memoryBefore,
        (memoryAfter - memoryBefore) * 1024 * 1024 / std::max(1, rows));
    return 0;
}
