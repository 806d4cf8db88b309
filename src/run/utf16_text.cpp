/*
 * Recognises UTF-16 by its first bytes and turns it into UTF-8 piece by piece. Decode puts each
 * character's bytes into `pending` and empties that before it takes more units, so a character may
 * be split between two output buffers. The caller sets big_endian beforehand, keeps one decoder
 * for the whole text, and passes the bytes not counted in `used` again.
 */
#include "run/utf16_text.h"

namespace vold {
namespace {

bool IsHighSurrogate(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-8 bytes of `code` into `bytes`; gives how many.
size_t EncodeUtf8(unsigned long code, char* bytes) {
  auto put = [&](size_t i, unsigned long value) { bytes[i] = static_cast<char>(value); };
  if (code < 0x80) {
    put(0, code);
    return 1;
  }
  if (code < 0x800) {
    put(0, 0xC0 | code >> 6);
    put(1, 0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    // For example, 0x20AC becomes E2 82 AC.
    put(0, 0xE0 | code >> 12);
    put(1, 0x80 | (code >> 6 & 0x3F));
    put(2, 0x80 | (code & 0x3F));
    return 3;
  }
  put(0, 0xF0 | code >> 18);
  put(1, 0x80 | (code >> 12 & 0x3F));
  put(2, 0x80 | (code >> 6 & 0x3F));
  put(3, 0x80 | (code & 0x3F));
  return 4;
}

}  // namespace

Utf16Form Utf16FormOf(std::string_view start) {
  if (start.substr(0, 2) == "\xFF\xFE") return Utf16Form::kLittleEndian;
  if (start.substr(0, 2) == "\xFE\xFF") return Utf16Form::kBigEndian;
  std::string_view sample = start.substr(0, kUtf16SampleSize);
  if (sample.size() < 2) return Utf16Form::kNone;
  for (size_t i = 0; i + 1 < sample.size(); i += 2) {
    // The bytes 41 00 pass; 00 41, or the plain ASCII 41 42, end the test with kNone.
    if (sample[i] == '\0' || sample[i + 1] != '\0') return Utf16Form::kNone;
  }
  return Utf16Form::kLittleEndian;
}

size_t Utf16Decoder::Decode(std::string_view raw, bool last, char* out, size_t room, size_t& used) {
  auto unit_at = [&](size_t at) {
    auto first = static_cast<unsigned char>(raw[at]),
         second = static_cast<unsigned char>(raw[at + 1]);
    return big_endian ? unsigned{first} << 8 | second : unsigned{second} << 8 | first;
  };
  size_t written = 0;
  used = 0;
  while (written < room) {
    if (pending_next < pending_size) {
      out[written++] = pending[pending_next++];
      continue;
    }
    size_t left = raw.size() - used;
    if (left < 2) {
      if (!last || left == 0) break;
      used += 1;  // an odd last byte
      pending[0] = kInvalidUtf16;
      pending_size = 1, pending_next = 0;
      continue;
    }
    unsigned unit = unit_at(used);
    unsigned long code = unit;
    size_t taken = 2;
    if (IsHighSurrogate(unit)) {
      // The unit is not counted in `used`, so the next call sees it again together with what
      // follows.
      if (left < 4 && !last) break;  // its pair may follow
      if (left >= 4 && IsLowSurrogate(unit_at(used + 2))) {
        // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((unit - 0xD800UL) << 10) + (unit_at(used + 2) - 0xDC00UL);
        taken = 4;
      } else {
        code = 0xD800;  // alone
      }
    }
    used += taken;
    pending_next = 0;
    // A joined pair is at least 0x10000, so a surrogate value here is one without its partner.
    if (IsHighSurrogate(static_cast<unsigned>(code)) ||
        IsLowSurrogate(static_cast<unsigned>(code))) {
      pending[0] = kInvalidUtf16;
      pending_size = 1;
    } else {
      pending_size = EncodeUtf8(code, pending);
    }
  }
  return written;
}

}  // namespace vold
