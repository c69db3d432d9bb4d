/*
 * Builds the diagnostics dialog, starts collecting the report alongside it and then waits for the
 * user's choice. The collecting coroutine, the copy handler and the waiting coroutine share one
 * DialogWidgets block through a shared_ptr, so it stays valid whichever of them ends last. The
 * report is stored before ready is set, and both copying and feedback are held back until then.
 */
#include "components/diagnostics/environment_diagnostic_dialog.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "platform/clipboard/app_clipboard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

struct DialogWidgets {
    // The widgets can be destroyed while a coroutine is suspended, so they are tracked by pointers
    // that turn null.
    QPointer<QLabel> text;
    QPointer<QPushButton> feedback;
    QPointer<QPushButton> copy;
    QString report;
    bool ready = false;
    bool copying = false;
};

// The arguments are taken by value because the coroutine can outlive the call that starts it;
// references could dangle after the first suspension.
QCoro::Task<void> fillReport(QPointer<NuvoAlertDialog> dialog, std::shared_ptr<DialogWidgets> widgets,
    std::function<QCoro::Task<QString>(QString)> collect, QString page)
{
    QString report;
    try {
        if (collect) {
            auto collecting = collect(page);
            report = co_await std::move(collecting);
        }
    } catch (...) {
        // A failed collection leaves the loading text in place and the feedback and copy buttons
        // disabled; hiding and closing still work.
        co_return;
    }
    // The dialog may have gone during the wait, and then there is nothing left to fill.
    if (!dialog)
        co_return;
    widgets->report = report;
    widgets->ready = true;
    if (widgets->text)
        widgets->text->setText(report);
    if (widgets->feedback)
        widgets->feedback->setEnabled(true);
    if (widgets->copy)
        widgets->copy->setEnabled(!widgets->copying);
}

} // namespace

QCoro::Task<void> EnvironmentDiagnosticDialog::show(QWidget *anchor, QString page, Actions actions)
{
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("environment-diagnostic-dialog"));
    dialog->setTitle(kTitle);
    auto widgets = std::make_shared<DialogWidgets>();

    auto *text = new NuvoLabel(kLoading);
    text->setObjectName(QStringLiteral("environment-diagnostic-text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setTextFormat(Qt::PlainText);
    dialog->setContentWidget(text);
    widgets->text = text;

    widgets->feedback = dialog->addAction(kFeedbackLabel, kFeedback);
    widgets->feedback->setObjectName(QStringLiteral("environment-diagnostic-feedback"));
    widgets->feedback->setEnabled(false);
    dialog->addAction(kHideLabel, kHideBadge)->setObjectName(QStringLiteral("environment-diagnostic-hide"));

    auto *copy = new QPushButton(kCopyLabel);
    copy->setObjectName(QStringLiteral("environment-diagnostic-copy"));
    copy->setEnabled(false);
    widgets->copy = copy;
    std::function<bool(const QString &)> write = actions.copy;
    if (!write)
        write = [](const QString &value) { return AppClipboard::setText(value); };
    QObject::connect(copy, &QPushButton::clicked, copy, [widgets, write] {
        if (!widgets->ready || widgets->copying || !widgets->copy)
            return;
        // Blocks a second click that arrives while write is still running.
        widgets->copying = true;
        widgets->copy->setEnabled(false);
        const bool copied = write(widgets->report);
        widgets->copying = false;
        // Checked again because the button may have been destroyed during write.
        if (!widgets->copy)
            return;
        widgets->copy->setText(copied ? kCopiedLabel : kCopyFailedLabel);
        widgets->copy->setEnabled(true);
    });
    dialog->addAction(copy);
    dialog->addAction(kCloseLabel, kClose)->setObjectName(QStringLiteral("environment-diagnostic-close"));

    // Started before the wait below, so the report can arrive while the dialog is open.
    fireAndForget(fillReport(dialog, widgets, actions.collect, page));

    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    // An empty choice equals neither constant, so a dialog that ends without one runs no action,
    // just like kClose.
    if (choice == kHideBadge && actions.hideBadge)
        actions.hideBadge();
    if (choice == kFeedback && widgets->ready && actions.openFeedback)
        actions.openFeedback(widgets->report);
}
