#include "params/text_helpers.h"

#include <cstdio>

namespace vold {

TextLine UpperString(TextLine text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

TextLine TrimSpaces(TextLine text) {
  size_t first = text.find_first_not_of(' ');
  if (first == TextLine::npos) return TextLine();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

uint16_t DigitsValue(const TextLine& text) {
  uint16_t sum = 0;
  size_t length = text.size();
  for (size_t p = length; p > 0 && text[p - 1] >= '0' && text[p - 1] <= '9'; --p) {
    uint16_t digit = static_cast<uint16_t>(text[p - 1] - '0');
    // 10 to the 16th and every higher power are 0 modulo 65536.
    size_t exponent = length - p;
    if (exponent < 16)
      sum = static_cast<uint16_t>(sum + digit * PowerOfTen(static_cast<uint8_t>(exponent)));
  }
  return sum;
}

uint16_t PowerOfTen(uint8_t n) {
  uint16_t power = 1;
  for (uint8_t i = 0; i < n; ++i) power = static_cast<uint16_t>(power * 10);
  return power;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 32 || byte >= 127) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace vold
