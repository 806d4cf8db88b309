// The state one run of the tool carries from stage to stage: the three file
// names, the device parameters read from the parameter file, the seven image
// lines that receive them, and the flags that steer the stages.
//
// The driver creates one RunState with every field zero, empty or false and
// passes it by reference to each stage; nothing in it is re-created during a
// run.
#ifndef VOLD_KRT_RUN_RUN_STATE_H_
#define VOLD_KRT_RUN_RUN_STATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/image_format.h"
#include "params/parameter_format.h"
#include "run/content_digest.h"
#include "run/line_end.h"
#include "run/platform.h"

namespace vold {

struct DiagnosticSink;  // run/diagnostics.h

// A byte string counted by length. Bytes are kept as they come: no character
// set conversion, no case folding. Positions in it are counted from 1 where
// the text of a function says "position".
using TextLine = std::string;

// The ten bytes of MessageToCall and ObjectName: fixed bytes, not a text,
// with byte 0 where no character was given.
using TextBytes = std::array<uint8_t, kTextLength>;

// The ten bytes as they are, byte 0 included.
inline std::string_view AsText(const TextBytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The device parameters. Every number is an unsigned byte; sums into them
// wrap modulo 256.
struct ParameterSet {
  uint8_t SuspendTime = 0;
  uint8_t Flags = 0;
  uint8_t Flags2 = 0;
  TextLine SourceCall;       // empty until set, then exactly 6 characters
  TextLine DestinationCall;  // as SourceCall
  uint8_t SourceSsid = 0;
  uint8_t DestinationSsid = 0;
  TextBytes MessageToCall{};
  TextBytes ObjectName{};

  friend bool operator==(const ParameterSet&, const ParameterSet&) = default;
};

// Slot 0: the second line of the source image. Slot 1: the anchor record.
// Slots 2 to 6: the five lines after the anchor record.
using ImageLines = std::array<TextLine, kImageLineCount>;

// Which names the command line left at their defaults, and how the
// command is written, for the hints that tell a user how to run the tool:
// when a default file is missing, or a file of the other kind was given.
struct NamesGiven {
  bool parameter_file_by_default = false;
  bool source_image_by_default = false;
  bool target_image_by_default = false;
  const char* command = "";  // as typed ("--check"); "" for a normal run
  const char* form = "vold_krt PARAMETER_FILE SOURCE_IMAGE TARGET_IMAGE";
  const char* image = "source image";  // what the command calls its image
};

struct RunState {
  TextLine ParameterFileName;
  TextLine SourceImageName;
  TextLine TargetImageName;
  ParameterSet Parameters;
  ImageLines Lines;
  bool ContinueRun = false;
  bool ShowParameters = false;
  // Where capture found the parameter window when it accepted the source
  // image: the line number (from 1) of the anchor record, which the five
  // lines after it follow. 0 when capture did not accept the image; then
  // write-back writes nothing.
  size_t AnchorLine = 0;
  // The source image as capture read it, so that write-back can tell it
  // reads the same file, unchanged: the file's identity when capture opened
  // it, and the digest of every byte capture read, to the end of the file.
  platform::FileIdentity SourceIdentity;
  ContentDigest SourceDigest;
  // The lines after the window that capture found to end all alike, which
  // write-back then copies without looking for their line ends.
  UniformLines AfterWindow;
  // The parameter file as the reader opened it, so that write-back never
  // replaces it with the image.
  platform::FileIdentity ParameterIdentity;
  NamesGiven Given;
  // Where the stages send their warnings, reasons and error lines: the
  // sink the driver owns for the run. A pointer, so that a stage that only
  // reads the state can still report.
  DiagnosticSink* Diagnostics = nullptr;
};

}  // namespace vold

#endif  // VOLD_KRT_RUN_RUN_STATE_H_
