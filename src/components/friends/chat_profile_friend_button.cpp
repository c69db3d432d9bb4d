/*
 * Mirrors a view model's row onto one flat push button: the label becomes the text, an empty label
 * hides the button, and the action none disables it. Clicks go straight to the model's activate();
 * the model answers through stateChanged, which runs render() again, and toastRequested, which
 * shows a toast over this widget. The constructor connects the signals before it starts the model.
 */
#include "components/friends/chat_profile_friend_button.h"

#include "components/common/nuvo_toast.h"
#include "components/friends/relationship_style.h"
#include "constants/theme/nuvo_css.h"
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"

#include <QPushButton>
#include <QVBoxLayout>

ChatProfileFriendButton::ChatProfileFriendButton(std::shared_ptr<ChatProfileFriendBarViewModel> model, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    const RelationshipStyle &s = RelationshipStyle::standard();
    setObjectName(QStringLiteral("chat_profile_friend_button"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QPushButton(this);
    m_bar->setObjectName(QStringLiteral("chat_profile_friend_bar"));
    m_bar->setFixedHeight(s.barHeight);
    m_bar->setCursor(Qt::PointingHandCursor);
    m_bar->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 0; background: %1; color: %2; %3 }"
                                        "QPushButton:disabled { background: %4; color: %2; }")
                             .arg(nuvoCssColor(s.barBackground), nuvoCssColor(s.barText), s.barLabel.styleSheet(),
                                 nuvoCssColor(s.barDisabledBackground)));
    layout->addWidget(m_bar);
    connect(m_bar, &QPushButton::clicked, m_model.get(), &ChatProfileFriendBarViewModel::activate);
    connect(m_model.get(), &ChatProfileFriendBarViewModel::toastRequested, this,
        [this](const QString &text, bool error) {
            NuvoToast::show(this, text, error ? std::optional(NuvoToastType::Error) : std::nullopt);
        });
    connect(m_model.get(), &StateHolderBase::stateChanged, this, &ChatProfileFriendButton::render);
    // Rendering first gives the bar a look that fits the current state. start() comes last, so a
    // state change or toast it emits at once already finds its connection.
    render();
    m_model->start();
}

ChatProfileFriendButton::~ChatProfileFriendButton() = default;

QSize ChatProfileFriendButton::sizeHint() const
{
    // Height 0 for an empty label lets a layout give the bar's space back. render() calls
    // updateGeometry() so that the layout asks for this hint again.
    const bool shown = !m_model->state().label.isEmpty();
    return { QWidget::sizeHint().width(), shown ? RelationshipStyle::standard().barHeight : 0 };
}

void ChatProfileFriendButton::render()
{
    const ChatProfileFriendBarRow &row = m_model->state();
    m_bar->setVisible(!row.label.isEmpty());
    m_bar->setText(row.label);
    m_bar->setEnabled(row.action != ChatProfileFriendBarRow::Action::none);
    updateGeometry();
}
