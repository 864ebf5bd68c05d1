/*
 * Registers a factory with Qt's accessibility layer that swaps in custom interfaces for plain
 * combo boxes, the window's named panes and its main splitter. Qt calls the factory when something
 * first asks for a widget's interface, and a null answer leaves the choice to Qt. The interfaces
 * store no state of their own: names, states and child lists are read from the live widget on each
 * call, so they follow popups opening and controls being hidden.
 */
#include "accessible_widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSet>

namespace tessaro {

namespace {

// A non-editable combo box: the name is what the label says, the value the current choice; the
// popup list is its one child, and it opens and closes like Qt's own (QAccessibleWidget is the
// action interface too).
class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        // With the accessible name "Target" and "English" chosen, Name gives "Target" and Value
        // "English"; with no name set, both give "English", so the box is never announced nameless
        // while it shows a choice.
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? combo()->currentText() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares the underlying objects, not the interface pointers; anything but the popup's
        // view gives -1.
        return child && child->object() == combo()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &actionName) override
    {
        // Both names lead to the same toggle; any other action is ignored.
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

// One of the window's panes: the controls the current page hides are not its children.
class PaneAccessible : public QAccessibleWidget {
public:
    explicit PaneAccessible(QWidget *pane, QAccessible::Role role)
        : QAccessibleWidget(pane, role)
    {
    }

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // The list is rebuilt on each call, so an index is good only until a child is shown,
        // hidden, added or removed.
        const QList<QWidget *> children = shownChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An object that is no widget casts to null, which the list never holds, so it gives -1
        // just as a hidden child does.
        return child ? int(shownChildren().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> shownChildren() const
    {
        QList<QWidget *> shown;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            // isHidden() rather than !isVisible(): children of a pane that is itself not on screen
            // yet still count. Child windows such as dialogs are left out.
            if (child && !child->isWindow() && !child->isHidden())
                shown.append(child);
        }
        return shown;
    }
};

bool isWindowPane(const QObject *object)
{
    static const QSet<QString> panes{QStringLiteral("centralWidget"), QStringLiteral("sideBar"),
                                     QStringLiteral("mainPane"), QStringLiteral("searchCard"),
                                     QStringLiteral("resultPane")};
    // resultPane is also the popup's result field, which is no pane.
    return object->isWidgetType() && panes.contains(object->objectName()) && !object->inherits("QAbstractScrollArea");
}

// Qt tries the object's class name first and then those of its base classes, so a subclass of
// QComboBox is still caught when its turn comes as "QComboBox".
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (auto *combo = qobject_cast<QComboBox *>(object); combo && className == QLatin1String("QComboBox")) {
        // An editable combo box is named by Qt through its line edit already.
        return combo->isEditable() ? nullptr : new NamedComboAccessible(combo);
    }
    if ((className == QLatin1String("QWidget") || className == QLatin1String("QFrame")) && isWindowPane(object)) {
        auto *pane = static_cast<QWidget *>(object);
        // The role follows the object's real type, not className: a QFrame becomes a Border, any
        // other widget a Client.
        return new PaneAccessible(pane, qobject_cast<QFrame *>(pane) ? QAccessible::Border : QAccessible::Client);
    }
    // A splitter's first handle is always hidden.
    if (className == QLatin1String("QSplitter") && object->objectName() == QLatin1String("mainSplitter"))
        return new PaneAccessible(static_cast<QWidget *>(object), QAccessible::Splitter);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // A function-local static is initialised once, even when several threads call at the same
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace tessaro
