/*
 * Shows an editor's published state as at most one card, and builds that card afresh instead of
 * updating its widgets. render() is where the card is made; the constructor, the editor's
 * stateChanged signal and setOnRetry() lead to it, while text() and buttons() read back whatever
 * card stands. Clicks start work on the editor or run the retry callback, and the card changes
 * again at the editor's next signal.
 */
#include "components/membership/appearance_feedback.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_view_style.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/membership/appearance_editor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

AppearanceFeedback::AppearanceFeedback(std::shared_ptr<AppearanceEditor> editor, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
    , m_onRetry(std::move(onRetry))
{
    setObjectName(QStringLiteral("appearance-feedback"));
    setAccessibleDescription(QStringLiteral("live"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_editor.get(), &StateHolderBase::stateChanged, this, &AppearanceFeedback::render);
    // Connecting draws nothing by itself, so the state the editor already holds is drawn here.
    render();
}

void AppearanceFeedback::setOnRetry(std::function<void()> onRetry)
{
    m_onRetry = std::move(onRetry);
    render();
}

// Takes the first label found under the card; an empty string is returned while no card is up.
QString AppearanceFeedback::text() const
{
    const auto labels = m_card ? m_card->findChildren<NuvoLabel *>() : QList<NuvoLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

QList<QPushButton *> AppearanceFeedback::buttons() const
{
    return m_card ? m_card->findChildren<QPushButton *>() : QList<QPushButton *>();
}

void AppearanceFeedback::render()
{
    // A button of the old card may be the one whose click changed the state: it goes after the click.
    if (m_card) {
        // deleteLater() leaves the old card in the layout until control returns to the event loop,
        // so it is hidden to take no room beside the new one. Clearing the pointer keeps text()
        // and buttons() from reading it.
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    // Drawn from the state the editor published.
    const AppearanceEditorState &shown = m_editor->state();
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    // Loading is tested first, so a message in the same state stays unshown during it.
    if (shown.phase == AppearancePhase::loading) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new NuvoSpinner(16, 2, style.accent));
        auto *text = new NuvoLabel(QStringLiteral("正在读取当前装扮"));
        text->setFont(style.rowSubtitle.font);
        line->addWidget(text, 1);
        m_card = new MembershipCard(row, false, this);
    } else if (shown.message) {
        auto *column = new QWidget;
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto *text = new NuvoLabel(*shown.message);
        text->setWordWrap(true);
        text->setFont(style.rowSubtitle.font);
        stack->addWidget(text);
        // The click handlers hold the editor weakly, so a card waiting for deletion does not
        // prolong its life.
        const std::weak_ptr<AppearanceEditor> weak = m_editor;
        const auto addButton = [stack](const QString &label, std::function<void()> run) {
            auto *button = new QPushButton(label);
            NuvoTheme::setButtonKind(button, NuvoButtonKind::Outlined);
            button->setCursor(Qt::PointingHandCursor);
            QObject::connect(button, &QPushButton::clicked, button, std::move(run));
            stack->addWidget(button);
        };
        const AppearancePhase phase = shown.phase;
        if (shown.retryAllowed && shown.pending && phase == AppearancePhase::unknown) {
            addButton(QStringLiteral("原样重试本次保存"), [weak] {
                if (const auto held = weak.lock())
                    fireAndForget(held->retryPending());
            });
        }
        // A running save or a confirmed success shows its message without buttons; a success not
        // yet confirmed still gets one.
        const bool settled = phase == AppearancePhase::saving || (phase == AppearancePhase::success && shown.confirmed);
        if (!settled) {
            if (phase == AppearancePhase::unknown || shown.pending) {
                addButton(QStringLiteral("核对保存结果"), [weak] {
                    if (const auto held = weak.lock())
                        fireAndForget(held->reconcile());
                });
            } else {
                // || binds tighter than ?:, so a conflict or an existing snapshot selects the
                // first label.
                const QString label = phase == AppearancePhase::conflict || shown.snapshot ? QStringLiteral("查看当前状态")
                                                                                              : QStringLiteral("重新加载");
                // The callback is looked up at the click, and the editor's own load() runs when
                // none is set.
                addButton(label, [this, weak] {
                    if (m_onRetry) {
                        m_onRetry();
                    } else if (const auto held = weak.lock()) {
                        fireAndForget(held->load());
                    }
                });
            }
        }
        m_card = new MembershipCard(column, true, this);
    }
    if (m_card) {
        layout()->addWidget(m_card);
        m_card->show();
    }
    // Without a card the whole widget hides, so a surrounding layout gives it no space.
    setVisible(m_card != nullptr);
}
