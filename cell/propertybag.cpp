/*
 * Keeps properties in a map that holds only values differing from their defaults.
 */
#include "cell/propertybag.h"

namespace kalnor {

QVariant MemoryPropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
    return values_.value(name, defaultValue);
}

void MemoryPropertyBag::WriteProperty(const QString& name, const QVariant& value,
                                      const QVariant& defaultValue) {
    // Removing drops any earlier value, so later reads return their caller's default.
    if (value == defaultValue)
        values_.remove(name);
    else
        values_.insert(name, value);
}

} // namespace kalnor
