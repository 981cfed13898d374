#include "tools/generators/font_converter/cp437_unicode.h"

#include "platform/core/cp437.h"

namespace tools {

namespace {

constexpr char32_t k_replacement_character = 0xFFFD;

std::array<std::vector<GlyphSource>, 256> build_sources() {
    std::array<std::vector<GlyphSource>, 256> sources;
    for (std::size_t code = 0; code < sources.size(); ++code) {
        sources[code].push_back({platform::cp437_glyph_code_point(static_cast<std::uint8_t>(code))});
    }
    // The 8 x 8 console fonts draw the PC's pointers under the geometric
    // shapes' other names.
    sources[0x10].push_back({0x25B6});
    sources[0x11].push_back({0x25C0});
    // The reversed not sign is the not sign seen in a mirror.
    sources[0xA9].push_back({0x00AC, GlyphTransform::mirrored});
    sources[0xFF].push_back({0x0020});
    // Whatever is still missing shows the font's own mark for a missing
    // character, so it can never be taken for another letter.
    for (auto& candidates : sources) {
        candidates.push_back({k_replacement_character});
    }
    return sources;
}

}  // namespace

const std::array<std::vector<GlyphSource>, 256>& cp437_glyph_sources() {
    static const auto sources = build_sources();
    return sources;
}

}  // namespace tools
