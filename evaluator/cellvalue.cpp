/*
 * Builds text values and converts any kind to text or a number without failing, unlike the direct
 * accessors.
 */
#include "evaluator/cellvalue.h"

#include "platform/numbers/numbers.h"

namespace kalnor {

CellValue CellValue::Text(std::string s) {
    CellValue c;
    c.v_ = std::move(s);
    return c;
}

const std::string& CellValue::text() const {
    // Throws std::bad_variant_access for any other kind, so check isText first.
    return std::get<std::string>(v_);
}

std::string CellValue::toText() const {
    switch (kind()) {
    case Kind::Number:
        return platform::NumberToText(number());
    case Kind::Text:
        return text();
    default:
        return {};
    }
}

double CellValue::toNumber() const {
    switch (kind()) {
    case Kind::Number:
        return number();
    case Kind::Text:
        // Text that merely starts with a number still counts as that number.
        return platform::LeadingNumberOf(text()).value;
    default:
        return 0;
    }
}

} // namespace kalnor
