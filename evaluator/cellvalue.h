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
    static CellValue Undefined();
    static CellValue Number(double v);
    static CellValue Text(std::string s);

    Kind kind() const;
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isUndefined() const { return kind() == Kind::Undefined; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    double number() const;           // only for a Number
    const std::string& text() const; // only for a Text

    // Number: standard number-to-text conversion; Text unchanged; Empty and Undefined: "".
    std::string toText() const;
    // Empty and Undefined: 0; Number itself; Text: its leading number.
    double toNumber() const;

    friend bool operator==(const CellValue&, const CellValue&) = default;

private:
    struct UndefinedTag {
        friend bool operator==(UndefinedTag, UndefinedTag) = default;
    };
    std::variant<std::monostate, UndefinedTag, double, std::string> v_;
};

} // namespace kalnor
