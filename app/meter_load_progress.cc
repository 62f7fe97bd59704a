/*
 * Forwards load progress to a console meter and turns key polls into an Esc test.
 */
#include "app/meter_load_progress.h"

#include "console/progress_meter.h"

namespace quiv {

void MeterLoadProgress::ShowLoaded(float progress, float total) {
  UpdateMeter(console_, row_, kMeterColumn, progress, total);
}

// Any other key read here is dropped, not kept for later.
bool MeterLoadProgress::EscPressed() { return console_.ReadKey() == keys::kEsc; }

}  // namespace quiv
