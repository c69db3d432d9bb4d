#include "viewmodels/mine/personal_qr_view_model.h"

#include "services/im/qr_image_saver.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The lambdas from deps() capture this, so a Saving must outlive the view model that uses them.
// The test declares it first, which makes it the later one to be destroyed.
struct Saving {
    QByteArray png = QByteArrayLiteral("\x89PNG-bytes");
    bool renderFails = false;
    std::optional<QString> chosen;
    QStringList suggested;

    PersonalQrViewModel::Dependencies deps()
    {
        PersonalQrViewModel::Dependencies d;
        d.render = [this]() -> QCoro::Task<QByteArray> {
            // The co_return below makes this lambda a coroutine, so the exception surfaces when
            // the task is awaited, not at the call.
            if (renderFails)
                throw qrImageSaveError(QString::fromUtf16(PersonalQrViewModel::kRenderFailed));
            co_return png;
        };
        d.chooseLocation = [this](QString name) -> QCoro::Task<std::optional<QString>> {
            suggested.append(name);
            co_return chosen;
        };
        // A fixed time makes the suggested file name predictable: it ends in _1700000000123.png.
        d.nowMs = [] { return qint64(1700000000123); };
        return d;
    }
};

// Saved: the file holds the bytes under the personal name and the toast says so; cancelled: nothing is said; a
// code that cannot be drawn or a place that cannot be written: its own text; the button is free again after each.
TEST(PersonalQrViewModelTest, SavesWhereTheUserPicksAndSaysWhatHappened)
{
    // Shared by the rows, because the file written by the first one is read back after the loop.
    // The folder "missing" is not created, which makes the last row's path unwritable.
    QTemporaryDir directory;
    const struct {
        const char *name;
        bool renderFails;
        std::optional<QString> chosen;
        std::optional<QString> toast;
    } cases[] = {
        { "saved", false, directory.filePath(QStringLiteral("qr.png")), QStringLiteral("已保存图片文件") },
        { "cancelled", false, std::nullopt, std::nullopt },
        { "not drawn", true, std::nullopt, QStringLiteral("二维码图片生成失败") },
        { "not writable", false, directory.filePath(QStringLiteral("missing/qr.png")),
            QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        Saving saving;
        saving.renderFails = row.renderFails;
        saving.chosen = row.chosen;
        PersonalQrViewModel viewModel(QStringLiteral("xiaoyu"), saving.deps());
        QSignalSpy toasts(&viewModel, &PersonalQrViewModel::toastRequested);
        runTask(viewModel.save());
        EXPECT_FALSE(viewModel.state().saving);
        if (row.toast) {
            ASSERT_EQ(toasts.size(), 1);
            EXPECT_EQ(toasts.first().first().toString(), *row.toast);
        } else {
            EXPECT_TRUE(toasts.isEmpty());
        }
        // An empty location means the dialog was cancelled, but a name was still suggested by
        // then, so the cancelled row is checked here too.
        if (!row.renderFails) {
            ASSERT_EQ(saving.suggested.size(), 1);
            EXPECT_EQ(saving.suggested.first(), QStringLiteral("marovane_personal_xiaoyu_1700000000123.png"));
        }
    }
    QFile saved(directory.filePath(QStringLiteral("qr.png")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArrayLiteral("\x89PNG-bytes"));
}

} // namespace
