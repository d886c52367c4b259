#pragma once
// The shown language of every text: a GNU gettext catalogue (.mo) of the chosen language, looked
// up when a text is drawn. A label keeps its source (English) text; what the player reads is
// derived from it and the current catalogue, so a change of language reaches every text at once.
//
// Texts built around numbers ("Stage 12", "Reach 1,180 points") are found by their template:
// each number is replaced by {0}, {1}, ... in order, the template is translated, and the numbers
// are put back where the translation places them.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Marks a source text for the catalogue extractor without changing it.
#define N_(text) text

class Catalogue {
public:
    // Parses the bytes of a .mo file; nullopt (with `error` set) when they are not a whole,
    // well-formed catalogue. Entries without a translation and the header entry are left out.
    static std::optional<Catalogue> parse(std::string_view bytes, std::string& error);
    // Reads and parses a .mo file.
    static std::optional<Catalogue> load(const std::string& path, std::string& error);

    // The translation of the exact source text, or nullptr.
    const std::string* find(const std::string& source) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::string, std::string, std::less<>> entries_;
};

// A source text split into its template and the numbers taken out of it.
struct NumberTemplate {
    std::string pattern;               // the text with {0}, {1}, ... where the numbers stood
    std::vector<std::string> numbers;  // the numbers as written (digit groups kept)
};
NumberTemplate numberTemplate(std::string_view text);
// Puts the numbers into the template's {N} places; places without a number stay as written.
std::string fillTemplate(std::string_view pattern, const std::vector<std::string>& numbers);
// The template filled with plain decimal numbers: the source form of a composed text.
std::string fillNumbers(std::string_view pattern, std::initializer_list<long long> numbers);

// The exact translation of the source text, else the translation of its number template, else
// the source text itself.
std::string translateWith(const Catalogue* catalogue, const std::string& source);

// The language a scene shows: its code ("en", "ko", "ja", "zh_CN") and catalogue; English (no
// catalogue) until one is set. Each scene owns one, so a new scene starts in English.
class Language {
public:
    void set(std::string code, std::optional<Catalogue> catalogue);
    const std::string& code() const { return code_; }
    // The text as the player reads it in this language.
    std::string translate(const std::string& source) const;

private:
    std::string code_ = "en";
    std::optional<Catalogue> catalogue_;
};

}  // namespace engine
