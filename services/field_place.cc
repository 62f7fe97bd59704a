/*
 * Words a field's place and raises failures that open with it.
 */
#include "services/field_place.h"

#include "services/run_time_error.h"

namespace quiv {

std::string PlaceText(const FieldPlace& place) {
  // Both columns are inclusive: start 15, width 9 end at 15+9-1=23.
  return "record " + std::to_string(place.record) + ", " + place.field + " (columns " +
         std::to_string(place.start) + "-" + std::to_string(place.start + place.width - 1) + ")";
}

void FailAt(const FieldPlace& place, const std::string& what) {
  Fail(PlaceText(place) + ": " + what);
}

}  // namespace quiv
