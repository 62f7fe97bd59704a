// What the loader needs of its surroundings while it fills the index table:
// somewhere to show how far it has got, and a way to learn whether the user
// has asked it to stop. The loader knows nothing of screens or keyboards.
#ifndef QUIVSORT_INDEX_LOAD_PROGRESS_H_
#define QUIVSORT_INDEX_LOAD_PROGRESS_H_

namespace quiv {

class LoadProgress {
 public:
  virtual ~LoadProgress() = default;

  // Shows the records loaded so far as `progress` of `total` (the loader's
  // counts: the next record to read + 1, and the record count estimate).
  // Raises a RunTimeError when it cannot be shown (a total of 0).
  virtual void ShowLoaded(float progress, float total) = 0;

  // Takes at most one waiting key, without waiting; true when it is Esc.
  // Never raises.
  virtual bool EscPressed() = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_INDEX_LOAD_PROGRESS_H_
