#include "components/diagnostics/environment_diagnostic_dialog.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "platform/clipboard/app_clipboard.h"
#include "services/diagnostics/app_diagnostics.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

struct DialogParts {
    QPointer<QLabel> text;
    QPointer<QPushButton> feedback;
    QPointer<QPushButton> copy;
    QString report;
    bool ready = false;
    bool copying = false;
};

QCoro::Task<void> fillReport(QPointer<NuvoAlertDialog> dialog, std::shared_ptr<DialogParts> parts,
    std::function<QCoro::Task<QString>(QString)> collect, QString page)
{
    QString report;
    try {
        auto collecting = collect ? collect(page) : collectAppDiagnostics(page);
        report = co_await std::move(collecting);
    } catch (...) {
        co_return;
    }
    if (!dialog)
        co_return;
    parts->report = report;
    parts->ready = true;
    if (parts->text)
        parts->text->setText(report);
    if (parts->feedback)
        parts->feedback->setEnabled(true);
    if (parts->copy)
        parts->copy->setEnabled(!parts->copying);
}

} // namespace

QCoro::Task<void> EnvironmentDiagnosticDialog::show(QWidget *anchor, QString page, Actions actions)
{
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("environment-diagnostic-dialog"));
    dialog->setTitle(kTitle);
    auto parts = std::make_shared<DialogParts>();

    auto *text = new QLabel(kLoading);
    text->setObjectName(QStringLiteral("environment-diagnostic-text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setTextFormat(Qt::PlainText);
    dialog->setContentWidget(text);
    parts->text = text;

    parts->feedback = dialog->addAction(kFeedbackLabel, kFeedback);
    parts->feedback->setObjectName(QStringLiteral("environment-diagnostic-feedback"));
    parts->feedback->setEnabled(false);
    dialog->addAction(kHideLabel, kHideBadge)->setObjectName(QStringLiteral("environment-diagnostic-hide"));

    auto *copy = new QPushButton(kCopyLabel);
    copy->setObjectName(QStringLiteral("environment-diagnostic-copy"));
    copy->setEnabled(false);
    parts->copy = copy;
    std::function<bool(const QString &)> write = actions.copy;
    if (!write)
        write = [](const QString &value) { return AppClipboard::setText(value); };
    QObject::connect(copy, &QPushButton::clicked, copy, [parts, write] {
        if (!parts->ready || parts->copying || !parts->copy)
            return;
        parts->copying = true;
        parts->copy->setEnabled(false);
        const bool copied = write(parts->report);
        parts->copying = false;
        if (!parts->copy)
            return;
        parts->copy->setText(copied ? kCopiedLabel : kCopyFailedLabel);
        parts->copy->setEnabled(true);
    });
    dialog->addAction(copy);
    dialog->addAction(kCloseLabel, kClose)->setObjectName(QStringLiteral("environment-diagnostic-close"));

    fireAndForget(fillReport(dialog, parts, actions.collect, page));

    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    if (choice == kHideBadge && actions.hideBadge)
        actions.hideBadge();
    if (choice == kFeedback && parts->ready && actions.openFeedback)
        actions.openFeedback(parts->report);
}
