#pragma once

#include <string_view>

// The texts permforge shows, in code page 437 (0x82 is é).
namespace permforge::messages {

inline constexpr std::string_view k_prompt = "Entrer le Nom du fichier clef (.KEY) a creer ( ex: PERSO ) : ";
inline constexpr std::string_view k_redo_from_start = "Redo from start";
inline constexpr std::string_view k_draw_progress = "Generation d'une clef de cryptage :";
inline constexpr std::string_view k_duplicate_progress = "Anti-bugger :";
inline constexpr std::string_view k_presence_progress = "verification :";
inline constexpr std::string_view k_inverse_progress = "Calcul de la clef de d\x82" "cryptage : ";
inline constexpr std::string_view k_percent_sign = "%";
inline constexpr std::string_view k_duplicate_found = "erreur d\x82" "tect\x82" "e ";
inline constexpr std::string_view k_value_missing = "Erreur d\x82" "tect\x82" "e ...";
// Follows the key file's name when a key of that name exists.
inline constexpr std::string_view k_replace_question = " exists. Replace it (Y/N)? ";

// What the typed name is followed by to make the key file name.
inline constexpr std::string_view k_key_extension = ".KEY";

// The operations a fatal error report names.
inline constexpr std::string_view k_generating_key = "generating the key";
inline constexpr std::string_view k_reading_key_name = "reading the key file name";
inline constexpr std::string_view k_checking_key_name = "checking the key file name";
inline constexpr std::string_view k_creating_key_file = "creating the key file";
inline constexpr std::string_view k_writing_key_file = "writing the key file";
inline constexpr std::string_view k_drawing_random_number = "drawing a random number";

}  // namespace permforge::messages
