#pragma once
// A control's saved properties by name, read and written with a default, as a host window uses
// to restore and save the controls it places.
#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

namespace kalnor {

class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    virtual QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const = 0;
    virtual void WriteProperty(const QString& name, const QVariant& value,
                               const QVariant& defaultValue) = 0;
};

// Kept in memory; a value equal to its default is not stored.
class MemoryPropertyBag : public PropertyBag {
public:
    MemoryPropertyBag() = default;
    explicit MemoryPropertyBag(QMap<QString, QVariant> values) : values_(std::move(values)) {}
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const override;
    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue) override;
    const QMap<QString, QVariant>& values() const { return values_; }

private:
    QMap<QString, QVariant> values_;
};

} // namespace kalnor
