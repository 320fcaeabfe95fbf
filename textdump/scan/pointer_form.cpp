#include "scan/pointer_form.h"

std::vector<PointerForm> pointerForms(int width, int order) {
  // A table entry may carry a word of flags or a second field beside its pointer.
  static constexpr int kStrides[5][3] = {{}, {}, {2, 4, 0}, {3, 5, 6}, {4, 6, 8}};
  std::vector<PointerForm> forms;
  for (int w = 2; w <= 4; ++w) {
    if (width != 0 && w != width) continue;
    for (int big = 0; big <= 1; ++big) {
      if (order != 0 && big != order - 1) continue;
      for (int stride : kStrides[w]) {
        if (stride != 0) forms.push_back({w, big != 0, stride});
      }
    }
  }
  return forms;
}
