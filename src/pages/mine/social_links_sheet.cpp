/*
 * Shows three link fields in a bottom sheet and hands back their text unchanged. The rows table,
 * m_fields and the values in typed() share one order, so a change to one must be made in the
 * others. Enter in the last field and the done button both end in complete(), while the close
 * button finishes without a value. edit() creates the sheet, waits for it and reads typed() while
 * finished is handled.
 */
#include "pages/mine/social_links_sheet.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/creator_homepage_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SocialLinksSheet::SocialLinksSheet(QWidget *anchor, const CreatorSocialLinks &links)
    : MineBottomSheet(anchor, QStringLiteral("社交链接"))
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    sheet()->setObjectName(QStringLiteral("creator-social-links-sheet"));
    auto *head = new QHBoxLayout;
    head->addStretch();
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("social-links-close"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    close->setIcon(NuvoIcons::icon(NuvoIconShape::Close, s.ink, s.iconSize));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(close);
    body()->addLayout(head);
    auto *hint = new NuvoLabel(QStringLiteral("填写个人主页链接，留空则不展示。完成后需在编辑页保存。"));
    hint->setWordWrap(true);
    hint->setFont(s.small.font);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.muted)));
    body()->addWidget(hint);
    const struct {
        const char16_t *label;
        const char16_t *placeholder;
        const char *key;
        std::optional<QString> value;
    } rows[] = {
        { u"小红书", u"粘贴小红书个人主页链接", "social-link-xiaohongshu", links.xiaohongshu },
        { u"微博", u"粘贴微博个人主页链接", "social-link-weibo", links.weibo },
        { u"哔哩哔哩", u"粘贴哔哩哔哩个人空间链接", "social-link-bilibili", links.bilibili },
    };
    for (int i = 0; i < 3; ++i) {
        body()->addSpacing(s.rowGap);
        auto *label = new NuvoLabel(QString::fromUtf16(rows[i].label));
        label->setFont(s.small.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.muted)));
        body()->addWidget(label);
        // A link that is not set shows as an empty field, just like an empty one, so typed()
        // returns an empty text for both.
        auto *field = new QLineEdit(rows[i].value.value_or(QString()));
        field->setObjectName(QString::fromLatin1(rows[i].key));
        field->setPlaceholderText(QString::fromUtf16(rows[i].placeholder));
        field->setMinimumHeight(s.linkFieldHeight);
        // These hints guide an on-screen keyboard; the field does not check its text against them.
        field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        field->setFont(s.body.font);
        m_fields[i] = field;
        body()->addWidget(field);
    }
    // Connected after the loop because each handler needs the next field to exist. Enter leads
    // from field 0 to 1 to 2, and from there completes the sheet.
    connect(m_fields[0], &QLineEdit::returnPressed, m_fields[1], [this] { m_fields[1]->setFocus(); });
    connect(m_fields[1], &QLineEdit::returnPressed, m_fields[2], [this] { m_fields[2]->setFocus(); });
    connect(m_fields[2], &QLineEdit::returnPressed, this, [this] { complete(); });
    body()->addSpacing(s.sectionGap);
    auto *done = new QPushButton(QStringLiteral("完成"));
    done->setObjectName(QStringLiteral("social-links-done"));
    NuvoTheme::setButtonKind(done, NuvoButtonKind::Filled);
    connect(done, &QPushButton::clicked, this, [this] { complete(); });
    body()->addWidget(done);
}

// Reads the widgets at the moment of the call, so it must run while the sheet still exists.
CreatorSocialLinks SocialLinksSheet::typed() const
{
    return CreatorSocialLinks { m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text() };
}

void SocialLinksSheet::complete()
{
    // Taking the focus away ends editing that is still under way, such as input method
    // composition, before the text is read. focusWidget() is null when no field has had the focus.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    finish(1);
}

QCoro::Task<std::optional<CreatorSocialLinks>> SocialLinksSheet::edit(QWidget *anchor, CreatorSocialLinks links)
{
    auto *sheet = new SocialLinksSheet(anchor, links);
    auto answer = std::make_shared<std::optional<CreatorSocialLinks>>();
    // typed() is called inside the handler because the fields belong to the sheet. The shared
    // pointer keeps the answer alive for both the handler and the coroutine, whichever ends last.
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->typed();
    });
    (void)co_await sheet->result();
    co_return *answer;
}
