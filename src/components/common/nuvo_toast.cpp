/*
 * Shows at most one toast at a time and picks its kind from the message when the caller gives
 * none. The visible toast and the system notice flag live in one process-wide state. A new toast
 * first removes the old one, then registers itself; its dismissed signal leads back to the same
 * removal. While the flag is set, show returns before touching anything.
 */
#include "components/common/nuvo_toast.h"

#include "components/common/nuvo_toast_message.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <array>

namespace {

struct ToastState {
    // Turns null by itself when the host window deletes the toast as its child.
    QPointer<NuvoToastMessage> current;
    bool systemNoticeActive = false;
};

ToastState &toastState()
{
    static ToastState s;
    return s;
}

// Matched as substrings, the error words first: a message holding words of both lists is an error.
constexpr std::array kErrorWords { u"失败", u"错误", u"异常", u"无法", u"未成功", u"不可用", u"已失效", u"已注销" };
constexpr std::array kSuccessWords { u"成功", u"已发送", u"已提交", u"已更新", u"已保存", u"已复制", u"已添加",
    u"已加入", u"已同意", u"已拒绝", u"已撤回", u"已取消", u"已标记", u"已移除", u"已删除", u"已清空", u"已创建",
    u"可以进入" };

template<size_t N> bool containsAny(const QString &message, const std::array<const char16_t *, N> &words)
{
    for (const char16_t *word : words) {
        if (message.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

void removeCurrent()
{
    // The old toast goes at once; deleting it later also stops its timer.
    if (NuvoToastMessage *old = toastState().current) {
        old->hide();
        old->deleteLater();
    }
    // Deletion waits for the event loop, so the pointer is cleared by hand; current() must not
    // return a toast that is already on its way out.
    toastState().current = nullptr;
}

} // namespace

void NuvoToast::show(QWidget *context, const QString &message, std::optional<NuvoToastType> type,
    std::chrono::milliseconds duration, Clock *clock)
{
    if (toastState().systemNoticeActive)
        return;
    QWidget *host = context ? context->window() : QApplication::activeWindow();
    // Without a window nothing is shown, and the visible toast stays because removal comes later.
    if (!host)
        return;
    removeCurrent();
    auto *toast = new NuvoToastMessage(message, type.value_or(typeForMessage(message)), duration, host, clock);
    QObject::connect(toast, &NuvoToastMessage::dismissed, toast, [toast] {
        // A replaced toast's late timer must not remove its successor.
        if (toastState().current == toast)
            removeCurrent();
    });
    toastState().current = toast;
    toast->show();
}

void NuvoToast::activateSystemNotice()
{
    toastState().systemNoticeActive = true;
    removeCurrent();
}

void NuvoToast::setSystemNoticeActive(bool active)
{
    toastState().systemNoticeActive = active;
}

bool NuvoToast::systemNoticeActive()
{
    return toastState().systemNoticeActive;
}

NuvoToastType NuvoToast::typeForMessage(const QString &message)
{
    // The order matters: "未成功" contains the success word "成功" and would otherwise count as a
    // success.
    if (containsAny(message, kErrorWords))
        return NuvoToastType::Error;
    if (containsAny(message, kSuccessWords))
        return NuvoToastType::Success;
    return NuvoToastType::Warning;
}

std::optional<NuvoToastType> NuvoToast::typeFor(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success:
        return NuvoToastType::Success;
    case ToastKind::error:
        return NuvoToastType::Error;
    // Leaves the type empty, so show falls back to typeForMessage.
    case ToastKind::guessed:
        break;
    }
    return std::nullopt;
}

NuvoToastMessage *NuvoToast::current()
{
    return toastState().current;
}
