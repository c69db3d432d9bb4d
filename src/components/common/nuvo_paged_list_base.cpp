#include "components/common/nuvo_paged_list_base.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_paged_list_style.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

NuvoPagedListBase::NuvoPagedListBase(
    bool embedded, bool showFailures, QString emptyLabel, QMargins padding, QWidget *parent)
    : QWidget(parent)
    , m_embedded(embedded)
    , m_showFailures(showFailures)
    , m_emptyLabel(std::move(emptyLabel))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("nuvo-paged-list-column"));
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(padding);
    m_rows->setSpacing(0);
    if (m_embedded) {
        outer->addWidget(m_column);
        return;
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (bar->maximum() - value < NuvoPagedListStyle::standard().loadMoreDistance)
            more();
    });
}

NuvoPagedListBase::~NuvoPagedListBase()
{
    disconnect(m_outerConnection);
}

void NuvoPagedListBase::setFooter(QWidget *footer)
{
    m_footer = footer;
    if (footer)
        footer->setParent(m_column);
}

void NuvoPagedListBase::forgetItemWidgets()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_itemWidgets))
        delete widget.data();
    m_itemWidgets.clear();
}

void NuvoPagedListBase::clearRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0))
        delete item;
    for (const QPointer<QWidget> &widget : std::as_const(m_statusWidgets))
        delete widget.data();
    m_statusWidgets.clear();
    delete m_header.data();
}

void NuvoPagedListBase::render()
{
    clearRows();
    const NuvoPagedListRows state = rows();

    m_header = buildHeader();
    if (m_header)
        m_rows->addWidget(m_header);
    if (state.refreshFailed)
        m_rows->addWidget(textButton(kRefreshFailedText, state.refreshEnabled, &NuvoPagedListBase::refreshAction));
    switch (state.body) {
    case NuvoPagedListRows::Body::Spinner:
        m_rows->addWidget(spinnerRow());
        break;
    case NuvoPagedListRows::Body::LoadFailed:
        m_rows->addWidget(textButton(kLoadFailedText, true, &NuvoPagedListBase::refreshAction));
        break;
    case NuvoPagedListRows::Body::Empty:
        m_rows->addWidget(statusLabel(m_emptyLabel));
        break;
    case NuvoPagedListRows::Body::None:
        break;
    }

    QHash<QString, QPointer<QWidget>> kept;
    const qsizetype count = shownItemCount();
    for (qsizetype i = 0; i < count; ++i) {
        const QString key = shownItemKey(i);
        QPointer<QWidget> widget = m_itemWidgets.take(key);
        if (!widget)
            widget = buildItem(i);
        if (!widget)
            continue;
        kept.insert(key, widget);
        m_rows->addWidget(widget);
    }
    forgetItemWidgets();
    m_itemWidgets = std::move(kept);

    switch (state.end) {
    case NuvoPagedListRows::End::Spinner:
        m_rows->addWidget(spinnerRow());
        break;
    case NuvoPagedListRows::End::LoadMoreFailed:
        m_rows->addWidget(textButton(kLoadMoreFailedText, true, &NuvoPagedListBase::retryMore));
        break;
    case NuvoPagedListRows::End::LoadMore:
        m_rows->addWidget(textButton(kLoadMoreText, true, &NuvoPagedListBase::more));
        break;
    case NuvoPagedListRows::End::NoMore:
        m_rows->addWidget(statusLabel(kNoMoreText));
        break;
    case NuvoPagedListRows::End::None:
        break;
    }
    if (m_footer) {
        m_rows->addWidget(m_footer);
        m_footer->show();
    }
    if (!m_embedded)
        m_rows->addStretch(1);
    Q_EMIT rendered();
}

QWidget *NuvoPagedListBase::statusLabel(const QString &text)
{
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    auto *label = new QLabel(text, m_column);
    label->setObjectName(QStringLiteral("nuvo-paged-list-status"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.secondaryText.font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: %2px; }")
                             .arg(nuvoCssColor(style.secondaryText.color))
                             .arg(style.statusRowPadding));
    m_statusWidgets.append(label);
    return label;
}

QWidget *NuvoPagedListBase::textButton(const QString &text, bool enabled, void (NuvoPagedListBase::*action)())
{
    auto *button = new QPushButton(text, m_column);
    button->setObjectName(QStringLiteral("nuvo-paged-list-action"));
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, action);
    auto *row = new QWidget(m_column);
    auto *layout = new QHBoxLayout(row);
    const int pad = NuvoPagedListStyle::standard().statusRowPadding / 2;
    layout->setContentsMargins(0, pad, 0, pad);
    layout->addWidget(button, 0, Qt::AlignCenter);
    m_statusWidgets.append(row);
    return row;
}

QWidget *NuvoPagedListBase::spinnerRow()
{
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    auto *row = new QWidget(m_column);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, style.statusRowPadding, 0, style.statusRowPadding);
    layout->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner, row), 0, Qt::AlignCenter);
    m_statusWidgets.append(row);
    return row;
}

void NuvoPagedListBase::refreshAction()
{
    fireAndForget(refresh());
}

bool NuvoPagedListBase::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (m_embedded && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        attachOuterScroll();
    return handled;
}

void NuvoPagedListBase::attachOuterScroll()
{
    QAbstractScrollArea *found = nullptr;
    for (QWidget *w = parentWidget(); w && !found; w = w->parentWidget())
        found = qobject_cast<QAbstractScrollArea *>(w);
    if (found == m_outer)
        return;
    disconnect(m_outerConnection);
    m_outer = found;
    if (!found)
        return;
    QScrollBar *bar = found->verticalScrollBar();
    m_outerLastValue = bar->value();
    m_outerConnection = connect(bar, &QScrollBar::valueChanged, this, &NuvoPagedListBase::onOuterScroll);
}

void NuvoPagedListBase::onOuterScroll(int value)
{
    // Only scrolling toward the end can bring the next page into reach.
    const bool towardEnd = value > m_outerLastValue;
    m_outerLastValue = value;
    if (m_outerCheckScheduled || !m_outer || !towardEnd)
        return;
    m_outerCheckScheduled = true;
    // At most one geometric check per frame, after the layout has settled.
    QTimer::singleShot(0, this, &NuvoPagedListBase::checkOuterPosition);
}

void NuvoPagedListBase::checkOuterPosition()
{
    m_outerCheckScheduled = false;
    if (!m_outer || !isVisible() || !m_outer->viewport()->isVisible())
        return;
    const int bottom = mapToGlobal(QPoint(0, height())).y();
    QWidget *viewport = m_outer->viewport();
    const int viewportTop = viewport->mapToGlobal(QPoint(0, 0)).y();
    const int limit = viewportTop + viewport->height() + NuvoPagedListStyle::standard().loadMoreDistance;
    if (bottom >= viewportTop && bottom <= limit)
        more();
}
