#pragma once
// Scramble: how shipped model files are kept from being plain JSON. Every
// UTF-16 code unit of the text is XORed with one 8-bit key; the same step
// turns a scrambled text back, since XOR is its own inverse.
//
//   const int key = Settings::current().scrambleKey();
//   std::string shipped = scrambleText(shape.toJson(), key);    // the content pipeline
//   std::string json = scrambleText(shipped, key);              // the game
//
// The text is read as UTF-8 and written as UTF-8. Any text survives the round
// trip, including characters outside the Basic Multilingual Plane: an 8-bit
// key only touches the low byte of a unit, so a surrogate pair stays a pair
// and no other unit becomes a surrogate.

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// The scrambled (or unscrambled) form of utf8 with key (its low 8 bits are
// used). Bytes that are not valid UTF-8 are taken as U+FFFD, one per byte, as
// a text decoder does.
std::string scrambleText(std::string_view utf8, int key);

// The same for text that must be valid UTF-8, such as a model file: nullopt
// with the reason (and the byte offset) in error when it is not.
std::optional<std::string> scrambleTextChecked(std::string_view utf8, int key, std::string& error);

} // namespace vb
