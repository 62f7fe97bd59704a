// The catalogue check: takes the catalogue file's name from the command
// line, opens the file and judges it, and shows the message of a rejected
// file or the loading display of an accepted one. The judgement itself is a
// function of the file's length and record 1 alone, so that a job that
// reads the file again can judge those bytes the same way.
#ifndef QUIVSORT_APP_CATALOGUE_CHECK_H_
#define QUIVSORT_APP_CATALOGUE_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>

#include "app/accepted_catalogue.h"
#include "catalog/acceptance.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_table.h"
#include "services/text.h"

namespace quiv {

// What a catalogue file is judged to be, with what the loading display
// shows and paces itself by when it is accepted.
struct Judgement {
  Acceptance acceptance = Acceptance::kEmpty;
  float record_estimate = 0;  // set when accepted
  float step = 0;             // set when accepted

  bool operator==(const Judgement&) const = default;
};

// The judgement of a file of `length` bytes whose record 1 reads
// `record1`. Raises nothing.
Judgement JudgeCatalogue(std::int32_t length, const Text& record1);

// Opens the catalogue file that `command_line` names as the catalogue file
// and judges it. Returns the accepted catalogue, with the loading display
// drawn and the file left open for its job (the sort, or the listing when
// the tail holds the mode marker); or nothing for a rejected file, with its
// message shown and `rejection` set to why, as "NAME: what is wrong". A
// name that names no file (nor a directory on its way) is rejected as an
// empty file is, and nothing is created for it. Raises a RunTimeError for
// any failure (a file that cannot be opened or read included).
std::optional<AcceptedCatalogue> CheckCatalogue(Console& console, FileTable& files,
                                                const CommandLine& command_line,
                                                std::string& rejection);

}  // namespace quiv

#endif  // QUIVSORT_APP_CATALOGUE_CHECK_H_
