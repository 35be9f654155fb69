#include "WindowAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The role follows the widget: one made without a parent and put in a window later is no window.
class AccessiblePlainWidget final : public QAccessibleWidget
{
public:
    explicit AccessiblePlainWidget(QWidget *widget) : QAccessibleWidget(widget) { }

    QAccessible::Role role() const override
    {
        return widget()->windowType() == Qt::Window ? QAccessible::Window : QAccessibleWidget::role();
    }
};

QAccessibleInterface *accessibleWindow(const QString &className, QObject *object)
{
    // Asked for each class of the object, its own first: "QWidget" comes only where no class of a
    // kind of widget answered before.
    if (className != QLatin1String(QWidget::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new AccessiblePlainWidget(static_cast<QWidget *>(object));
}

} // namespace

void WindowAccessible::install()
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(factoryInstalled);
}
