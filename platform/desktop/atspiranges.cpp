#include "atspiranges.h"

#include "platform/desktop/accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace kalnor::platform {

namespace {

// Qt's connection to the accessibility bus, and the path under which its adaptor serves every
// accessible object (AT-SPI's own path).
const QString kConnection = QStringLiteral("a11y");
const QString kObjects = QStringLiteral("/org/a11y/atspi/accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");

// AT-SPI's coordinate types besides the screen's (0).
constexpr unsigned kWindowCoordinates = 1;
constexpr unsigned kParentCoordinates = 2;

// The object an accessible object's path names (".../accessible/<id>"), as Qt's adaptor finds it.
QAccessibleInterface* objectAt(const QString& path) {
    bool ok = false;
    const QAccessible::Id id = path.section(QLatin1Char('/'), -1).toUInt(&ok);
    QAccessibleInterface* object = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return object != nullptr && object->isValid() ? object : nullptr;
}

// The rectangle moved from the screen's coordinates to those asked for: from the window holding
// the object, or from the object's parent.
QRect inCoordinates(QAccessibleInterface* object, QRect r, unsigned coordinates) {
    QAccessibleInterface* from = nullptr;
    if (coordinates == kWindowCoordinates) {
        from = object;
        while (from != nullptr && from->role() != QAccessible::Window)
            from = from->parent();
    } else if (coordinates == kParentCoordinates) {
        from = object->parent();
    }
    return from != nullptr ? r.translated(-from->rect().topLeft()) : r;
}

// Stands at Qt's adaptor's place on the bus, answers the range extents and hands every other
// message on to the adaptor (an insertion with its length kept to its text).
class RangeAnswerer : public QDBusVirtualObject {
public:
    explicit RangeAnswerer(QDBusVirtualObject* qts) : QDBusVirtualObject(qts), qts_(qts) {}

    QString introspect(const QString& path) const override {
        return qts_ != nullptr ? qts_->introspect(path) : QString();
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == kText && message.member() == QLatin1String("GetRangeExtents") &&
            message.signature() == QLatin1String("iiu"))
            return answerRange(message, connection);
        if (message.interface() == kEditableText &&
            message.member() == QLatin1String("InsertText") &&
            message.signature() == QLatin1String("isi")) {
            QList<QVariant> args = message.arguments();
            const auto given = static_cast<int>(args.at(1).toString().size());
            args[2] = std::clamp(args.at(2).toInt(), 0, given);
            QDBusMessage kept = message;
            kept.setArguments(args);
            return qts_ != nullptr && qts_->handleMessage(kept, connection);
        }
        return qts_ != nullptr && qts_->handleMessage(message, connection);
    }

private:
    // An empty range as Qt answers it: (-1, -1, 0, 0).
    bool answerRange(const QDBusMessage& message, const QDBusConnection& connection) {
        QAccessibleInterface* object = objectAt(message.path());
        if (object == nullptr || object->textInterface() == nullptr)
            return qts_ != nullptr && qts_->handleMessage(message, connection);
        const QList<QVariant> args = message.arguments();
        QRect r = TextRangeExtents(object, args.at(0).toInt(), args.at(1).toInt());
        QList<QVariant> extents{-1, -1, 0, 0};
        if (!r.isNull()) {
            r = inCoordinates(object, r, args.at(2).toUInt());
            extents = {r.x(), r.y(), r.width(), r.height()};
        }
        return connection.send(message.createReply(extents));
    }

    QPointer<QDBusVirtualObject> qts_;
};

// Puts the answerer in the place of the adaptor Qt registered, once.
void takeOver() {
    QDBusConnection bus(kConnection);
    if (!bus.isConnected())
        return;
    QObject* registered = bus.objectRegisteredAt(kObjects);
    auto* qts = qobject_cast<QDBusVirtualObject*>(registered);
    if (qts == nullptr || dynamic_cast<RangeAnswerer*>(qts) != nullptr)
        return;
    bus.unregisterObject(kObjects);
    auto* answerer = new RangeAnswerer(qts); // the adaptor's child
    if (!bus.registerVirtualObject(kObjects, answerer, QDBusConnection::SubPath)) {
        delete answerer;
        bus.registerVirtualObject(kObjects, qts, QDBusConnection::SubPath);
    }
}

// Qt registers its adaptor right after it tells accessibility is on: the answerer takes its
// place once the event loop is back.
void takeOverSoon() {
    static QPointer<QTimer> soon;
    if (soon == nullptr) {
        soon = new QTimer(qApp);
        soon->setSingleShot(true);
        soon->setInterval(0);
        QObject::connect(soon, &QTimer::timeout, soon, &takeOver);
    }
    soon->start();
}

class WhenActive : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active)
            takeOverSoon();
    }
};

} // namespace

void AnswerAtSpiRanges() {
    static WhenActive observer;
    static bool observing = false;
    if (!observing) {
        observing = true;
        QAccessible::installActivationObserver(&observer);
    }
    if (QAccessible::isActive())
        takeOverSoon();
}

} // namespace kalnor::platform
