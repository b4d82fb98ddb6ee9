#pragma once
// Numbers to text and back as std::to_chars and std::from_chars do it for floating point: the
// shortest text that reads back as the same value, in the "C" locale whatever the process's
// locale is. Where the standard library lacks the floating-point overloads (the browser build's
// libc++), the portable routines below stand in; they are built everywhere, so that the desktop
// tests hold them to the standard library's output.

#include <charconv>

namespace vm {

class NumberText {
  public:
    // Shortest round-trip text, fixed or scientific notation, whichever is shorter (fixed on a
    // tie): std::to_chars(first, last, value).
    static std::to_chars_result ToChars(char* first, char* last, float value);
    static std::to_chars_result ToChars(char* first, char* last, double value);
    // Shortest round-trip digits always in fixed notation:
    // std::to_chars(first, last, value, std::chars_format::fixed).
    static std::to_chars_result ToCharsFixed(char* first, char* last, float value);
    // std::from_chars(first, last, value) in the general format: an optional '-', digits with
    // an optional fraction and exponent, or inf, infinity, nan; no '+', spaces or hex.
    static std::from_chars_result FromChars(const char* first, const char* last, double& value);
    static std::from_chars_result FromChars(const char* first, const char* last, float& value);

    // The portable routines themselves, whatever the standard library has.
    static std::to_chars_result PortableToChars(char* first, char* last, double value, bool isFloat,
                                                bool fixedOnly);
    static std::from_chars_result PortableFromChars(const char* first, const char* last,
                                                    double& value, bool isFloat);
};

}  // namespace vm
