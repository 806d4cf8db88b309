// Writing a file so that nothing is lost: a writer opened here writes into
// a new temporary file beside its target, and only Close puts it in the
// target's place, by rename. A writer that was never closed, or whose file
// could not be put in place, removes its temporary file, also as a failure
// unwinds, and the target stays as it was.
#ifndef VOLD_KRT_RUN_ATOMIC_WRITER_H_
#define VOLD_KRT_RUN_ATOMIC_WRITER_H_

#include "run/platform.h"
#include "run/run_state.h"
#include "run/text_writer.h"

namespace vold {

// Creates a new empty temporary file beside the file `name` leads to (the
// file itself, or where a symbolic link leads). Fails, with the reason in
// `writer.failure`, when it cannot be created or when `name` is a
// directory, a dangling link or not a regular file, which is never opened.
bool OpenForWriting(TextWriter& writer, const TextLine& name);
// Why the file `name` could not be written, `failure` being what the
// writer gave: its words, or, when the folder that `name` names does not
// exist, that the folder does not exist (the system's "No such file or
// directory" reads as if the file itself should).
NamedText WriteFailureReason(const TextLine& name, const platform::Error& failure);
// The folder, as `name` writes it ("images/"), when `failure` came from a
// folder that does not exist; "" otherwise.
TextLine MissingFolderOf(const TextLine& name, const platform::Error& failure);
// From now on, an interruption says on standard error that the file `name`,
// which the run is to write, was left as it was, or, once Close has put
// the new file in its place, that it holds the new one. OpenForWriting
// says so for its file; a run says so from its start.
void TellInterruptionsOf(const TextLine& name);
// Tells a writer just opened by OpenForWriting that its file will hold
// about `length` bytes, so that a file system that grows a file by moving
// its bytes can make room at once (platform::ReserveStorage). The file
// holds what was written all the same.
void ExpectLength(TextWriter& writer, unsigned long long length);
// Flushes the written bytes to the disk and puts the file in its target's
// place. Write and sync failures throw; false when the file could not be put
// in place, in which case the target is unchanged, `writer.failure` says
// why, and the temporary file goes with the writer.
bool Close(TextWriter& writer);
// A file the run read, which a target must never replace.
struct FileRead {
  const TextLine& name;
  const platform::FileIdentity& identity;
};
// Close, but right before the rename checks once more that the target, as
// the rename names it, does not name `kept` (NamesFileRead), which may have
// been saved or moved since; where it does, the target stays as it is then,
// and Close gives false with `names_kept` set.
bool Close(TextWriter& writer, const FileRead& kept, bool& names_kept);

}  // namespace vold

#endif  // VOLD_KRT_RUN_ATOMIC_WRITER_H_
