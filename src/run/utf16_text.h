// UTF-16 text, as Windows PowerShell's ">" and Notepad's "Unicode" save it,
// turned into the UTF-8 bytes of the same text, so that a reader reads it
// as the same text saved as UTF-8: the same lines, the same bytes.
//
// A code unit that is not valid UTF-16 (a lone surrogate, an odd last byte)
// becomes kInvalidUtf16, a byte that UTF-8 never holds, so that the line
// that holds it can be refused.
#ifndef VOLD_KRT_RUN_UTF16_TEXT_H_
#define VOLD_KRT_RUN_UTF16_TEXT_H_

#include <cstddef>
#include <string_view>

namespace vold {

constexpr char kInvalidUtf16 = '\xFF';

enum class Utf16Form { kNone, kLittleEndian, kBigEndian };

// The form of a text that begins with `start`: UTF-16 with its byte order
// mark, little-endian or big-endian; or little-endian without a mark where
// that is plain: in its first 256 code units, of ASCII or Latin-1 text,
// every second byte is 0 and no other; else kNone.
Utf16Form Utf16FormOf(std::string_view start);
// How many of a file's first bytes Utf16FormOf looks at, at most: what
// tells UTF-16 without a mark.
constexpr size_t kUtf16SampleSize = 512;

// Decodes code units piece by piece; a character whose bytes do not all
// fit where they go waits for the next call.
struct Utf16Decoder {
  bool big_endian = false;
  char pending[4] = {};
  size_t pending_size = 0;
  size_t pending_next = 0;

  // Writes at most `room` bytes of UTF-8 to `out` from the code units in
  // `raw`, of which `used` are taken; `last` tells that no more follow
  // them. Gives the number of bytes written; 0 with `last` is the end, 0
  // without it asks for more units.
  size_t Decode(std::string_view raw, bool last, char* out, size_t room, size_t& used);
};

}  // namespace vold

#endif  // VOLD_KRT_RUN_UTF16_TEXT_H_
