/*
 * Lets the user choose topics in a bottom sheet whose data lives in a shared picker state. open()
 * starts the load, a tap on a row calls toggle(), and stateChanged leads back to render(), which
 * builds the list anew from the state. The sheet keeps no selection of its own: the finish button
 * emits done with the one the picker holds at that moment, then closes.
 */
#include "components/post/publish_topic_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_toast.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/post/publish_topic_picker_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kPublishTopicSheetHeight = 410;
}

PublishTopicSheet::PublishTopicSheet(QWidget *anchor, std::shared_ptr<PublishTopicPickerState> picker)
    : NuvoBottomSheet(anchor, NuvoMenuStyle::standard().surface, NuvoMenuStyle::standard().sheetBarrier, 16, 0.9)
    , m_picker(std::move(picker))
{
    auto *content = new QWidget;
    content->setFixedHeight(kPublishTopicSheetHeight);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *header = new QHBoxLayout;
    auto *title = new NuvoLabel(QStringLiteral("添加话题"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_count = new NuvoLabel;
    auto *finish = new QPushButton(QStringLiteral("完成"));
    NuvoTheme::setButtonKind(finish, NuvoButtonKind::Text);
    header->addWidget(title);
    header->addWidget(m_count);
    header->addStretch();
    header->addWidget(finish);
    layout->addLayout(header);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsHost = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_rowsHost);
    layout->addWidget(scroll, 1);
    setContent(content);

    connect(finish, &QPushButton::clicked, this, [this] {
        Q_EMIT done(m_picker->state().selected);
        // The local button is also called finish and hides the sheet's method of that name, so
        // this-> is needed to reach it.
        this->finish(1);
    });
    // The picker is shared and may outlive the sheet. Passing this as the receiver ends both
    // connections when the sheet is destroyed.
    connect(m_picker.get(), &StateHolderBase::stateChanged, this, &PublishTopicSheet::render);
    connect(m_picker.get(), &PublishTopicPickerState::toastRequested, this,
        [this](const QString &message) { NuvoToast::show(this, message); });
    // Shows what the picker already holds, without waiting for its first change.
    render();
}

PublishTopicSheet::~PublishTopicSheet() = default;

void PublishTopicSheet::open()
{
    fireAndForget(result());
    fireAndForget(m_picker->load());
}

void PublishTopicSheet::render()
{
    const auto &s = m_picker->state();
    m_count->setText(m_picker->countText());
    // Empties the layout, including the stretch added at the end of the last run, which has no
    // widget. Deleting an item does not delete its widget, so each needs its own call. The widgets
    // go through deleteLater() because a tapped row may still be in its click handler when its
    // toggle() leads here.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const NuvoTheme theme = NuvoTheme::light();
    // The order of the cases matters. Loading replaces the list only while there are no topics, so
    // a reload keeps the rows visible; a failure shows the retry button even if topics are
    // present; the empty text is left for a finished read without topics.
    if (s.loading && s.topics.isEmpty()) {
        m_rows->addWidget(new NuvoLabel(QStringLiteral("加载中…")), 0, Qt::AlignCenter);
    } else if (s.failed) {
        auto *retry = new QPushButton(QStringLiteral("话题加载失败，点击重试"));
        NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
        connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_picker->retry()); });
        m_rows->addWidget(retry, 0, Qt::AlignCenter);
    } else if (s.topics.isEmpty()) {
        m_rows->addWidget(new NuvoLabel(QStringLiteral("暂时没有可用话题")), 0, Qt::AlignCenter);
    } else {
        for (const ContentTopic &topic : s.topics) {
            const bool selected = m_picker->isSelected(topic.id);
            auto *row = new QPushButton(QStringLiteral("# ") + topic.name);
            row->setFlat(true);
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 0;"));
            // Moves the icon from before the text to the right side of the row.
            row->setLayoutDirection(Qt::RightToLeft);
            row->setIcon(NuvoIcons::icon(selected ? NuvoIconShape::CheckCircle : NuvoIconShape::Plus,
                selected ? theme.colors().success : theme.colors().muted, 18));
            // The topic is captured by value, since the list in the state may be replaced before
            // the row is tapped.
            connect(row, &QPushButton::clicked, this, [this, topic] { m_picker->toggle(topic); });
            m_rows->addWidget(row);
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().outline.name()));
            m_rows->addWidget(divider);
        }
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading over the
    // sheet.
    m_rows->addStretch();
}
