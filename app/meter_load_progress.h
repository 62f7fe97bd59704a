// The loader's progress on the console: the records loaded fill the
// progress meter on one screen row, and Esc is polled from the console's
// keys. It joins the loader's interface to the console, which know nothing
// of each other.
#ifndef QUIVSORT_APP_METER_LOAD_PROGRESS_H_
#define QUIVSORT_APP_METER_LOAD_PROGRESS_H_

#include "console/console.h"
#include "index/load_progress.h"

namespace quiv {

class MeterLoadProgress : public LoadProgress {
 public:
  // Fills the meter that starts at `row`, column 43. `console` must outlive
  // this.
  MeterLoadProgress(Console& console, int row) : console_(console), row_(row) {}

  // Updates the meter (see UpdateMeter); raises as it does.
  void ShowLoaded(float progress, float total) override;
  // Reads one key without waiting; true when it is Esc.
  bool EscPressed() override;

 private:
  Console& console_;
  int row_;
};

}  // namespace quiv

#endif  // QUIVSORT_APP_METER_LOAD_PROGRESS_H_
