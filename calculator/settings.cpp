#include "calculator/settings.h"

#include "platform/numbers/numbers.h"
#include "platform/os/files.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kalnor {
namespace {

constexpr std::string_view kTopKey = "Top       =";
constexpr std::string_view kLeftKey = "Left      =";
constexpr std::string_view kTrue = "True";
constexpr std::string_view kFalse = "False";

// One option line. readPrefix must stay a prefix of writeKey, or a saved option would not be found
// on the next start.
struct OptionKey {
    using Flag = bool IniSettings::*;
    std::string_view readPrefix; // what the reader looks for: the name and one blank
    std::string_view writeKey;   // what the writer writes
    Flag flag;
};
constexpr std::array<OptionKey, 5> kOptions{{
    {"mnu21 ", "mnu21     =", &IniSettings::mnu21},
    {"mnu22 ", "mnu22     =", &IniSettings::mnu22},
    {"mnu23 ", "mnu23     =", &IniSettings::mnu23},
    {"mnu24 ", "mnu24     =", &IniSettings::mnu24},
    {"mnu25 ", "mnu25     =", &IniSettings::mnu25},
}};

// A longer line (its end included) cannot be one the writer wrote.
constexpr std::size_t kMaxLineBytes = 4096;
// The writer writes seven lines of about 20 bytes. A file edited by hand with comments stays far
// below this; anything larger is no settings file, and reading it would only delay the window.
constexpr qsizetype kMaxFileBytes = qsizetype{64} * 1024;

constexpr float kSingleMax = std::numeric_limits<float>::max();

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

// The position a value text gives, or nothing when it is not a usable number.
std::optional<double> positionOf(std::string_view text) {
    text = trimmed(text);
    // All of the text must be the number, and a decimal one ("&H10" is a number too).
    const platform::LeadingNumber n = platform::LeadingNumberOf(text);
    // An empty text fails one of the two length tests first, so front() is not reached without a
    // character. "12abc" fails because 2 of its 5 characters are the number.
    if (n.length == 0 || n.length != text.size() || text.front() == '&')
        return std::nullopt;
    if (n.overflow || !std::isfinite(n.value) || std::fabs(n.value) > kSingleMax)
        return std::nullopt;
    return n.value;
}

// A later line overrides an earlier one for the same position, while a rejected value leaves what
// s already held.
void applyLine(std::string_view line, IniSettings& s) {
    if (line.starts_with('['))
        return;
    for (const OptionKey& o : kOptions) {
        if (line.starts_with(o.readPrefix)) {
            // The test is on the very end of the line, so "mnu21     =True" checks the option but
            // the same line with a blank after it does not.
            if (line.ends_with(kTrue))
                s.*o.flag = true;
            return;
        }
    }
    if (line.starts_with(kTopKey)) {
        if (const auto v = positionOf(line.substr(kTopKey.size())))
            s.Top = *v;
    } else if (line.starts_with(kLeftKey)) {
        if (const auto v = positionOf(line.substr(kLeftKey.size())))
            s.Left = *v;
    }
}

// Single precision without undefined conversions: out-of-range values clamp, NaN becomes 0.
float toSingle(double v) {
    if (std::isnan(v))
        return 0;
    if (v > kSingleMax)
        return kSingleMax;
    if (v < -kSingleMax)
        return -kSingleMax;
    return static_cast<float>(v);
}

void appendLine(QByteArray& out, std::string_view key, std::string_view value) {
    out.append(key.data(), static_cast<qsizetype>(key.size()));
    out.append(value.data(), static_cast<qsizetype>(value.size()));
    out.append("\r\n");
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The file's text in UTF-8: a file in UTF-16 with its byte-order mark (either order, as Notepad
// saves "Unicode") is converted, a last odd byte dropped as no character; any other is read as
// it is.
QByteArray asUtf8(const QByteArray& file) {
    const bool little = file.startsWith("\xFF\xFE");
    if (!little && !file.startsWith("\xFE\xFF"))
        return file;
    const qsizetype whole = (file.size() - 2) / 2 * 2;
    QStringDecoder decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                          QStringConverter::Flag::Stateless);
    const QString text = decode(QByteArrayView(file).sliced(2, whole));
    return text.toUtf8();
}

} // namespace

// exists() follows links and is false for a dangling one, which isSymLink() then catches.
bool FileExists(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    const QFileInfo fi(FileName);
    return fi.exists() || fi.isSymLink();
}

bool ReadSettingsFile(const QString& path, IniSettings& s) {
    const std::optional<QByteArray> file = platform::ReadSmallFile(path, kMaxFileBytes);
    if (!file)
        return false;
    const QByteArray text = asUtf8(*file);
    std::string_view rest(text.constData(), static_cast<std::size_t>(text.size()));
    for (bool first = true; !rest.empty(); first = false) {
        const std::size_t end = rest.find('\n');
        const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        std::string_view line = rest.substr(0, length);
        rest.remove_prefix(length);
        if (line.size() > kMaxLineBytes)
            continue;
        if (first && line.starts_with(kByteOrderMark))
            line.remove_prefix(kByteOrderMark.size());
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        applyLine(line, s);
    }
    return true;
}

QByteArray SettingsFileContents(const IniSettings& s) {
    QByteArray data;
    appendLine(data, kTopKey, platform::NumberToText(toSingle(s.Top)));
    appendLine(data, kLeftKey, platform::NumberToText(toSingle(s.Left)));
    for (const OptionKey& o : kOptions)
        appendLine(data, o.writeKey, s.*o.flag ? kTrue : kFalse);
    return data;
}

bool WriteSettingsFile(const QString& path, const IniSettings& s) {
    return platform::WriteWhole(path, SettingsFileContents(s)) == platform::WriteOutcome::Written;
}

} // namespace kalnor
