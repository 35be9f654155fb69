/*
 * Sends message boxes through one current provider: the boxes by purpose call ask(), which calls
 * provider() anew each time, so a change made by install() holds from the next box on.
 */
#include "Dialogs.h"

#include "QtDialogs.h"

using namespace Qt::StringLiterals;

namespace Dialogs {

namespace {
Provider *installed = nullptr;
}

bool Provider::print(QWidget *, QPrinter &)
{
    return false;
}

Provider &provider()
{
    if (installed)
        return *installed;
    // Created on the first call that finds no provider installed, then kept.
    static QtDialogs qtDialogs;
    return qtDialogs;
}

void install(Provider *provider)
{
    installed = provider;
}

Button ask(QWidget *parent, const Message &message)
{
    return provider().message(parent, message);
}

void warning(QWidget *parent, const QString &text)
{
    ask(parent, { u"Предупреждение"_s, text, Icon::Warning, Ok, Ok });
}

void error(QWidget *parent, const QString &text)
{
    ask(parent, { u"Ошибка"_s, text, Icon::Error, Ok, Ok });
}

bool confirm(QWidget *parent, const QString &text)
{
    return ask(parent, { u"Подтверждение"_s, text, Icon::Question, Yes | No, Yes }) == Yes;
}

} // namespace Dialogs
