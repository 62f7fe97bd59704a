// What a run tells its user beside the screen: lines for standard error
// that do not end the run (a file left behind that the run could not
// remove), and whether the sorted catalogue took its name, so that a run
// that still fails afterwards says where things stand.
#ifndef QUIVSORT_APP_RUN_NOTES_H_
#define QUIVSORT_APP_RUN_NOTES_H_

#include <string>
#include <vector>

namespace quiv {

struct RunNotes {
  // Each "NAME: what", for one line "quivsort: NAME: what" on standard
  // error once the screen is finished.
  std::vector<std::string> lines;
  // The sorted catalogue and its backup are in place.
  bool catalogue_sorted = false;
};

}  // namespace quiv

#endif  // QUIVSORT_APP_RUN_NOTES_H_
