/*
 * Drives the sheet that shows a CoBo ID and changes it. load() fetches the settings into the
 * state, and save() needs them: it works from a snapshot taken on entry, validates the trimmed
 * text, waits for confirmation and then sends the change. The state is edited through update(),
 * while the input text and the closing of the sheet go out as signals. After a wait the code
 * checks that the object still exists before it touches members.
 */
#include "viewmodels/mine/cobo_id_sheet_view_model.h"

#include "api/client/api_exception.h"
#include "api/profile/cobo_id_repository.h"
#include "utils/text.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

namespace {

bool isValidCoboId(const QString &id)
{
    // One letter plus 5 to 19 more characters gives 6 to 20 in all; a1_b2c passes and a1_b2 does
    // not. Anchoring makes the whole text match, not just a part.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{5,19}")));
    return pattern.match(id).hasMatch();
}

} // namespace

CoboIdSheetViewModel::CoboIdSheetViewModel(Dependencies dependencies, QObject *parent)
    : ScreenStateHolder<CoboIdSheetState>(CoboIdSheetState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_deps(std::move(dependencies))
{
}

void CoboIdSheetViewModel::update(const std::function<void(CoboIdSheetState &)> &change)
{
    CoboIdSheetState next = state();
    change(next);
    setState(std::move(next));
}

void CoboIdSheetViewModel::showActionError(const QString &message)
{
    update([&](CoboIdSheetState &s) { s.error = message; });
}

QCoro::Task<void> CoboIdSheetViewModel::load(bool keepInput)
{
    if (!active())
        co_return;
    const QPointer<CoboIdSheetViewModel> self(this);
    update([](CoboIdSheetState &s) {
        s.loading = true;
        s.error.reset();
    });
    const std::shared_ptr<CoboIdRepository> repository = m_deps.repository;
    try {
        auto fetching = repository->fetch();
        const CoboIdSettings settings = co_await std::move(fetching);
        if (self && self->active()) {
            if (!keepInput)
                Q_EMIT self->inputReplaced(settings.coboId);
            self->update([&](CoboIdSheetState &s) { s.settings = settings; });
        }
    } catch (...) {
        if (self)
            self->update([](CoboIdSheetState &s) { s.error = QString::fromUtf16(kLoadFailed); });
    }
    if (self)
        self->update([](CoboIdSheetState &s) { s.loading = false; });
}

QCoro::Task<void> CoboIdSheetViewModel::save(QString typed)
{
    const CoboIdSheetState present = state();
    if (present.saving || !present.settings || !present.settings->canChange || !active())
        co_return;
    const QString wanted = Text::trim(typed);
    const QString current = present.settings->coboId;
    // The comparison is case-sensitive, so a change of letter case alone is validated and sent
    // like any other.
    if (wanted == current) {
        Q_EMIT closeRequested(std::nullopt);
        co_return;
    }
    if (!isValidCoboId(wanted)) {
        update([](CoboIdSheetState &s) { s.error = QString::fromUtf16(kInvalidId); });
        co_return;
    }
    const QPointer<CoboIdSheetViewModel> self(this);
    // Set before the dialog opens, so a second save() during the confirmation returns at once.
    update([](CoboIdSheetState &s) {
        s.saving = true;
        s.error.reset();
    });
    const qint64 cooldown = present.settings->cooldownDays;
    // The second arg() also scans the inserted ID; a valid ID has no percent sign, so no false
    // marker can appear.
    const QString message = QStringLiteral("新的 CoBo 号为 %1。\n修改成功后，%2 天内不能再次修改。\n"
                                           "好友和聊天记录不受影响，之前保存的二维码仍可使用。")
                                .arg(wanted)
                                .arg(cooldown);
    // Stays false without a confirm callback, so nothing is sent in that case.
    bool confirmed = false;
    if (m_deps.confirm) {
        const auto confirm = m_deps.confirm;
        auto asking = confirm(QStringLiteral("确认修改 CoBo 号？"), message);
        confirmed = co_await std::move(asking);
    }
    // active() reads members, so the existence check must come first.
    if (!self)
        co_return;
    if (!confirmed || !active()) {
        update([](CoboIdSheetState &s) { s.saving = false; });
        co_return;
    }
    const std::shared_ptr<CoboIdRepository> repository = m_deps.repository;
    // C++ forbids co_await inside a catch handler, and a conflict has to await load(), so failures
    // are recorded here and handled after the try block.
    std::optional<ApiException> rejected;
    bool failed = false;
    try {
        auto changing = repository->change(wanted, current);
        const CoboIdSettings changed = co_await std::move(changing);
        if (self && self->active()) {
            self->update([](CoboIdSheetState &s) { s.saving = false; });
            Q_EMIT self->closeRequested(changed);
            co_return;
        }
    } catch (const ApiException &failure) {
        rejected = failure;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (rejected) {
        if (rejected->code() == 40901 || rejected->code() == 40904) {
            // The settings changed on the server: show them at once, with the typed ID kept.
            auto reloading = load(true);
            co_await std::move(reloading);
            if (!self)
                co_return;
        }
        // A lost connection or a timeout does not tell whether the server applied the change, so
        // the exception's own message gives way to kUncertain.
        const bool uncertain
            = rejected->type() == ApiExceptionType::connection || rejected->type() == ApiExceptionType::timeout;
        const QString text = uncertain ? QString::fromUtf16(kUncertain) : rejected->message();
        // Written after any reload, because load() resets the error and may set its own.
        update([&](CoboIdSheetState &s) { s.error = text; });
    } else if (failed) {
        update([](CoboIdSheetState &s) { s.error = QString::fromUtf16(kUnknownFailure); });
    }
    // An accepted change on an inactive sheet ends here too: saving is cleared and no close is
    // requested.
    update([](CoboIdSheetState &s) { s.saving = false; });
}

QString CoboIdSheetViewModel::title() const
{
    const std::optional<CoboIdSettings> &settings = state().settings;
    return settings && settings->canChange ? QStringLiteral("修改 CoBo 号") : QStringLiteral("CoBo 号");
}

QString CoboIdSheetViewModel::hint() const
{
    const std::optional<CoboIdSettings> &settings = state().settings;
    if (settings && settings->canChange)
        return QStringLiteral("6～20 位，以字母开头\n支持字母、数字、下划线，不区分大小写。");
    // Settings not loaded yet land here as well, with the text to look again later in place of a
    // time.
    const QString when = settings && settings->nextChangeAt ? nextChangeText(*settings->nextChangeAt)
                                                            : QStringLiteral("请稍后重新查看");
    return QStringLiteral("下次可修改时间：%1。\n现在仍可正常使用和复制你的 CoBo 号。").arg(when);
}

std::optional<QString> CoboIdSheetViewModel::cooldownLine() const
{
    const std::optional<CoboIdSettings> &settings = state().settings;
    if (!settings || !settings->canChange)
        return std::nullopt;
    return QStringLiteral("修改成功后，%1 天内不能再次修改。").arg(settings->cooldownDays);
}

QString CoboIdSheetViewModel::nextChangeText(const Instant &time)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.toMillis()).toLocalTime();
    return QStringLiteral("%1年%2月%3日 %4")
        .arg(local.date().year())
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}
