// Crops and encodes a 4,000-px-wide picture the way the cover crop page does (the whole picture at 39:19 into a
// PNG of at most 2048 px) while a window repaints on every turn of the UI loop, and prints the crop's wall time
// and the longest gap between two frames in milliseconds (median over the runs). Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/cover_crop_benchmark [runs]
#include "platform/media/cover_crop_renderer.h"
#include "viewmodels/creator/cover_crop_ratio.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A window that paints something on every frame and records the gaps between frames.
class FrameCounter final : public QWidget {
public:
    FrameCounter() { resize(440, 844); }

    // Starts a new measurement. Since the last paint time is reset to 0, the first gap runs from
    // this call to the next paint. Paints before the first call aren't counted, because the clock
    // isn't valid yet.
    void startCounting()
    {
        m_longest = 0;
        m_frames = 0;
        m_clock.start();
        m_last = 0;
    }
    [[nodiscard]] qint64 longest() const { return m_longest; }
    [[nodiscard]] int frames() const { return m_frames; }

protected:
    // Each paint closes the gap since the previous one and asks for the next, so the window keeps
    // repainting once shown. Paints at 10, 26 and 60 ms give gaps of 10, 16 and 34, and the
    // longest is 34.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), (m_frames % 2) ? Qt::white : Qt::lightGray);
        if (m_clock.isValid()) {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_frames;
        }
        // Requesting the update from a timer lets the event loop turn between frames. With the
        // widget as context, the callback is dropped if the widget is destroyed first.
        QTimer::singleShot(0, this, [this] { update(); });
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_frames = 0;
};

QByteArray widePicture()
{
    QImage image(4000, 2600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 2600);
    gradient.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    gradient.setColorAt(1, QColor(0xf2, 0xa6, 0x5a));
    painter.fillRect(image.rect(), gradient);
    // The remainders wrap the squares around the picture: square 42 has x = 4074 % 4000 = 74.
    // Nothing is random, so each run crops the same image.
    for (int i = 0; i < 400; ++i)
        painter.fillRect(QRect((i * 97) % 4000, (i * 61) % 2600, 40, 40), QColor::fromHsv((i * 7) % 360, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Run {
    qint64 cropMs = 0;
    qint64 longestFrameMs = 0;
    int frames = 0;
};

// The window is held by reference and must outlive the task. The picture is taken by value, so the
// coroutine owns its copy across the suspension and can move it into the renderer.
QCoro::Task<Run> measure(FrameCounter &window, QByteArray picture)
{
    // The size given here must match the one widePicture() draws, as it isn't read from the
    // encoded bytes.
    const QRectF crop = CoverCropRatio::initialCrop(QSizeF(4000, 2600), CoverCropRatio::valueOf(QStringLiteral("39:19")));
    window.startCounting();
    QElapsedTimer clock;
    clock.start();
    // While this is suspended the UI loop keeps running and the window keeps painting, which is
    // what the frame figures measure.
    const QByteArray png = co_await CoverCropRenderer::renderOffThread(std::move(picture), crop);
    Run run;
    run.cropMs = clock.elapsed();
    run.longestFrameMs = window.longest();
    run.frames = window.frames();
    if (png.isEmpty())
        std::fprintf(stderr, "no PNG\n");
    co_return run;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // atoi returns 0 for text that isn't a number, so such an argument gives one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QByteArray picture = widePicture();
    FrameCounter window;
    window.show();
    std::vector<Run> results;
    bool done = false;
    // Awaits the runs one after another, so they never share the frame counter. It captures locals
    // of main by reference, and they stay alive because main is blocked in exec() until quit().
    auto all = [&]() -> QCoro::Task<void> {
        for (int i = 0; i < runs; ++i)
            results.push_back(co_await measure(window, picture));
        done = true;
        app.quit();
    };
    // The zero timer fires once the event loop runs, so quit() has a loop to end. The task can be
    // dropped because a QCoro coroutine starts at once and continues without its task object.
    QTimer::singleShot(0, [&] { auto task = all(); (void)task; });
    if (!done)
        app.exec();
    std::vector<qint64> crops;
    std::vector<qint64> frames;
    for (const Run &run : results) {
        crops.push_back(run.cropMs);
        frames.push_back(run.longestFrameMs);
        std::printf("crop %lld ms, longest frame %lld ms, %d frames meanwhile\n", static_cast<long long>(run.cropMs),
            static_cast<long long>(run.longestFrameMs), run.frames);
    }
    // The two lists are sorted separately, so the medians may come from different runs. Index size
    // / 2 is the middle of 5 runs and the upper middle of 4.
    std::sort(crops.begin(), crops.end());
    std::sort(frames.begin(), frames.end());
    std::printf("median of %d: crop %lld ms, longest frame %lld ms\n", runs,
        static_cast<long long>(crops[crops.size() / 2]), static_cast<long long>(frames[frames.size() / 2]));
    return 0;
}
