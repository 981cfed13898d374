#include "tools/picshuffle/restore.h"


namespace tools {

std::vector<std::uint8_t> restore_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key) {
    return common::apply_key(shuffled, key, common::KeyDirection::restore);
}

void check_restored_output(const platform::ProtectedFiles& keys, const platform::ResolvedPath& input,
                           const platform::ResolvedPath& output) {
    platform::ProtectedFiles kept = keys;
    kept.add("the input picture", input.host);
    platform::check_output_target(output, kept, "writing the restored picture");
}

void restore_file(const common::ShuffleKey& key, const platform::ResolvedPath& input,
                  const platform::ResolvedPath& output, ShortInput short_input) {
    restore_file([&key](std::span<const std::uint8_t>) -> const common::ShuffleKey& { return key; }, input, output,
                 short_input);
}

void restore_file(const KeyForPicture& key_for, const platform::ResolvedPath& input,
                  const platform::ResolvedPath& output, ShortInput short_input) {
    const std::string operation = "writing the restored picture";
    const OutputKind output_kind = output_kind_for(output.dos, operation);
    const InputPicture shuffled = read_input_picture(input, "the input picture",
                                                    {.image_size = ImageSize::received, .short_input = short_input});
    write_output_picture(output, restore_picture(shuffled.bytes, key_for(shuffled.bytes)), "the input picture",
                         output_kind, operation);
}

}  // namespace tools
