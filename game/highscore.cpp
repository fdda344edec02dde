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
    case SaveResult::saved:
        break;
    case SaveResult::not_higher:
        return "dort steht schon " + std::to_string(r.stored);
    case SaveResult::no_new_file:
        return "der Ordner nimmt keine neue Datei an";
    case SaveResult::not_writable:
        return "die Datei ist schreibgeschützt";
    case SaveResult::not_regular:
        return "das ist keine gewöhnliche Datei";
    case SaveResult::link_refused:
        return "ein Link eines anderen Benutzers in einem geteilten Ordner wird nicht verfolgt";
    case SaveResult::busy:
        return "ein anderes Spiel hält die Datei gesperrt";
    case SaveResult::failed:
        break;
    }
    const char* what = "Fehler";
    switch (r.step) {
    case SaveStep::make_temp:
    case SaveStep::anonymous_temp:
        what = "Fehler beim Anlegen der neuen Datei";
        break;
    case SaveStep::keep_access:
        what = "Fehler beim Übertragen der Rechte";
        break;
    case SaveStep::write_temp:
    case SaveStep::write_in_place:
        what = "Fehler beim Schreiben";
        break;
    case SaveStep::cut:
        what = "Fehler beim Kürzen";
        break;
    case SaveStep::sync_temp:
    case SaveStep::sync_in_place:
    case SaveStep::sync_folder:
        what = "Fehler beim Sichern auf den Datenträger";
        break;
    case SaveStep::rename:
        what = "Fehler beim Umbenennen";
        break;
    default:
        break;
    }
    return std::string(what) + ": " + error_text(r.error);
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
    const std::string file = (std::filesystem::path(folder) / report.name).string();
    if (report.result == SaveResult::saved) {
        if (report.error == 0) return {};
        return "morvaltrek: Highscore " + std::to_string(score) + " gespeichert in " + file + ", aber: " +
               reason(as_failure(report));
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
