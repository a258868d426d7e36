// The module the command-line program loads for making units: the real recording and drawing.

#include "authoring/media_module.h"
#include "authoring/sheet_picture.h"

extern "C" __attribute__((visibility("default"))) const tovek::MediaFunctions*
tovek_media_functions() {
  static const tovek::MediaFunctions functions{&tovek::record_sentence, &tovek::render_png};
  return &functions;
}
