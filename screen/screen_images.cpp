// Showing a stored screen: one block copy of the whole image into the colour text memory.
#include "screen/screen_images.h"

#include "platform/memory.h"

void ShowScreen(const ScreenImage& image) {
  pc::CopyToMemory(pc::kColourTextSegment, 0, image.Cells, sizeof image.Cells);
}
