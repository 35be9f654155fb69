#include "ScreenReaderAlerts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

ScreenReaderAlerts::Listener listening = nullptr;

// A window's notice: no pixels of its own, and its text as its name.
class Notice final : public QWidget
{
    Q_OBJECT

public:
    explicit Notice(QWidget *window) : QWidget(window)
    {
        setObjectName(u"screenReaderNotice"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(0, 0);
    }
};

class AccessibleNotice final : public QAccessibleWidget
{
public:
    explicit AccessibleNotice(QWidget *notice) : QAccessibleWidget(notice, QAccessible::Notification) { }
};

QAccessibleInterface *accessibleNotice(const QString &className, QObject *object)
{
    if (className == QLatin1String(Notice::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleNotice(static_cast<QWidget *>(object));
    return nullptr;
}

// A new notice each time: readers keep the name of an object they have seen, and Qt tells them of a
// changed name without its text.
void showNotice(QWidget *window, const QString &text)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleNotice), true);
    Q_UNUSED(factoryInstalled);
    delete window->findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly);
    auto *notice = new Notice(window);
    notice->setAccessibleName(text);
    notice->show();
}

} // namespace

void ScreenReaderAlerts::raise(QWidget *source, const QString &text)
{
    if (listening)
        listening(source, text);
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    showNotice(source->window(), text);
}

void ScreenReaderAlerts::listen(Listener listener)
{
    listening = listener;
}

#include "ScreenReaderAlerts.moc"
