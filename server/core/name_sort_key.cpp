/*
 * Turns a nickname into a key of a-z and 0-9 in three steps: words from a table are put as their
 * reading, ICU's Han-Latin transliterator reads the characters left over, and a last pass folds
 * case and drops the rest. One shared reader holds the transliterator and a cache of finished
 * keys. Its mutex guards both, so calls from several threads take turns. The cache is keyed by the
 * nickname as it was given, so a repeated name skips all three steps.
 */
#include "core/name_sort_key.h"

#include <QHash>
#include <QMutex>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

// Words whose characters are read otherwise than alone: the transliteration reads each character by its most
// common reading, which gets these wrong (乐 is "le" alone but "yue" in 音乐, 长 "zhang" alone but "chang" in 长安).
// The longest word at a place wins.
const QHash<QString, QString> &sortKeyWords()
{
    // Built once, at the first call, and shared from then on; callers get a reference to this one
    // table.
    static const QHash<QString, QString> words{
        {QStringLiteral("地"), QStringLiteral("di")},
        {QStringLiteral("音乐"), QStringLiteral("yinyue")},
        {QStringLiteral("乐队"), QStringLiteral("yuedui")},
        {QStringLiteral("乐器"), QStringLiteral("yueqi")},
        {QStringLiteral("乐团"), QStringLiteral("yuetuan")},
        {QStringLiteral("乐曲"), QStringLiteral("yuequ")},
        {QStringLiteral("乐章"), QStringLiteral("yuezhang")},
        {QStringLiteral("乐手"), QStringLiteral("yueshou")},
        {QStringLiteral("乐谱"), QStringLiteral("yuepu")},
        {QStringLiteral("声乐"), QStringLiteral("shengyue")},
        {QStringLiteral("器乐"), QStringLiteral("qiyue")},
        {QStringLiteral("民乐"), QStringLiteral("minyue")},
        {QStringLiteral("银行"), QStringLiteral("yinhang")},
        {QStringLiteral("行业"), QStringLiteral("hangye")},
        {QStringLiteral("行家"), QStringLiteral("hangjia")},
        {QStringLiteral("内行"), QStringLiteral("neihang")},
        {QStringLiteral("外行"), QStringLiteral("waihang")},
        {QStringLiteral("长安"), QStringLiteral("changan")},
        {QStringLiteral("长白"), QStringLiteral("changbai")},
        {QStringLiteral("长城"), QStringLiteral("changcheng")},
        {QStringLiteral("长春"), QStringLiteral("changchun")},
        {QStringLiteral("长笛"), QStringLiteral("changdi")},
        {QStringLiteral("长发"), QStringLiteral("changfa")},
        {QStringLiteral("长风"), QStringLiteral("changfeng")},
        {QStringLiteral("长歌"), QStringLiteral("changge")},
        {QStringLiteral("长河"), QStringLiteral("changhe")},
        {QStringLiteral("长虹"), QStringLiteral("changhong")},
        {QStringLiteral("长假"), QStringLiteral("changjia")},
        {QStringLiteral("长江"), QStringLiteral("changjiang")},
        {QStringLiteral("长街"), QStringLiteral("changjie")},
        {QStringLiteral("长久"), QStringLiteral("changjiu")},
        {QStringLiteral("长空"), QStringLiteral("changkong")},
        {QStringLiteral("长乐"), QStringLiteral("changle")},
        {QStringLiteral("长路"), QStringLiteral("changlu")},
        {QStringLiteral("长跑"), QStringLiteral("changpao")},
        {QStringLiteral("长期"), QStringLiteral("changqi")},
        {QStringLiteral("长青"), QStringLiteral("changqing")},
        {QStringLiteral("长情"), QStringLiteral("changqing")},
        {QStringLiteral("长裙"), QStringLiteral("changqun")},
        {QStringLiteral("长沙"), QStringLiteral("changsha")},
        {QStringLiteral("长生"), QStringLiteral("changsheng")},
        {QStringLiteral("长寿"), QStringLiteral("changshou")},
        {QStringLiteral("长亭"), QStringLiteral("changting")},
        {QStringLiteral("长腿"), QStringLiteral("changtui")},
        {QStringLiteral("长夜"), QStringLiteral("changye")},
        {QStringLiteral("长远"), QStringLiteral("changyuan")},
        {QStringLiteral("厦门"), QStringLiteral("xiamen")},
        {QStringLiteral("会计"), QStringLiteral("kuaiji")},
        {QStringLiteral("了解"), QStringLiteral("liaojie")},
        {QStringLiteral("了然"), QStringLiteral("liaoran")},
        {QStringLiteral("的确"), QStringLiteral("dique")},
        {QStringLiteral("目的"), QStringLiteral("mudi")},
        {QStringLiteral("的士"), QStringLiteral("dishi")},
        {QStringLiteral("人参"), QStringLiteral("renshen")},
        {QStringLiteral("参差"), QStringLiteral("cenci")},
        {QStringLiteral("薄荷"), QStringLiteral("bohe")},
        {QStringLiteral("调皮"), QStringLiteral("tiaopi")},
        {QStringLiteral("调和"), QStringLiteral("tiaohe")},
        {QStringLiteral("模样"), QStringLiteral("muyang")},
        {QStringLiteral("朝霞"), QStringLiteral("zhaoxia")},
        {QStringLiteral("朝夕"), QStringLiteral("zhaoxi")},
        {QStringLiteral("今朝"), QStringLiteral("jinzhao")},
        {QStringLiteral("睡觉"), QStringLiteral("shuijiao")},
        {QStringLiteral("西藏"), QStringLiteral("xizang")},
        {QStringLiteral("宝藏"), QStringLiteral("baozang")},
        {QStringLiteral("重逢"), QStringLiteral("chongfeng")},
        {QStringLiteral("重来"), QStringLiteral("chonglai")},
        {QStringLiteral("重新"), QStringLiteral("chongxin")},
        {QStringLiteral("重阳"), QStringLiteral("chongyang")},
        {QStringLiteral("重温"), QStringLiteral("chongwen")},
        {QStringLiteral("重生"), QStringLiteral("chongsheng")},
        {QStringLiteral("牛仔"), QStringLiteral("niuzai")},
        {QStringLiteral("归还"), QStringLiteral("guihuan")},
    };
    return words;
}

// In UTF-16 units, the length of the longest key in the table. It has to grow with the table: a
// word of three characters would not be looked up while this is 2.
constexpr int kSortKeyLongestWord = 2;
// Keys already made; a nickname list asks for the same few names again and again.
constexpr qsizetype kSortKeyCacheSize = 4096;

// The nickname with the words of the table put as their latin reading.
QString sortKeyWithWordsRead(const QString &nickname)
{
    // Works from left to right and does not go back, so a word taken early can use up the start of
    // another: "音乐队" matches "音乐" first, giving " yinyue 队", and "乐队" is not seen.
    const QHash<QString, QString> &words = sortKeyWords();
    QString out;
    out.reserve(nickname.size() * 2);
    for (qsizetype at = 0; at < nickname.size();) {
        bool matched = false;
        // Tries two characters before one, so the single "地" is used just where no longer word
        // starts. The min keeps the length inside the string: at the last character one is left to
        // try.
        for (qsizetype length = std::min<qsizetype>(kSortKeyLongestWord, nickname.size() - at); length > 0; --length) {
            const auto word = words.constFind(nickname.mid(at, length));
            if (word == words.constEnd())
                continue;
            // The spaces set the reading apart from its neighbours; the filter in of() drops them
            // again.
            out += QLatin1Char(' ') + *word + QLatin1Char(' ');
            at += length;
            matched = true;
            break;
        }
        // Copies one UTF-16 unit. An emoji of two units passes over two turns, in order, and so
        // arrives whole.
        if (!matched)
            out += nickname.at(at++);
    }
    return out;
}

// What calls of of() share. The mutex has to be held for both other fields: the cache changes on a
// miss, and the transliterator is used by one call at a time.
struct SortKeyReader {
    QMutex mutex;
    std::unique_ptr<icu::Transliterator> transliterator;
    QHash<QString, QString> cache;

    SortKeyReader()
    {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin"), UTRANS_FORWARD, status));
        // A null pointer marks a reader without transliteration. of() then still makes a key from
        // the table's readings, latin letters and digits, and Chinese characters outside the table
        // drop out.
        if (U_FAILURE(status))
            transliterator.reset();
    }
};

SortKeyReader &sortKeyReader()
{
    // A local static is constructed at the first call, by one thread even when several arrive
    // together, so the transliterator is created once.
    static SortKeyReader reader;
    return reader;
}

} // namespace

namespace nameSortKey {

QString of(const QString &nickname)
{
    SortKeyReader &reader = sortKeyReader();
    // Held to the end of the function, as the lookup, the transliteration and the insert all touch
    // the reader. A cached key is copied into the result before the lock is released.
    const QMutexLocker lock(&reader.mutex);
    if (const auto cached = reader.cache.constFind(nickname); cached != reader.cache.constEnd())
        return *cached;
    const QString read = sortKeyWithWordsRead(nickname);
    // QString and UnicodeString both hold UTF-16, so the units go over without conversion; the
    // length counts units, not characters.
    icu::UnicodeString text(reinterpret_cast<const UChar *>(read.utf16()), static_cast<int32_t>(read.size()));
    if (reader.transliterator)
        reader.transliterator->transliterate(text);
    QString latin(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    // Pinyin keys write ü as v (lü is "lv"); tone marks go with the decomposition, full-width letters become plain.
    for (const char16_t u : {u'\u00fc', u'\u01d6', u'\u01d8', u'\u01da', u'\u01dc', u'\u00dc'})
        latin.replace(QChar(u), QLatin1Char('v'));
    // Has to follow the replacement of ü: decomposed first, ü would become u and a combining mark,
    // the filter would drop the mark, and lü would end as "lu" instead of "lv".
    latin = latin.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(latin.size());
    // Keeps a-z and 0-9 and folds A-Z by its distance from 'A': "音乐 Kiki2" arrives as "yinyue" and
    // "Kiki2" with spaces between and leaves as "yinyuekiki2". Combining marks left by the
    // decomposition fall out here too.
    for (const QChar c : std::as_const(latin)) {
        const char16_t unit = c.unicode();
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
            key += c;
        else if (unit >= u'A' && unit <= u'Z')
            key += QChar(unit - u'A' + u'a');
    }
    // A full cache is emptied as a whole before the insert, so it holds at most 4096 keys and no
    // order of use has to be kept. Empty keys are cached like others.
    if (reader.cache.size() >= kSortKeyCacheSize)
        reader.cache.clear();
    reader.cache.insert(nickname, key);
    return key;
}

} // namespace nameSortKey
