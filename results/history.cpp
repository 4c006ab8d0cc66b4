// Adding an entry to the front of a bounded history list.

#include "results/history.h"

void AddToHistory(std::string_view text, platform::ListControl& list, int limit) {
  // An entry that moves up into the place of a removed one is examined too.
  int index = 0;
  while (index < list.GetCount()) {
    if (list.GetString(index) == text) {
      list.DeleteString(index);
    } else {
      ++index;
    }
  }
  // One entry only: a longer list loaded from the settings file is not cut back.
  if (limit > 0 && list.GetCount() >= limit) {
    list.DeleteString(limit - 1);
  }
  list.InsertString(text, 0);
  list.SetSelIndex(0);
}
