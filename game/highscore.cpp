// highscore.cpp -- the high-score file: one line, the score in decimal and CR LF.
//
// The game's rules for the file are here: how its first field reads, that only a higher score is
// written, and what a player is told when a save writes nothing. The file system's part (finding
// the file, locking it against other games, writing it safely) is score_file.h's, one file per
// platform.
#include "game/highscore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "game/score_file.h"

namespace game {

namespace {

// Reads the first field a byte at a time; the rest of the file is never looked at.
class FirstField {
public:
    // Takes the next byte; false once the field has ended.
    bool take(int ch) {
        const bool separator = ch == ' ' || ch == '\t' || ch == ',' || ch == '\r' || ch == '\n';
        if (!started_ && (ch == ' ' || ch == '\t')) return true;  // leading blanks and tabs
        if (separator) return false;
        if (!started_ && (ch == '+' || ch == '-')) {
            started_ = true;
            negative_ = ch == '-';
            return true;
        }
        started_ = true;
        if (ch < '0' || ch > '9') digits_done_ = true;
        if (!digits_done_) magnitude_ = std::min<int64_t>(magnitude_ * 10 + (ch - '0'), int64_t{1} << 32);
        return true;
    }
    int32_t value() const {
        const int64_t v = negative_ ? -magnitude_ : magnitude_;
        return static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }

private:
    bool started_ = false, negative_ = false, digits_done_ = false;
    int64_t magnitude_ = 0;
};

// What went wrong, in the player's language, like every other text of the game.
std::string reason(const SaveReport& r) {
    switch (r.result) {
        case SaveResult::saved: break;
        case SaveResult::not_higher: return "dort steht schon " + std::to_string(r.stored);
        case SaveResult::no_new_file: return "der Ordner nimmt keine neue Datei an";
        case SaveResult::not_writable: return "die Datei ist schreibgeschützt";
        case SaveResult::not_regular: return "das ist keine gewöhnliche Datei";
        case SaveResult::link_refused:
            return "ein Link eines anderen Benutzers in einem geteilten Ordner wird nicht verfolgt";
        case SaveResult::busy: return "ein anderes Spiel hält die Datei gesperrt";
        case SaveResult::failed: break;
    }
    const char* what = "Fehler";
    switch (r.step) {
        case SaveStep::make_temp:
        case SaveStep::anonymous_temp: what = "Fehler beim Anlegen der neuen Datei"; break;
        case SaveStep::keep_access: what = "Fehler beim Übertragen der Rechte"; break;
        case SaveStep::write_temp:
        case SaveStep::write_in_place: what = "Fehler beim Schreiben"; break;
        case SaveStep::cut: what = "Fehler beim Kürzen"; break;
        case SaveStep::sync_temp:
        case SaveStep::sync_in_place:
        case SaveStep::sync_folder: what = "Fehler beim Sichern auf den Datenträger"; break;
        case SaveStep::rename: what = "Fehler beim Umbenennen"; break;
        default: break;
    }
    return std::string(what) + ": " + error_text(r.error);
}

// The length of the UTF-8 character at `at`, or 0 when the bytes there are none, or a control
// character of the range U+0080 to U+009F, which some terminals obey as the escape character.
size_t printable_character(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    if (length == 0 || (length == 3 && lead > 0xEF)) return 0;
    unsigned point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    const unsigned least[] = {0, 0, 0xA0, 0x800, 0x10000};  // shorter forms, and C1, are refused
    return point >= least[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF) ? length : 0;
}

// A name as the message shows it, always on one line: control characters, and bytes that are no
// UTF-8, are written out as \n or \xNN (and the backslash doubled), so a folder's name can't
// break the line or talk to the terminal.
std::string printable(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = printable_character(text, at);
        if (length > 0 && text[at] != '\\') {
            out.append(text, at, length);
            at += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[at++]);
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : escaped;
    }
    return out;
}

// A save that stands but had a late step fail, told as that step's failure.
SaveReport as_failure(SaveReport report) {
    report.result = SaveResult::failed;
    return report;
}

}  // namespace

int32_t parse_high_score(const std::string& content) {
    FirstField field;
    for (char ch : content)
        if (!field.take(static_cast<unsigned char>(ch))) break;
    return field.value();
}

int32_t load_high_score() { return parse_high_score(read_score_file()); }

std::string save_message(int32_t score, const SaveReport& report, const std::string& folder) {
    const std::string file = printable((std::filesystem::path(folder) / report.name).string());
    if (report.result == SaveResult::saved) {
        if (report.error == 0) return {};
        return "morvaltrek: Highscore " + std::to_string(score) + " gespeichert in " + file +
               ", aber: " + reason(as_failure(report));
    }
    return "morvaltrek: Highscore " + std::to_string(score) + " nicht gespeichert in " + file + ": " + reason(report);
}

// Only a higher score replaces a record that is there, however it reads; with no file there is no
// record, and any score is the first. The file is read under the save's lock, as another game may
// have raised the record since this one loaded it.
SaveReport save_score_file(int32_t score) {
    int32_t stored = 0;
    SaveReport report = update_score_file([&](const std::string* bytes) -> std::optional<std::string> {
        if (bytes) {
            stored = parse_high_score(*bytes);
            if (score <= stored) return std::nullopt;
        }
        return std::to_string(score) + "\r\n";
    });
    if (report.result == SaveResult::not_higher) report.stored = stored;
    return report;
}

void save_high_score(int32_t score) {
    const SaveReport report = save_score_file(score);
    std::error_code unknown;
    const std::string message = save_message(score, report, std::filesystem::current_path(unknown).string());
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
}

void close_high_score_file() { close_score_file(); }

}  // namespace game
