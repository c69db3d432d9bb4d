#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// The diagnostics dialog the environment badge opens: "诊断信息" with the selectable report of the current page
// ("读取中…" while it is collected, once per opening) and the actions "反馈问题", "隐藏标签", the copy button and
// "关闭". A failed clipboard write says so on the copy button and leaves the dialog open.
class EnvironmentDiagnosticDialog final {
public:
    enum Choice { kFeedback = 1, kHideBadge = 2, kClose = 3 };

    static inline const QString kTitle = QStringLiteral("诊断信息");
    static inline const QString kLoading = QStringLiteral("读取中…");
    static inline const QString kFeedbackLabel = QStringLiteral("反馈问题");
    static inline const QString kHideLabel = QStringLiteral("隐藏标签");
    static inline const QString kCopyLabel = QStringLiteral("复制诊断信息");
    static inline const QString kCopiedLabel = QStringLiteral("已复制");
    static inline const QString kCopyFailedLabel = QStringLiteral("复制失败，请重试");
    static inline const QString kCloseLabel = QStringLiteral("关闭");

    struct Actions {
        std::function<void()> hideBadge;
        // Opens the help and feedback page with the report as its seed.
        std::function<void(const QString &diagnostics)> openFeedback;
        // The report (the app hands in collectAppDiagnostics); without it the report is empty.
        std::function<QCoro::Task<QString>(QString page)> collect;
        // AppClipboard::setText by default; false when the write failed.
        std::function<bool(const QString &text)> copy;
    };

    EnvironmentDiagnosticDialog() = delete;

    // Opens the dialog over anchor's window and completes when it closed.
    [[nodiscard]] static QCoro::Task<void> show(QWidget *anchor, QString page, Actions actions);
};
