// Feeds arbitrary slot data to the readers of the cloud copy and of the service replies: the
// stage-set, endless and settings pieces, the UTF-8 decoding of slot bytes, formatted leaderboard
// scores and version texts. A reader either accepts its input whole or throws CloudPieceError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "services/CloudPieces.h"
#include "services/ServiceTexts.h"

namespace {

template <class Fn>
void rejectedCleanly(Fn&& fn) {
    try {
        fn();
    } catch (const services::CloudPieceError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = services::utf8Text(std::span<const std::uint8_t>(data, size));
    // Decoding yields valid UTF-8, which decodes to itself.
    const auto bytes = services::utf8Bytes(text);
    if (services::utf8Text(bytes) != text) std::abort();

    rejectedCleanly([&] {
        const auto piece = services::parseStageSetPiece(text, 4800);
        for (const auto& record : piece.records)
            if (record.stageIdx < 0 || record.stageIdx >= 4800 || record.score < 0 || record.beadclearcount < 0)
                std::abort();
    });
    rejectedCleanly([&] {
        if (services::parseEndlessPiece(text) < 0) std::abort();
    });
    rejectedCleanly([&] { services::parseSettingsPiece(text); });

    if (const auto score = services::parseFormattedScore(text)) {
        if (services::parseFormattedScore(services::formatGroupedScore(*score)) != score) std::abort();
    }
    const auto split = text.find('\n');
    services::compareVersions(text.substr(0, split), split == std::string::npos ? "" : text.substr(split + 1));
    return 0;
}
