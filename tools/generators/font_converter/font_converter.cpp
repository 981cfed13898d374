// Reads a PSF version 1 console font with a Unicode table (gzip-compressed, as
// Debian ships them) and writes a C++ source file with the 256 glyphs of code
// page 437, each looked up by its Unicode character.
//
//   font_converter FONT.psf.gz OUTPUT.cpp

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/host/whole_file.h"
#include "tools/generators/font_converter/cp437_unicode.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

// Data passes through one chain: main reads the packed file, gunzip unpacks it, parse_psf1 splits
// it into glyphs and a character map, cp437_glyphs picks one glyph for each of the 256 codes, and
// write_source formats the result. A stage that cannot go on throws, and main turns the exception
// into a message and exit status 1. Writing comes last, so a font that fails to parse never
// reaches the output file.
constexpr std::uint8_t k_psf1_magic_0 = 0x36;
constexpr std::uint8_t k_psf1_magic_1 = 0x04;
constexpr std::uint8_t k_psf1_mode_512 = 0x01;
constexpr std::uint8_t k_psf1_mode_has_table = 0x02;
constexpr std::uint8_t k_psf1_mode_has_sequences = 0x04;
constexpr std::uint16_t k_psf1_separator = 0xFFFF;
constexpr std::uint16_t k_psf1_sequence_start = 0xFFFE;
constexpr int k_glyph_rows = 8;

using Glyph = std::array<std::uint8_t, k_glyph_rows>;

// The map's values are indexes into glyphs; parse_psf1 stores only indexes below the glyph count,
// so lookups need no range check.
struct ConsoleFont {
    std::vector<Glyph> glyphs;
    std::map<char32_t, std::size_t> glyph_of;  // first glyph that names the character
};

// The bytes a gzip file holds, unpacked in memory.
std::vector<std::uint8_t> gunzip(const std::string& packed) {
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        throw std::runtime_error("zlib could not start");
    }
    // The cast is needed because zlib declares next_in without const by default; inflate only
    // reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 16384> buffer{};
    int status = Z_OK;
    // Each round hands inflate an empty buffer and keeps the part it filled, the buffer size less
    // avail_out. The bytes are appended before the status is tested, so the last, partly filled
    // round counts too. Input that ends early makes inflate report a status other than Z_OK once
    // it can make no progress, which ends the loop.
    while (status == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        bytes.insert(bytes.end(), buffer.begin(), buffer.end() - stream.avail_out);
    }
    // Releases zlib's state before the status check, which may throw.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("not a complete gzip file");
    }
    return bytes;
}

ConsoleFont parse_psf1(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4 || bytes[0] != k_psf1_magic_0 || bytes[1] != k_psf1_magic_1) {
        throw std::runtime_error("not a PSF version 1 font");
    }
    std::uint8_t mode = bytes[2];
    std::size_t glyph_bytes = bytes[3];
    if (glyph_bytes != k_glyph_rows) {
        throw std::runtime_error("the font's glyphs are not 8 rows high");
    }
    if ((mode & (k_psf1_mode_has_table | k_psf1_mode_has_sequences)) == 0) {
        throw std::runtime_error("the font has no Unicode table");
    }
    std::size_t glyph_count = (mode & k_psf1_mode_512) != 0 ? 512 : 256;
    // The glyph rows follow a 4-byte header, so the table starts at 4 + 256 * 8 = 2052, or at 4 +
    // 512 * 8 = 4100 for a font of 512 glyphs.
    std::size_t table_start = 4 + glyph_count * glyph_bytes;
    if (bytes.size() < table_start) {
        throw std::runtime_error("the font is cut short");
    }
    ConsoleFont font;
    for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
        Glyph rows{};
        for (int row = 0; row < k_glyph_rows; ++row) {
            rows[row] = bytes[4 + glyph * glyph_bytes + row];
        }
        font.glyphs.push_back(rows);
    }
    // Each glyph's entry: single characters, then optional sequences (each
    // after 0xFFFE), ended by 0xFFFF. Only single characters name a glyph.
    std::size_t glyph = 0;
    bool in_sequence = false;
    // Stops at the last glyph's separator or at the end of the data, whichever comes first. A
    // table that ends early is accepted: the glyphs left over simply have no character naming
    // them.
    for (std::size_t offset = table_start; offset + 1 < bytes.size() && glyph < glyph_count; offset += 2) {
        // Values are stored low byte first: B6 25 reads as 0x25B6.
        auto value = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
        if (value == k_psf1_separator) {
            // The separator also closes an open sequence; otherwise the next glyph's single
            // characters would be skipped.
            ++glyph;
            in_sequence = false;
        } else if (value == k_psf1_sequence_start) {
            in_sequence = true;
        } else if (!in_sequence) {
            // emplace leaves an existing entry alone, so a character listed twice keeps its first
            // glyph.
            font.glyph_of.emplace(value, glyph);
        }
    }
    return font;
}

// Bit n moves to bit 7 - n in each row, so 0xE0 becomes 0x07; the order of the rows stays.
Glyph mirrored(const Glyph& glyph) {
    Glyph result{};
    for (int row = 0; row < k_glyph_rows; ++row) {
        std::uint8_t bits = glyph[row];
        std::uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if ((bits & (1u << bit)) != 0) {
                reversed = static_cast<std::uint8_t>(reversed | (0x80u >> bit));
            }
        }
        result[row] = reversed;
    }
    return result;
}

// Tries the candidates of each code in order and stops at the first one the font names. Since
// U+FFFD ends every list, the exception is thrown only when the font lacks that mark as well.
std::array<Glyph, 256> cp437_glyphs(const ConsoleFont& font, std::ostream& notes) {
    std::array<Glyph, 256> result{};
    const auto& sources = tools::cp437_glyph_sources();
    for (std::size_t code = 0; code < result.size(); ++code) {
        std::optional<Glyph> found;
        for (std::size_t choice = 0; choice < sources[code].size() && !found; ++choice) {
            const auto& source = sources[code][choice];
            auto entry = font.glyph_of.find(source.code_point);
            if (entry == font.glyph_of.end()) {
                continue;
            }
            const Glyph& glyph = font.glyphs[entry->second];
            found = source.transform == tools::GlyphTransform::mirrored ? mirrored(glyph) : glyph;
            // Choice 0 is the character itself, so only substitutes are noted. The note is already
            // a complete comment line, because write_source copies it unchanged into the generated
            // file.
            if (choice > 0) {
                char line[96];
                std::snprintf(line, sizeof line, "// 0x%02zX is drawn with the glyph of U+%04X%s.\n", code,
                              static_cast<unsigned>(source.code_point),
                              source.transform == tools::GlyphTransform::mirrored ? ", mirrored" : "");
                notes << line;
            }
        }
        if (!found) {
            throw std::runtime_error("the font has no glyph for code " + std::to_string(code));
        }
        result[code] = *found;
    }
    return result;
}

void write_source(const std::filesystem::path& output, const std::string& font_name,
                  const std::array<Glyph, 256>& glyphs, const std::string& notes) {
    std::ostringstream out;
    // The generated code declares the array extern before defining it, since a const at namespace
    // scope would otherwise be invisible to other source files.
    out << "// Generated at build time from the console font " << font_name << " by tools/generators/font_converter.\n"
        << "// Code page 437 in the VGA 8 x 8 character cell: a byte per row, bit 7 leftmost.\n"
        << notes
        << "#include \"platform/video/vga_font.h\"\n\n"
        << "namespace platform {\n\n"
        << "extern const std::array<Glyph, 256> k_vga_font_glyphs;\n"
        << "const std::array<Glyph, 256> k_vga_font_glyphs = {{\n";
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        out << "    {{";
        for (int row = 0; row < k_glyph_rows; ++row) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%02X", glyphs[code][row]);
            out << (row == 0 ? "" : ", ") << hex;
        }
        char comment[32];
        std::snprintf(comment, sizeof comment, "0x%02zX", code);
        out << "}},  // " << comment << "\n";
    }
    out << "}};\n\n}  // namespace platform\n";
    const std::string text = out.str();
    // The whole text is built in memory first and handed over in a single call.
    tools::write_file_atomically(tools::host_path(output.string()),
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                 "writing the glyph table");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: font_converter FONT.psf.gz OUTPUT.cpp\n";
        return 2;
    }
    try {
        ConsoleFont font = parse_psf1(gunzip(platform::read_whole_file(tools::host_path(argv[1]), "reading the font")));
        std::ostringstream notes;
        // Must stay a statement of its own before write_source: it fills the notes that
        // notes.str() reads.
        auto glyphs = cp437_glyphs(font, notes);
        // Only the font's file name is passed on, so the generated text does not depend on the
        // directory it was read from.
        write_source(argv[2], std::filesystem::path(argv[1]).filename().string(), glyphs, notes.str());
    } catch (const std::exception& error) {
        std::cerr << "font_converter: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
