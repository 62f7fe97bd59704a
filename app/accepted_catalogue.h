// What the catalogue check learns of a catalogue it accepts, handed to the
// job that runs on it.
#ifndef QUIVSORT_APP_ACCEPTED_CATALOGUE_H_
#define QUIVSORT_APP_ACCEPTED_CATALOGUE_H_

#include <string>

#include "services/text.h"

namespace quiv {

// The job that the command tail asks for.
enum class Job {
  kSort,     // no mode marker: the sort
  kListing,  // the mode marker: the listing by band code
};

struct AcceptedCatalogue {
  // The name as the user gave it, as host bytes: the file is open as the
  // catalogue file under it, and causes call the file by it.
  std::string given_name;
  // The name as the screen shows it: in code page 437 and upper-cased, as
  // in the command tail, and fitted to its cells when it is a whole name.
  Text shown_name;
  Job job = Job::kSort;
  // Record 1 as read by the check: the control header found.
  Text header_text;
  // The loading meter's total N, the approximate number of records.
  float record_estimate = 0;
  // Records loaded between two updates of the loading meter.
  float step = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_APP_ACCEPTED_CATALOGUE_H_
