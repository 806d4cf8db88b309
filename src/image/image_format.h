// The facts of the device's program image, in one place: the Intel HEX
// records it is made of, and where in it the parameters lie. Capture's
// rules, write-back, the patch layout and the words of every reason are
// built from these, so that a fact is stated once.
#ifndef VOLD_KRT_IMAGE_IMAGE_FORMAT_H_
#define VOLD_KRT_IMAGE_IMAGE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vold {

// An Intel HEX record: ":", then hex digit pairs: the count of data bytes,
// two of address, the type, the data bytes and the checksum. Positions are
// counted from 1, the ":" being position 1.
constexpr size_t kRecordBytesBesideData = 5;
constexpr size_t kMostDataBytes = 255;
// The characters of the shortest record (no data bytes) and the longest.
constexpr size_t kShortestRecordLength = 1 + 2 * kRecordBytesBesideData;
constexpr size_t kLongestRecordLength = 1 + 2 * (kMostDataBytes + kRecordBytesBesideData);
// Data byte d lies at positions kFirstDataPosition + 2d and the one after.
constexpr size_t kFirstDataPosition = 10;
constexpr uint8_t kDataRecordType = 0;
constexpr uint8_t kEndOfFileRecordType = 1;
constexpr uint8_t kLastRecordType = 5;
constexpr std::string_view kEndOfFileRecord = ":00000001FF";

// The parameters lie in the 16 data bytes at 4200 hex, which one record
// holds, the anchor, and in the five lines after it: the window. The
// anchor is the first line that begins as a record of 16 data bytes at
// 4200 to 420F hex does.
constexpr uint16_t kParameterAddress = 0x4200;
constexpr size_t kWindowDataBytes = 16;
constexpr std::string_view kAnchorPrefix = ":10420";
constexpr size_t kWindowLines = 6;
// Line 2 of the image holds one more parameter, in its data byte 4.
constexpr size_t kSecondLine = 2;
constexpr size_t kSecondLineDataByte = 4;
// Line 2 and the window: the lines a patch rewrites.
constexpr int kImageLineCount = 1 + static_cast<int>(kWindowLines);

// A line keeps at most this many bytes when captured or checked: more
// than any valid record has, so a line cut here is still refused.
constexpr size_t kCapturedLineLimit = 1024;
static_assert(kCapturedLineLimit > kLongestRecordLength);

}  // namespace vold

#endif  // VOLD_KRT_IMAGE_IMAGE_FORMAT_H_
