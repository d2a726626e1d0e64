#pragma once
// The result of evaluating a cell: Empty, Undefined, a Number (finite double) or a Text.
#include <string>
#include <variant>

namespace kalnor {

class CellValue {
public:
    enum class Kind { Empty, Undefined, Number, Text };

    CellValue() = default; // Empty
    static CellValue Empty() { return {}; }
    static CellValue Undefined() { return CellValue(UndefinedTag{}); }
    static CellValue Number(double v) { return CellValue(v); }
    static CellValue Text(std::string s);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isUndefined() const { return kind() == Kind::Undefined; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    double number() const { return std::get<double>(v_); } // only for a Number
    const std::string& text() const;                       // only for a Text

    // Number: standard number-to-text conversion; Text unchanged; Empty and Undefined: "".
    std::string toText() const;
    // Empty and Undefined: 0; Number itself; Text: its leading number.
    double toNumber() const;

    friend bool operator==(const CellValue&, const CellValue&) = default;

private:
    struct UndefinedTag {
        friend bool operator==(UndefinedTag, UndefinedTag) = default;
    };
    explicit CellValue(UndefinedTag t) : v_(t) {}
    explicit CellValue(double v) : v_(v) {}
    std::variant<std::monostate, UndefinedTag, double, std::string> v_;
};

} // namespace kalnor
