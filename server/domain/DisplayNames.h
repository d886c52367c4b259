#pragma once
// Display names as the server keeps and shows them to other players: text in Unicode NFKC (so
// look-alike compatibility forms, fullwidth letters and ligatures, are their plain letters), with
// white space trimmed and each run inside made one space, no control or format characters (bidi
// overrides and isolates, zero-width spaces and joiners, soft hyphens), no unassigned or
// private-use code points, no line breaks, no '<' or '>' (a name is never markup, whatever shows
// it), and at most protocol::kMaxDisplayNameCharacters characters.
#include <optional>
#include <string>

namespace server {

enum class OverLength { Refuse, Cut };

// The name as kept; nullopt for one of white space only. Throws BadRequest (400) naming what is
// refused. A name too long is refused, or cut to the bound (a name the player did not type).
std::optional<std::string> normalDisplayName(const std::string& given, OverLength overLength);

}  // namespace server
