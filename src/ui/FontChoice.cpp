#include "FontChoice.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

const QString russianSample = u"АаБбВвЭэЮюЯя"_s;

// Shows the style list's names in Russian while the list keeps the database's own names, which the
// chooser looks the font up by.
class RussianStyleDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return russianStyleName(value.toString());
    }
};

// The chooser names the style it shows ("Regular", "Bold"); two fonts are the same choice when they
// draw the same.
bool sameChoice(const QFont &first, const QFont &second)
{
    return first.family() == second.family() && first.pointSizeF() == second.pointSizeF()
        && first.weight() == second.weight() && first.italic() == second.italic()
        && first.underline() == second.underline() && first.strikeOut() == second.strikeOut();
}

} // namespace

QFont fontAsInstalled(const QFont &font)
{
    const QFontInfo info(font);
    QFont installed = font;
    installed.setFamily(info.family());
    // Without the face's own style name the chooser may open on another style of the family.
    installed.setStyleName(info.styleName());
    return installed;
}

QFont fontChosen(const QFont &initial, const QFont &confirmed)
{
    return sameChoice(confirmed, fontAsInstalled(initial)) ? initial : confirmed;
}

QString russianStyleName(const QString &style)
{
    static const QHash<QString, QString> words {
        { u"Regular"_s, u"обычный"_s },
        { u"Normal"_s, u"обычный"_s },
        { u"Book"_s, u"обычный"_s },
        { u"Roman"_s, u"прямой"_s },
        { u"Medium"_s, u"средний"_s },
        { u"Bold"_s, u"жирный"_s },
        { u"SemiBold"_s, u"полужирный"_s },
        { u"Semibold"_s, u"полужирный"_s },
        { u"DemiBold"_s, u"полужирный"_s },
        { u"ExtraBold"_s, u"сверхжирный"_s },
        { u"Black"_s, u"чёрный"_s },
        { u"Heavy"_s, u"тяжёлый"_s },
        { u"Light"_s, u"светлый"_s },
        { u"ExtraLight"_s, u"сверхсветлый"_s },
        { u"Thin"_s, u"тонкий"_s },
        { u"Italic"_s, u"курсив"_s },
        { u"Oblique"_s, u"наклонный"_s },
        { u"Condensed"_s, u"узкий"_s },
        { u"SemiCondensed"_s, u"полуузкий"_s },
        { u"Narrow"_s, u"узкий"_s },
        { u"Expanded"_s, u"широкий"_s },
    };
    QStringList named = style.split(u' ', Qt::SkipEmptyParts);
    for (QString &word : named)
        word = words.value(word, word);
    QString russian = named.join(u' ');
    if (!russian.isEmpty())
        russian[0] = russian.at(0).toUpper();
    return russian;
}

void showInRussian(QWidget &chooser)
{
    // The family, style and size lists, in that order; the style field stands for the style list.
    const QList<QListView *> lists = chooser.findChildren<QListView *>(Qt::FindDirectChildrenOnly);
    if (lists.size() >= 2) {
        QListView *styles = lists.at(1);
        styles->setItemDelegate(new RussianStyleDelegate(styles));
        for (QLineEdit *field : chooser.findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
            if (field->focusProxy() != styles)
                continue;
            const auto translate = [field](const QString &text) {
                const QString russian = russianStyleName(text);
                if (russian != text)
                    field->setText(russian);
            };
            QObject::connect(field, &QLineEdit::textChanged, field, translate);
            translate(field->text());
        }
    }
    auto *sample = chooser.findChild<QLineEdit *>(u"qt_fontDialog_sampleEdit"_s);
    auto *writingSystems = chooser.findChild<QComboBox *>();
    if (!sample)
        return;
    sample->setText(russianSample);
    if (!writingSystems)
        return;
    // Choosing a writing system shows its own sample; any or Cyrillic show the Russian one again.
    QObject::connect(writingSystems, &QComboBox::activated, sample, [sample](int system) {
        if (system == QFontDatabase::Any || system == QFontDatabase::Cyrillic)
            sample->setText(russianSample);
    });
}
