// quivsort: sorts a catalogue file in place or writes its banded listing.
int main() { return 0; }
