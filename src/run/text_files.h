// Text files and the console: how the tool reads a line, writes a line,
// recognises the end of a file, and reports a failure that ends the run.
// This is the header the stages include; each part makes one promise in a
// header of its own:
//   named_text.h       texts that hold file names, shown as the user typed them
//   ctrl_z_tail.h      what follows the Ctrl-Z that ends a file
//   text_reader.h      reading a file line by line through one buffer
//   text_writer.h      writing texts, names and numbers, lines ending in CR LF
//   atomic_writer.h    a new file written beside its target, then put in place
//   console.h          standard output and standard error, and capturing them
//   line_copy.h        copying lines from a reader to a writer as they lie
//   runtime_failure.h  the failure that ends a run, and its "Runtime error" line
//
// Every file is read and written through a buffer made when it is opened,
// so that a file of any size and a line of any length cost no more memory
// than the buffers, and a writer's buffer exists before its file does.
// Opening reports failure to the caller; any later failure ends the run.
#ifndef VOLD_KRT_RUN_TEXT_FILES_H_
#define VOLD_KRT_RUN_TEXT_FILES_H_

#include "run/atomic_writer.h"
#include "run/console.h"
#include "run/ctrl_z_tail.h"
#include "run/line_copy.h"
#include "run/named_text.h"
#include "run/runtime_failure.h"
#include "run/text_reader.h"
#include "run/text_writer.h"

#endif  // VOLD_KRT_RUN_TEXT_FILES_H_
