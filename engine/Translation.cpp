#include "engine/Translation.h"

#include <fstream>
#include <sstream>

namespace engine {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
// A catalogue larger than this is not one of ours; refusing it bounds what a damaged file costs.
constexpr std::size_t kMaxFileBytes = 16u << 20;

std::uint32_t readWord(std::string_view bytes, std::size_t at, bool swapped) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]));
        v |= swapped ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the number starting at `at`: digits, with groups of three after commas.
std::size_t numberLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) ++end;
    const auto groupAt = [&](std::size_t p) {
        return p + 3 < text.size() && text[p] == ',' && isDigit(text[p + 1]) && isDigit(text[p + 2]) &&
               isDigit(text[p + 3]) && (p + 4 == text.size() || !isDigit(text[p + 4]));
    };
    while (groupAt(end)) end += 4;
    return end - at;
}

}  // namespace

std::optional<Catalogue> Catalogue::parse(std::string_view bytes, std::string& error) {
    if (bytes.size() < 20) {
        error = "too short for a message catalogue";
        return std::nullopt;
    }
    const std::uint32_t magic = readWord(bytes, 0, false);
    if (magic != kMagic && magic != kMagicSwapped) {
        error = "not a message catalogue (bad magic number)";
        return std::nullopt;
    }
    const bool swapped = magic == kMagicSwapped;
    if ((readWord(bytes, 4, swapped) >> 16) != 0) {
        error = "unknown catalogue revision";
        return std::nullopt;
    }
    const std::uint64_t count = readWord(bytes, 8, swapped);
    const std::uint64_t originals = readWord(bytes, 12, swapped);
    const std::uint64_t translations = readWord(bytes, 16, swapped);
    if (originals + count * 8 > bytes.size() || translations + count * 8 > bytes.size()) {
        error = "string tables pass the end of the catalogue";
        return std::nullopt;
    }
    const auto stringAt = [&](std::uint64_t table, std::uint64_t i, std::string_view& out) {
        const std::uint64_t length = readWord(bytes, table + i * 8, swapped);
        const std::uint64_t offset = readWord(bytes, table + i * 8 + 4, swapped);
        // Each string is followed by its NUL in the file.
        if (offset + length + 1 > bytes.size()) return false;
        out = bytes.substr(offset, length);
        return true;
    };
    Catalogue catalogue;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view source, target;
        if (!stringAt(originals, i, source) || !stringAt(translations, i, target)) {
            error = "entry " + std::to_string(i) + " passes the end of the catalogue";
            return std::nullopt;
        }
        // Plural entries hold their forms separated by NULs; the singular is the one we use.
        source = source.substr(0, source.find('\0'));
        target = target.substr(0, target.find('\0'));
        if (source.empty() || target.empty() || source.find('\4') != std::string_view::npos) continue;
        catalogue.entries_.emplace(std::string(source), std::string(target));
    }
    return catalogue;
}

std::optional<Catalogue> Catalogue::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxFileBytes) {
            error = path + " is larger than any message catalogue";
            return std::nullopt;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    auto catalogue = parse(bytes, error);
    if (!catalogue) error = path + ": " + error;
    return catalogue;
}

const std::string* Catalogue::find(const std::string& source) const {
    const auto it = entries_.find(source);
    return it == entries_.end() ? nullptr : &it->second;
}

NumberTemplate numberTemplate(std::string_view text) {
    NumberTemplate out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isDigit(text[i])) {
            out.pattern += text[i++];
            continue;
        }
        const std::size_t length = numberLength(text, i);
        out.pattern += '{' + std::to_string(out.numbers.size()) + '}';
        out.numbers.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string fillTemplate(std::string_view pattern, const std::vector<std::string>& numbers) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            const std::size_t close = pattern.find('}', i);
            std::size_t place = 0;
            bool valid = close != std::string_view::npos && close > i + 1 && close - i <= 3;
            for (std::size_t k = i + 1; valid && k < close; ++k) {
                if (!isDigit(pattern[k]))
                    valid = false;
                else
                    place = place * 10 + static_cast<std::size_t>(pattern[k] - '0');
            }
            if (valid && place < numbers.size()) {
                out += numbers[place];
                i = close + 1;
                continue;
            }
        }
        out += pattern[i++];
    }
    return out;
}

std::string fillNumbers(std::string_view pattern, std::initializer_list<long long> numbers) {
    std::vector<std::string> texts;
    for (long long n : numbers) texts.push_back(std::to_string(n));
    return fillTemplate(pattern, texts);
}

void Language::set(std::string code, std::optional<Catalogue> catalogue) {
    code_ = std::move(code);
    catalogue_ = std::move(catalogue);
}

std::string Language::translate(const std::string& source) const {
    return translateWith(catalogue_ ? &*catalogue_ : nullptr, source);
}

std::string translateWith(const Catalogue* catalogue, const std::string& source) {
    if (catalogue == nullptr || source.empty()) return source;
    if (const std::string* exact = catalogue->find(source)) return *exact;
    NumberTemplate t = numberTemplate(source);
    if (t.numbers.empty()) return source;
    if (const std::string* pattern = catalogue->find(t.pattern)) return fillTemplate(*pattern, t.numbers);
    return source;
}

}  // namespace engine
