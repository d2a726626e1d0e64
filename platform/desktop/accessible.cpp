#include "platform/desktop/accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace kalnor::platform {

namespace {

// Which interface a widget gets; kept on the widget, read by the factory.
const char* const kExposedAs = "kalnorExposedAs";
enum class Exposed { Frame = 1, NamedList = 2 };

class FrameInterface : public QAccessibleWidget {
public:
    explicit FrameInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

class NamedListInterface : public QAccessibleWidget {
public:
    explicit NamedListInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const QComboBox* box = combo();
            return box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
        }
        return QAccessibleWidget::text(t); // the name is the accessible name
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c != nullptr && c->object() == combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name != showMenuAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    const QVariant exposed = object->property(kExposedAs);
    if (!exposed.isValid())
        return nullptr;
    switch (static_cast<Exposed>(exposed.toInt())) {
    case Exposed::Frame:
        return new FrameInterface(static_cast<QWidget*>(object));
    case Exposed::NamedList:
        if (auto* box = qobject_cast<QComboBox*>(object))
            return new NamedListInterface(box);
        return nullptr;
    }
    return nullptr;
}

// Qt makes and keeps an interface the first time anything asks (the widget's own constructor may
// already have), so an interface made before the mark is dropped for the factory's.
template <typename Interface> void expose(QWidget* w, Exposed as) {
    QAccessible::installFactory(factory);
    w->setProperty(kExposedAs, static_cast<int>(as));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface != nullptr && dynamic_cast<Interface*>(iface) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void ExposeAsFrame(QWidget* window) {
    expose<FrameInterface>(window, Exposed::Frame);
}

void ExposeAsNamedList(QComboBox* box) {
    expose<NamedListInterface>(box, Exposed::NamedList);
}

} // namespace kalnor::platform
